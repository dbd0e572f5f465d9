#pragma once
// Byte-level tools of the project file: a builder that lays RIFF chunks out in
// memory field by field (little-endian, explicit widths, odd chunks padded),
// and a walker and record reader over chunk data held in memory that trust no
// declared size. ui thread.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/riff/riff.h"

// Chunk ids of the project file.
namespace projfile {
constexpr FOURCC kVURL = mmioFOURCC('V', 'U', 'R', 'L');
constexpr FOURCC kSVIP = mmioFOURCC('S', 'V', 'I', 'P');
constexpr FOURCC kSHDP = mmioFOURCC('S', 'H', 'D', 'P');
constexpr FOURCC kSRAP = mmioFOURCC('S', 'R', 'A', 'P');
constexpr FOURCC kSOBJ = mmioFOURCC('S', 'O', 'B', 'J');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kPROI = mmioFOURCC('P', 'R', 'O', 'I');
constexpr FOURCC kPhys = mmioFOURCC('p', 'h', 'y', 's');
constexpr FOURCC kFile = mmioFOURCC('f', 'i', 'l', 'e');
constexpr FOURCC kTrks = mmioFOURCC('t', 'r', 'k', 's');
constexpr FOURCC kTrck = mmioFOURCC('t', 'r', 'c', 'k');
constexpr FOURCC kTrci = mmioFOURCC('t', 'r', 'c', 'i');
constexpr FOURCC kTdrx = mmioFOURCC('t', 'd', 'r', 'x');
constexpr FOURCC kTeq[3] = {mmioFOURCC('t', 'e', 'q', '1'), mmioFOURCC('t', 'e', 'q', '2'),
                            mmioFOURCC('t', 'e', 'q', '3')};
constexpr FOURCC kTpq[6] = {mmioFOURCC('t', 'p', 'q', '1'), mmioFOURCC('t', 'p', 'q', '2'),
                            mmioFOURCC('t', 'p', 'q', '3'), mmioFOURCC('t', 'p', 'q', '4'),
                            mmioFOURCC('t', 'p', 'q', '5'), mmioFOURCC('t', 'p', 'q', '6')};
constexpr FOURCC kTcmp = mmioFOURCC('t', 'c', 'm', 'p');
constexpr FOURCC kTeco = mmioFOURCC('t', 'e', 'c', 'o');
constexpr FOURCC kCntr = mmioFOURCC('c', 'n', 't', 'r');
constexpr FOURCC kRubb = mmioFOURCC('r', 'u', 'b', 'b');
constexpr FOURCC kObjs = mmioFOURCC('o', 'b', 'j', 's');
constexpr FOURCC kObjc = mmioFOURCC('o', 'b', 'j', 'c');
constexpr FOURCC kRngs = mmioFOURCC('r', 'n', 'g', 's');
constexpr FOURCC kRnge = mmioFOURCC('r', 'n', 'g', 'e');
constexpr FOURCC kCrss = mmioFOURCC('c', 'r', 's', 's');
constexpr FOURCC kCrsr = mmioFOURCC('c', 'r', 's', 'r');
constexpr FOURCC kComp = mmioFOURCC('c', 'o', 'm', 'p');
constexpr FOURCC kMdrx = mmioFOURCC('m', 'd', 'r', 'x');
constexpr FOURCC kQ1dx = mmioFOURCC('q', '1', 'd', 'x');
constexpr FOURCC kQ2dx = mmioFOURCC('q', '2', 'd', 'x');
// Behind "PROI": the linked video's whole path when it is too long for the
// field there (which is then left empty). Readers that do not know the
// chunk skip it.
constexpr FOURCC kVidp = mmioFOURCC('v', 'i', 'd', 'p');

// Record sizes as the file holds them.
constexpr int kSVIPSize = 24;
constexpr int kSHDPSize = 32;
constexpr int kPROISize = 688;
constexpr int kFileSize = 260;
constexpr int kTrciSize = 92;
constexpr int kEQBandSize = 12;
constexpr int kEQStateSize = 56;
constexpr int kDynamicsSize = 104;
constexpr int kEchoSize = 28;
constexpr int kCntrSize = 12;
constexpr int kRubbSize = 24;
constexpr int kObjcSize = 176;
constexpr int kRngeSize = 88;
constexpr int kCrsrSize = 64;
}  // namespace projfile

// Where a streaming ChunkBuilder sends its bytes: Append takes the next bytes
// of the layout, Patch overwrites four bytes appended before (a chunk's size,
// known only at its end), at an offset counted from the first byte appended.
// Each gives false when the bytes could not be written (the sink said why).
class ChunkSink {
 public:
  virtual ~ChunkSink() = default;
  virtual bool Append(const uint8_t* data, size_t n) = 0;
  virtual bool Patch(uint64_t at, const uint8_t (&bytes)[4]) = 0;
};

// Lays chunks out in a byte buffer. Begin/End nest; End writes the size and
// the pad byte of an odd chunk. A VIP of 100,000 objects lays out tens of
// megabytes field by field, so each field is stored with one check for room
// rather than a growth check per byte.
// Streaming to a sink, the buffer holds one piece of the layout at a time and
// hands it on when full: a big project then never needs memory of its size
// (tens of megabytes of pages that a process's first save would touch for the
// first time), and the bytes are the same as laid out whole.
class ChunkBuilder {
 public:
  void Begin(FOURCC id) {
    Put32(id);
    open_.push_back(Size());
    Put32(0);
  }
  void BeginList(FOURCC listType) {
    Begin(FOURCC_LIST);
    Put32(listType);
  }
  void End() {
    const uint64_t at = open_.back();
    open_.pop_back();
    const uint64_t size = Size() - at - 4;
    if (at >= base_) {
      Store32(bytes_.get() + (at - base_), static_cast<uint32_t>(size));
    } else {
      // The chunk's head went to the sink with an earlier piece.
      uint8_t field[4];
      Store32(field, static_cast<uint32_t>(size));
      if (!failed_ && !sink_->Patch(at, field)) failed_ = true;
    }
    if (size & 1) Put8(0);
  }
  void Put8(uint8_t v) { *Take(1) = v; }
  void Put16(uint32_t v) {
    uint8_t* p = Take(2);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(uint32_t v) { Store32(Take(4), v); }
  void PutI32(int32_t v) { Put32(static_cast<uint32_t>(v)); }
  void Put64(uint64_t v) {
    uint8_t* p = Take(8);
    Store32(p, static_cast<uint32_t>(v));
    Store32(p + 4, static_cast<uint32_t>(v >> 32));
  }
  void PutI64(int64_t v) { Put64(static_cast<uint64_t>(v)); }
  void PutF32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(bits);
  }
  void PutF64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Put64(bits);
  }
  void PutZeros(size_t n) {
    if (n) std::memset(Take(n), 0, n);
  }
  void PutBytes(const void* data, size_t n) {
    if (n) std::memcpy(Take(n), data, n);
  }
  // A fixed text field: the text (callers keep it below the field's size) and
  // zeros up to the field's end.
  void PutText(const char* text, size_t fieldSize) {
    size_t n = text ? strnlen(text, fieldSize - 1) : 0;
    uint8_t* p = Take(fieldSize);
    if (n) std::memcpy(p, text, n);
    std::memset(p + n, 0, fieldSize - n);
  }
  void PutText(const std::string& text, size_t fieldSize) { PutText(text.c_str(), fieldSize); }

  void Reserve(size_t n) {
    if (n > capacity_) Regrow(n);
  }
  // From here on (on an empty builder), the bytes go to the sink in pieces of
  // about pieceBytes (a field longer than that grows the piece); the sink must
  // outlive the builder's use until Finish.
  void StreamTo(ChunkSink* sink, size_t pieceBytes) {
    sink_ = sink;
    Reserve(pieceBytes);
  }
  // Hands the last piece to the sink and stops streaming: false when the sink
  // failed at any piece or patch (the bytes after a failure are dropped).
  bool Finish() {
    open_.clear();
    if (sink_ && len_) Flush();
    sink_ = nullptr;
    return !failed_;
  }
  // The bytes laid out and not yet handed to a sink: all of them when not
  // streaming.
  const uint8_t* Data() const { return bytes_.get(); }
  size_t Held() const { return len_; }
  // Every byte laid out so far, handed on or not.
  uint64_t Size() const { return base_ + len_; }
  // A copy of the bytes laid out so far (not streaming).
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(bytes_.get(), bytes_.get() + len_); }
  void Clear() {
    base_ = 0;
    len_ = 0;
    open_.clear();
    sink_ = nullptr;
    failed_ = false;
  }

 private:
  static void Store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
  }
  // Room for n more bytes, the place they go. A field is never split between
  // two pieces, so a chunk's size field is patched whole.
  uint8_t* Take(size_t n) {
    if (capacity_ - len_ < n) [[unlikely]]
      MakeRoom(n);
    uint8_t* p = bytes_.get() + len_;
    len_ += n;
    return p;
  }
  // Out of line: the few instructions of Take stay inlined in every field's
  // store, which a larger body kept from being (a tenth of a save's time).
  [[gnu::noinline]] void MakeRoom(size_t n) {
    if (sink_ && len_) Flush();
    if (capacity_ - len_ < n) Regrow(std::max(len_ + n, 2 * capacity_));
  }
  // Hands on the buffer but for the chunks still open that began near its
  // end (an object's lists, a few hundred bytes): they stay to get their
  // sizes in the buffer, so only the long lists (a track's, the track list)
  // have their sizes written back in the file.
  void Flush() {
    const uint64_t end = base_ + len_;
    uint64_t keep = end;
    for (const uint64_t at : open_)
      if (at >= base_ && end - at <= capacity_ / 4) {
        keep = at;
        break;
      }
    const size_t out = static_cast<size_t>(keep - base_);
    if (out && !failed_ && !sink_->Append(bytes_.get(), out)) failed_ = true;
    len_ -= out;
    if (len_) std::memmove(bytes_.get(), bytes_.get() + out, len_);
    base_ = keep;
  }
  void Regrow(size_t capacity) {
    Buffer grown(static_cast<uint8_t*>(std::malloc(capacity)));
    if (!grown) throw std::bad_alloc();
    if (len_) std::memcpy(grown.get(), bytes_.get(), len_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
  }
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  using Buffer = std::unique_ptr<uint8_t[], Free>;
  Buffer bytes_;
  uint64_t base_ = 0;  // bytes handed to the sink before the buffer's first
  size_t len_ = 0;     // bytes in the buffer
  size_t capacity_ = 0;
  std::vector<uint64_t> open_;
  ChunkSink* sink_ = nullptr;
  bool failed_ = false;
};

// One chunk found by a ChunkWalker: its id, for a LIST its list type, and its
// data (after the list type of a LIST).
struct ChunkView {
  FOURCC id = 0;
  FOURCC listType = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t declared = 0;  // the size the header gives
};

// Walks the chunks of one level of data held in memory. Next gives 1 for a
// chunk, 0 at the end, -1 for a damaged chunk (its declared size runs past
// what its parent holds, or a LIST too short for its type): the caller
// treats that as a short read. A trailing piece shorter than a header ends
// the walk.
class ChunkWalker {
 public:
  ChunkWalker(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  int Next(ChunkView& ck) {
    if (end_ - p_ < 8) return 0;
    ck.id = Le32(p_);
    ck.declared = Le32(p_ + 4);
    const uint8_t* body = p_ + 8;
    const size_t remain = static_cast<size_t>(end_ - body);
    if (ck.declared > remain) {
      wanted_ = ck.declared;
      got_ = remain;
      return -1;
    }
    ck.listType = 0;
    ck.data = body;
    ck.size = ck.declared;
    if (ck.id == FOURCC_LIST || ck.id == FOURCC_RIFF) {
      if (ck.size < 4) {
        wanted_ = 4;
        got_ = ck.size;
        return -1;
      }
      ck.listType = Le32(body);
      ck.data = body + 4;
      ck.size -= 4;
    }
    const size_t step = static_cast<size_t>(ck.declared) + (ck.declared & 1);
    p_ = step >= remain ? end_ : body + step;
    return 1;
  }
  // For the message of a damaged chunk: bytes declared and bytes there.
  uint32_t Wanted() const { return wanted_; }
  size_t Got() const { return got_; }

  static uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint32_t wanted_ = 0;
  size_t got_ = 0;
};

// The fields of a fixed-size record read from a chunk that may be shorter
// (older files: the missing fields keep their defaults) or longer (newer
// files: the rest is cut). A field only partly inside the chunk counts as
// missing.
class RecordReader {
 public:
  RecordReader(const uint8_t* data, size_t chunkSize, size_t recordSize)
      : data_(data), size_(chunkSize < recordSize ? chunkSize : recordSize) {}
  size_t Size() const { return size_; }
  bool Has(size_t offset, size_t width) const { return offset + width <= size_; }

  uint32_t U32(size_t offset, uint32_t fallback = 0) const {
    return Has(offset, 4) ? ChunkWalker::Le32(data_ + offset) : fallback;
  }
  int32_t I32(size_t offset, int32_t fallback = 0) const {
    return static_cast<int32_t>(U32(offset, static_cast<uint32_t>(fallback)));
  }
  int16_t I16(size_t offset, int16_t fallback = 0) const {
    if (!Has(offset, 2)) return fallback;
    return static_cast<int16_t>(data_[offset] | data_[offset + 1] << 8);
  }
  int64_t I64(size_t offset, int64_t fallback = 0) const {
    if (!Has(offset, 8)) return fallback;
    return static_cast<int64_t>(static_cast<uint64_t>(U32(offset)) |
                                static_cast<uint64_t>(U32(offset + 4)) << 32);
  }
  float F32(size_t offset, float fallback = 0) const {
    if (!Has(offset, 4)) return fallback;
    uint32_t bits = U32(offset);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  double F64(size_t offset, double fallback = 0) const {
    if (!Has(offset, 8)) return fallback;
    uint64_t bits = static_cast<uint64_t>(I64(offset));
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  uint8_t U8(size_t offset, uint8_t fallback = 0) const { return Has(offset, 1) ? data_[offset] : fallback; }
  // The record embedded at an offset, as much of it as this one holds.
  RecordReader Sub(size_t offset, size_t recordSize) const {
    if (offset >= size_) return RecordReader(data_, 0, 0);
    return RecordReader(data_ + offset, size_ - offset, recordSize);
  }
  // A text field of fieldSize bytes: up to its first NUL, at most
  // fieldSize - 1 characters, and only what the chunk holds.
  std::string Text(size_t offset, size_t fieldSize, const std::string& fallback = {}) const {
    if (offset >= size_) return fallback;
    size_t avail = size_ - offset;
    size_t n = fieldSize - 1 < avail ? fieldSize - 1 : avail;
    const char* s = reinterpret_cast<const char*>(data_ + offset);
    return std::string(s, strnlen(s, n));
  }
  // The same into a fixed buffer of the record in memory, always terminated.
  void TextTo(size_t offset, size_t fieldSize, char* out, size_t outSize) const {
    std::string t = Text(offset, fieldSize < outSize ? fieldSize : outSize);
    std::memcpy(out, t.c_str(), t.size() + 1);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};
