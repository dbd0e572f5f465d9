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

#include "model/project/left_notes.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/file/replacement_steps.h"
#include "platform/sys/durable.h"
#include "platform/sys/writer_tag.h"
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
  out << kNoteHead << '\n' << WriterTag() << '\n' << files.size() << '\n';
  for (const NotedFile& f : files)
    out << f.identity.number << ' ' << f.identity.bytes << '\n' << f.temp << '\n' << f.target << '\n' << f.mark << '\n';
  out << kNoteEnd << '\n';
  return out.str();
}

bool ParseNote(const std::string& text, std::vector<NotedFile>& files) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kNoteHead) return false;
  // Its writer's tag (a process id in notes of older copies): who wrote it
  // tells nothing of whether it still runs, the note's lock does.
  if (!std::getline(in, line) || line.empty()) return false;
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
  // crash is finished at the next start. It is named by this copy's tag and
  // held locked until the renames are done, so that no other copy takes it
  // for a killed one's.
  static int serial = 0;
  const std::string note = SaveCommitFolder() + WriterTag() + "-" + std::to_string(++serial) + kNoteExtension;
  int held = -1;
  if (notable && EnsureDirectory(SaveCommitFolder())) held = WriteHeldNote(note, NoteText(noted));
  const bool written = held >= 0;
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
    if (::unlink(note.c_str()) == 0) KillPoint();
    SyncFolderOf(note);
    ::close(held);
  }
  return all;
}

void FinishSaveCommits() {
  // A note that an older copy was writing when it was killed, never renamed
  // into place: nothing was done under it.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(SaveCommitFolder(), ec), end; !ec && it != end; it.increment(ec))
    if (IsReplacementTemp(it->path().filename().string())) RemoveIfUnheld(it->path().string());
  // Only the notes no running copy holds: a copy still committing holds its own.
  std::vector<LeftNote> notes = TakeNotesLeftBehind(SaveCommitFolder(), kNoteExtension);
  std::sort(notes.begin(), notes.end(), [](const LeftNote& a, const LeftNote& b) { return a.path < b.path; });
  for (const LeftNote& note : notes) {
    std::vector<NotedFile> files;
    if (ParseNote(ReadLeftNote(note), files)) {
      FinishNote(files);
      if (::unlink(note.path.c_str()) == 0) KillPoint();
      SyncFolderOf(note.path);
    }
    ::close(note.fd);
  }
}
