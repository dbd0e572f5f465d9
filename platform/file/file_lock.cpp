#include "platform/file/file_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

// The files this process holds: a second open description of the same file
// would be refused by the system as if another program held it.
// Each with the owner its lock writes for. The file layer asks from any
// thread (a worker's file creation), the locks change on the ui thread.
std::mutex g_heldMutex;
std::map<std::pair<dev_t, ino_t>, const void*>& HeldFiles() {
  // A forked child shares its parent's open descriptions, and with them the
  // locks on them: they stay listed as held here.
  static std::map<std::pair<dev_t, ino_t>, const void*> held;
  return held;
}

constexpr int kMsgHeldElsewhere = 63160;
constexpr int kMsgHeldHere = 63161;
constexpr int kMsgCannotLockHere = 63162;

constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

struct flock WholeFile(short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end, however long the file grows
  fl.l_pid = 0;
  return fl;
}

// Whether any open description other than fd's holds a write lock on fd's file.
bool WriterSeen(int fd) {
  struct flock fl = WholeFile(F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// A file system that keeps no locks (a network one without its lock service,
// some user-space ones) is named once per run and device: the program works
// on, but two copies are not kept apart there.
void CannotLockHere(const std::string& path, dev_t device) {
  static std::mutex mutex;
  static std::set<dev_t> told;
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (!told.insert(device).second) return;
  }
  MessageBoxText(FillResText(kMsgCannotLockHere, {GetPathDir(path)}));
}

bool NoLocksHere(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

// The process that holds a write lock on the file: the lock lines of the
// descriptors of this user's processes ("lock:\t1: OFDLCK ADVISORY  WRITE -1
// fe:00:1234 0 EOF", the device's numbers in hex). An open-description lock
// names no process in the kernel's own table. 0 when none is seen (a holder
// in another pid namespace, or of another user).
long LockHolder(dev_t device, ino_t inode) {
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, " %02x:%02x:%llu ", major(device), minor(device),
                static_cast<unsigned long long>(inode));
  const long self = static_cast<long>(::getpid());
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  long found = 0;
  while (found == 0) {
    const dirent* e = ::readdir(proc);
    if (!e) break;
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == self) continue;
    const std::string fdinfo = std::string("/proc/") + e->d_name + "/fdinfo";
    DIR* fds = ::opendir(fdinfo.c_str());
    if (!fds) continue;
    while (found == 0) {
      const dirent* f = ::readdir(fds);
      if (!f) break;
      if (f->d_name[0] == '.') continue;
      std::ifstream info(fdinfo + "/" + f->d_name);
      std::string line;
      while (std::getline(info, line)) {
        if (line.rfind("lock:", 0) != 0 || line.find("WRITE") == std::string::npos) continue;
        if ((line + " ").find(wanted) != std::string::npos) {
          found = pid;
          break;
        }
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return found;
}

std::pair<dev_t, ino_t> IdOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

bool SameFileAt(int fd, const std::string& path) {
  struct stat byFd {}, byName {};
  return ::fstat(fd, &byFd) == 0 && ::stat(path.c_str(), &byName) == 0 && byFd.st_dev == byName.st_dev &&
         byFd.st_ino == byName.st_ino;
}

// How a file this process may not open for writing stands: held when another
// program's lock is seen on it, else nothing can be taken.
FileLock::Result UnwritableFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return FileLock::Result::NotPossible;
  struct stat st {};
  FileLock::Result result = FileLock::Result::NotPossible;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::lock_guard<std::mutex> guard(g_heldMutex);
    if (HeldFiles().count({st.st_dev, st.st_ino})) result = FileLock::Result::HeldHere;
  }
  if (result == FileLock::Result::NotPossible && S_ISREG(st.st_mode) && WriterSeen(fd))
    result = FileLock::Result::HeldElsewhere;
  ::close(fd);
  return result;
}

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), created_(std::exchange(other.created_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    created_ = std::exchange(other.created_, false);
  }
  return *this;
}

FileLock::Result FileLock::Take(const std::string& path, const void* owner) { return TakeOpen(path, owner, false); }

FileLock::Result FileLock::TakeNew(const std::string& path, const void* owner) { return TakeOpen(path, owner, true); }

FileLock::Result FileLock::TakeOpen(const std::string& path, const void* owner, bool create) {
  Release();
  // A name that another program renames over or removes between the open and
  // the lock is tried again: the lock must hold the file the name names.
  for (int attempt = 0; attempt < 16; ++attempt) {
    bool made = false;
    int fd = -1;
    if (create) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
      made = fd >= 0;
      if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | kOpenFlags);
      if (fd < 0 && errno == ENOENT) continue;  // removed between the two opens
    } else {
      fd = ::open(path.c_str(), O_RDWR | kOpenFlags);
    }
    if (fd < 0) {
      const int error = errno;
      if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY) return UnwritableFile(path);
      return Result::NotPossible;
    }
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
    struct flock fl = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EAGAIN || error == EACCES) return Result::HeldElsewhere;
      if (NoLocksHere(error)) CannotLockHere(path, st.st_dev);
      return Result::NotPossible;
    }
    if (!SameFileAt(fd, path)) {
      ::close(fd);
      continue;
    }
    {
      std::lock_guard<std::mutex> guard(g_heldMutex);
      HeldFiles()[{st.st_dev, st.st_ino}] = owner;
    }
    fd_ = fd;
    created_ = made;
    return Result::Taken;
  }
  return Result::NotPossible;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  {
    std::lock_guard<std::mutex> guard(g_heldMutex);
    HeldFiles().erase(IdOf(fd_));
  }
  ::close(fd_);
  fd_ = -1;
  created_ = false;
}

FileStamp FileLock::Stamp() const { return fd_ >= 0 ? StampOfFd(fd_) : FileStamp{}; }

void FileLock::SetOwner(const void* owner) {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> guard(g_heldMutex);
  HeldFiles()[IdOf(fd_)] = owner;
}

long WriteAccess::HolderPid() const {
  return answer == Answer::HeldElsewhere && heldInode != 0 ? LockHolder(heldDevice, heldInode) : 0;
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
  const int fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
  if (fd >= 0) {
    // Only a look at the locks: nothing is taken, so a copy that asks never
    // makes another one's take fail.
    if (WriterSeen(fd)) {
      access.answer = WriteAccess::Answer::HeldElsewhere;
      access.heldDevice = st.st_dev;
      access.heldInode = st.st_ino;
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
  const long holder = access.HolderPid();
  const std::string which = holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
  return FillResText(kMsgHeldElsewhere, {path, which});
}

bool MayChangeFileNow(const std::string& path, const void* asker) {
  const WriteAccess access = MayWriteFileNow(path, asker);
  if (!access.Held()) return true;
  MessageBoxText(HeldFileText(path, access));
  return false;
}

FileWriteHold::FileWriteHold(const std::string& path, const void* asker, bool anyOwnerHere) {
  struct stat st {};
  // A name with nothing behind it is nobody's; the act that makes it meets
  // any file that appears meanwhile (no-replace renames, exclusive creates).
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  switch (lock_.Take(path, asker)) {
    case FileLock::Result::Taken:
      return;
    case FileLock::Result::HeldElsewhere:
      access_.answer = WriteAccess::Answer::HeldElsewhere;
      if (::stat(path.c_str(), &st) == 0) {
        access_.heldDevice = st.st_dev;
        access_.heldInode = st.st_ino;
      }
      return;
    case FileLock::Result::HeldHere: {
      std::lock_guard<std::mutex> guard(g_heldMutex);
      auto here = HeldFiles().find({st.st_dev, st.st_ino});
      const void* holder = here != HeldFiles().end() ? here->second : nullptr;
      if (anyOwnerHere || (asker && holder == asker)) return;
      access_.answer = WriteAccess::Answer::HeldHere;
      access_.holderHere = holder;
      return;
    }
    case FileLock::Result::NotPossible:
      // Not writable here, or no locks on this file system: the act itself
      // meets the permissions, and nobody could be seen holding it.
      return;
  }
}

bool RemoveIfUnheld(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FileLock lock;
  const FileLock::Result taken = lock.Take(path);
  // Removed while held: a copy that opens the name afterwards makes a new file.
  if (taken == FileLock::Result::Taken) return ::unlink(path.c_str()) == 0;
  if (taken != FileLock::Result::NotPossible || ::access(path.c_str(), W_OK) == 0 || errno != EACCES) return false;
  // A file whose mode keeps this user from writing it (the temporary of a
  // read-only file's save takes that file's mode) takes no lock, but nobody
  // else of this user can take one on it either: only a writer that opened
  // it before its mode changed can hold it, and a look sees that writer.
  const int fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return false;
  struct flock fl = WholeFile(F_WRLCK);
  bool unheld = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK && SameFileAt(fd, path);
  if (unheld) {
    std::lock_guard<std::mutex> guard(g_heldMutex);
    unheld = HeldFiles().count(IdOf(fd)) == 0;
  }
  ::close(fd);
  return unheld && ::unlink(path.c_str()) == 0;
}
