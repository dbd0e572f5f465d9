#include "model/projfile/save_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/file/file.h"
#include "platform/file/replacement_steps.h"
#include "platform/sys/durable.h"
#include "platform/sys/folders.h"
#include "platform/sys/kill_points.h"

namespace {

constexpr char kNoteHead[] = "tessaroven save commit 1";
constexpr char kNoteEnd[] = "end";
constexpr char kNoteExtension[] = ".commit";

SaveBatch* g_active = nullptr;

// The temporary as it was closed: a later save of the same file by another
// running copy reuses the temporary's name, and its half-written file must
// never be renamed in.
struct FileIdentity {
  unsigned long long number = 0;
  long long bytes = -1;
};
FileIdentity IdentityAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size)};
}

struct NotedFile {
  std::string temp, target, mark;
  FileIdentity identity;
};

bool Printable(const std::string& path) { return path.find_first_of("\r\n") == std::string::npos; }

std::string NoteText(const std::vector<NotedFile>& files) {
  std::ostringstream out;
  out << kNoteHead << '\n' << static_cast<long>(::getpid()) << '\n' << files.size() << '\n';
  for (const NotedFile& f : files)
    out << f.identity.number << ' ' << f.identity.bytes << '\n' << f.temp << '\n' << f.target << '\n' << f.mark << '\n';
  out << kNoteEnd << '\n';
  return out.str();
}

bool ParseNote(const std::string& text, long& pid, std::vector<NotedFile>& files) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kNoteHead) return false;
  if (!std::getline(in, line) || std::sscanf(line.c_str(), "%ld", &pid) != 1) return false;
  size_t count = 0;
  if (!std::getline(in, line) || std::sscanf(line.c_str(), "%zu", &count) != 1 || count > 100000) return false;
  for (size_t i = 0; i < count; ++i) {
    NotedFile f;
    if (!std::getline(in, line) ||
        std::sscanf(line.c_str(), "%llu %lld", &f.identity.number, &f.identity.bytes) != 2)
      return false;
    if (!std::getline(in, f.temp) || !std::getline(in, f.target) || !std::getline(in, f.mark)) return false;
    if (f.temp.empty() || f.target.empty()) return false;
    files.push_back(std::move(f));
  }
  // A note is renamed into place whole; one without its end is no note.
  return std::getline(in, line) && line == kNoteEnd;
}

void RemoveMark(const std::string& mark) {
  if (mark.empty()) return;
  if (::unlink(mark.c_str()) == 0) {
    KillPoint();
    SyncFolderOf(mark);
  }
}

// The renames of one note that are still to be made.
void FinishNote(const std::vector<NotedFile>& files) {
  std::set<std::string> folders;
  for (const NotedFile& f : files) {
    const FileIdentity now = IdentityAt(f.temp);
    if (now.bytes >= 0 && now.number == f.identity.number && now.bytes == f.identity.bytes) ReplaceFile(f.temp, f.target);
    folders.insert(GetPathDir(f.target));
  }
  for (const std::string& folder : folders) SyncFolderOf(folder + ".");
  for (const NotedFile& f : files) RemoveMark(f.mark);
}

}  // namespace

struct SaveBatch::Entry {
  FileReplacement replacement;
  std::function<void(bool)> afterRename;
  std::string mark;
  FileIdentity identity;
};

SaveBatch::SaveBatch() : outer_(g_active) { g_active = this; }

SaveBatch::~SaveBatch() {
  for (Entry& e : entries_) RemoveFileExact(e.replacement.temp, 0);
  g_active = outer_;
}

SaveBatch* SaveBatch::Active() { return g_active; }

int SaveBatch::Take(FileReplacement* r, bool ok, std::function<void(bool)> afterRename, const std::string& mark) {
  if (!r || !CloseFileReplacement(r, ok)) return 0;
  // A file saved twice in one batch (a wave's project file, saved as a
  // project and again for the VIP that plays it) has one temporary, the last.
  std::erase_if(entries_, [r](const Entry& e) {
    if (e.replacement.target != r->target) return false;
    RemoveFileExact(e.replacement.temp, 0);
    return true;
  });
  const FileIdentity identity = IdentityAt(r->temp);
  Entry e{std::move(*r), std::move(afterRename), mark, identity};
  entries_.push_back(std::move(e));
  return 1;
}

std::string SaveCommitFolder() { return DataDirectory() + "commits/"; }

int SaveBatch::Commit() {
  std::vector<Entry> entries = std::move(entries_);
  entries_.clear();
  if (entries.empty()) return 1;
  std::vector<NotedFile> noted;
  bool notable = true;
  for (const Entry& e : entries) {
    noted.push_back({e.replacement.temp, e.replacement.target, e.mark, e.identity});
    notable = notable && Printable(e.replacement.temp) && Printable(e.replacement.target) && Printable(e.mark);
  }
  // The note, whole and on the disk, before the first rename: from here on a
  // crash is finished at the next start.
  static int serial = 0;
  const std::string note =
      SaveCommitFolder() + std::to_string(::getpid()) + "-" + std::to_string(++serial) + kNoteExtension;
  bool written = false;
  if (notable && EnsureDirectory(SaveCommitFolder())) {
    FileReplacement noteFile;
    if (HMMIO f = BeginFileReplacement(note, TempNaming::HiddenPart, &noteFile, 0)) {
      const std::string text = NoteText(noted);
      const auto n = static_cast<int64_t>(text.size());
      written = EndFileReplacement(&noteFile, mmioWrite(f, text.data(), n) == n) == 1;
    }
  }
  // Without a note (a data folder that takes no file) the files are still
  // saved, one rename after the other, as single saves are: the user's work
  // is not refused for want of the crash guard.
  int all = 1;
  for (Entry& e : entries) {
    const bool renamed = PutFileReplacement(&e.replacement) == 1;
    if (!renamed) all = 0;
    if (e.afterRename) e.afterRename(renamed);
  }
  if (written) {
    std::string noteName = note;
    RemoveFile(noteName, 0);
    SyncFolderOf(note);
  }
  return all;
}

void FinishSaveCommits() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> notes;
  auto endsWith = [](const std::string& name, const std::string& tail) {
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (fs::directory_iterator it(SaveCommitFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name[0] != '.' && endsWith(name, kNoteExtension)) {
      notes.push_back(it->path().string());
    } else if (IsReplacementTemp(name) && endsWith(ReplacementTempTarget(name), kNoteExtension)) {
      // A note that never got its name: nothing was renamed under it. Its
      // writer holds it while it writes it; nobody holds a dead one's.
      RemoveIfUnheld(it->path().string());
    }
  }
  std::sort(notes.begin(), notes.end());
  for (const std::string& note : notes) {
    std::string path = note;
    HMMIO f = MyOpenFile(path, MMIO_READ, 0);
    if (!f) continue;
    const std::string text = ReadWholeFile(f);
    Close(f);
    long pid = 0;
    std::vector<NotedFile> files;
    if (!ParseNote(text, pid, files)) continue;
    // A copy that still runs is in the middle of its own commit.
    if (pid != static_cast<long>(::getpid()) && ProcessRuns(pid)) continue;
    FinishNote(files);
    RemoveFile(path, 0);
    SyncFolderOf(note);
  }
}
