#include "model/projfile/save_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>

#include "model/base/list.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kMsgFileNotWritable = 62440;
constexpr int kMsgFolderNotWritable = 62441;
constexpr int kMsgProjektFileNotWritable = 62442;

int ProbeFolder(const std::string& dir) {
  // One fixed name: a probe that a killed program left is taken over and
  // removed by the next one.
  const std::string probe = dir + ".tessaroven-probe~";
  errno = 0;
  HMMIO h = mmioOpen(probe, MMIO_CREATE | MMIO_READWRITE);
  if (!h) return errno != 0 ? errno : EACCES;
  mmioClose(h);
  ::unlink(probe.c_str());
  return 0;
}

// The answers of the outermost FolderRefusalMemo of this thread, by folder
// (with its separator); none when no memo lives.
thread_local std::map<std::string, int>* folderAnswers = nullptr;

// EACCES for a file without write permission bits (which the superuser goes
// by too), else 0; missing: 0 with *missing set.
int ModeRefusal(const std::string& path, bool* missing) {
  struct stat st {};
  *missing = ::stat(path.c_str(), &st) != 0;
  if (*missing) return 0;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? 0 : EACCES;
}

std::string Reason(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string ProjektPath(const ProjektInfo* p) {
  std::string dir = p->pi_Directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + p->pi_Name;
}

}  // namespace

int FileWriteRefusal(const std::string& path) {
  bool missing = false;
  if (const int refused = ModeRefusal(path, &missing); refused != 0 || missing) return refused;
  // Opened for writing and closed again: nothing is written, nothing truncated.
  errno = 0;
  HMMIO probe = mmioOpen(path, MMIO_READWRITE);
  if (probe) {
    mmioClose(probe);
    return 0;
  }
  return errno != 0 ? errno : EACCES;
}

FolderRefusalMemo::FolderRefusalMemo() : outermost_(folderAnswers == nullptr) {
  if (outermost_) folderAnswers = new std::map<std::string, int>;
}

FolderRefusalMemo::~FolderRefusalMemo() {
  if (!outermost_) return;
  delete folderAnswers;
  folderAnswers = nullptr;
}

int FolderWriteRefusal(const std::string& directory) {
  std::string dir = directory.empty() ? std::string("./") : directory;
  if (dir.back() != '/') dir += '/';
  if (folderAnswers) {
    if (const auto known = folderAnswers->find(dir); known != folderAnswers->end()) return known->second;
  }
  const int answer = ProbeFolder(dir);
  if (folderAnswers) folderAnswers->emplace(dir, answer);
  return answer;
}

SaveRefusal ProjektSaveRefusal(ProjektInfo* p, const std::string& openedForWriting) {
  SaveRefusal r;
  if (!p) return r;
  const std::string own = ProjektPath(p);
  bool missing = false;
  r.error = own == openedForWriting ? ModeRefusal(own, &missing) : FileWriteRefusal(own);
  if (r.error != 0) {
    r.path = own;
    return r;
  }
  const std::string folder = GetPathDir(own);
  if ((r.error = FolderWriteRefusal(folder)) != 0) {
    r.path = folder;
    r.folder = true;
    return r;
  }
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (const SampleInfo* s = t; s; s = s->si_Overview) {
      if (!s->si_Extension || s->si_Extension->se_Path.empty()) continue;
      // A channel file this process holds open for writing has shown that
      // the system lets it write there: only its permission bits are asked
      // (a VIP's load opened each file of every source a second time).
      const SIExtension* ext = s->si_Extension;
      bool missing = false;
      r.error = ext->se_File && mmioWritable(ext->se_File) ? ModeRefusal(ext->se_Path, &missing)
                                                            : FileWriteRefusal(ext->se_Path);
      if (r.error != 0) {
        r.path = s->si_Extension->se_Path;
        return r;
      }
    }
  return r;
}

void TellOpenedReadOnly(const SaveRefusal& r, const std::string& projektPath) {
  if (!r) return;
  if (r.folder)
    MessageBoxText(FillResText(kMsgFolderNotWritable, {r.path, Reason(r.error), projektPath}));
  else if (r.path == projektPath)
    MessageBoxText(FillResText(kMsgProjektFileNotWritable, {r.path, Reason(r.error)}));
  else
    MessageBoxText(FillResText(kMsgFileNotWritable, {r.path, projektPath, Reason(r.error)}));
}

bool KeepReadOnlyWhereNotSaved(ProjektInfo* p, bool tell, const std::string& openedForWriting) {
  const SaveRefusal r = ProjektSaveRefusal(p, openedForWriting);
  if (!r) return false;
  p->pi_Flags |= PIF_READONLY;
  if (p->pi_Kind == PROJEKT_PHYSICAL)
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) t->si_TrackFlags |= TRK_READONLY;
  if (tell) TellOpenedReadOnly(r, ProjektPath(p));
  return true;
}
