#include "model/store/overview_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "model/base/byteorder.h"
#include "model/store/sample.h"
#include "platform/file/file.h"

namespace {

constexpr uint8_t kMagic[4] = {'T', 'O', 'V', 'S'};
// 2: the digest taken a word at a time in four lanes (1: a byte at a time).
constexpr uint32_t kVersion = 2;
// Files up to this size are digested whole; larger ones in kWindows windows
// spread from the first byte to the last, so an open costs at most ~1 MiB
// of reading however long the recording is.
constexpr int64_t kWholeBelow = 1 << 20;
constexpr int kWindows = 256;
constexpr int64_t kWindowBytes = 4096;
constexpr int64_t kStretchBytes = 256 << 10;

void PutLE64(uint8_t* p, uint64_t v) {
  PutLE32(p, static_cast<uint32_t>(v));
  PutLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The digest of the bytes it is given in turn. Eight bytes at a time in four
// lanes that do not wait for each other: an open of a VIP digests a megabyte
// of each of its track files, and a byte at a time (a multiply waiting on the
// one before) took longer than reading them. Each step of a lane (an xor,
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
  static uint64_t Word(const uint8_t* p) { return GetLE32(p) | static_cast<uint64_t>(GetLE32(p + 4)) << 32; }
  uint64_t lane_[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9ce484222325cbf2ULL, 0x2325cbf29ce48422ULL};
};

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

struct TrackState {
  int64_t size = -1;
  int64_t modified = 0;
  int64_t statusChanged = 0;
  uint64_t fileNumber = 0;
  uint64_t digest = 0;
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

// The track file as it is now; false when it cannot be read whole where the
// digest looks.
bool StateOf(const std::string& path, TrackState& s) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    s.size = st.st_size;
    s.modified = Nanoseconds(st.st_mtim);
    s.statusChanged = Nanoseconds(st.st_ctim);
    s.fileNumber = static_cast<uint64_t>(st.st_ino) ^ (static_cast<uint64_t>(st.st_dev) << 40);
    Digest digest;
    uint8_t size[8];
    PutLE64(size, static_cast<uint64_t>(s.size));
    digest.Add(size, sizeof size);
    if (s.size <= kWholeBelow) {
      std::unique_ptr<uint8_t[]> whole(new uint8_t[static_cast<size_t>(std::max<int64_t>(s.size, 1))]);
      ok = ReadAt(fd, whole.get(), s.size, 0);
      if (ok) digest.Add(whole.get(), static_cast<size_t>(s.size));
    } else {
      // Windows close together are read in one stretch of at most
      // kStretchBytes: a track of a few megabytes then takes a few reads, not
      // one per window (a VIP's load stamps every track of its sources), and
      // each window is digested as before.
      auto windowAt = [&](int i) { return (s.size - kWindowBytes) * i / (kWindows - 1); };
      std::unique_ptr<uint8_t[]> stretch(new uint8_t[kStretchBytes]);
      for (int i = 0; ok && i < kWindows;) {
        const int64_t from = windowAt(i);
        int end = i + 1;
        while (end < kWindows && windowAt(end) + kWindowBytes - from <= kStretchBytes) ++end;
        ok = ReadAt(fd, stretch.get(), windowAt(end - 1) + kWindowBytes - from, from);
        for (; ok && i < end; ++i) digest.Add(stretch.get() + (windowAt(i) - from), kWindowBytes);
      }
    }
    s.digest = digest.Value();
  }
  ::close(fd);
  return ok;
}

void Encode(const TrackState& s, int64_t dataBytes, uint8_t out[kOverviewStampBytes]) {
  std::memcpy(out, kMagic, 4);
  PutLE32(out + 4, kVersion);
  PutLE64(out + 8, static_cast<uint64_t>(dataBytes));
  PutLE64(out + 16, static_cast<uint64_t>(s.size));
  PutLE64(out + 24, static_cast<uint64_t>(s.modified));
  PutLE64(out + 32, static_cast<uint64_t>(s.statusChanged));
  PutLE64(out + 40, s.fileNumber);
  PutLE64(out + 48, s.digest);
}

}  // namespace

bool OverviewFileCurrent(const std::string& trackPath, const std::string& overviewPath, int64_t dataBytes) {
  std::string path = overviewPath;
  HMMIO f = MyOpenFile(path, MMIO_READ, 0);
  if (!f) return false;
  uint8_t stored[kOverviewStampBytes];
  const bool read = mmioLength(f) == dataBytes + kOverviewStampBytes &&
                    mmioSeek(f, dataBytes, MMIO_SEEK_SET) == dataBytes &&
                    mmioRead(f, stored, kOverviewStampBytes) == kOverviewStampBytes;
  Close(f);
  if (!read) return false;
  TrackState now;
  if (!StateOf(trackPath, now)) return false;
  uint8_t expected[kOverviewStampBytes];
  Encode(now, dataBytes, expected);
  return std::memcmp(stored, expected, kOverviewStampBytes) == 0;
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
