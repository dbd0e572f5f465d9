#include "model/project/scratch_projekts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/left_notes.h"
#include "model/project/projekt.h"
#include "model/store/editmark.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/sys/folders.h"
#include "res/text.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderPrefix = ".tessaroven-work-";

// This copy of the program: its tag (process id and a random part, so that a
// later process given the same id never takes a killed one's folder), its
// locked note and the working folders it made.
struct Copy {
  pid_t pid = 0;
  std::string tag;
  int noteFd = -1;
  std::set<std::string> folders;
};

Copy& ThisCopy() {
  static Copy copy;
  // A forked child is a copy of its own: the parent's note stays the
  // parent's (its descriptor is only closed here, never unlocked).
  if (copy.pid != ::getpid()) {
    if (copy.noteFd >= 0) ::close(copy.noteFd);
    copy = Copy{};
    copy.pid = ::getpid();
    std::random_device random;
    char part[16];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    copy.tag = std::to_string(copy.pid) + "-" + part;
  }
  return copy;
}

std::map<const ProjektInfo*, std::vector<FileLock>>& Locks() {
  static std::map<const ProjektInfo*, std::vector<FileLock>> locks;
  return locks;
}

bool IsWorkingName(const std::string& stem) {
  for (const char* name : {"Clip", "Undo", "Preview", "NoiseSample"})
    if (EqualNoCase(stem, name)) return true;
  return false;
}

// A file a working project makes: its project, sample and overview files
// (the working name before the extension) and its unfinished-edit mark
// (".<name>..."). A file of another name (the undo swap's "TempUndo", which
// may hold the user's own samples) is never one.
bool IsWorkingFile(const std::string& fileName) {
  std::string stem = fileName;
  if (!stem.empty() && stem[0] == '.') stem.erase(0, 1);
  if (const size_t dot = stem.find('.'); dot != std::string::npos) stem.resize(dot);
  return IsWorkingName(stem);
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string FolderOf(const std::string& path) { return WithSlash(fs::path(path).parent_path().string()); }

bool OpenNote(Copy& copy) {
  if (copy.noteFd >= 0) return true;
  const std::string dir = ScratchNotesDirectory();
  if (!EnsureDirectory(dir)) return false;
  const std::string path = dir + copy.tag + ".note";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Locked before anything is in it: a start meanwhile finds the note held.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  const std::string head = copy.tag + "\n";
  if (::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) {
    ::unlink(path.c_str());
    ::close(fd);
    return false;
  }
  copy.noteFd = fd;
  return true;
}

std::vector<std::string> ProjektFiles(ProjektInfo* p) {
  std::vector<std::string> files;
  if (p->pi_Kind != PROJEKT_PHYSICAL || !(p->pi_Mode & MEM_HD)) return files;
  std::string projektFile;
  BuildPathTo(p->pi_Directory, p->pi_Name, projektFile);
  files.push_back(projektFile);
  files.push_back(UnfinishedEditMarkPath(projektFile));
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (SampleInfo* level = t; level; level = level->si_Overview)
      if (level->si_Extension && !level->si_Extension->se_Path.empty()) files.push_back(level->si_Extension->se_Path);
  return files;
}

}  // namespace

std::string ScratchNotesDirectory() { return DataDirectory() + "scratch/"; }

std::string WorkingProjektDirectory(const std::string& dir) {
  if (dir.empty()) return dir;
  Copy& copy = ThisCopy();
  const std::string folder = WithSlash(dir) + kFolderPrefix + copy.tag + "/";
  // Named in the note before the first file is made in it; a copy that
  // cannot keep a note still works, its folder left to the user.
  if (!copy.folders.count(folder) && OpenNote(copy)) {
    const std::string line = folder + "\n";
    if (::write(copy.noteFd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) copy.folders.insert(folder);
  }
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

void NoteScratchProjekt(ProjektInfo* p) {
  if (!p || Locks().count(p)) return;
  std::vector<FileLock> locks;
  for (const std::string& file : ProjektFiles(p)) {
    FileLock lock;
    if (lock.Take(file) == FileLock::Result::Taken) locks.push_back(std::move(lock));
  }
  Locks()[p] = std::move(locks);
}

bool IsScratchProjekt(const ProjektInfo* p) { return p && Locks().count(p) != 0; }

std::vector<std::string> ForgetScratchProjekt(ProjektInfo* p) {
  std::vector<std::string> own;
  if (!p) return own;
  Locks().erase(p);
  const Copy& copy = ThisCopy();
  for (const std::string& file : ProjektFiles(p))
    if (copy.folders.count(FolderOf(file)) && IsWorkingFile(fs::path(file).filename().string())) own.push_back(file);
  return own;
}

void RemoveWorkingFiles(const std::vector<std::string>& files) {
  std::set<std::string> folders;
  for (const std::string& file : files) {
    ::unlink(file.c_str());
    folders.insert(FolderOf(file));
  }
  // Another working project still in a folder keeps it.
  for (const std::string& folder : folders) ::rmdir(folder.c_str());
}

int ClearKilledScratchProjekts() {
  std::error_code ec;
  int cleared = 0;
  for (const LeftNote& left : TakeNotesLeftBehind(ScratchNotesDirectory())) {
    const std::string& note = left.path;
    const int fd = left.fd;
    std::ifstream in(note);
    std::string tag, folder;
    std::getline(in, tag);
    // Only a folder of the killed copy's own name: a note that names another
    // (written by hand, or of an older form) clears nothing.
    const bool valid = !tag.empty() && tag == fs::path(note).stem().string();
    while (valid && std::getline(in, folder)) {
      if (fs::path(folder).parent_path().filename().string() != kFolderPrefix + tag) continue;
      bool any = false;
      for (const auto& file : fs::directory_iterator(folder, ec)) {
        const std::string path = file.path().string();
        if (!file.is_regular_file(ec) || file.is_symlink(ec) || !IsWorkingFile(file.path().filename().string())) continue;
        if (FileLockedElsewhere(path)) continue;
        if (::unlink(path.c_str()) == 0) any = true;
      }
      ::rmdir(folder.c_str());
      if (any) ++cleared;
    }
    ::unlink(note.c_str());
    ::close(fd);
  }
  return cleared;
}
