#include "model/project/replace_commit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "model/base/prim.h"
#include "model/project/left_notes.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/sys/durable.h"
#include "platform/sys/writer_tag.h"
#include "platform/sys/folders.h"
#include "platform/sys/kill_points.h"
#include "platform/ui/messages.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoteHead = "replacing 1";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A path that the line format cannot hold.
bool Writable(const std::string& path) { return path.find_first_of("\t\n") == std::string::npos; }

struct Note {
  std::vector<std::string> notes;
  std::vector<FileMove> moves;
  std::vector<std::string> remove;
  bool complete = false;
};

std::string NoteText(const Note& n) {
  std::string text = std::string(kNoteHead) + "\n";
  for (const std::string& p : n.notes) text += "note\t" + p + "\n";
  for (const FileMove& m : n.moves) text += "move\t" + m.from + "\t" + m.to + "\n";
  for (const std::string& p : n.remove) text += "remove\t" + p + "\n";
  return text + "end\n";
}

Note ParseNote(const std::string& text) {
  Note n;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kNoteHead) return n;
  while (std::getline(in, line)) {
    if (line == "end") {
      n.complete = true;
      break;
    }
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return n;
    const std::string kind = line.substr(0, tab), rest = line.substr(tab + 1);
    if (kind == "note") {
      n.notes.push_back(rest);
    } else if (kind == "remove") {
      n.remove.push_back(rest);
    } else if (kind == "move") {
      const size_t second = rest.find('\t');
      if (second == std::string::npos) return n;
      n.moves.push_back({rest.substr(0, second), rest.substr(second + 1)});
    } else {
      return n;
    }
  }
  return n;
}

// The renames not yet done, then the marks and the notes: each step may be
// repeated after a kill in the middle of it.
bool Finish(const Note& n) {
  bool ok = true;
  for (const FileMove& m : n.moves)
    if (Exists(m.from) && !ReplaceFile(m.from, m.to)) ok = false;
  if (!ok) return false;
  if (!n.moves.empty()) SyncFolderOf(n.moves.front().to);
  for (const std::string& p : n.remove)
    if (Exists(p)) RemoveFileExact(p, 0);
  // The notes are this program's own, held locked by whoever finishes them:
  // not a user's file for the file layer to keep from a holder.
  for (const std::string& p : n.notes)
    if (::unlink(p.c_str()) == 0) KillPoint();
  if (!n.notes.empty()) SyncFolderOf(n.notes.front());
  return true;
}

// The working files' notes this process holds.
struct WorkingNote {
  std::string path;
  int fd = -1;
  std::vector<std::string> files;
  std::vector<std::unique_ptr<FileLock>> locks;
};
std::map<std::string, WorkingNote>& WorkingNotes() {
  static std::map<std::string, WorkingNote> notes;
  return notes;
}

}  // namespace

std::string ReplaceNotePath(const std::string& projektPath) {
  const fs::path p(projektPath);
  return (p.parent_path() / ("." + p.filename().string() + ".replacing")).string();
}

std::string ReplaceNoteTemp(const std::string& projektPath) { return HeldNoteTemp(ReplaceNotePath(projektPath)); }

int CommitFileMoves(const std::vector<FileMove>& moves, const std::vector<std::string>& targets,
                    const std::vector<std::string>& removeAfter) {
  Note note;
  for (const std::string& t : targets) note.notes.push_back(ReplaceNotePath(t));
  note.moves = moves;
  note.remove = removeAfter;
  // A note of a killed commit to the same names is finished first: its renames
  // are older than this one's.
  for (const std::string& t : targets) FinishReplaceNoteOf(t);
  bool writable = true;
  for (const FileMove& m : moves) writable = writable && Writable(m.from) && Writable(m.to);
  for (const std::string& p : note.notes) writable = writable && Writable(p);
  const std::string text = NoteText(note);
  std::vector<int> held;
  bool ok = writable;
  for (size_t i = 0; ok && i < note.notes.size(); ++i) {
    const int fd = WriteHeldNote(note.notes[i], text);
    if (fd < 0) ok = false;
    else held.push_back(fd);
  }
  auto release = [&] {
    for (int fd : held) ::close(fd);
  };
  if (!ok) {
    for (size_t i = 0; i < held.size(); ++i) RemoveFileExact(note.notes[i], 0);
    release();
    MessageBoxText("The note that keeps the replacement of\n" + (targets.empty() ? std::string() : targets.front()) +
                   "\nin one piece could not be written in its folder. No file was replaced.");
    return 0;
  }
  const bool finished = Finish(note);
  release();
  if (finished) return 1;
  MessageBoxText("Not every file of\n" + (targets.empty() ? std::string() : targets.front()) +
                 "\ncould take its new name. The change is finished when the project is opened again.");
  return -1;
}

bool FinishReplaceNoteOf(const std::string& projektPath) {
  LeftNote left;
  // Held: a running copy is in the middle of it.
  if (!TakeLeftNote(ReplaceNotePath(projektPath), &left)) return false;
  const Note note = ParseNote(ReadLeftNote(left));
  bool done = false;
  if (note.complete) {
    done = Finish(note);
  } else {
    // Never renamed into place torn; one that is anyway renames nothing.
    if (::unlink(left.path.c_str()) == 0) KillPoint();
  }
  ::close(left.fd);
  return done;
}

std::string WorkingNotesDirectory() { return DataDirectory() + "working/"; }

namespace {

void WriteWorkingNote(const std::string& key, const std::vector<std::string>& files, const std::string& text) {
  ForgetWorkingFiles(key);
  const std::string dir = WorkingNotesDirectory();
  if (!EnsureDirectory(dir)) return;
  static std::atomic<int> counter{0};
  const std::string path = dir + WriterTag() + "-" + std::to_string(++counter) + ".note";
  // The name stands only for a whole note that its lock holds: a start
  // meanwhile finds it held.
  const int fd = WriteHeldNote(path, text);
  if (fd < 0) return;
  WorkingNote& n = WorkingNotes()[key];
  n.path = path;
  n.fd = fd;
  n.files = files;
}

}  // namespace

void NoteWorkingFiles(const std::string& key, const std::vector<std::string>& files,
                      const std::vector<std::string>& targets) {
  std::string text;
  for (const std::string& t : targets) text += "target\t" + t + "\n";
  for (const std::string& f : files) text += "file\t" + f + "\n";
  WriteWorkingNote(key, files, text);
}

void NoteNewFiles(const std::string& key, const std::vector<std::string>& files, const std::string& keptBy,
                  const std::vector<std::string>& temporariesOf) {
  std::string text;
  if (!keptBy.empty()) text += "keptby\t" + keptBy + "\n";
  for (const std::string& t : temporariesOf) text += "temps\t" + t + "\n";
  for (const std::string& f : files) text += "file\t" + f + "\n";
  // Locked by the road's own claims, not by the note.
  WriteWorkingNote(key, {}, text);
}

void LockWorkingFiles(const std::string& key) {
  auto it = WorkingNotes().find(key);
  if (it == WorkingNotes().end()) return;
  for (const std::string& f : it->second.files) {
    auto lock = std::make_unique<FileLock>();
    if (lock->Take(f) == FileLock::Result::Taken) it->second.locks.push_back(std::move(lock));
  }
}

void ForgetWorkingFiles(const std::string& key) {
  auto it = WorkingNotes().find(key);
  if (it == WorkingNotes().end()) return;
  it->second.locks.clear();
  ::unlink(it->second.path.c_str());
  ::close(it->second.fd);
  WorkingNotes().erase(it);
}

int ClearKilledWorkingFiles(std::vector<std::string>* rolledBack) {
  struct Killed {
    std::string note;
    int fd;
    std::vector<std::string> targets;
    std::vector<std::string> files;
    std::string keptBy;
    std::vector<std::string> temporariesOf;
  };
  std::vector<Killed> killed;
  for (const LeftNote& left : TakeNotesLeftBehind(WorkingNotesDirectory())) {
    Killed k{left.path, left.fd, {}, {}, {}, {}};
    std::istringstream in(ReadLeftNote(left));
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("target\t")) k.targets.push_back(line.substr(7));
      if (line.starts_with("file\t")) k.files.push_back(line.substr(5));
      if (line.starts_with("keptby\t")) k.keptBy = line.substr(7);
      if (line.starts_with("temps\t")) k.temporariesOf.push_back(line.substr(6));
    }
    killed.push_back(std::move(k));
  }
  // Killed between the renames: the new files take their names, every
  // commit before any working file goes (one commit may move the working
  // files of two runs). Killed before: what is left under the working names
  // goes.
  for (const Killed& k : killed)
    for (const std::string& target : k.targets) FinishReplaceNoteOf(target);
  int cleared = 0;
  for (const Killed& k : killed) {
    // Temporaries of whole writes ("~") may be left after a run that
    // finished; the copy's own files only by one that did not.
    bool any = false;
    for (const std::string& target : k.temporariesOf) RemoveDeadTemporariesOf(target);
    // The file that makes them whole is there: saved by the road before its
    // end, or by another copy since; they are that project's now.
    const bool kept = !k.keptBy.empty() && Exists(k.keptBy);
    for (const std::string& file : kept ? std::vector<std::string>{} : k.files) {
      // A save of a working file killed under way left a temporary under
      // its writer's own name beside it.
      RemoveDeadTemporariesOf(file.ends_with(".saving~") ? file.substr(0, file.size() - 8) : file);
      if (Exists(file) && !FileLockedElsewhere(file) && RemoveFileExact(file, 0) && !file.ends_with("~")) any = true;
    }
    ::unlink(k.note.c_str());
    ::close(k.fd);
    if (!any) continue;
    ++cleared;
    if (rolledBack && !k.targets.empty()) rolledBack->push_back(k.targets.front());
  }
  return cleared;
}
