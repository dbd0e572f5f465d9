// The multimedia file services over POSIX: one descriptor per handle, an
// explicit position (every transfer is a pread/pwrite at it), a small read
// buffer so that the many 4- and 8-byte reads of chunk walking cost no system
// call each, and the closed file library's plain read-only files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/file/instrument_modes.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/file/mio_detail.h"
#include "platform/sys/kill_points.h"

struct MioFile {
  int fd = -1;
  uint32_t flags = 0;
  std::string path;
  int64_t pos = 0;
  // Read buffer: bufLen bytes of the file from bufStart; dropped by every
  // write and length change.
  std::unique_ptr<unsigned char[]> buf;
  int64_t bufStart = 0;
  int64_t bufLen = 0;
  std::unordered_set<int64_t> createdChunks;
};

namespace {

constexpr int64_t kReadBufferSize = 8192;

std::atomic<FileInstrumentation*> g_instrumentation{nullptr};
std::atomic<int> g_deniedWriteError{0};
std::atomic<bool> g_fullDiskTakesOverwrites{false};
std::mutex g_instrumentationMutex;

// Reads up to count bytes at offset, across interruptions and partial reads;
// the bytes read (short only at the end of the file), or -1 on an error, also
// after part of the bytes came.
int64_t PreadAll(int fd, void* out, int64_t count, int64_t offset) {
  auto* p = static_cast<unsigned char*>(out);
  int64_t done = 0;
  while (done < count) {
    ssize_t r = ::pread(fd, p + done, static_cast<size_t>(count - done), offset + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

int64_t PwriteAll(int fd, const void* in, int64_t count, int64_t offset) {
  auto* p = static_cast<const unsigned char*>(in);
  int64_t done = 0;
  while (done < count) {
    ssize_t r = ::pwrite(fd, p + done, static_cast<size_t>(count - done), offset + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (r == 0) break;
    done += r;
    KillPoint();
  }
  return done;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs the test's hook before a write or a length change, outside the lock.
void InstrumentBeforeWrite(FileInstrumentation* in, const MioFile* f, int64_t offset, int64_t size) {
  std::function<void(const FileWriteEvent&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_instrumentationMutex);
    hook = in->beforeWrite;
  }
  if (hook) hook(FileWriteEvent{f->path, offset, size});
}

// How many of the count bytes the instrumentation lets through (all when none
// is installed); records the write when asked.
int64_t InstrumentWrite(MioFile* f, int64_t count) {
  FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire);
  if (!in) return count;
  InstrumentBeforeWrite(in, f, f->pos, count);
  std::lock_guard<std::mutex> lock(g_instrumentationMutex);
  if (in->recordWrites) in->writes.push_back({f->path, f->pos, count});
  if (in->failWritesAfterBytes < 0) return count;
  if (in->failHandle && in->failHandle != f) return count;
  if (!in->failPathSuffix.empty() && !EndsWith(f->path, in->failPathSuffix)) return count;
  if (f->path.compare(0, in->failPathPrefix.size(), in->failPathPrefix) != 0) return count;
  if (!g_fullDiskTakesOverwrites.load(std::memory_order_relaxed)) {
    const int64_t allowed = std::min(count, in->failWritesAfterBytes);
    in->failWritesAfterBytes -= allowed;
    if (allowed < count) errno = ENOSPC;
    return allowed;
  }
  // Bytes the file holds on the disk already take no free blocks; a write
  // past them (a new end, a hole of a lengthened file) takes a whole block
  // for every block it touches, as a real file system allocates.
  int64_t held = 0;
  const off_t hole = ::lseek(f->fd, f->pos, SEEK_HOLE);
  if (hole > f->pos) held = std::min<int64_t>(count, hole - f->pos);
  int64_t allowed = count;
  if (held < count) {
    struct stat st {};
    const int64_t block = ::fstat(f->fd, &st) == 0 && st.st_blksize > 0 ? st.st_blksize : 4096;
    const int64_t start = f->pos + held;
    int64_t first = start / block;
    // The block the file's data ends in is allocated already.
    if (start % block != 0) {
      const off_t data = ::lseek(f->fd, first * block, SEEK_DATA);
      if (data >= 0 && data < start) ++first;
    }
    const int64_t last = (f->pos + count - 1) / block;
    if (last >= first) {
      const int64_t blocks = std::min(last - first + 1, in->failWritesAfterBytes / block);
      in->failWritesAfterBytes -= blocks * block;
      allowed = std::min(count, std::max(held, (first + blocks) * block - f->pos));
    }
  }
  // As the system says it when the disk is full.
  if (allowed < count) errno = ENOSPC;
  return allowed;
}

// False when the instrumentation makes this read fail; from then on every
// matching read fails.
bool InstrumentRead(MioFile* f, int64_t count) {
  FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire);
  if (!in) return true;
  std::lock_guard<std::mutex> lock(g_instrumentationMutex);
  if (in->recordReads) in->reads.push_back({f->path, f->pos, count});
  if (in->failReadsAfterBytes < 0) return true;
  if (in->failHandle && in->failHandle != f) return true;
  if (!in->failPathSuffix.empty() && !EndsWith(f->path, in->failPathSuffix)) return true;
  if (f->path.compare(0, in->failPathPrefix.size(), in->failPathPrefix) != 0) return true;
  if (count > in->failReadsAfterBytes) {
    in->failReadsAfterBytes = 0;
    return false;
  }
  in->failReadsAfterBytes -= count;
  return true;
}

// Reads count bytes at the handle's position through its buffer: the bytes
// read, or -1.
int64_t BufferedRead(MioFile* f, unsigned char* out, int64_t count) {
  int64_t done = 0;
  if (f->bufLen > 0 && f->pos >= f->bufStart && f->pos < f->bufStart + f->bufLen) {
    const int64_t n = std::min(count, f->bufStart + f->bufLen - f->pos);
    std::memcpy(out, f->buf.get() + (f->pos - f->bufStart), static_cast<size_t>(n));
    f->pos += n;
    done = n;
    if (done == count) return done;
  }
  const int64_t rest = count - done;
  auto direct = [&]() -> int64_t {
    const int64_t r = PreadAll(f->fd, out + done, rest, f->pos);
    if (r < 0) return -1;
    f->pos += r;
    return done + r;
  };
  if (rest >= kReadBufferSize) return direct();
  if (!f->buf) {
    f->buf.reset(new (std::nothrow) unsigned char[kReadBufferSize]);
    if (!f->buf) return direct();
  }
  const int64_t r = PreadAll(f->fd, f->buf.get(), kReadBufferSize, f->pos);
  if (r < 0) {
    // The error may lie in the read-ahead only: ask for the bytes wanted alone.
    f->bufLen = 0;
    return direct();
  }
  f->bufStart = f->pos;
  f->bufLen = r;
  const int64_t n = std::min(rest, r);
  std::memcpy(out + done, f->buf.get(), static_cast<size_t>(n));
  f->pos += n;
  return done + n;
}

}  // namespace

bool FileInstrumentRenameFails() {
  FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire);
  if (!in) return false;
  std::lock_guard<std::mutex> lock(g_instrumentationMutex);
  if (in->failRenames) return true;
  if (in->failRenameNumber <= 0) return false;
  return ++in->renamesSeen == in->failRenameNumber;
}

void FileInstrumentBeforeRename() {
  FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire);
  if (!in) return;
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(g_instrumentationMutex);
    hook = in->beforeRename;
  }
  // Outside the lock: the hook may write files.
  if (hook) hook();
}

bool FileInstrumentSetFileSizeFails() {
  FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire);
  if (!in) return false;
  std::lock_guard<std::mutex> lock(g_instrumentationMutex);
  return in->failSetFileSize;
}

bool FileInstrumentSetAttributesFails() {
  FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire);
  if (!in) return false;
  std::lock_guard<std::mutex> lock(g_instrumentationMutex);
  return in->failSetAttributes;
}

// 0, or the error with which the instrumentation refuses writing to path.
static int FileInstrumentDeniesWrite(const std::string& path) {
  FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire);
  if (!in) return 0;
  std::lock_guard<std::mutex> lock(g_instrumentationMutex);
  if (in->denyWritesUnder.empty() || path.compare(0, in->denyWritesUnder.size(), in->denyWritesUnder) != 0) return 0;
  const int error = g_deniedWriteError.load(std::memory_order_relaxed);
  return error != 0 ? error : EACCES;
}

void SetDeniedWriteError(int error) { g_deniedWriteError.store(error, std::memory_order_relaxed); }

void SetFullDiskTakesOverwrites(bool takes) { g_fullDiskTakesOverwrites.store(takes, std::memory_order_relaxed); }

static thread_local int g_lastOpenError = 0;

int MioLastOpenError() { return g_lastOpenError; }

void MioResetLastOpenError() { g_lastOpenError = 0; }

void SetFileInstrumentation(FileInstrumentation* instrumentation) {
  std::lock_guard<std::mutex> lock(g_instrumentationMutex);
  g_instrumentation.store(instrumentation, std::memory_order_release);
}

HMMIO mmioOpen(const std::string& path, uint32_t flags, int* error) {
  int oflags = O_CLOEXEC;
  switch (flags & MMIO_RWMODE) {
    case MMIO_READ:
      // Creating means writing: a created file is opened read/write.
      oflags |= (flags & MMIO_CREATE) ? O_RDWR : O_RDONLY;
      break;
    case MMIO_WRITE:
      oflags |= O_WRONLY;
      break;
    default:
      oflags |= O_RDWR;
      break;
  }
  if (flags & MMIO_CREATE) oflags |= O_CREAT | O_TRUNC;
  // A name read from a file may hold a NUL byte: the system would open the
  // file named by what comes before it, which is not the file named.
  if (path.find('\0') != std::string::npos) {
    if (error) *error = MMIOERR_FILENOTFOUND;
    return nullptr;
  }
  // Truncating a file that another running program holds would cut its
  // data under it, whatever road asked: refused as busy (ShowCannotOpen says
  // who holds it). The answer is held over the truncation: a missing name is
  // made exclusively (a file another copy makes meanwhile is not cut), an
  // existing one is truncated only while this process holds its lock.
  std::optional<FileWriteHold> hold;
  const int denied = (oflags & O_ACCMODE) != O_RDONLY ? FileInstrumentDeniesWrite(path) : 0;
  int fd = -1;
  if (denied) {
    errno = denied;
  } else if (flags & MMIO_CREATE) {
    fd = ::open(path.c_str(), (oflags & ~O_TRUNC) | O_EXCL | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST) {
      hold.emplace(path, nullptr, true);
      if (hold->access().answer == WriteAccess::Answer::HeldElsewhere) {
        g_lastOpenError = EBUSY;
        if (error) *error = MMIOERR_CANNOTOPEN;
        return nullptr;
      }
      fd = ::open(path.c_str(), oflags | O_NONBLOCK | O_NOCTTY, 0666);
    }
  } else {
    // Without blocking: opening a named pipe would wait for a writer.
    fd = ::open(path.c_str(), oflags | O_NONBLOCK | O_NOCTTY, 0666);
  }
  if (fd < 0) {
    g_lastOpenError = errno;
    if (error) *error = errno == ENOENT ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN;
    return nullptr;
  }
  if (flags & MMIO_CREATE) KillPoint();
  // Only regular files: a pipe, a device or a directory has no length to
  // check a read against, and /dev/zero never ends.
  struct stat st{};
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
      ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    g_lastOpenError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    if (error) *error = MMIOERR_CANNOTOPEN;
    return nullptr;
  }
  auto* f = new (std::nothrow) MioFile;
  if (!f) {
    ::close(fd);
    if (error) *error = MMIOERR_OUTOFMEMORY;
    return nullptr;
  }
  f->fd = fd;
  f->flags = flags;
  f->path = path;
  if (error) *error = 0;
  return f;
}

int mmioClose(HMMIO file, uint32_t) {
  if (!file) return MMIOERR_CANNOTCLOSE;
  const int rc = ::close(file->fd);
  delete file;
  return rc == 0 ? 0 : MMIOERR_CANNOTCLOSE;
}

int64_t mmioRead(HMMIO f, void* buffer, int64_t count) {
  if (!f || count < 0 || (count > 0 && !buffer)) return -1;
  if (count == 0) return 0;
  if (!InstrumentRead(f, count)) return -1;
  const int64_t start = f->pos;
  const int64_t r = BufferedRead(f, static_cast<unsigned char*>(buffer), count);
  if (r < 0) f->pos = start;
  return r;
}

int64_t mmioWrite(HMMIO f, const void* buffer, int64_t count) {
  if (!f || count < 0 || (count > 0 && !buffer)) return -1;
  if (count == 0) return 0;
  f->bufLen = 0;
  const int64_t allowed = InstrumentWrite(f, count);
  int64_t written = allowed > 0 ? PwriteAll(f->fd, buffer, allowed, f->pos) : 0;
  if (written < 0) return -1;
  f->pos += written;
  if (written == 0) return -1;
  return written;
}

int64_t mmioSeek(HMMIO f, int64_t offset, int origin) {
  if (!f) return -1;
  int64_t base = 0;
  switch (origin) {
    case MMIO_SEEK_SET:
      base = 0;
      break;
    case MMIO_SEEK_CUR:
      base = f->pos;
      break;
    case MMIO_SEEK_END:
      base = mmioLength(f);
      if (base < 0) return -1;
      break;
    default:
      return -1;
  }
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) return -1;
  f->pos = base + offset;
  return f->pos;
}

int mmioFlush(HMMIO f, uint32_t) {
  if (!f) return MMIOERR_CANNOTWRITE;
  // Writes go straight to the descriptor; flushing makes them durable.
  while (::fsync(f->fd) != 0) {
    if (errno != EINTR) return MMIOERR_CANNOTWRITE;
  }
  KillPoint();
  return 0;
}

void mmioStartWriteback(HMMIO f, int64_t offset, int64_t count) {
  if (!f || offset < 0 || count <= 0) return;
  ::sync_file_range(f->fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

void mmioWillRead(HMMIO f, int64_t offset, int64_t count) {
  if (!f || offset < 0 || count <= 0) return;
  ::posix_fadvise(f->fd, offset, count, POSIX_FADV_WILLNEED);
}

namespace {

// The copy's own buffer, one per thread, made at its first copy and kept:
// the AVI worker copies a chunk per frame.
constexpr int64_t kCopyBytes = int64_t{1} << 20;

int64_t CopyThroughBuffer(HMMIO from, HMMIO to, int64_t count, unsigned char* buffer, int64_t block) {
  int64_t done = 0;
  while (done < count) {
    const int64_t m = std::min(count - done, block);
    const int64_t r = mmioRead(from, buffer, m);
    if (r <= 0) break;
    const int64_t w = mmioWrite(to, buffer, r);
    if (w > 0) done += w;
    if (w != r || r != m) break;
  }
  return done;
}

}  // namespace

int64_t mmioCopy(HMMIO from, HMMIO to, int64_t count, int64_t blockBytes) {
  if (!from || !to || count < 0) return -1;
  if (count == 0) return 0;
  // The bytes pass through this process in large reads and writes, not
  // copy_file_range: the system's own copy of ranges that are not whole
  // blocks (chunks inside RIFF files never are, so nothing is shared) runs a
  // page at a time and measured 1.3-1.5 times slower than 1 MiB here. The
  // test instrumentation sees the caller's block size.
  int64_t done = 0;
  if (g_instrumentation.load(std::memory_order_acquire)) {
    const int64_t block = std::max<int64_t>(1, std::min(count, blockBytes));
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[static_cast<size_t>(block)]);
    if (!buffer) return -1;
    done = CopyThroughBuffer(from, to, count, buffer.get(), block);
  } else {
    thread_local std::unique_ptr<unsigned char[]> buffer;
    if (!buffer) buffer.reset(new (std::nothrow) unsigned char[static_cast<size_t>(kCopyBytes)]);
    if (!buffer) return -1;
    done = CopyThroughBuffer(from, to, count, buffer.get(), kCopyBytes);
  }
  return done > 0 ? done : -1;
}

int64_t mmioCopyRange(HMMIO from, int64_t fromAt, HMMIO to, int64_t toAt, int64_t count) {
  if (!from || !to || fromAt < 0 || toAt < 0 || count < 0) return -1;
  if (g_instrumentation.load(std::memory_order_acquire)) return -1;
  to->bufLen = 0;
  loff_t in = fromAt, out = toAt;
  int64_t done = 0;
  while (done < count) {
    const ssize_t r = ::copy_file_range(from->fd, &in, to->fd, &out, static_cast<size_t>(count - done), 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) break;
    done += r;
    KillPoint();
  }
  return done > 0 || count == 0 ? done : -1;
}

int64_t mmioWriteAt(HMMIO f, const void* buffer, int64_t count, int64_t at) {
  if (!f || count < 0 || at < 0 || (count > 0 && !buffer)) {
    errno = EINVAL;
    return -1;
  }
  if (g_instrumentation.load(std::memory_order_acquire)) {
    errno = EPERM;
    return -1;
  }
  if (count == 0) return 0;
  f->bufLen = 0;
  const int64_t written = PwriteAll(f->fd, buffer, count, at);
  return written > 0 ? written : -1;
}

bool mmioZeroRange(HMMIO f, int64_t at, int64_t count) {
  if (!f || at < 0 || count < 0) {
    errno = EINVAL;
    return false;
  }
  static const unsigned char kZeros[4096] = {};
  const int64_t end = at + count;
  while (at < end) {
    // The next bytes the file holds on the disk; none (ENXIO) means zeros to
    // its end. A file system that cannot tell holes says all is data.
    int64_t data = ::lseek(f->fd, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) return true;
      data = at;
    }
    if (data >= end) return true;
    int64_t hole = ::lseek(f->fd, data, SEEK_HOLE);
    if (hole <= data) hole = end;
    const int64_t stop = std::min(hole, end);
    for (int64_t p = data; p < stop;) {
      const int64_t n = std::min<int64_t>(stop - p, sizeof kZeros);
      f->pos = p;
      if (mmioWrite(f, kZeros, n) != n) return false;
      p += n;
    }
    at = stop;
  }
  return true;
}

int64_t mmioTell(HMMIO f) { return f ? f->pos : -1; }

int64_t mmioLength(HMMIO f) {
  if (!f) return -1;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return -1;
  return st.st_size;
}

const std::string& mmioPath(HMMIO f) {
  static const std::string kNone;
  return f ? f->path : kNone;
}

bool mmioWritable(HMMIO f) {
  if (!f) return false;
  return (f->flags & MMIO_RWMODE) != MMIO_READ || (f->flags & MMIO_CREATE);
}

// Changes the length of the handle's file; a handle opened read-only gets a
// read/write descriptor on its path first. 0, or an errno value.
int MioSetLength(HMMIO f, int64_t length) {
  if (!f || length < 0) return EINVAL;
  f->bufLen = 0;
  if (!mmioWritable(f)) {
    // A file without write permission bits stays as it is, whoever runs us.
    struct stat st;
    if (::fstat(f->fd, &st) != 0 || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return -1;
    int fd = FileInstrumentDeniesWrite(f->path) ? -1 : ::open(f->path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    ::close(f->fd);
    f->fd = fd;
    f->flags = (f->flags & ~MMIO_RWMODE) | MMIO_READWRITE;
  }
  if (FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire))
    InstrumentBeforeWrite(in, f, length, -1);
  while (::ftruncate(f->fd, length) != 0) {
    if (errno != EINTR) return errno;
  }
  KillPoint();
  return 0;
}

void MioNoteCreatedChunk(HMMIO f, int64_t dataOffset) {
  if (f) f->createdChunks.insert(dataOffset);
}

bool MioIsCreatedChunk(HMMIO f, int64_t dataOffset) {
  return f && f->createdChunks.count(dataOffset) != 0;
}

// ---------------------------------------------------------------------------
// The closed file library's plain files.

int DosOpenFile(const std::string& path, DosHandle* handle) {
  if (!handle) return EINVAL;
  *handle = kDosInvalidHandle;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    g_lastOpenError = why;
    ::close(fd);
    return why;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return EINVAL;
  }
  *handle = fd;
  return 0;
}

static bool DosSeekFails() {
  FileInstrumentation* in = g_instrumentation.load(std::memory_order_acquire);
  if (!in) return false;
  std::lock_guard<std::mutex> lock(g_instrumentationMutex);
  return in->failDosSeeks;
}

static int DosSeek(DosHandle handle, int64_t offset, int whence, int64_t* position) {
  if (DosSeekFails()) return EIO;
  off_t r = ::lseek(handle, static_cast<off_t>(offset), whence);
  if (r < 0) return errno;
  if (position) *position = r;
  return 0;
}

int DosSeekSet(DosHandle handle, int64_t offset, int64_t* position) {
  return DosSeek(handle, offset, SEEK_SET, position);
}

int DosSeekEnd(DosHandle handle, int64_t offset, int64_t* position) {
  return DosSeek(handle, offset, SEEK_END, position);
}

int DosReadFile(DosHandle handle, void* buffer, int64_t count, int64_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (count < 0 || (count > 0 && !buffer)) return EINVAL;
  auto* p = static_cast<unsigned char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t r = ::read(handle, p + done, static_cast<size_t>(count - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (bytesRead) *bytesRead = done;
      return errno;
    }
    if (r == 0) break;
    done += r;
  }
  if (bytesRead) *bytesRead = done;
  return 0;
}

int DosCloseFile(DosHandle handle) {
  if (handle < 0) return EBADF;
  return ::close(handle) == 0 ? 0 : errno;
}
