#include "model/store/overview_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "model/base/byteorder.h"
#include "model/store/sample.h"
#include "platform/file/file.h"

namespace {

constexpr uint8_t kMagic[4] = {'T', 'O', 'V', 'S'};
// 3: a version word and a flags word; the digest of the header and of a few
// windows (2: a megabyte, eight bytes at a time in four lanes; 1: a byte at
// a time).
constexpr uint32_t kVersion = 3;
// The stamp's dates alone tell whether the track changed since (see
// DatesTellEveryChange); without it the digest is taken again at each open.
constexpr uint32_t kDatesVouch = 1;
// Files up to this size are digested whole; larger ones in kWindows windows
// spread from the first byte to the last.
constexpr int64_t kWholeBelow = 64 << 10;
constexpr int kWindows = 16;
constexpr int64_t kWindowBytes = 4096;
// Where the digest stands in the stamp; what comes before it is compared
// first, from the track's entry alone.
constexpr size_t kDigestAt = 48;
// How long a stamp waits for the clock to pass the track's last change (one
// tick of the clock that dates files is at most 10 ms).
constexpr int kSettleMs = 50;

void PutLE64(uint8_t* p, uint64_t v) {
  PutLE32(p, static_cast<uint32_t>(v));
  PutLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t GetLE64(const uint8_t* p) { return GetLE32(p) | static_cast<uint64_t>(GetLE32(p + 4)) << 32; }

// The digest of the bytes it is given in turn. Eight bytes at a time in four
// lanes that do not wait for each other: a byte at a time (a multiply waiting
// on the one before) took longer than reading them. Each step of a lane (an xor,
// then a multiply by an odd number) and the joining of the lanes are
// one-to-one, so a change of any one word always changes the digest.
class Digest {
 public:
  void Add(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
      for (int k = 0; k < 4; ++k) lane_[k] = (lane_[k] ^ Word(p + i + 8 * k)) * kPrime;
    for (; i < n; ++i) lane_[0] = (lane_[0] ^ p[i]) * kPrime;
  }
  uint64_t Value() const {
    uint64_t h = lane_[0];
    for (int k = 1; k < 4; ++k) h = (h * kPrime) ^ lane_[k];
    return h;
  }

 private:
  static constexpr uint64_t kPrime = 0x100000001b3ULL;
  static uint64_t Word(const uint8_t* p) { return GetLE64(p); }
  uint64_t lane_[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9ce484222325cbf2ULL, 0x2325cbf29ce48422ULL};
};

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

struct TrackState {
  int64_t size = -1;
  int64_t modified = 0;
  int64_t statusChanged = 0;
  uint64_t fileNumber = 0;
  uint64_t digest = 0;
  uint32_t flags = 0;
};

bool ReadAt(int fd, uint8_t* out, int64_t n, int64_t at) {
  int64_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, out + done, static_cast<size_t>(n - done), at + done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += r;
  }
  return true;
}

int OpenForReading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void DatesOf(const struct stat& st, TrackState& s) {
  s.size = st.st_size;
  s.modified = Nanoseconds(st.st_mtim);
  s.statusChanged = Nanoseconds(st.st_ctim);
  s.fileNumber = static_cast<uint64_t>(st.st_ino) ^ (static_cast<uint64_t>(st.st_dev) << 40);
}

// The digest of the file's size, its header and windows spread over it;
// false when it cannot be read whole where the digest looks.
bool DigestOf(int fd, int64_t bytes, uint64_t* out) {
  Digest digest;
  uint8_t size[8];
  PutLE64(size, static_cast<uint64_t>(bytes));
  digest.Add(size, sizeof size);
  // Not zeroed: every byte digested is read first.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(std::clamp<int64_t>(bytes, 1, kWholeBelow))]);
  bool ok = true;
  if (bytes <= kWholeBelow) {
    ok = ReadAt(fd, buffer.get(), bytes, 0);
    if (ok) digest.Add(buffer.get(), static_cast<size_t>(bytes));
  } else {
    for (int i = 0; ok && i < kWindows; ++i) {
      ok = ReadAt(fd, buffer.get(), kWindowBytes, (bytes - kWindowBytes) * i / (kWindows - 1));
      if (ok) digest.Add(buffer.get(), kWindowBytes);
    }
  }
  *out = digest.Value();
  return ok;
}

// Whether the file system dates every change of a file's content with a
// status change time in nanoseconds, from the system's clock, that no program
// can set back. Then the dates, the size and the file number tell a track
// changed since its stamp, and a VIP's load need not read the track files of
// its sources (from the disk, when they are not cached). Elsewhere (FAT and
// exFAT keep no status change time, so a backup put back with `cp -p` looks
// unchanged; network and user-space file systems date as their servers do)
// the digest is taken again at each open.
bool DatesTellEveryChange(int fd, const struct stat& st) {
  // A file system that dates in whole seconds leaves the nanoseconds zero.
  if (st.st_ctim.tv_nsec == 0) return false;
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
      return true;
    default:
      return false;
  }
}

// True once the clock that dates files has passed the track's status change
// time, waiting a few ticks at most: a change after the stamp is then dated
// later than the stamp's time. Within the same tick two changes carry the
// same time, and only the digest would tell them apart.
bool DatesSettled(const struct stat& st) {
  const int64_t changed = Nanoseconds(st.st_ctim);
  for (int waited = 0;; ++waited) {
    struct timespec now {};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
    if (Nanoseconds(now) > changed) return true;
    if (waited == kSettleMs) return false;
    const struct timespec ms {0, 1'000'000};
    ::nanosleep(&ms, nullptr);
  }
}

// The track file as it is now, digested, with whether its dates will vouch
// for it; false when it cannot be read.
bool StateOf(const std::string& path, TrackState& s) {
  const int fd = OpenForReading(path);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    DatesOf(st, s);
    ok = DigestOf(fd, s.size, &s.digest);
    if (ok && DatesTellEveryChange(fd, st) && DatesSettled(st)) s.flags |= kDatesVouch;
  }
  ::close(fd);
  return ok;
}

void Encode(const TrackState& s, int64_t dataBytes, uint8_t out[kOverviewStampBytes]) {
  std::memcpy(out, kMagic, 4);
  PutLE16(out + 4, kVersion);
  PutLE16(out + 6, s.flags);
  PutLE64(out + 8, static_cast<uint64_t>(dataBytes));
  PutLE64(out + 16, static_cast<uint64_t>(s.size));
  PutLE64(out + 24, static_cast<uint64_t>(s.modified));
  PutLE64(out + 32, static_cast<uint64_t>(s.statusChanged));
  PutLE64(out + 40, s.fileNumber);
  PutLE64(out + kDigestAt, s.digest);
}

}  // namespace

bool OverviewFileCurrent(const std::string& trackPath, const std::string& overviewPath, int64_t dataBytes) {
  uint8_t stored[kOverviewStampBytes];
  bool read = false;
  // Read straight where the name is as given: a VIP's load asks this of
  // every track of its sources, and the file layer's open costs twice the
  // calls. The layer finds the names it falls back to.
  if (const int fd = ::open(overviewPath.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    struct stat st {};
    read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == dataBytes + kOverviewStampBytes;
    // The values are read whole next, to build the level above: asked for
    // together with the stamp behind them, a file not in the cache comes
    // from the disk in one request, not the stamp's page first.
    if (read) ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    read = read && ReadAt(fd, stored, kOverviewStampBytes, dataBytes);
    ::close(fd);
  } else if (std::string path = overviewPath; HMMIO f = MyOpenFile(path, MMIO_READ, 0)) {
    read = mmioLength(f) == dataBytes + kOverviewStampBytes && mmioSeek(f, dataBytes, MMIO_SEEK_SET) == dataBytes &&
           mmioRead(f, stored, kOverviewStampBytes) == kOverviewStampBytes;
    Close(f);
  }
  if (!read || std::memcmp(stored, kMagic, 4) != 0 || GetLE16(stored + 4) != kVersion) return false;
  const uint32_t flags = GetLE16(stored + 6);
  // The dates first, from the file's entry alone.
  struct stat st {};
  if (::stat(trackPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  TrackState now;
  DatesOf(st, now);
  now.flags = flags;
  uint8_t expected[kOverviewStampBytes];
  Encode(now, dataBytes, expected);
  if (std::memcmp(stored, expected, kDigestAt) != 0) return false;
  if (flags & kDatesVouch) return true;
  const int fd = OpenForReading(trackPath);
  if (fd < 0) return false;
  struct stat opened {};
  uint64_t digest = 0;
  const bool ok = ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
                  opened.st_size == st.st_size && DigestOf(fd, opened.st_size, &digest);
  ::close(fd);
  return ok && digest == GetLE64(stored + kDigestAt);
}

bool MarkOverviewFileCurrent(const std::string& trackPath, const std::string& overviewPath, int64_t dataBytes,
                             SampleInfo* openLevel1) {
  TrackState now;
  if (dataBytes < 0 || !StateOf(trackPath, now)) return false;
  HMMIO f = MyOpenFileExact(overviewPath, MMIO_READWRITE, 0);
  if (!f) return false;
  uint8_t stamp[kOverviewStampBytes];
  Encode(now, dataBytes, stamp);
  // The values are on the disk before the stamp that vouches for them; a
  // crash between leaves a file without a stamp, which is computed again.
  bool ok = mmioWritable(f) && mmioLength(f) >= dataBytes && mmioFlush(f) == 0 &&
            mmioSeek(f, dataBytes, MMIO_SEEK_SET) == dataBytes &&
            mmioWrite(f, stamp, kOverviewStampBytes) == kOverviewStampBytes;
  if (ok) ok = SetFileSize(&f, dataBytes + kOverviewStampBytes, overviewPath) == dataBytes + kOverviewStampBytes;
  if (ok) ok = mmioFlush(f) == 0;
  Close(f);
  if (ok) NoteOverviewStamped(openLevel1, dataBytes);
  return ok;
}

void NoteOverviewStamped(SampleInfo* level1, int64_t dataBytes) {
  if (level1 && level1->si_Extension) level1->si_Extension->se_StampAt = dataBytes;
}

void DropOverviewStamp(SampleInfo* level1) {
  SIExtension* ext = level1 ? level1->si_Extension : nullptr;
  if (!ext || ext->se_StampAt < 0 || !ext->se_File) return;
  const int64_t at = ext->se_StampAt;
  ext->se_StampAt = -1;
  // Cut off whole: a stamp half overwritten by values must not match either.
  if (mmioLength(ext->se_File) > at) SetFileSize(&ext->se_File, at, ext->se_Path);
}
