#include "model/project/scratch_projekts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/editmark.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/sys/folders.h"
#include "res/text.h"

namespace {

namespace fs = std::filesystem;

// The notes this process holds, by project: the note's path and its locked
// descriptor.
struct Note {
  std::string path;
  int fd = -1;
};
std::map<const ProjektInfo*, Note>& Notes() {
  static std::map<const ProjektInfo*, Note> notes;
  return notes;
}

std::string StemOf(const std::string& path) { return fs::path(path).stem().string(); }

// A file the note may name: the scratch project's own (its name before the
// extension), or its unfinished-edit mark.
bool OwnFile(const std::string& name, const std::string& path) {
  const std::string file = fs::path(path).filename().string();
  return EqualNoCase(StemOf(path), name) || EqualNoCase(file, "." + name + ".unfinished") ||
         EqualNoCase(StemOf(file), "." + name);
}

}  // namespace

std::string ScratchNotesDirectory() { return DataDirectory() + "scratch/"; }

void NoteScratchProjekt(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || !(p->pi_Mode & MEM_HD) || Notes().count(p)) return;
  std::string projektFile;
  BuildPathTo(p->pi_Directory, p->pi_Name, projektFile);
  std::vector<std::string> files{projektFile, UnfinishedEditMarkPath(projektFile)};
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (SampleInfo* level = t; level; level = level->si_Overview)
      if (level->si_Extension && !level->si_Extension->se_Path.empty()) files.push_back(level->si_Extension->se_Path);
  const std::string dir = ScratchNotesDirectory();
  if (!EnsureDirectory(dir)) return;
  static std::atomic<int> counter{0};
  const std::string path = dir + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".note";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Locked before anything is in it: a start meanwhile finds the note held.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return;
  }
  std::string text = StemOf(p->pi_Name) + "\n";
  for (const std::string& f : files) text += f + "\n";
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ::unlink(path.c_str());
    ::close(fd);
    return;
  }
  Notes()[p] = Note{path, fd};
}

void ForgetScratchProjekt(ProjektInfo* p) {
  auto it = Notes().find(p);
  if (it == Notes().end()) return;
  ::unlink(it->second.path.c_str());
  ::close(it->second.fd);
  Notes().erase(it);
}

int ClearKilledScratchProjekts() {
  std::error_code ec;
  const std::string dir = ScratchNotesDirectory();
  if (!fs::is_directory(dir, ec)) return 0;
  int cleared = 0;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string note = entry.path().string();
    if (entry.path().extension() != ".note") continue;
    const int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: the project is open in a running copy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    std::ifstream in(note);
    std::string name, file;
    std::getline(in, name);
    bool any = false;
    while (std::getline(in, file))
      if (!name.empty() && !file.empty() && OwnFile(name, file) && ::unlink(file.c_str()) == 0) any = true;
    ::unlink(note.c_str());
    ::close(fd);
    if (any) ++cleared;
  }
  return cleared;
}
