#pragma once
// Byte sources for the sound-file readers: the same parser reads an open file,
// a buffer in a test or a fuzzer's input. Readers never trust a declared
// length: every read says how many bytes it really got. ui thread.
#include <cstdint>
#include <cstring>
#include <span>

#include "model/base/byteorder.h"

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Total bytes, or -1 when the size cannot be had.
  virtual int64_t Size() = 0;
  // Reads up to n bytes at offset; the count read (short at the end), or -1
  // on a read error.
  virtual int64_t ReadAt(int64_t offset, void* buffer, int64_t n) = 0;

  // True when all n bytes at offset were read.
  bool ReadExact(int64_t offset, void* buffer, int64_t n) {
    return n >= 0 && ReadAt(offset, buffer, n) == n;
  }
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  int64_t ReadAt(int64_t offset, void* buffer, int64_t n) override {
    int64_t size = Size();
    if (offset < 0 || n < 0) return -1;
    if (offset >= size) return 0;
    int64_t count = n < size - offset ? n : size - offset;
    std::memcpy(buffer, bytes_.data() + offset, static_cast<size_t>(count));
    return count;
  }

 private:
  std::span<const uint8_t> bytes_;
};


// Walks the chunks of one level of a RIFF, RIFX or AIFF container between two
// offsets. A chunk whose declared size runs past the end is given with the
// bytes that remain (`avail`), so a truncated last chunk is still readable;
// the walk never goes backwards and never passes `end`.
struct ChunkRef {
  uint32_t id = 0;
  int64_t header = 0;    // offset of the 8-byte chunk header
  int64_t data = 0;      // offset of the data
  uint32_t declared = 0; // size as the header says
  int64_t avail = 0;     // bytes of data that really lie before the end
};

class ChunkScanner {
 public:
  ChunkScanner(ByteSource& source, int64_t begin, int64_t end, bool bigEndian)
      : source_(source), pos_(begin), end_(end), bigEndian_(bigEndian) {}
  // The next chunk, or false at the end (or on a header that cannot be read).
  bool Next(ChunkRef& chunk) {
    if (pos_ < 0 || end_ - pos_ < 8) return false;
    uint8_t h[8];
    if (!source_.ReadExact(pos_, h, 8)) return false;
    chunk.id = GetFourCC(h);
    chunk.declared = bigEndian_ ? GetBE32(h + 4) : GetLE32(h + 4);
    chunk.header = pos_;
    chunk.data = pos_ + 8;
    int64_t remain = end_ - chunk.data;
    chunk.avail = static_cast<int64_t>(chunk.declared) < remain ? chunk.declared : remain;
    // Odd chunks carry one pad byte.
    pos_ = chunk.data + static_cast<int64_t>(chunk.declared) + (chunk.declared & 1);
    return true;
  }
  int64_t Position() const { return pos_; }

 private:
  ByteSource& source_;
  int64_t pos_;
  int64_t end_;
  bool bigEndian_;
};

// An open file of the file layer as a byte source. Reads move the file's
// position; the owner sets it where it needs it afterwards.
struct MioFile;
class MioSource : public ByteSource {
 public:
  explicit MioSource(MioFile* file) : file_(file) {}
  int64_t Size() override;
  int64_t ReadAt(int64_t offset, void* buffer, int64_t n) override;

 private:
  MioFile* file_;
};

// A file of the plain read-only calls the CD code uses (DosOpenFile...).
class DosSource : public ByteSource {
 public:
  explicit DosSource(int handle) : handle_(handle) {}
  int64_t Size() override;
  int64_t ReadAt(int64_t offset, void* buffer, int64_t n) override;

 private:
  int handle_;
};
