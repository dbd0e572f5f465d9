#include "platform/file/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <sys/sysmacros.h>
#include <utility>

#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

// The files this process holds: a second open description of the same file
// would be refused by the system as if another program held it.
// Each with the owner its lock writes for. The file layer asks from any
// thread (a worker's file creation), the locks change on the ui thread.
std::mutex g_heldMutex;
std::map<std::pair<dev_t, ino_t>, const void*>& HeldFiles() {
  static std::map<std::pair<dev_t, ino_t>, const void*> held;
  return held;
}

constexpr int kMsgHeldElsewhere = 63160;
constexpr int kMsgHeldHere = 63161;

// The process that holds a whole-file lock on the file, from the kernel's
// table of locks ("1: FLOCK  ADVISORY  WRITE 4711 08:02:1234 0 EOF", the
// device's numbers in hex); 0 when it is not listed there.
long LockHolder(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream in(line);
    std::string number, kind, advisory, mode, device;
    long pid = 0;
    if (!(in >> number >> kind) || kind == "->" || kind != "FLOCK") continue;
    if (!(in >> advisory >> mode >> pid >> device)) continue;
    unsigned high = 0, low = 0;
    unsigned long long inode = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%llu", &high, &low, &inode) != 3) continue;
    if (high == major(st.st_dev) && low == minor(st.st_dev) && inode == st.st_ino) return pid;
  }
  return 0;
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

FileLock::Result FileLock::Take(const std::string& path, const void* owner) {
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
  {
    std::lock_guard<std::mutex> guard(g_heldMutex);
    if (HeldFiles().count({st.st_dev, st.st_ino})) {
      ::close(fd);
      return Result::HeldHere;
    }
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::NotPossible;
  }
  {
    std::lock_guard<std::mutex> guard(g_heldMutex);
    HeldFiles()[{st.st_dev, st.st_ino}] = owner;
  }
  fd_ = fd;
  return Result::Taken;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  {
    std::lock_guard<std::mutex> guard(g_heldMutex);
    HeldFiles().erase(IdOf(fd_));
  }
  ::close(fd_);
  fd_ = -1;
}

bool FileLockedElsewhere(const std::string& path) {
  return MayWriteFileNow(path).answer == WriteAccess::Answer::HeldElsewhere;
}

WriteAccess MayWriteFileNow(const std::string& path, const void* asker) {
  WriteAccess access;
  struct stat st {};
  // A file that is not there yet is nobody's.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return access;
  {
    std::lock_guard<std::mutex> guard(g_heldMutex);
    auto here = HeldFiles().find({st.st_dev, st.st_ino});
    if (here != HeldFiles().end()) {
      if (asker && here->second == asker) return access;
      access.answer = WriteAccess::Answer::HeldHere;
      access.holderHere = here->second;
      return access;
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    // A shared probe: it finds a writer's lock without keeping out another
    // program that only probes too.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      access.answer = WriteAccess::Answer::HeldElsewhere;
      access.holderPid = LockHolder(st);
    }
    ::close(fd);
    if (!access) return access;
  }
  if ((st.st_mode & 0222) == 0) access.answer = WriteAccess::Answer::ReadOnly;
  return access;
}

std::string HeldFileText(const std::string& path, const WriteAccess& access) {
  if (access.answer == WriteAccess::Answer::HeldHere) return FillResText(kMsgHeldHere, {path});
  if (access.answer != WriteAccess::Answer::HeldElsewhere) return {};
  const std::string which = access.holderPid > 0 ? " (process " + std::to_string(access.holderPid) + ")" : "";
  return FillResText(kMsgHeldElsewhere, {path, which});
}

bool MayChangeFileNow(const std::string& path, const void* asker) {
  const WriteAccess access = MayWriteFileNow(path, asker);
  if (!access.Held()) return true;
  MessageBoxText(HeldFileText(path, access));
  return false;
}

const std::string& WriterTag() {
  static const std::string tag = [] {
    std::random_device rd;
    char b[17];
    std::snprintf(b, sizeof b, "%08x%08x", rd(), rd());
    return std::string(b);
  }();
  return tag;
}
