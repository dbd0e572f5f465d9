#include "model/soundfile/rawdata.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "model/soundfile/filetype.h"
#include "model/base/prim.h"
#include "model/base/runmemory.h"
#include "model/project/projekt.h"
#include "model/store/editmark.h"
#include "model/store/overview.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"

namespace {

constexpr const char* kRaw = "RAW";

// A track of at least this many bytes read into an HD file has its bytes
// go to the file on a thread of their own while this one reads the source
// and computes the overview; a smaller one costs the thread more than the
// overlap saves.
std::atomic<int64_t> g_overlapMinimum{int64_t{4} << 20};

// The data is moved through sample pointers, which give every track's
// samples in memory form: 8-bit samples signed, 16-bit native. (HD tracks keep
// 8-bit samples unsigned in their files, as wave files do; the page cache
// turns them into memory form and back.) The layout says what the dump file
// holds.
void ConvertForLayout(const SampleInfo* track, int layout, uint8_t* data, int64_t bytes) {
  if (layout == LAYOUT_BIGENDIAN16 && track->si_BytesPerSample == 2) SwapWordBytes(data, bytes);
  if (layout == LAYOUT_UNSIGNED8 && track->si_BytesPerSample == 1) ToggleSign8(data, bytes);
}

bool NeedsConversion(const SampleInfo* track, int layout) {
  return (layout == LAYOUT_BIGENDIAN16 && track->si_BytesPerSample == 2) ||
         (layout == LAYOUT_UNSIGNED8 && track->si_BytesPerSample == 1);
}

// Reads up to n bytes; what the file does not hold becomes silence in the
// track's own form. False on a read error.
bool ReadFill(MioFile* file, uint8_t* data, int64_t n, const std::string& path, uint8_t silence) {
  int64_t got = CheckedRead(file, data, n, path, 1);
  if (got < 0) return false;
  if (got < n) std::memset(data + got, silence, static_cast<size_t>(n - got));
  return true;
}

struct Pointer {
  VPointer* vp = nullptr;
  Pointer(SampleInfo* track, uint32_t mode) {
    if (track) vp = CreateVPointer(track, 0, mode, track->si_BytesPerSample, kRaw, __LINE__, 0);
  }
  ~Pointer() {
    if (vp) FreeVPointer(vp, kRaw, __LINE__);
  }
  // The block's memory, or null when it cannot be brought in.
  uint8_t* At(BlockEntry* block) {
    if (!vp || !MovePointer(vp, block->be_FirstSample)) return nullptr;
    return vp->vp_Cursor;
  }
};

// A track that is read whole from a file: its blocks and those of its level-1
// overview are overwritten entirely, so no page of either is read from disk
// first, and both overview levels are computed from each block as it is
// filled rather than by reading the track (or level 1) again afterwards.
class FreshTrack {
 public:
  explicit FreshTrack(SampleInfo* track) : track_(track) {
    if (track->si_Flags & MEM_HD) InvalidateBlocks(track, 0, track->si_Length);
    SampleInfo* level1 = track->si_Overview;
    if (!level1 || level1->si_Length <= 0) return;
    if (level1->si_Flags & MEM_HD) InvalidateBlocks(level1, 0, level1->si_Length);
    level1_ = CreateSamplePointer(level1, 0, VP_WRITE, kRaw, __LINE__, 0);
    SampleInfo* level2 = level1->si_Overview;
    // Level 2 follows level 1 value by value where level 1 keeps the values
    // exactly (8 and 16 bits); otherwise it is computed from level 1 at the end.
    if (level1_ && level2 && level2->si_Length > 0 && level1->si_BytesPerSample <= 2)
      level2_ = CreateSamplePointer(level2, 0, VP_WRITE, kRaw, __LINE__, 0);
  }
  ~FreshTrack() { Release(); }
  // The overview values of one filled block (blocks hold whole groups of 128).
  void BlockFilled(const BlockEntry* block, const uint8_t* data) {
    if (!level1_) return;
    const int bps = track_->si_BytesPerSample;
    float peaks[kBlockSize / OVERVIEW_FACTOR];
    const int32_t n = PeaksOf(data, block->be_Size / bps, bps, track_->si_Max, peaks);
    WriteSampleValues(level1_, peaks, n);
    if (!level2_) return;
    for (int32_t i = 0; i < n; ++i) {
      // A peak is never negative and fits the level's width as it is: the
      // value level 2 will see in level 1 is the integer part.
      groupMax_ = std::max(groupMax_, static_cast<float>(static_cast<int32_t>(peaks[i])));
      if (++inGroup_ == OVERVIEW_FACTOR) FlushGroup();
    }
  }
  void Finish() {
    const bool built = level2_ != nullptr;
    if (level2_ && inGroup_ > 0) FlushGroup();
    Release();
    if (!built) RefreshTrackOverview(track_, 0);
  }

 private:
  void FlushGroup() {
    WriteSample(level2_, groupMax_);
    groupMax_ = 0.0f;
    inGroup_ = 0;
  }
  void Release() {
    if (level2_) FreeSamplePointer(level2_, kRaw, __LINE__);
    if (level1_) FreeSamplePointer(level1_, kRaw, __LINE__);
    level1_ = level2_ = nullptr;
  }

  SampleInfo* track_;
  VPointer* level1_ = nullptr;
  VPointer* level2_ = nullptr;
  float groupMax_ = 0.0f;
  int32_t inGroup_ = 0;
};

struct Progress {
  Progress(int32_t total, int textId) { StartProgress(0, total, textId); }
  ~Progress() { EndProgress(); }
};

struct TempBuffer {
  uint8_t* p = nullptr;
  int64_t size = 0;
  explicit TempBuffer(int64_t bytes) : size(bytes) {
    p = static_cast<uint8_t*>(MyAllocGlobalPtr(bytes, MEMTYPE_BUFFER));
  }
  ~TempBuffer() {
    if (p) MyFreeGlobalPtr(p, size, MEMTYPE_BUFFER);
  }
};

// The run pieces of RAM tracks' full blocks, in the order a reader that
// fills the tracks side by side block by block meets them.
std::vector<const uint8_t*> PiecesInReadOrder(std::initializer_list<SampleInfo*> tracks) {
  std::vector<const uint8_t*> pieces;
  std::vector<BlockEntry*> at;
  for (SampleInfo* t : tracks)
    if (t && !(t->si_Flags & MEM_HD)) at.push_back(FirstEntry<BlockEntry>(&t->si_Blocks.list));
  for (bool more = true; more;) {
    more = false;
    for (BlockEntry*& b : at) {
      if (!b) continue;
      if ((b->be_Flags & BLOCK_RAM) && b->be_Size == kBlockSize && b->be_Memory) pieces.push_back(b->be_Memory);
      b = NextEntry(b);
      more = true;
    }
  }
  return pieces;
}

// The first two tracks, when both are there with the same length and width.
bool TwoTracks(ProjektInfo* projekt, SampleInfo*& a, SampleInfo*& b) {
  a = GetTrack(projekt, 0);
  b = GetTrack(projekt, 1);
  return a && b && a->si_Length == b->si_Length && a->si_BytesPerSample == b->si_BytesPerSample;
}

bool WriteInterleaved(ProjektInfo* projekt, MioFile* file, int mode, const std::string& path) {
  SampleInfo *a, *b;
  if (!TwoTracks(projekt, a, b)) return false;
  const int width = mode == DUMP_STEREO16 || mode == DUMP_STEREO16BE ? 2 : 1;
  if (a->si_BytesPerSample != width) return false;
  // Interleaved two blocks at a time, written in one piece of 128 KiB (see
  // kWriteBytes below).
  constexpr int32_t kWriteBlocks = 2;
  TempBuffer buffer(2 * int64_t{kWriteBlocks} * kBlockSize);
  if (!buffer.p) return false;
  Pointer pa(a, VP_READ), pb(b, VP_READ);
  Progress progress(a->si_Blocks.count, 61318);
  int32_t n = 0;
  int64_t filled = 0;
  auto flush = [&] {
    const bool ok = filled == 0 || CheckedWrite(file, buffer.p, filled, path, 1) == filled;
    filled = 0;
    return ok;
  };
  for (BlockEntry* block = FirstEntry<BlockEntry>(&a->si_Blocks.list); block;
       block = NextEntry(block), ++n) {
    SetProgress(n);
    const uint8_t* da = pa.At(block);
    const uint8_t* db = pb.At(block);
    if (!da || !db) return false;
    const int64_t bytes = block->be_Size;
    uint8_t* out = buffer.p + filled;
    if (width == 2) {
      // Block memory holds aligned native 16-bit samples.
      const auto* l = reinterpret_cast<const int16_t*>(da);
      const auto* r = reinterpret_cast<const int16_t*>(db);
      const int64_t words = bytes;  // 16-bit words of the stereo stream
      if (mode == DUMP_STEREO16BE) InterleaveStereoBE16(l, r, out, words);
      else InterleaveStereoLE16(l, r, out, words);
    } else {
      // The file gets signed (12) or unsigned (16) bytes.
      if (mode == DUMP_STEREO8U) InterleaveBytesToggled(da, db, out, bytes);
      else InterleaveBytes(da, db, out, bytes);
    }
    filled += 2 * bytes;
    if ((n + 1) % kWriteBlocks == 0 && !flush()) return false;
  }
  return flush();
}

// The blocks read together: a chunk of up to kChunkBlocks blocks per track
// takes one read of the source, and on an HD track two writes of its file.
// Small enough that the read buffer and the two staging chunks (1 MiB for
// stereo) stay in the processor's cache and take few fresh pages, whose
// first touch cost a 10-minute import more than the calls saved by larger
// chunks; large enough that the calls do not cost a 3-hour import more.
constexpr int32_t kChunkBlocks = 8;
// The bytes of one write into a file: writes of 256 KiB and more into two
// files by turns (a stereo pair's tracks) were several times slower per byte
// than those of 128 KiB on the systems measured (the kernel's large
// page-cache folios); smaller ones cost more calls.
constexpr int64_t kWriteBytes = 4 * int64_t{kBlockSize};

// The blocks from first on that one chunk covers, and their bytes.
int32_t ChunkOf(BlockEntry* first, int64_t* bytes) {
  int32_t n = 0;
  *bytes = 0;
  for (BlockEntry* b = first; b && n < kChunkBlocks; b = NextEntry(b), ++n) *bytes += b->be_Size;
  return n;
}

// An HD track's chunk, in memory form, into its file (8-bit samples go back
// to the file's unsigned form first). The blocks of a fresh track have no
// pages, so the chunk goes to the file in one write.
bool WriteFileForm(SampleInfo* track, const uint8_t* data, int64_t bytes, int64_t at) {
  for (int64_t done = 0; done < bytes; done += kWriteBytes)
    if (!WritePosition(track, data + done, std::min(kWriteBytes, bytes - done), at + done)) return false;
  return true;
}
bool WriteChunk(SampleInfo* track, uint8_t* data, int64_t bytes, int64_t at) {
  if (track->si_BytesPerSample == 1) FlipSignOfBytes(data, bytes);
  return WriteFileForm(track, data, bytes, at);
}

// Whether an HD track's file takes the source's bytes as they are: 16-bit
// little-endian words (the files' and this machine's order) or 8-bit
// unsigned bytes, which HD files keep as wave files do.
bool FileTakesBytesAsTheyAre(const SampleInfo* track, int layout) {
  if (!(track->si_Flags & MEM_HD)) return false;
  if (track->si_BytesPerSample == 2) return layout == LAYOUT_STORED && std::endian::native == std::endian::little;
  return track->si_BytesPerSample == 1 && layout == LAYOUT_UNSIGNED8;
}

// Copies bytes of the source from fromAt into an HD track's file at the
// track's byte position at, inside the system: the bytes never pass through
// this process a second time (they were read once for the overview). The
// bytes copied, 0 when the system cannot copy here or a page of the stretch
// is in memory (which would be written over the copy later); the caller
// writes the rest itself.
int64_t CopyIntoTrack(SampleInfo* track, MioFile* from, int64_t fromAt, int64_t bytes, int64_t at) {
  SIExtension* ext = track->si_Extension;
  const int bps = track->si_BytesPerSample;
  if (!ext || !ext->se_File || bytes <= 0 || fromAt < 0 || (at + bytes + bps - 1) / bps > track->si_Length)
    return 0;
  const int64_t end = at + bytes;
  BlockEntry* first = FindBlockEntry(track, static_cast<int32_t>(at / bps));
  for (BlockEntry* b = first; b && b->be_PhysStart < end; b = NextEntry(b))
    if ((b->be_Flags & BLOCK_RAM) || FindPageOfBlock(track, b)) return 0;
  NoteSampleFileChange(track);
  const int64_t done = std::max<int64_t>(0, mmioCopyRange(from, fromAt, ext->se_File, ext->se_DataOffset + at, bytes));
  // The file now holds what was copied: a later page-in must read it.
  for (BlockEntry* b = first; b && b->be_PhysStart < at + done; b = NextEntry(b)) b->be_Flags &= ~BLOCK_NOREAD;
  return done;
}

// Whether no block of an HD track is in memory: bytes that go to its file
// behind the page cache's back are not written over by a page later.
bool NothingInMemory(SampleInfo* track) {
  if (!track->si_Extension || !track->si_Extension->se_File) return false;
  for (BlockEntry* b = FirstEntry<BlockEntry>(&track->si_Blocks.list); b; b = NextEntry(b))
    if ((b->be_Flags & BLOCK_RAM) || FindPageOfBlock(track, b)) return false;
  return true;
}

// The chunks of an HD track, or of a stereo pair's two, written by a thread
// of its own while this one reads (and splits) the next: a ring of staging
// chunks handed over in order. The writer touches nothing but the
// descriptors; it stops at its first failed write and leaves that chunk and
// those after it to the caller, who writes them the usual way (which tells
// the error). A single track has no second file (b is null).
class ChunkWriter {
 public:
  static constexpr int kSlots = 4;
  struct Slot {
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    int64_t at = 0;     // the tracks' byte position
    int64_t bytes = 0;  // per track
  };

  ChunkWriter(MioFile* a, int64_t aOffset, MioFile* b, int64_t bOffset, int64_t chunk)
      : fileA_(a), fileB_(b), offsetA_(aOffset), offsetB_(bOffset) {
    const int64_t files = b ? 2 : 1;
    for (auto& m : memory_) {
      m.reset(new (std::nothrow) uint8_t[static_cast<size_t>(files * chunk)]);
      if (!m) return;
    }
    for (int i = 0; i < kSlots; ++i) {
      slots_[i].a = memory_[i].get();
      slots_[i].b = b ? memory_[i].get() + chunk : nullptr;
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~ChunkWriter() { Finish(); }
  bool Started() const { return thread_.joinable(); }

  // The next free slot to fill, or null once the writer has failed.
  Slot* Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || posted_ - written_ < kSlots; });
    return failed_ ? nullptr : &slots_[posted_ % kSlots];
  }
  // Hands the slot Next gave over to the writer.
  void Post() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++posted_;
    }
    changed_.notify_all();
  }
  // Waits until every posted slot is written or the writer has failed, and
  // ends the thread: the slots not written, in order.
  std::vector<Slot> Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::vector<Slot> left;
    for (int64_t i = written_; i < posted_; ++i) left.push_back(slots_[i % kSlots]);
    written_ = posted_;
    return left;
  }

 private:
  void Run() {
    for (;;) {
      Slot slot;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return posted_ > written_ || done_; });
        if (posted_ == written_) return;
        slot = slots_[written_ % kSlots];
      }
      const bool ok = Write(fileA_, slot.a, offsetA_ + slot.at, slot.bytes) &&
                      (!fileB_ || Write(fileB_, slot.b, offsetB_ + slot.at, slot.bytes));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ok) ++written_;
        else failed_ = true;
      }
      changed_.notify_all();
      if (!ok) return;
    }
  }
  // In the pieces the usual way writes (kWriteBytes).
  static bool Write(MioFile* file, const uint8_t* data, int64_t at, int64_t bytes) {
    for (int64_t done = 0; done < bytes; done += kWriteBytes) {
      const int64_t n = std::min(kWriteBytes, bytes - done);
      if (mmioWriteAt(file, data + done, n, at + done) != n) return false;
    }
    return true;
  }

  MioFile* fileA_;
  MioFile* fileB_;
  int64_t offsetA_, offsetB_;
  std::unique_ptr<uint8_t[]> memory_[kSlots];
  Slot slots_[kSlots];
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t posted_ = 0;   // slots handed over
  int64_t written_ = 0;  // of those, written whole
  bool failed_ = false;
  bool done_ = false;
  std::thread thread_;
};

bool ReadInterleaved(ProjektInfo* projekt, MioFile* file, int mode, const std::string& path) {
  SampleInfo *a, *b;
  if (!TwoTracks(projekt, a, b)) return false;
  const int width = mode == DUMP_STEREO16 || mode == DUMP_STEREO16BE ? 2 : 1;
  if (a->si_BytesPerSample != width) return false;
  const int64_t chunk = int64_t{kChunkBlocks} * kBlockSize;
  TempBuffer buffer(2 * chunk);
  if (!buffer.p) return false;
  // HD tracks are split into a staging chunk each and written from there;
  // RAM tracks straight into their blocks.
  const bool hd = (a->si_Flags & MEM_HD) && (b->si_Flags & MEM_HD);
  TempBuffer stageA(hd ? chunk : 0), stageB(hd ? chunk : 0);
  if (hd && (!stageA.p || !stageB.p)) return false;
  FreshTrack fa(a), fb(b);
  Pointer pa(hd ? nullptr : a, VP_WRITE), pb(hd ? nullptr : b, VP_WRITE);
  RunPrefault prefault(PiecesInReadOrder({hd ? nullptr : a, hd ? nullptr : b}));
  Progress progress(a->si_Blocks.count, 61319);
  // Silence in the file's own form, so that both tracks get their silence.
  const uint8_t silence = width == 1 && mode == DUMP_STEREO8U ? 0x80 : 0x00;
  auto split = [&](const uint8_t* from, uint8_t* da, uint8_t* db, int64_t bytes) {
    if (width == 2) {
      auto* l = reinterpret_cast<int16_t*>(da);
      auto* r = reinterpret_cast<int16_t*>(db);
      if (mode == DUMP_STEREO16BE) SplitStereoBE16(from, l, r, bytes);
      else SplitStereoLE16(from, l, r, bytes);
    } else {
      if (mode == DUMP_STEREO8U) SplitBytesToggled(from, da, db, bytes);
      else SplitBytes(from, da, db, bytes);
    }
  };
  // A long pair goes to its files on a thread of its own while this one
  // reads and splits the next chunks; the writer's chunks are the ring's,
  // the staging chunks above serve what is left to this thread.
  std::optional<ChunkWriter> writer;
  if (hd && int64_t{a->si_Length} * width >= g_overlapMinimum.load(std::memory_order_relaxed) &&
      NothingInMemory(a) && NothingInMemory(b)) {
    NoteSampleFileChange(a);
    NoteSampleFileChange(b);
    writer.emplace(a->si_Extension->se_File, a->si_Extension->se_DataOffset, b->si_Extension->se_File,
                   b->si_Extension->se_DataOffset, chunk);
    if (!writer->Started()) writer.reset();
  }
  const bool overlapped = writer.has_value();
  // Chunks the writer left (its failed one and those after it), written
  // here the usual way, which tells the error; the writer is gone then.
  auto takeBack = [&] {
    for (const ChunkWriter::Slot& slot : writer->Finish())
      if (!WriteFileForm(a, slot.a, slot.bytes, slot.at) || !WriteFileForm(b, slot.b, slot.bytes, slot.at))
        return false;
    writer.reset();
    return true;
  };
  int32_t n = 0;
  for (BlockEntry* first = FirstEntry<BlockEntry>(&a->si_Blocks.list); first;) {
    SetProgress(n);
    int64_t bytes = 0;
    const int32_t blocks = ChunkOf(first, &bytes);
    ChunkWriter::Slot* slot = writer ? writer->Next() : nullptr;
    if (writer && !slot && !takeBack()) return false;
    if (!ReadFill(file, buffer.p, 2 * bytes, path, silence)) return false;
    BlockEntry* block = first;
    int64_t off = 0;
    for (int32_t k = 0; k < blocks; ++k, block = NextEntry(block)) {
      uint8_t* da = slot ? slot->a + off : hd ? stageA.p + off : pa.At(block);
      uint8_t* db = slot ? slot->b + off : hd ? stageB.p + off : pb.At(block);
      if (!da || !db) return false;
      split(buffer.p + 2 * off, da, db, block->be_Size);
      fa.BlockFilled(block, da);
      fb.BlockFilled(block, db);
      off += block->be_Size;
    }
    if (slot) {
      // The files keep 8-bit samples unsigned.
      if (width == 1) {
        FlipSignOfBytes(slot->a, bytes);
        FlipSignOfBytes(slot->b, bytes);
      }
      slot->at = first->be_PhysStart;
      slot->bytes = bytes;
      writer->Post();
    } else if (hd && (!WriteChunk(a, stageA.p, bytes, first->be_PhysStart) ||
                      !WriteChunk(b, stageB.p, bytes, first->be_PhysStart))) {
      return false;
    }
    first = block;
    n += blocks;
  }
  if (writer && !takeBack()) return false;
  // The files now hold what was written: a later page-in must read it.
  if (overlapped)
    for (SampleInfo* t : {a, b})
      for (BlockEntry* blk = FirstEntry<BlockEntry>(&t->si_Blocks.list); blk; blk = NextEntry(blk))
        blk->be_Flags &= ~BLOCK_NOREAD;
  fa.Finish();
  fb.Finish();
  return true;
}

}  // namespace

bool ReadSampleData(SampleInfo* track, MioFile* file, const std::string& path, int layout) {
  if (!track || !file) return false;
  FreshTrack fresh(track);
  // An HD track is read a chunk at a time into a staging buffer and written
  // from there; a RAM track straight into its blocks.
  const bool hd = (track->si_Flags & MEM_HD) != 0;
  const bool asTheyAre = FileTakesBytesAsTheyAre(track, layout);
  TempBuffer stage(hd ? int64_t{kChunkBlocks} * kBlockSize : 0);
  if (hd && !stage.p) return false;
  Pointer vp(hd ? nullptr : track, VP_WRITE);
  if (!hd && !vp.vp && track->si_Length > 0) return false;
  RunPrefault prefault(PiecesInReadOrder({hd ? nullptr : track}));
  Progress progress(track->si_Blocks.count, 61317);
  // A long HD track goes to its file on a thread of its own while this one
  // reads the next chunks and computes the overview: the import takes as
  // long as the longer of the two, not both. The writer takes the chunks as
  // they were read, so each page of the track's file is one contiguous copy
  // from memory wherever the data starts in the source (a kernel copy of a
  // wave's data, 44 bytes into its file, would piece every page of the
  // track together from two of the source's).
  std::optional<ChunkWriter> writer;
  const int64_t trackBytes = int64_t{track->si_Length} * track->si_BytesPerSample;
  if (hd && trackBytes >= g_overlapMinimum.load(std::memory_order_relaxed) && NothingInMemory(track)) {
    NoteSampleFileChange(track);
    writer.emplace(track->si_Extension->se_File, track->si_Extension->se_DataOffset, nullptr, 0,
                   int64_t{kChunkBlocks} * kBlockSize);
    if (!writer->Started()) writer.reset();
  }
  const bool overlapped = writer.has_value();
  // Chunks the writer left (its failed one and those after it), written
  // here the usual way, which tells the error; the writer is gone then.
  auto takeBack = [&] {
    for (const ChunkWriter::Slot& slot : writer->Finish())
      if (!WriteFileForm(track, slot.a, slot.bytes, slot.at)) return false;
    writer.reset();
    return true;
  };
  int32_t n = 0;
  for (BlockEntry* first = FirstEntry<BlockEntry>(&track->si_Blocks.list); first;) {
    SetProgress(n);
    int64_t bytes = 0;
    const int32_t blocks = hd ? ChunkOf(first, &bytes) : 1;
    if (!hd) bytes = first->be_Size;
    ChunkWriter::Slot* slot = writer ? writer->Next() : nullptr;
    if (writer && !slot && !takeBack()) return false;
    uint8_t* data = slot ? slot->a : hd ? stage.p : vp.At(first);
    if (!data) return false;
    // Converted in place; what the file does not hold is silence.
    const int64_t from = mmioTell(file);
    const int64_t got = CheckedRead(file, data, bytes, path, 1);
    if (got < 0) return false;
    ConvertForLayout(track, layout, data, got);
    if (got < bytes) std::memset(data + got, 0, static_cast<size_t>(bytes - got));
    BlockEntry* block = first;
    int64_t off = 0;
    for (int32_t k = 0; k < blocks; ++k, block = NextEntry(block)) {
      fresh.BlockFilled(block, data + off);
      off += block->be_Size;
    }
    const int64_t at = first->be_PhysStart;
    if (slot) {
      // The file keeps 8-bit samples unsigned.
      if (track->si_BytesPerSample == 1) FlipSignOfBytes(slot->a, bytes);
      slot->at = at;
      slot->bytes = bytes;
      writer->Post();
    } else if (hd) {
      // What the source holds as the file keeps it goes over in the system.
      const int64_t copied = asTheyAre ? CopyIntoTrack(track, file, from, got, at) : 0;
      if (!WriteChunk(track, data + copied, bytes - copied, at + copied)) return false;
    }
    first = block;
    n += blocks;
  }
  if (writer && !takeBack()) return false;
  // The file now holds what was written: a later page-in must read it.
  if (overlapped)
    for (BlockEntry* b = FirstEntry<BlockEntry>(&track->si_Blocks.list); b; b = NextEntry(b))
      b->be_Flags &= ~BLOCK_NOREAD;
  fresh.Finish();
  return true;
}

bool WriteSampleData(SampleInfo* track, MioFile* file, const std::string& path, int layout) {
  if (!track || !file) return false;
  const bool convert = NeedsConversion(track, layout);
  TempBuffer buffer(convert ? int64_t{kBlockSize} : 0);
  if (convert && !buffer.p) return false;
  Pointer vp(track, VP_READ);
  if (!vp.vp && track->si_Length > 0) return false;
  Progress progress(track->si_Blocks.count, 61318);
  int32_t n = 0;
  for (BlockEntry* block = FirstEntry<BlockEntry>(&track->si_Blocks.list); block;
       block = NextEntry(block), ++n) {
    SetProgress(n);
    const uint8_t* data = vp.At(block);
    if (!data) return false;
    if (convert) {
      // Converted in a copy: the track stays as it is.
      std::memcpy(buffer.p, data, static_cast<size_t>(block->be_Size));
      ConvertForLayout(track, layout, buffer.p, block->be_Size);
      data = buffer.p;
    }
    if (CheckedWrite(file, data, block->be_Size, path, 1) != block->be_Size) return false;
  }
  return true;
}

bool IsDumpModeBuilt(int mode, bool reading) {
  switch (mode) {
    case DUMP_FIRST: case DUMP_TWO_TRACKS: case DUMP_STEREO16: case DUMP_MONO16:
    case DUMP_STEREO8S: case DUMP_MONO8S: case DUMP_STEREO16BE: case DUMP_MONO16BE:
    case DUMP_STEREO8U: case DUMP_MONO8U:
      return true;
    case DUMP_INTERLEAVED16BE:
      return reading;
    default:
      return false;
  }
}

int WriteDumpData(ProjektInfo* projekt, MioFile* file, int mode, const std::string& path) {
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (!first || !IsDumpModeBuilt(mode, false)) return 0;
  switch (mode) {
    case DUMP_FIRST:
    case DUMP_MONO16:
    case DUMP_MONO8S: return WriteSampleData(first, file, path, LAYOUT_STORED) ? 1 : 0;
    case DUMP_MONO16BE: return WriteSampleData(first, file, path, LAYOUT_BIGENDIAN16) ? 1 : 0;
    case DUMP_MONO8U: return WriteSampleData(first, file, path, LAYOUT_UNSIGNED8) ? 1 : 0;
    case DUMP_TWO_TRACKS: {
      SampleInfo* second = GetTrack(projekt, 1);
      return second && WriteSampleData(first, file, path, LAYOUT_STORED) &&
                     WriteSampleData(second, file, path, LAYOUT_STORED)
                 ? 1
                 : 0;
    }
    default: return WriteInterleaved(projekt, file, mode, path) ? 1 : 0;
  }
}

int64_t SetOverlappedReadMinimum(int64_t bytes) { return g_overlapMinimum.exchange(bytes); }

int ReadDumpData(ProjektInfo* projekt, MioFile* file, int mode, const std::string& path) {
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (!first || !IsDumpModeBuilt(mode, true)) return 0;
  switch (mode) {
    case DUMP_FIRST:
    case DUMP_MONO16:
    case DUMP_MONO8S: return ReadSampleData(first, file, path, LAYOUT_STORED) ? 1 : 0;
    case DUMP_MONO16BE:
    case DUMP_INTERLEAVED16BE: return ReadSampleData(first, file, path, LAYOUT_BIGENDIAN16) ? 1 : 0;
    case DUMP_MONO8U: return ReadSampleData(first, file, path, LAYOUT_UNSIGNED8) ? 1 : 0;
    case DUMP_TWO_TRACKS: {
      SampleInfo* second = GetTrack(projekt, 1);
      return second && ReadSampleData(first, file, path, LAYOUT_STORED) &&
                     ReadSampleData(second, file, path, LAYOUT_STORED)
                 ? 1
                 : 0;
    }
    default: return ReadInterleaved(projekt, file, mode, path) ? 1 : 0;
  }
}
