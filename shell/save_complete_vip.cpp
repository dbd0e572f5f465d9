#include "shell/save_complete_vip.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/replace_commit.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/comment_file.h"
#include "model/projfile/copy_targets.h"
#include "model/projfile/projfile.h"
#include "model/soundfile/convert.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "res/text.h"
#include "shell/services/edit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLeftOutMessage = 61992;

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

bool Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

int64_t DiskSize(ProjektInfo* p) {
  SampleInfo* first = GetTrack(p, 0);
  NewProjekt request{};
  request.np_Bits = first ? first->si_Bits : p->pi_Bits;
  request.np_Length = p->pi_Size;
  request.np_Tracks = TrackCount(p);
  request.np_Mode = first ? first->si_Flags : p->pi_Mode;
  return EstimateProjektBytes(p, &request);
}

}  // namespace

int ComparePaths(const std::string& a, const std::string& b) {
  auto canonical = [](const std::string& path) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::path(path), ec);
    if (ec) c = fs::path(path).lexically_normal();
    std::string s = c.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  const int r = canonical(a).compare(canonical(b));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int SaveVIPToDirectory(ProjektInfo* vip, const std::string& directory) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || !TheSampleBase || directory.empty()) return 0;
  const std::string target = WithSlash(directory);
  std::vector<ProjektInfo*> used;
  int64_t needed = 0;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (VIPUsesProjekt(vip, p)) {
      used.push_back(p);
      needed += DiskSize(p);
    }
  if (!CheckFolderSpace(target, needed)) return 0;
  // Every file of the set goes through a temporary beside it, in a folder
  // the next start may not know: a kill leaves none of them behind after it.
  std::vector<std::string> written{target + vip->pi_Name};
  for (ProjektInfo* p : used) written.push_back(target + p->pi_Name);
  for (size_t i = 0, n = written.size(); i < n; ++i) {
    std::string comment = written[i];
    SetExtASC(comment, true);
    written.push_back(comment);
  }
  const std::string noteKey = "complete vip\t" + target + vip->pi_Name;
  NoteNewFiles(noteKey, {}, {}, written);
  struct Forget {
    const std::string& key;
    ~Forget() { ForgetWorkingFiles(key); }
  } forget{noteKey};

  std::vector<std::string> leftOut;
  // Each project is taken once: one that cannot be saved or copied stays
  // where it is and the others go on.
  for (ProjektInfo* p : used) {
    if (!(p->pi_Mode & MEM_RAM)) continue;
    // Already there, however the folder is named: saved where it is, so its
    // unsaved changes go with the set.
    if (ComparePaths(p->pi_Directory, target) == 0) {
      if (SaveProjekt(p))
        p->pi_Changes = 0;
      else
        leftOut.push_back(p->pi_Directory + p->pi_Name);
      continue;
    }
    const std::string was = p->pi_Directory;
    const std::string to = target + p->pi_Name;
    // A project of that name already lies there, or another file the save
    // makes beside it that the user does not let go: it is left out.
    if (Exists(to) || !MayReplaceCompanionFiles(p, to)) {
      leftOut.push_back(was + p->pi_Name);
      continue;
    }
    p->pi_Directory = target;
    if (!SaveProjekt(p)) {
      p->pi_Directory = was;
      leftOut.push_back(was + p->pi_Name);
    } else {
      p->pi_Changes = 0;
    }
  }
  for (ProjektInfo* p : used) {
    if (!(p->pi_Mode & MEM_HD) || ComparePaths(p->pi_Directory, target) == 0) continue;
    const std::string path = target + p->pi_Name;
    // A project of that name already lies there: copying over it would
    // destroy another project's files.
    // Its channel files, wave, overviews and comment are asked about by name.
    if (Exists(path) || !MayReplaceCompanionFiles(p, path) || !CopyProjektToFile(p, path, 0, 0, 0))
      leftOut.push_back(p->pi_Directory + p->pi_Name);
  }

  std::string oldComment = vip->pi_Directory + vip->pi_Name;
  SetExtASC(oldComment, true);
  std::string newComment = target + vip->pi_Name;
  SetExtASC(newComment, true);
  const std::string oldDirectory = vip->pi_Directory;
  std::error_code ec;
  if (oldComment != newComment && fs::exists(oldComment, ec) && !MayReplaceFile(newComment)) return 0;
  vip->pi_Directory = target;
  if (!SaveVIP(vip)) {
    vip->pi_Directory = oldDirectory;
    return 0;
  }
  vip->pi_Changes = 0;
  CopyCommentFile(vip, target + vip->pi_Name, oldComment, newComment);
  if (leftOut.empty()) return 1;
  std::string text = FillResText(kLeftOutMessage, {target});
  for (const std::string& path : leftOut) text += "\n" + path;
  MessageBoxText(text);
  return 0;
}

int SaveCompleteVIP(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 0;
  std::string initial = TheSettings.HDDirectory;
  if (initial.size() > 1 && initial.back() == '/') initial.pop_back();
  CDirectoryDialog dialog(std::string(ResText(61293)), initial);
  if (dialog.DoModal() != IDOK) return 0;
  const std::string directory = DirectoryDialogPath;
  struct stat st{};
  if (::stat(directory.c_str(), &st) != 0) {
    if (AskQuestion(FillResText(166, {directory}), 167, 61368) != 1) return 0;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
      MessageBoxText(FillResText(168, {directory}));
      return 0;
    }
    return SaveVIPToDirectory(vip, directory);
  }
  if (!S_ISDIR(st.st_mode)) return 0;
  return SaveVIPToDirectory(vip, directory);
}
