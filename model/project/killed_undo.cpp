#include "model/project/killed_undo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/project/scratch_projekts.h"
#include "model/store/editmark.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/sys/durable.h"
#include "platform/sys/kill_points.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr const char* kNoteName = ".Undo.owner";
constexpr int kAskRestore = 63270;
constexpr int kRestoreButton = 63271;
constexpr int kLaterButton = 63272;
constexpr int kDiscardButton = 63273;
constexpr int kRestoreHeld = 63274;
constexpr int kRestoreFailed = 63275;

std::string ProjektPathOf(const ProjektInfo* p) {
  std::string path;
  return BuildPathTo(p->pi_Directory, p->pi_Name, path);
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

bool IsUndoName(std::string_view name) {
  if (!name.empty() && name[0] == '.') name.remove_prefix(1);
  return name.size() >= 4 && EqualNoCase(std::string(name.substr(0, 4)), "Undo") &&
         (name.size() == 4 || name[4] == '.');
}

// One line of the note: a file of the copy (a plain name in its folder) and
// the project's file it stands for; no copy's name: the project's file goes
// (an overview of the killed edit's samples, made again at the open).
struct Pair {
  std::string copy;
  std::string projekt;
};

// The project file as the copy was made: its size, last change and file.
// The first edit after the copy rewrites it when it finishes, so a project
// file that differs tells of a later edit, which the copy is not from before.
std::string ProjektFileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_size) + " " + std::to_string(int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec) +
         " " + std::to_string(st.st_ino);
}

struct Note {
  std::string owner;
  std::string stamp;
  std::vector<Pair> pairs;  // the project file last
};

bool ReadNote(const std::string& folder, Note& note) {
  const int fd = ::open((folder + kNoteName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20);) text.append(buffer, n);
  ::close(fd);
  size_t at = 0;
  auto line = [&](std::string& out) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    out = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  if (!line(note.owner) || note.owner.empty() || note.owner[0] != '/' || !line(note.stamp) || note.stamp.empty())
    return false;
  // Only a project beside the folder, and only files of its folder: a note
  // written by hand names nothing else.
  const std::string dir = GetPathDir(note.owner);
  if (WithSlash(GetPathDir(folder.substr(0, folder.size() - 1))) != WithSlash(dir)) return false;
  for (std::string l; line(l);) {
    const size_t tab = l.find('\t');
    if (tab == std::string::npos) return false;
    Pair pair{l.substr(0, tab), l.substr(tab + 1)};
    if (pair.copy.find('/') != std::string::npos || (!pair.copy.empty() && !IsUndoName(pair.copy))) return false;
    if (WithSlash(GetPathDir(pair.projekt)) != WithSlash(dir) || GetPathFileName(pair.projekt).empty()) return false;
    note.pairs.push_back(std::move(pair));
  }
  return note.pairs.size() >= 2 && note.pairs.back().projekt == note.owner && !note.pairs.back().copy.empty();
}

bool RegularIn(int dirFd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool Offered(const std::string& folder, Note& note) {
  if (!ReadNote(folder, note)) return false;
  // The copy itself half written (its own mark set) holds nothing whole.
  const Pair& head = note.pairs.back();
  if (::access(UnfinishedEditMarkPath(folder + head.copy).c_str(), F_OK) == 0) return false;
  if (::access(UnfinishedEditMarkPath(note.owner).c_str(), F_OK) != 0) return false;
  // The project file is the one of the note, or already the copy's own (a
  // restore a kill cut short).
  const std::string now = ProjektFileStamp(note.owner);
  if (now != note.stamp && now != ProjektFileStamp(folder + head.copy)) return false;
  const int fd = OpenWorkingFolder(folder);
  if (fd < 0) return false;
  bool all = true;
  for (const Pair& p : note.pairs) all = all && (p.copy.empty() || RegularIn(fd, p.copy));
  ::close(fd);
  return all;
}

// A file system without hard links (a memory card's) gets a copy instead.
bool CopyInto(int fromDir, const std::string& name, int toDir, const std::string& part) {
  const int in = ::openat(fromDir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  const int out = ::openat(toDir, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  bool ok = out >= 0;
  std::vector<char> buffer(1 << 20);
  for (ssize_t n; ok && (n = ::read(in, buffer.data(), buffer.size())) != 0;) {
    ok = n > 0;
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      ok = w > 0;
      done += w;
    }
  }
  ok = ok && ::fsync(out) == 0;
  if (out >= 0) ::close(out);
  ::close(in);
  return ok;
}

struct Kept {
  std::string folder;
  std::string note;
  int noteFd = -1;
};

std::vector<Kept>& KeptCopies() {
  static std::vector<Kept> kept;
  return kept;
}

// The start note of a kept copy goes once every copy it names was decided
// on; else it stays, unlocked, for the next start.
void Release(const Kept& k, bool decided) {
  static std::set<int> undecided;
  if (!decided) undecided.insert(k.noteFd);
  int sharing = 0;
  for (const Kept& other : KeptCopies()) sharing += other.noteFd == k.noteFd;
  if (sharing > 1) return;
  if (!undecided.erase(k.noteFd)) ::unlink(k.note.c_str());
  ::close(k.noteFd);
}

}  // namespace

std::string UndoOwnerNotePath(const std::string& folder) { return WithSlash(folder) + kNoteName; }

void NoteUndoCopyOwner(ProjektInfo* backup, ProjektInfo* owner) {
  if (!backup || !owner || !(backup->pi_Mode & MEM_HD) || !(owner->pi_Mode & MEM_HD)) return;
  if (owner->pi_Kind != PROJEKT_PHYSICAL || backup->pi_Kind != PROJEKT_PHYSICAL) return;
  const std::string folder = WithSlash(backup->pi_Directory);
  // Only a copy beside its project: one made elsewhere (the HD folder of a
  // RAM project) never stands for an HD project's files.
  if (WithSlash(GetPathDir(folder.substr(0, folder.size() - 1))) != WithSlash(owner->pi_Directory)) return;
  const std::string stamp = ProjektFileStamp(ProjektPathOf(owner));
  if (stamp.empty()) return;  // no project file: nothing the copy could be put back as
  std::string text = ProjektPathOf(owner) + "\n" + stamp + "\n";
  SampleInfo* from = FirstEntry<SampleInfo>(&backup->pi_Tracks.list);
  for (auto* t = FirstEntry<SampleInfo>(&owner->pi_Tracks.list); t; t = NextEntry(t), from = from ? NextEntry(from) : nullptr) {
    if (!from || !t->si_Extension || !from->si_Extension) return;
    text += GetPathFileName(from->si_Extension->se_Path) + "\t" + t->si_Extension->se_Path + "\n";
    for (SampleInfo* level = t->si_Overview; level; level = level->si_Overview)
      if (level->si_Extension && !level->si_Extension->se_Path.empty()) text += "\t" + level->si_Extension->se_Path + "\n";
  }
  text += GetPathFileName(ProjektPathOf(backup)) + "\t" + ProjektPathOf(owner) + "\n";
  // Written whole under a working name, then renamed: a note is whole or none.
  const std::string path = folder + kNoteName, part = path + ".new";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(part.c_str(), path.c_str()) != 0) {
    ::unlink(part.c_str());
    return;
  }
  SyncFolderOf(path);
}

bool HoldsUndoCopyToOffer(const std::string& folder) {
  Note note;
  return Offered(WithSlash(folder), note);
}

void KeepUndoCopy(const std::string& folder, const std::string& note, int noteFd) {
  KeptCopies().push_back({WithSlash(folder), note, noteFd});
}

bool RestoreUndoCopy(const std::string& folderIn) {
  const std::string folder = WithSlash(folderIn);
  Note note;
  if (!Offered(folder, note)) return false;
  const int from = OpenWorkingFolder(folder);
  if (from < 0) return false;
  const std::string dir = WithSlash(GetPathDir(note.owner));
  const int to = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (to < 0) {
    ::close(from);
    return false;
  }
  bool ok = true;
  for (const Pair& p : note.pairs) {
    const std::string name = GetPathFileName(p.projekt);
    if (p.copy.empty()) {
      ::unlinkat(to, name.c_str(), 0);
      continue;
    }
    // The project file goes last, once every sample it names is in place.
    if (&p == &note.pairs.back() && ::fsync(to) != 0) {
      ok = false;
      break;
    }
    // The copy keeps its own name until the end, so a kill here leaves it
    // whole for the next start to offer again.
    const std::string part = "." + name + ".part";
    ::unlinkat(to, part.c_str(), 0);
    ok = (::linkat(from, p.copy.c_str(), to, part.c_str(), 0) == 0 || CopyInto(from, p.copy, to, part)) &&
         ::renameat(to, part.c_str(), to, name.c_str()) == 0;
    // Put in place by a restore a kill cut short, the file already was the
    // copy's: the rename then leaves both names, and the working one goes.
    ::unlinkat(to, part.c_str(), 0);
    if (!ok) break;
    KillPoint();
  }
  ok = ok && ::fsync(to) == 0;
  ::close(from);
  ::close(to);
  if (!ok) return false;
  if (::unlink(UnfinishedEditMarkPath(note.owner).c_str()) == 0) KillPoint();
  SyncFolderOf(note.owner);
  DiscardUndoCopy(folder);
  return true;
}

void DiscardUndoCopy(const std::string& folderIn) {
  const std::string folder = WithSlash(folderIn);
  const int fd = OpenWorkingFolder(folder);
  if (fd < 0) return;
  std::vector<std::string> names;
  if (DIR* d = ::fdopendir(::dup(fd))) {
    while (const dirent* e = ::readdir(d))
      if (IsUndoName(e->d_name) && RegularIn(fd, e->d_name)) names.push_back(e->d_name);
    ::closedir(d);
  }
  // The note first: a kill after it leaves no copy that names a project.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return (a == kNoteName) > (b == kNoteName);
  });
  for (const std::string& name : names) ::unlinkat(fd, name.c_str(), 0);
  ::close(fd);
  RemoveWorkingFolder(folder);
}

int OfferKeptUndoCopies() {
  int restored = 0;
  while (!KeptCopies().empty()) {
    const Kept k = KeptCopies().front();
    Note note;
    bool decided = true;
    if (!Offered(k.folder, note)) {
      // Nothing to offer any more (the project was mended meanwhile): the
      // copy is no one's only copy.
      DiscardUndoCopy(k.folder);
    } else if (FileLockedElsewhere(note.owner)) {
      // Another running copy has the project open: the next start asks.
      MessageBoxText(FillResText(kRestoreHeld, {note.owner, k.folder}));
      decided = false;
    } else {
      const int answer = AskQuestion3(FillResText(kAskRestore, {note.owner, k.folder}), kRestoreButton,
                                      kLaterButton, kDiscardButton);
      if (answer == 1) {
        if (RestoreUndoCopy(k.folder)) {
          ++restored;
        } else {
          MessageBoxText(FillResText(kRestoreFailed, {note.owner, k.folder}));
          decided = false;
        }
      } else if (answer == 5) {
        DiscardUndoCopy(k.folder);
      } else {
        decided = false;
      }
    }
    Release(k, decided);
    KeptCopies().erase(KeptCopies().begin());
  }
  return restored;
}
