/*
 * Manages note files whose lock tells whether their writer still runs. A writer creates the note
 * under a working name, locks, fills and syncs it, renames it into place and keeps the descriptor
 * open; the kernel drops the lock when that process dies. A later scan of the folder takes the
 * notes it can lock and hands back their open descriptors, which hold the lock until closed.
 */
#include "model/project/left_notes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file/file_lock.h"
#include "platform/sys/durable.h"
#include "platform/sys/writer_tag.h"
#include "platform/sys/kill_points.h"

namespace {

std::function<void(const std::string&)>& OpenedHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  KillPoint();
  return true;
}

}  // namespace

bool TakeLeftNote(const std::string& path, LeftNote* note) {
  // Opened for writing: where locks are emulated over the network, only such
  // a descriptor can take one.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Runs between open and lock, the moment at which another process can still remove or replace
  // the file.
  if (OpenedHook()) OpenedHook()(path);
  // Held: the copy that wrote it still runs.
  struct stat opened {}, named {};
  // The lock belongs to the opened file, not to its name, so device and inode are compared once it
  // is held: a note replaced in between would otherwise be taken under a path that now means
  // another file.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return false;
  }
  note->path = path;
  note->fd = fd;
  return true;
}

std::vector<LeftNote> TakeNotesLeftBehind(const std::string& dir, const std::string& extension) {
  std::vector<LeftNote> left;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return left;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    // A note a killed copy was writing, never renamed into place: nothing
    // was done under it.
    if (name.ends_with("~") && name.find(extension + ".") != std::string::npos) {
      LeftNote torn;
      // A writer that still holds its lock makes this fail, and its working file stays.
      if (TakeLeftNote(entry.path().string(), &torn)) {
        ::unlink(torn.path.c_str());
        ::close(torn.fd);
      }
      continue;
    }
    if (name.size() <= extension.size() || !name.ends_with(extension) || name[0] == '.') continue;
    LeftNote note;
    if (TakeLeftNote(entry.path().string(), &note)) left.push_back(note);
  }
  return left;
}

std::string ReadLeftNote(const LeftNote& note) {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(note.fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

// For "/d/a.note" and a tag T this gives "/d/a.note.T~"; the scan recognises the trailing "~" and
// the extension followed by a dot.
std::string HeldNoteTemp(const std::string& path) { return path + "." + WriterTag() + "~"; }

int WriteHeldNote(const std::string& path, const std::string& text) {
  const std::string temp = HeldNoteTemp(path);
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  KillPoint();
  // Locked before the rename: the lock follows the file to its new name, so the note is never
  // visible there unlocked.
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  if (ok) KillPoint();
  const bool renamed = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (renamed) KillPoint();
  ok = renamed && SyncFolderOf(path);
  if (!ok) {
    // Still held by this descriptor: no start finishes it meanwhile.
    ::unlink((renamed ? path : temp).c_str());
    if (renamed) SyncFolderOf(path);
    ::close(fd);
    return -1;
  }
  return fd;
}

void SetNoteOpenedHookForTest(std::function<void(const std::string&)> hook) { OpenedHook() = std::move(hook); }
