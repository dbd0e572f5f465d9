#include "platform/file/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

namespace {

// The files this process holds: a second open description of the same file
// would be refused by the system as if another program held it.
std::set<std::pair<dev_t, ino_t>>& HeldFiles() {
  static std::set<std::pair<dev_t, ino_t>> held;
  return held;
}

std::pair<dev_t, ino_t> IdOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::Result FileLock::Take(const std::string& path) {
  Release();
  // Read access is enough for a lock, so a file the user may not write can
  // be tested too; a child program started later does not inherit it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Result::NotPossible;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Result::NotPossible;
  }
  if (HeldFiles().count({st.st_dev, st.st_ino})) {
    ::close(fd);
    return Result::HeldHere;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::NotPossible;
  }
  HeldFiles().insert({st.st_dev, st.st_ino});
  fd_ = fd;
  return Result::Taken;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  HeldFiles().erase(IdOf(fd_));
  ::close(fd_);
  fd_ = -1;
}

bool FileLockedElsewhere(const std::string& path) {
  FileLock probe;
  return probe.Take(path) == FileLock::Result::HeldElsewhere;
}
