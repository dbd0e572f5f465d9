#include "model/store/sample.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "model/store/editmark.h"
#include "model/store/overview.h"
#include "model/store/opening_claim.h"
#include "model/store/overview_stamp.h"
#include "model/store/pagecache.h"
#include "model/store/session_overview.h"
#include "model/base/byteorder.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/base/runmemory.h"
#include "model/base/samplebase.h"
#include "model/store/vpointer.h"
#include "model/store/wavelayout.h"
#include "model/store/write_failure.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/sys/durable.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "res/text.h"

namespace {

constexpr const char* kIntern = "INTERN";
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

void LinkBlock(SampleInfo* s, BlockEntry* b) {
  AddTail(&s->si_Blocks.list, b);
  s->si_Blocks.count++;
  s->si_BlockIndex.push_back(b);
}

// Blocks leave from the end of the list: the index is cut at the first one
// that goes (the later ones follow it out).
void UnlinkBlock(SampleInfo* s, BlockEntry* b) {
  std::vector<BlockEntry*>& index = s->si_BlockIndex;
  const int64_t at = b->be_PhysStart / kBlockSize;
  if (at < static_cast<int64_t>(index.size()) && index[static_cast<size_t>(at)] == b)
    index.resize(static_cast<size_t>(at));
  else if (std::find(index.begin(), index.end(), b) != index.end())
    s->si_BlockIndexStale = true;
  RemoveNode(b);
  s->si_Blocks.count--;
}

void RebuildBlockIndex(SampleInfo* s) {
  s->si_BlockIndex.clear();
  for (auto* b = FirstEntry<BlockEntry>(&s->si_Blocks.list); b; b = NextEntry(b))
    s->si_BlockIndex.push_back(b);
  s->si_BlockIndexStale = false;
}

// Gives a block the bytes [physStart, physStart + size) of the sample data.
void SetBlockSpan(const SampleInfo* s, BlockEntry* b, int64_t physStart, int32_t size) {
  const int bps = s->si_BytesPerSample;
  b->be_Size = size;
  b->be_PhysStart = physStart;
  b->be_PhysEnd = physStart + size;
  b->be_FirstSample = static_cast<int32_t>(physStart / bps);
  b->be_EndSample = static_cast<int32_t>((physStart + size) / bps);
}

static_assert(kBlockSize == kRunPieceBytes, "a full block is one piece of a run");

// A full RAM block's memory is a piece of a run of many blocks (a long sample
// is not tens of thousands of allocations); a shorter block has its own
// allocation of exactly be_Size bytes.
uint8_t* NewBlockMemory(int32_t size) {
  bool zeroed = false;
  auto* memory = size == kBlockSize ? TakeRunPiece(MEMTYPE_BLOCKS, &zeroed)
                                    : static_cast<uint8_t*>(MyAllocGlobalPtr(size, MEMTYPE_BLOCKS));
  // A new block is silence until written: a run piece given back by a closed
  // project, or the allocator, still holds someone's old bytes. A piece of a
  // run just mapped is zeros already, and is left untouched until written.
  if (memory && !zeroed) std::memset(memory, 0, static_cast<size_t>(size));
  return memory;
}

void FreeBlockMemory(BlockEntry* b) {
  if ((b->be_Flags & BLOCK_RAM) && b->be_Memory && !ReturnRunPiece(b->be_Memory))
    MyFreeGlobalPtr(b->be_Memory, b->be_Size, MEMTYPE_BLOCKS);
  b->be_Memory = nullptr;
}

void FreeBlocks(SampleInfo* s) {
  while (ListNode* n = RemoveHead(&s->si_Blocks.list)) {
    auto* b = static_cast<BlockEntry*>(n);
    FreeBlockMemory(b);
    FreeBlockEntry(b);
  }
  s->si_Blocks.count = 0;
  s->si_BlockIndex.clear();
  s->si_BlockIndexStale = false;
}

// Appends blocks covering totalBytes from the start; RAM blocks get their own
// memory. The caller frees what was made when this fails.
bool BuildBlocks(SampleInfo* s, int64_t totalBytes, bool ram, const char* noEntryText) {
  for (int64_t off = 0; off < totalBytes; off += kBlockSize) {
    const auto size = static_cast<int32_t>(std::min<int64_t>(kBlockSize, totalBytes - off));
    BlockEntry* b = CreateBlockEntry();
    if (!b) {
      InternalError(noEntryText, kIntern, __LINE__);
      return false;
    }
    b->be_Memory = nullptr;
    b->be_Page = nullptr;
    b->be_Flags = 0;
    SetBlockSpan(s, b, off, size);
    if (ram) {
      b->be_Memory = NewBlockMemory(size);
      if (!b->be_Memory) {
        b->be_Size = 0;
        FreeBlockEntry(b);
        return false;
      }
      b->be_Flags = BLOCK_RAM;
    }
    LinkBlock(s, b);
  }
  return true;
}

bool SetFormatFields(SampleInfo* s, uint32_t flags, int32_t bits) {
  if (bits < 1) {
    InternalError("Bad bit resolution", kIntern, __LINE__);
    return false;
  }
  const int bps = BytesPerSample(bits);
  if (bps == 0) return false;
  s->si_Flags = flags & ~MEM_EXISTING;
  s->si_Channels = (flags & MEM_STEREO) ? 2 : 1;
  s->si_Bits = bits;
  s->si_BytesPerSample = bps;
  s->si_Min = -(1 << (bits - 1));
  s->si_Max = (1 << (bits - 1)) - 1;
  return true;
}

void FreeExtension(SampleInfo* s) {
  SIExtension* ext = s->si_Extension;
  if (!ext) return;
  if (ext->se_File) Close(ext->se_File);
  DeleteRecord(ext, MEMTYPE_FSI);
  s->si_Extension = nullptr;
}

// The data of a sample: RAM memory freed, an HD file's header brought up to
// date and the file closed; the entries go back to the pool.
void FreeSampleData(SampleInfo* s) {
  if (s->si_Extension) {
    if (s->si_Extension->se_File) UpdateWaveHeader(s);
    FreeExtension(s);
  }
  FreeBlocks(s);
  s->si_Length = 0;
}

void FormatBytes(const WaveFormatPCM& f, uint8_t out[16]) {
  PutLE16(out, f.wf_FormatTag);
  PutLE16(out + 2, f.wf_Channels);
  PutLE32(out + 4, f.wf_Rate);
  PutLE32(out + 8, f.wf_BytesPerSecond);
  PutLE16(out + 12, f.wf_BlockAlign);
  PutLE16(out + 14, f.wf_Bits);
}

WaveFormatPCM MakeFormat(int bps, int32_t rate, int channels, int bits) {
  WaveFormatPCM f{};
  f.wf_FormatTag = 1;
  f.wf_Channels = static_cast<uint16_t>(channels);
  f.wf_Rate = static_cast<uint32_t>(rate);
  f.wf_BytesPerSecond = static_cast<uint32_t>(bps * rate * channels);
  f.wf_BlockAlign = static_cast<uint16_t>(bps * channels);
  f.wf_Bits = static_cast<uint16_t>(bits);
  return f;
}

// A new sample file (kind 2).
bool FileSampleInfo(SampleInfo* s, int32_t length, int32_t bits, uint32_t flags,
                    const std::string& path) {
  auto* ext = NewRecord<SIExtension>(MEMTYPE_FSI);
  if (!ext) {
    InternalError("Error in FileSampleInfo", kIntern, __LINE__);
    return false;
  }
  ext->se_Path = path;
  ext->se_File = MyOpenFile(ext->se_Path, MMIO_CREATE | MMIO_READWRITE, 1);
  s->si_Extension = ext;
  if (!ext->se_File) return false;
  if (!SetFormatFields(s, flags, bits)) return false;
  const int bps = s->si_BytesPerSample;
  if (!BuildBlocks(s, static_cast<int64_t>(length) * bps, false, "No BE in FileSampleInfo"))
    return false;
  s->si_Length = length;
  HMMIO f = ext->se_File;
  if (flags & MEM_WAVE) {
    int err;
    ext->se_RiffChunk = MMCKINFO{};
    ext->se_RiffChunk.fccType = kWave;
    if ((err = mmioCreateChunk(f, &ext->se_RiffChunk, MMIO_CREATERIFF)) != 0) return MioError(err);
    ext->se_FormatChunk = MMCKINFO{};
    ext->se_FormatChunk.ckid = kFmt;
    ext->se_FormatChunk.cksize = 16;
    if ((err = mmioCreateChunk(f, &ext->se_FormatChunk, 0)) != 0) return MioError(err);
    // Provisional rate and channels; UpdateWaveHeader writes the real ones.
    const int channels = (flags & MEM_STEREO) ? 2 : (flags & MEM_MONOFILE) ? 1 : 0;
    ext->se_Format = MakeFormat(bps, 22000, channels, bits);
    uint8_t fmt[16];
    FormatBytes(ext->se_Format, fmt);
    if (mmioWrite(f, fmt, 16) != 16) return MioError(MMIOERR_CANNOTWRITE);
    if ((err = mmioAscend(f, &ext->se_FormatChunk)) != 0) return MioError(err);
    ext->se_DataChunk = MMCKINFO{};
    ext->se_DataChunk.ckid = kData;
    if ((err = mmioCreateChunk(f, &ext->se_DataChunk, 0)) != 0) return MioError(err);
    ext->se_DataOffset = ext->se_DataChunk.dwDataOffset;
  } else {
    ext->se_DataOffset = 0;
  }
  const int64_t fileLength = ext->se_DataOffset + static_cast<int64_t>(length) * bps;
  if (SetFileSize(&ext->se_File, fileLength, ext->se_Path) != fileLength) return false;
  return true;
}

bool PlausibleChunkId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7E) return false;
  return true;
}

// The first byte at or after from that is not zero (end when none is); -1 on
// a read error.
int64_t SkipZeroBytes(HMMIO f, int64_t from, int64_t end) {
  uint8_t buffer[4096];
  while (from < end) {
    const int64_t n = std::min<int64_t>(sizeof buffer, end - from);
    if (mmioSeek(f, from, MMIO_SEEK_SET) != from || mmioRead(f, buffer, n) != n) return -1;
    for (int64_t i = 0; i < n; ++i)
      if (buffer[i] != 0) return from + i;
    from += n;
  }
  return end;
}

// The chunks behind "data" (whatever the RIFF size says), read before a
// length change overwrites or cuts them: from the end of the data, zero bytes
// skipped (a move of the chunks that a crash cut short leaves zeros before
// them), as long as chunk heads follow one another; zeros or stale bytes after
// the last chunk are not kept. Chunks keep an even length, so an odd end is a
// last chunk without its pad byte: it gets one, so the chunks stay readable
// wherever they go.
bool KeepTrailer(SIExtension* ext, int64_t fileLength) {
  ext->se_Trailer.clear();
  ext->se_TrailerAt = -1;
  HMMIO f = ext->se_File;
  const int64_t size = ext->se_DataChunk.cksize;
  int64_t from = ext->se_DataOffset + size + (size & 1);
  // Odd data written without their pad byte (which is zero where it is
  // written): the first chunk starts one byte earlier.
  uint8_t early[4];
  if ((size & 1) && fileLength - (from - 1) >= 8 && mmioSeek(f, from - 1, MMIO_SEEK_SET) == from - 1 &&
      mmioRead(f, early, 4) == 4 && early[0] != 0 && PlausibleChunkId(early))
    --from;
  else
    from = SkipZeroBytes(f, from, fileLength);
  if (from < 0) return MioError(MMIOERR_CANNOTREAD) != 0;
  int64_t end = from;
  while (fileLength - end >= 8) {
    uint8_t head[8];
    if (mmioSeek(f, end, MMIO_SEEK_SET) != end || mmioRead(f, head, 8) != 8)
      return MioError(MMIOERR_CANNOTREAD) != 0;
    if (!PlausibleChunkId(head)) break;
    const int64_t chunk = GetLE32(head + 4);
    end = std::min(fileLength, end + 8 + chunk + (chunk & 1));
  }
  if (end == from) return true;
  std::vector<uint8_t>& kept = ext->se_Trailer;
  kept.resize(static_cast<size_t>(end - from));
  if (mmioSeek(f, from, MMIO_SEEK_SET) != from ||
      mmioRead(f, kept.data(), static_cast<int64_t>(kept.size())) != static_cast<int64_t>(kept.size())) {
    kept.clear();
    return MioError(MMIOERR_CANNOTREAD) != 0;
  }
  if (kept.size() & 1) kept.push_back(0);
  ext->se_TrailerAt = from;
  return true;
}

// An existing sample file (kind 6). The blocks never reach past the data the
// file holds: a shorter file shortens the sample, with a message.
bool OpenSampleFile(SampleInfo* s, int32_t length, int32_t bits, uint32_t flags,
                    const std::string& path, int report) {
  auto* ext = NewRecord<SIExtension>(MEMTYPE_FSI);
  if (!ext) {
    InternalError("No SI->si_Extension", kIntern, __LINE__);
    return false;
  }
  ext->se_Path = path;
  ext->se_File = MyOpenFile(ext->se_Path, MMIO_READWRITE, 0);
  if (ext->se_File && !mmioWritable(ext->se_File)) {
    Close(ext->se_File);
    ext->se_File = nullptr;
  }
  if (!ext->se_File) {
    // A file the user may read but not write is read: the track is read-only
    // and nothing is ever written back to it.
    ext->se_Path = path;
    ext->se_File = MyOpenFile(ext->se_Path, MMIO_READ, report);
    if (ext->se_File) s->si_TrackFlags |= TRK_READONLY;
  }
  s->si_Extension = ext;
  if (!ext->se_File) return false;
  if (!SetFormatFields(s, flags, bits)) return false;
  const int bps = s->si_BytesPerSample;
  HMMIO f = ext->se_File;
  int64_t available = mmioLength(f);
  if (flags & MEM_WAVE) {
    // The header reader of the detection, so that a file opens here exactly
    // as it was detected, damaged sizes included.
    WaveLayout w;
    const int result = ReadWaveLayout(
        available,
        [f](int64_t at, void* out, int64_t n) {
          return mmioSeek(f, at, MMIO_SEEK_SET) == at && mmioRead(f, out, n) == n;
        },
        &w);
    // A data chunk without a whole frame is the empty track its project
    // file asks for (a take cut short before its first buffer reached the
    // disk); for a longer track it is a damaged file.
    const bool empty = result == 61316 && w.dataOffset > 0 && length == 0;
    if (result != WAVE_LAYOUT_OK && !empty) {
      if (result == kMsgDataTooLong)
        ShowDataTooLong(ext->se_Path, w.dataHeld);
      else
        MessageBoxId(result == WAVE_LAYOUT_NOT_PCM ? 61315 : result, MB_OK);
      return false;
    }
    ext->se_RiffChunk = MMCKINFO{};
    ext->se_RiffChunk.ckid = mmioFOURCC('R', 'I', 'F', 'F');
    ext->se_RiffChunk.cksize = w.riffSize;
    ext->se_RiffChunk.fccType = kWave;
    ext->se_RiffChunk.dwDataOffset = 8;
    ext->se_FormatChunk = MMCKINFO{};
    ext->se_FormatChunk.ckid = kFmt;
    ext->se_FormatChunk.cksize = w.formatSize;
    ext->se_FormatChunk.dwDataOffset = w.formatOffset;
    WaveFormatPCM& wf = ext->se_Format;
    wf.wf_FormatTag = w.tag;
    wf.wf_Channels = static_cast<uint16_t>(w.channels);
    wf.wf_Rate = static_cast<uint32_t>(w.rate);
    wf.wf_BytesPerSecond = w.bytesPerSecond;
    wf.wf_BlockAlign = w.blockAlign;
    wf.wf_Bits = static_cast<uint16_t>(w.bits);
    ext->se_DataChunk = MMCKINFO{};
    ext->se_DataChunk.ckid = kData;
    ext->se_DataChunk.cksize = w.dataDeclared;
    ext->se_DataChunk.dwDataOffset = w.dataOffset;
    ext->se_DataOffset = w.dataOffset;
    const int64_t fileLength = available;
    // The store's own frame (a 24-bit sample takes four bytes) cuts the rest.
    available = w.dataInFile;
    if (!KeepTrailer(ext, fileLength)) return false;
  } else {
    ext->se_DataOffset = 0;
  }
  const int frame = bps * s->si_Channels;
  const int64_t wanted = static_cast<int64_t>(length) * bps;
  if (available < 0) available = 0;
  if (wanted > available) {
    const int32_t held = static_cast<int32_t>(available / frame * s->si_Channels);
    char text[600];
    std::snprintf(text, sizeof text,
                  "The sample file %s holds only %ld of %ld samples.\nThe track is shortened.",
                  ext->se_Path.c_str(), static_cast<long>(held), static_cast<long>(length));
    // A file that another running copy is writing now is only between two
    // of its writes: the open says that it is held there, and nothing else.
    if (!FileLockedElsewhere(ext->se_Path)) MessageBoxText(text);
    length = held;
  }
  if (!BuildBlocks(s, static_cast<int64_t>(length) * bps, false, "No BE in OpenSampleFile"))
    return false;
  s->si_Length = length;
  if (flags & MEM_WAVE) {
    MarkWaveHeaderCurrent(s);
    ext->se_HeaderRate = static_cast<int32_t>(ext->se_Format.wf_Rate);
  }
  return true;
}

// Cuts the block list at newLength (below the length); RAM memory is freed and
// the pages of removed blocks are detached, so no page keeps a freed block.
bool ShrinkBlocks(SampleInfo* s, int32_t newLength) {
  BlockEntry* b = FindBlockEntry(s, newLength);
  if (!b) {
    InternalError("No FindBlockRntry in SetSampleSizeSub", kIntern, __LINE__);
    return false;
  }
  const int bps = s->si_BytesPerSample;
  BlockEntry* firstGone = b;
  if (newLength != b->be_FirstSample) {
    const auto keep = static_cast<int32_t>(static_cast<int64_t>(newLength - b->be_FirstSample) * bps);
    if (b->be_Flags & BLOCK_RAM) {
      uint8_t* mem = NewBlockMemory(keep);
      if (!mem) {
        InternalError("Not enough memory in SetSampleSizeSub", kIntern, __LINE__);
        return false;
      }
      std::memcpy(mem, b->be_Memory, static_cast<size_t>(keep));
      FreeBlockMemory(b);
      b->be_Memory = mem;
    } else if (PageEntry* page = FindPageOfBlock(s, b)) {
      SetPageEnd(page, newLength, b->be_PhysStart + keep);
    }
    SetBlockSpan(s, b, b->be_PhysStart, keep);
    firstGone = NextEntry(b);
  }
  while (firstGone) {
    BlockEntry* next = NextEntry(firstGone);
    if (firstGone->be_Flags & BLOCK_RAM)
      FreeBlockMemory(firstGone);
    else
      DetachPageOfBlock(s, firstGone);
    UnlinkBlock(s, firstGone);
    FreeBlockEntry(firstGone);
    firstGone = next;
  }
  s->si_Length = newLength;
  return true;
}

// The file of an HD sample takes the length of its data. A wave file's sizes
// follow at once: a crash before the next write-back must not leave a header
// that hides appended audio or names data the file no longer holds.
bool CutFile(SampleInfo* s) {
  SIExtension* ext = s->si_Extension;
  if (!(s->si_Flags & MEM_HD) || !ext) return true;
  NoteSampleFileChange(s);
  mmioSeek(ext->se_File, 0, MMIO_SEEK_SET);
  ext->se_HeaderDirty = 0;
  // A wave file's length follows from its data and the chunks behind them,
  // which UpdateWaveHeader moves without ever cutting them.
  if ((s->si_Flags & MEM_WAVE) && s->si_Rate > 0 && !(s->si_TrackFlags & TRK_READONLY))
    return UpdateWaveHeader(s) != 0;
  const int64_t want = ext->se_DataOffset + static_cast<int64_t>(s->si_Length) * s->si_BytesPerSample;
  if (SetFileSize(&ext->se_File, want, ext->se_Path) != want) return false;
  return true;
}

std::string HexNumber(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(n));
  return buf;
}

std::string BaseOf(const std::string& directory, const std::string& name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

}  // namespace

bool MakeSampleFilesWritable(SampleInfo* sample) {
  for (SampleInfo* s = sample; s; s = s->si_Overview) {
    SIExtension* ext = s->si_Extension;
    if (!ext || !ext->se_File || mmioWritable(ext->se_File)) continue;
    uint32_t attributes = 0;
    if (GetDosAttributes(ext->se_Path, &attributes) == 0 && (attributes & DOSATTR_READONLY))
      SetDosAttributes(ext->se_Path, attributes & ~DOSATTR_READONLY);
    std::string path = ext->se_Path;
    HMMIO h = MyOpenFile(path, MMIO_READWRITE, 0);
    if (h && !mmioWritable(h)) {
      Close(h);
      h = nullptr;
    }
    if (!h) {
      // The system's reason (a file system mounted read-only, another user's
      // file), asked of the file itself.
      errno = 0;
      HMMIO probe = mmioOpen(ext->se_Path, MMIO_READWRITE);
      const int why = probe ? 0 : errno;
      if (probe) mmioClose(probe);
      std::string text = FillResText(61223, {ext->se_Path});
      if (why != 0) text += std::error_code(why, std::generic_category()).message();
      MessageBoxText(text);
      return false;
    }
    Close(ext->se_File);
    ext->se_File = h;
  }
  return true;
}

uint32_t CreationKind(uint32_t flags) {
  return flags & ~(MEM_WAVE | MEM_MONOFILE | MEM_STEREO | MEM_MONO | MEM_LEFT | MEM_RIGHT);
}

SampleInfo* CreateSampleOf(int32_t length, int32_t bits, uint32_t flags, const std::string& path,
                           int report) {
  auto* s = NewRecord<SampleInfo>(MEMTYPE_SI);
  if (!s) {
    InternalError("No SI in CreateSample", kIntern, __LINE__);
    return nullptr;
  }
  s->si_Volume = 32767;
  s->si_Pan = 0;
  InitList(&s->si_Blocks);
  InitList(&s->si_Objects);
  InitList(&s->si_Pointers);
  InitList(&s->si_Entries2);
  for (AutomationSlot& slot : s->si_Automation) {
    InitList(&slot.as_Points);
    slot.as_Cursor = nullptr;
    slot.as_CursorOwner = nullptr;
  }
  s->si_TrackFlags = TRK_SHOWOBJFADES | TRK_SHOWOBJVOLUME;

  // A stereo track holds two values a frame: a length (from a file's
  // header) whose values do not fit is refused.
  if (flags & MEM_STEREO) length = length > INT32_MAX / 2 ? -1 : length * 2;
  bool ok = false;
  if (length >= 0) {
    switch (CreationKind(flags)) {
      case kCreateRam:
        ok = SetFormatFields(s, flags, bits);
        if (ok && !BuildBlocks(s, static_cast<int64_t>(length) * s->si_BytesPerSample, true,
                               "No BE in AllocSampleMem"))
          ok = false;
        if (ok) s->si_Length = length;
        break;
      case kCreateNewFile:
        ok = FileSampleInfo(s, length, bits, flags, path);
        break;
      case kCreateExistingFile:
        ok = OpenSampleFile(s, length, bits, flags, path, report);
        break;
      default:
        break;
    }
  }
  if (!ok) {
    FreeExtension(s);
    FreeBlocks(s);
    DeleteRecord(s, MEMTYPE_SI);
    return nullptr;
  }
  return s;
}

void FreeTrackCurves(SampleInfo* track) {
  if (!track) return;
  for (AutomationSlot& slot : track->si_Automation) {
    while (ListNode* n = RemoveHead(&slot.as_Points.list))
      FreePlayListEntry(static_cast<PlayListEntry*>(n));
    slot.as_Points.count = 0;
    slot.as_Edits++;
  }
}

void FreeEntryList(CountedList* list) {
  while (ListNode* n = RemoveHead(&list->list)) {
    auto* e = static_cast<PlayListEntry*>(n);
    UnLockSample(e->ple_Sample);
    FreePlayListEntry(e);
  }
  list->count = 0;
}

SampleInfo* LockSample(SampleInfo* sample) {
  if (sample) sample->si_Users++;
  return sample;
}

void UnLockSample(SampleInfo* sample) {
  if (!sample) return;
  if (--sample->si_Users < 0) {
    InternalError("Negative SI->si_Users in UnLockSample", kIntern, __LINE__);
    sample->si_Users = 0;
  }
}

void DeleteSampleOf(SampleInfo* sample, bool readOnly) {
  if (!sample) {
    InternalError("No SampleInfo in DeleteSample", kIntern, __LINE__);
    return;
  }
  if (sample->si_Flags & MEM_HD) {
    if (!readOnly) WriteAllPagesForSI(sample);
    // Every page goes, written or not: a page must never outlive its sample.
    DetachAllPagesForSI(sample, !readOnly);
  }
  FreeEntryList(&sample->si_Objects);
  FreeTrackCurves(sample);
  // An overview's values kept for the session only go with it.
  const std::string session =
      sample->si_Extension && IsOwnSessionOverview(sample->si_Extension->se_Path) ? sample->si_Extension->se_Path : "";
  FreeSampleData(sample);
  ReleaseSessionOverview(session);
  DeleteRecord(sample, MEMTYPE_SI);
}

namespace {

// A level-1 overview computed into the temporary rewrite: written, stamped
// and renamed over overviewPath, then opened under that name. When a step
// fails the values stay on the temporary (right for this session) and the
// old file, never stamped for this wave, is computed again at the next open.
void PutRewrittenOverview(SampleInfo* level1, const std::string& trackPath, const std::string& rewrite,
                          const std::string& overviewPath, int64_t dataBytes, bool replace) {
  SIExtension* ext = level1->si_Extension;
  if (!ext || !WriteAllPagesForSI(level1) || !MarkOverviewFileCurrent(trackPath, rewrite, dataBytes)) return;
  if (!replace || !ReplaceFile(rewrite, overviewPath)) return;
  SyncFolderOf(overviewPath);
  HMMIO renamed = MyOpenFileExact(overviewPath, MMIO_READWRITE, 0);
  if (!renamed) return;
  if (ext->se_File) Close(ext->se_File);
  ext->se_File = renamed;
  ext->se_Path = overviewPath;
  NoteOverviewStamped(level1, dataBytes);
}

// An overview file the user made read-only, or of a track another running
// copy writes (a take being recorded), is not this program's to replace: the
// folder may still take a rename over it.
bool OverviewFileKeptAsItIs(const std::string& path, const std::string& trackPath) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0) return true;
  for (const std::string& f : {path, trackPath})
    if (!f.empty() && MayWriteFileNow(f).answer == WriteAccess::Answer::HeldElsewhere) return true;
  return false;
}

}  // namespace

int CreateTrackOverview(SampleInfo* track, const std::string& overviewPath, int existing) {
  if (!track) return 0;
  const uint32_t layout = MEM_WAVE | MEM_STEREO | MEM_EXISTING | MEM_NAMED;
  const uint32_t flags = track->si_Flags & ~layout;
  const int32_t length1 = OverviewLength(track->si_Length);
  SampleInfo* level1 = nullptr;
  bool compute = false;
  bool fromFile = false;
  const int64_t dataBytes = static_cast<int64_t>(length1) * track->si_BytesPerSample;
  const std::string trackPath = track->si_Extension ? track->si_Extension->se_Path : std::string();
  std::string rewrite;  // the temporary a stale overview is computed into
  // Asked only of an overview about to be written again: a VIP's load opens
  // every track of its sources, nearly all of them current.
  bool keepFile = false;
  const uint32_t ramFlags = (flags & ~MEM_HD) | MEM_RAM;
  if ((flags & MEM_HD) && existing) {
    // Within an opening, the track is this copy's before its overview is
    // looked at: one that another running copy writes (or an opening that
    // writes nothing) leaves the overview file to its owner and computes the
    // values in memory.
    OpeningClaim* claim = OpeningClaim::Current();
    const bool owned = !claim || trackPath.empty() || claim->ClaimFile(trackPath);
    // An overview file is trusted only when it holds exactly level 1 of this
    // track and its stamp matches the track's file as it is now.
    if (!trackPath.empty() && OverviewFileCurrent(trackPath, overviewPath, dataBytes)) {
      level1 = CreateSampleOf(length1, track->si_Bits, flags | MEM_EXISTING, overviewPath, 0);
      NoteOverviewStamped(level1, dataBytes);
    }
    fromFile = level1 != nullptr;
    compute = !fromFile;
    if (compute && !owned) level1 = CreateSampleOf(length1, track->si_Bits, ramFlags, "", 0);
    // The overview is rewritten here. The old file stays under its name until
    // the new one is whole and stamped: a crash leaves no half-written file
    // under the overview's name. The temporary's name is this copy's alone.
    if (compute && owned && !trackPath.empty()) {
      keepFile = claim ? OverviewFileKeptAsItIs(overviewPath, {}) : OverviewFileKeptAsItIs(overviewPath, trackPath);
      rewrite = keepFile ? TakeSessionOverview(overviewPath)
                         : ReplacementTempPath(overviewPath, TempNaming::HiddenPart);
      // No file of the session to be had: the values live in memory alone.
      if (rewrite.empty()) level1 = CreateSampleOf(length1, track->si_Bits, ramFlags, "", 0);
    }
  }
  if (!level1) level1 = CreateSampleOf(length1, track->si_Bits, flags, rewrite.empty() ? overviewPath : rewrite, 1);
  if (!level1) return 0;
  level1->si_OverviewLevel = 1;
  level1->si_Rate = track->si_Rate;
  SampleInfo* level2 = CreateSampleOf(OverviewLength(length1), track->si_Bits, ramFlags, "", 0);
  if (!level2) {
    DeleteSampleOf(level1, false);
    return 0;
  }
  level2->si_OverviewLevel = 2;
  level2->si_Rate = track->si_Rate;
  level1->si_Overview = level2;
  track->si_Overview = level1;
  track->si_OverviewLevel = 0;
  if (compute) CalcGraphicData(track, 0, track->si_Length, 0);
  if (!rewrite.empty()) PutRewrittenOverview(level1, trackPath, rewrite, overviewPath, dataBytes, !keepFile);
  if (compute || fromFile) CalcGraphicData(level1, 0, level1->si_Length, 0);
  return 1;
}

int CopySampleData(SampleInfo* source, SampleInfo* target, int32_t sourceStart,
                   int32_t targetStart, int32_t count, int progressTextId) {
  if (!source || !target || sourceStart < 0 || targetStart < 0) return 0;
  count = std::min({count, source->si_Length - sourceStart, target->si_Length - targetStart});
  if (count <= 0) return 1;
  const bool sameWidth = source->si_BytesPerSample == target->si_BytesPerSample;
  const int bps = target->si_BytesPerSample;
  // A copy within one sample towards higher addresses that overlaps itself
  // must run from the end.
  const bool backwards = source == target && targetStart > sourceStart &&
                         targetStart < sourceStart + count;
  const uint32_t writeMode = VP_WRITE;
  if (!backwards) {
    VPointer* rd = CreateSamplePointer(source, sourceStart, VP_READ, "PRIM", __LINE__, 0);
    if (!rd) return 0;
    // Target blocks that the copy covers whole are not read from the file
    // only to be overwritten.
    if (source != target && (target->si_Flags & MEM_HD))
      InvalidateBlocks(target, targetStart, targetStart + count);
    VPointer* wr = CreateSamplePointer(target, targetStart, writeMode, "PRIM", __LINE__, 0);
    if (!wr) {
      FreeSamplePointer(rd, "PRIM", __LINE__);
      return 0;
    }
    if (progressTextId) StartPointerProgress(wr, targetStart, targetStart + count, progressTextId);
    int32_t left = count;
    while (left > 0) {
      int32_t n = std::min({left, PointerRun(rd), PointerRun(wr)});
      if (sameWidth) {
        std::memmove(wr->vp_Cursor, rd->vp_Cursor, static_cast<size_t>(n) * bps);
        PointerAdvance(rd, n);
        PointerAdvance(wr, n);
      } else {
        for (int32_t i = 0; i < n; ++i) WriteSample(wr, ReadSample(rd));
      }
      left -= n;
    }
    // A block the file could not give was copied as silence: not a copy.
    const int ok = rd->vp_Failures == 0 && wr->vp_Failures == 0;
    FreeSamplePointer(wr, "PRIM", __LINE__);
    FreeSamplePointer(rd, "PRIM", __LINE__);
    return ok;
  }
  std::vector<uint8_t> chunk(kBlockSize);
  const int32_t step = kBlockSize / bps;
  VPointer* rd = CreateSamplePointer(source, sourceStart, VP_READ, "PRIM", __LINE__, 0);
  VPointer* wr = CreateSamplePointer(target, targetStart, writeMode, "PRIM", __LINE__, 0);
  int ok = rd && wr;
  for (int32_t done = count; ok && done > 0;) {
    const int32_t n = std::min(step, done);
    done -= n;
    ok = MovePointer(rd, sourceStart + done) && MovePointer(wr, targetStart + done);
    if (ok) {
      ReadSamples(rd, chunk.data(), n);
      WriteSamples(wr, chunk.data(), n);
    }
  }
  if (ok) ok = rd->vp_Failures == 0 && wr->vp_Failures == 0;
  FreeSamplePointer(wr, "PRIM", __LINE__);
  FreeSamplePointer(rd, "PRIM", __LINE__);
  return ok;
}

BlockEntry* FindBlockEntry(SampleInfo* sample, int32_t address) {
  if (!sample || address < 0) return nullptr;
  if (sample->si_BlockIndexStale ||
      sample->si_BlockIndex.size() != static_cast<size_t>(sample->si_Blocks.count))
    RebuildBlockIndex(sample);
  const std::vector<BlockEntry*>& index = sample->si_BlockIndex;
  auto holds = [address](const BlockEntry* b) {
    // An empty block (a failed AddBlock) never holds an address.
    return address >= b->be_FirstSample && address < b->be_EndSample;
  };
  const int64_t guess = static_cast<int64_t>(address) * sample->si_BytesPerSample / kBlockSize;
  if (guess < static_cast<int64_t>(index.size()) && holds(index[static_cast<size_t>(guess)]))
    return index[static_cast<size_t>(guess)];
  // Blocks of other sizes than the rule: a search over the first samples.
  auto after = std::upper_bound(index.begin(), index.end(), address,
                                [](int32_t a, const BlockEntry* b) { return a < b->be_FirstSample; });
  if (after == index.begin()) return nullptr;
  BlockEntry* b = *(after - 1);
  return holds(b) ? b : nullptr;
}

BlockEntry* FindLastBlockEntry(SampleInfo* sample) {
  return sample ? LastEntry<BlockEntry>(&sample->si_Blocks.list) : nullptr;
}

int AddBlock(SampleInfo* sample) {
  if (!sample) return 1;
  BlockEntry* b = CreateBlockEntry();
  if (!b) {
    MessageBoxText("No BlockEntry in AddBlock");
    return 0;
  }
  const int64_t start = static_cast<int64_t>(sample->si_Length) * sample->si_BytesPerSample;
  b->be_Page = nullptr;
  b->be_Flags = BLOCK_RAM;
  b->be_Memory = NewBlockMemory(kBlockSize);
  SetBlockSpan(sample, b, start, b->be_Memory ? kBlockSize : 0);
  LinkBlock(sample, b);
  if (!b->be_Memory) return 0;
  sample->si_Length = b->be_EndSample;
  return 1;
}

namespace {

int AddToSampleSize(SampleInfo* sample, int32_t length, bool fitFile);

}  // namespace

int SetSampleSizeAdd(SampleInfo* sample, int32_t length) { return AddToSampleSize(sample, length, true); }

int GrowOverWrittenData(SampleInfo* sample, int32_t length) {
  if (!sample || length < sample->si_Length) return 0;
  if (!AddToSampleSize(sample, length, false)) return 0;
  int32_t below = sample->si_Length;
  for (SampleInfo* level = sample->si_Overview; level; level = level->si_Overview) {
    below = OverviewLength(below);
    // Level 1's new values are the caller's to write, right after: its file
    // is not lengthened (with zeros) first, for every buffer of a take.
    if (below > level->si_Length && !AddToSampleSize(level, below, level != sample->si_Overview)) return 0;
  }
  return 1;
}

namespace {

int AddToSampleSize(SampleInfo* sample, int32_t length, bool fitFile) {
  if (!sample) return 0;
  const int32_t oldLength = sample->si_Length;
  if (length <= oldLength) return 1;
  const int bps = sample->si_BytesPerSample;
  const bool hd = sample->si_Flags & MEM_HD;
  int64_t toAdd = static_cast<int64_t>(length - oldLength) * bps;
  BlockEntry* last = FindLastBlockEntry(sample);
  if (last && last->be_Size < kBlockSize) {
    const auto grow = static_cast<int32_t>(std::min<int64_t>(kBlockSize - last->be_Size, toAdd));
    const int32_t newSize = last->be_Size + grow;
    if (last->be_Flags & BLOCK_RAM) {
      uint8_t* mem = NewBlockMemory(newSize);
      if (!mem) {
        InternalError("Not enough memory in SetSampleSizeAdd", kIntern, __LINE__);
        return 0;
      }
      if (last->be_Memory) std::memcpy(mem, last->be_Memory, static_cast<size_t>(last->be_Size));
      // The grown part is silence, as the grown part of a file is.
      std::memset(mem + last->be_Size, 0, static_cast<size_t>(grow));
      FreeBlockMemory(last);
      last->be_Memory = mem;
    } else if (PageEntry* page = FindPageOfBlock(sample, last)) {
      if (page->pe_Users > 0) {
        // Pointers stand on the page: it stays and takes the grown part as
        // the lengthened file will hold it (zero bytes, in memory form).
        InternalError("Page used in SetSampleSizeAdd", kIntern, __LINE__);
        std::memset(page->pe_Memory + last->be_Size, bps == 1 ? 0x80 : 0, static_cast<size_t>(grow));
        const int64_t physEnd = last->be_PhysStart + newSize;
        SetPageEnd(page, static_cast<int32_t>(physEnd / bps), physEnd);
      } else {
        if (page->pe_Flags & PAGE_DIRTY) WritePageRun(page);
        if (page->pe_Flags & PAGE_DIRTY) {
          // A disk that failed the operation's write was told about already.
          if (!StoreWriteFailed()) InternalError("Page not written in SetSampleSizeAdd", kIntern, __LINE__);
          return 0;
        }
        DetachPageOfBlock(sample, last);
      }
    }
    SetBlockSpan(sample, last, last->be_PhysStart, newSize);
    sample->si_Length = last->be_EndSample;
    toAdd -= grow;
  }
  while (toAdd > 0) {
    const auto size = static_cast<int32_t>(std::min<int64_t>(kBlockSize, toAdd));
    const int64_t start = static_cast<int64_t>(sample->si_Length) * bps;
    BlockEntry* b = CreateBlockEntry();
    const char* failure = nullptr;
    if (!b) {
      failure = "No BE in SetSampleSizeAdd";
    } else {
      b->be_Page = nullptr;
      b->be_Memory = nullptr;
      b->be_Flags = 0;
      SetBlockSpan(sample, b, start, size);
      if (!hd) {
        b->be_Memory = NewBlockMemory(size);
        b->be_Flags = BLOCK_RAM;
        if (b->be_Memory) std::memset(b->be_Memory, 0, static_cast<size_t>(size));
        if (!b->be_Memory) {
          b->be_Size = 0;
          FreeBlockEntry(b);
          failure = "Not enough memory in SetSampleSizeAdd";
        }
      }
    }
    if (failure) {
      // Back to the old length: the sample keeps its data.
      InternalError(failure, kIntern, __LINE__);
      if (sample->si_Length > oldLength) ShrinkBlocks(sample, oldLength);
      return 0;
    }
    LinkBlock(sample, b);
    sample->si_Length = b->be_EndSample;
    toAdd -= size;
  }
  sample->si_Length = length;
  if (hd && fitFile && !CutFile(sample)) {
    ShrinkBlocks(sample, oldLength);
    CutFile(sample);
    return 0;
  }
  return 1;
}

}  // namespace

int FitSampleFile(SampleInfo* sample) { return sample && CutFile(sample) ? 1 : 0; }

int SetSampleSizeSub(SampleInfo* sample, int32_t length) {
  if (!sample) return 0;
  if (length >= sample->si_Length) return 1;
  if (length < 0) return 0;
  if (!ShrinkBlocks(sample, length)) return 0;
  return CutFile(sample) ? 1 : 0;
}

int SetSampleSize(SampleInfo* sample, int32_t length) {
  if (!sample) return 0;
  if (length < 0) {
    InternalError("NewSize<0 in SetSampleSize", kIntern, __LINE__);
    return 0;
  }
  int result = 1;
  const int32_t old = sample->si_Length;
  if (length > sample->si_Length)
    result = SetSampleSizeAdd(sample, length);
  else if (length < sample->si_Length)
    result = SetSampleSizeSub(sample, length);
  int32_t below = sample->si_Length;
  for (SampleInfo* level = sample->si_Overview; level; level = level->si_Overview) {
    below = OverviewLength(below);
    if (below > level->si_Length)
      SetSampleSizeAdd(level, below);
    else if (below < level->si_Length)
      SetSampleSizeSub(level, below);
  }
  // The last peak of each level summed up values that are cut away now.
  if (sample->si_OverviewLevel == 0 && sample->si_Length < old && sample->si_Length > 0)
    UpdateTrackGraphicData(sample, sample->si_Length - 1, 1, 0);
  return result;
}

void InvalidateBlocks(SampleInfo* sample, int32_t from, int32_t to) {
  if (!sample) return;
  // Blocks are in sample order: the walk starts at the block holding from.
  BlockEntry* b = from > 0 ? FindBlockEntry(sample, from) : FirstEntry<BlockEntry>(&sample->si_Blocks.list);
  for (; b && b->be_FirstSample < to; b = NextEntry(b))
    if (b->be_FirstSample >= from && b->be_EndSample <= to) b->be_Flags |= BLOCK_NOREAD;
}

void MarkWaveHeaderCurrent(SampleInfo* sample) {
  SIExtension* ext = sample ? sample->si_Extension : nullptr;
  if (!ext || !ext->se_File) return;
  ext->se_HeaderBytes = static_cast<int64_t>(sample->si_Length) * sample->si_BytesPerSample;
  ext->se_HeaderFileLength = mmioLength(ext->se_File);
  ext->se_HeaderRate = sample->si_Rate;
  ext->se_HeaderChannels = sample->si_Channels;
  ext->se_HeaderBits = sample->si_Bits;
}

namespace {

bool WriteBytesAt(SIExtension* ext, int64_t at, const void* bytes, int64_t n) {
  if (n <= 0) return true;
  if (mmioSeek(ext->se_File, at, MMIO_SEEK_SET) == at && mmioWrite(ext->se_File, bytes, n) == n) return true;
  // Taking back what an operation made, after its failed write was told.
  if (StoreWriteFailed()) return false;
  return MioError(MMIOERR_CANNOTWRITE) != 0;
}

// Zeros written only over bytes the file holds: the part of a lengthened
// file that was never written is a hole, and taking such a length back must
// not need the free blocks a full disk lacks.
bool ZeroBytesAt(SIExtension* ext, int64_t at, int64_t n) {
  if (n <= 0 || mmioZeroRange(ext->se_File, at, n)) return true;
  if (StoreWriteFailed()) return false;
  return MioError(MMIOERR_CANNOTWRITE) != 0;
}

bool FileLengthTo(SIExtension* ext, int64_t length) {
  return mmioLength(ext->se_File) == length || SetFileSize(&ext->se_File, length, ext->se_Path) == length;
}

bool FileAtLeast(SIExtension* ext, int64_t length) {
  return mmioLength(ext->se_File) >= length || SetFileSize(&ext->se_File, length, ext->se_Path) == length;
}

// The size of "data" and the RIFF size of a form that ends at formEnd.
bool WriteWaveSizes(SIExtension* ext, int64_t bytes, int64_t formEnd) {
  uint8_t word[4];
  PutLE32(word, static_cast<uint32_t>(bytes));
  if (!WriteBytesAt(ext, ext->se_DataOffset - 4, word, 4)) return false;
  PutLE32(word, static_cast<uint32_t>(formEnd - 8));
  if (!WriteBytesAt(ext, 4, word, 4)) return false;
  ext->se_DataChunk.cksize = static_cast<uint32_t>(bytes);
  return true;
}

// A new length of the data of a wave file: its sizes, the chunks kept from the
// open behind the new end, the file's length. The steps are ordered so that a
// crash between any two leaves data that hold no byte of those chunks, and
// the chunks behind the data (found by KeepTrailer and ParseWaveMetadata,
// which step over zeros there): the chunks are written at their new place
// before the old ones turn to zeros (by way of a place beyond both where the
// two would overlap), data given up turn to zeros before the size shrinks, and
// the size grows only over zeros.
bool PlaceWaveData(SIExtension* ext, int64_t bytes) {
  const int64_t data = ext->se_DataOffset;
  if (data < 12 || bytes < 0 || bytes > kMaxDataBytes) return MioError(MMIOERR_CANNOTWRITE) != 0;
  const std::vector<uint8_t>& chunks = ext->se_Trailer;
  const auto length = static_cast<int64_t>(chunks.size());
  const int64_t to = data + bytes + (bytes & 1);
  const int64_t end = to + length;
  int64_t at = length > 0 ? ext->se_TrailerAt : -1;
  if (at < 0) {
    // No chunk on the disk to keep out of the data.
    if (!FileAtLeast(ext, to) || !WriteWaveSizes(ext, bytes, end) || !WriteBytesAt(ext, to, chunks.data(), length) ||
        !FileLengthTo(ext, end))
      return false;
    ext->se_TrailerAt = length > 0 ? to : -1;
    return true;
  }
  const int64_t oldEnd = at + length;
  // Stale bytes behind the chunks go first: the moves count on zeros there.
  if (mmioLength(ext->se_File) > oldEnd && !FileLengthTo(ext, oldEnd)) return false;
  if (to < at) {
    if (!ZeroBytesAt(ext, data + bytes, at - (data + bytes)) || !WriteWaveSizes(ext, bytes, oldEnd)) return false;
  }
  if (to != at) {
    if (to < oldEnd + 1 && at < to + length + 1) {
      const int64_t stage = std::max(at, to) + length + 8;
      if (!FileAtLeast(ext, stage + length) || !WriteBytesAt(ext, stage, chunks.data(), length) ||
          !ZeroBytesAt(ext, at, length))
        return false;
      at = stage;
    }
    if (!FileAtLeast(ext, end) || !WriteBytesAt(ext, to, chunks.data(), length) || !ZeroBytesAt(ext, at, length))
      return false;
  }
  if (!WriteWaveSizes(ext, bytes, end) || !FileLengthTo(ext, end)) return false;
  ext->se_TrailerAt = to;
  return true;
}

}  // namespace

// Writes only what changed: an untouched file stays byte for byte as it was
// (a damaged field included). A new length rewrites the sizes and puts the
// chunks kept from the open behind the data; a new format rewrites "fmt ".
int UpdateWaveHeader(SampleInfo* sample) {
  if (!sample || !(sample->si_Flags & MEM_WAVE) || (sample->si_TrackFlags & TRK_READONLY))
    return 1;
  SIExtension* ext = sample->si_Extension;
  if (!ext || !ext->se_File) return 0;
  HMMIO f = ext->se_File;
  const int bps = sample->si_BytesPerSample;
  const int64_t bytes = static_cast<int64_t>(sample->si_Length) * bps;
  const bool sameLength = bytes == ext->se_HeaderBytes && mmioLength(f) == ext->se_HeaderFileLength;
  const bool sameFormat = sample->si_Rate == ext->se_HeaderRate &&
                          sample->si_Channels == ext->se_HeaderChannels &&
                          sample->si_Bits == ext->se_HeaderBits;
  if (sameLength && sameFormat) return 1;
  NoteSampleFileChange(sample);
  if (!sameLength) {
    if (!PlaceWaveData(ext, bytes)) return 0;
    f = ext->se_File;
    ext->se_HeaderBytes = bytes;
    ext->se_HeaderFileLength = mmioLength(f);
  }
  if (!sameFormat) {
    ext->se_Format = MakeFormat(bps, sample->si_Rate, sample->si_Channels, sample->si_Bits);
    uint8_t fmt[16];
    FormatBytes(ext->se_Format, fmt);
    if (mmioSeek(f, ext->se_FormatChunk.dwDataOffset, MMIO_SEEK_SET) !=
            ext->se_FormatChunk.dwDataOffset ||
        mmioWrite(f, fmt, 16) != 16)
      return MioError(MMIOERR_CANNOTWRITE);
    ext->se_HeaderRate = sample->si_Rate;
    ext->se_HeaderChannels = sample->si_Channels;
    ext->se_HeaderBits = sample->si_Bits;
  }
  return 1;
}

int DeclareWaveData(SampleInfo* sample, int64_t bytes) {
  if (!sample || (sample->si_Flags & (MEM_WAVE | MEM_HD)) != (MEM_WAVE | MEM_HD)) return 1;
  SIExtension* ext = sample->si_Extension;
  if (!ext || !ext->se_File || ext->se_DataOffset < 12 || bytes < 0 || bytes > kMaxDataBytes) return 0;
  NoteSampleFileChange(sample);
  uint8_t word[4];
  auto put = [&](int64_t at, uint32_t value) {
    PutLE32(word, value);
    return mmioSeek(ext->se_File, at, MMIO_SEEK_SET) == at && mmioWrite(ext->se_File, word, 4) == 4;
  };
  const int64_t riff = ext->se_DataOffset - 8 + bytes + (bytes & 1);
  if (!put(ext->se_DataOffset - 4, static_cast<uint32_t>(bytes)) || !put(4, static_cast<uint32_t>(riff)))
    return MioError(MMIOERR_CANNOTWRITE);
  ext->se_DataChunk.cksize = static_cast<uint32_t>(bytes);
  return 1;
}

namespace {

// Where a chunk stands and what it is: its id and a LIST's form type (0 for
// any other chunk), as the file's bytes hold them.
struct ChunkPlace {
  int64_t at;
  int64_t size;
  uint32_t id;
  uint32_t form;
};

}  // namespace

int ReplaceWaveChunks(SampleInfo* sample, const std::function<bool(uint32_t, uint32_t)>& drop,
                      const std::vector<uint8_t>& chunks) {
  if (!sample || (sample->si_Flags & (MEM_WAVE | MEM_HD)) != (MEM_WAVE | MEM_HD) ||
      (sample->si_TrackFlags & TRK_READONLY))
    return 1;
  SIExtension* ext = sample->si_Extension;
  if (!ext || !ext->se_File || ext->se_DataOffset < 12 || (chunks.size() & 1)) return 0;
  // The trailer stands where the data's present length puts it.
  if (!UpdateWaveHeader(sample)) return 0;
  HMMIO f = ext->se_File;
  // The chunks between the form's head and the data's own head.
  std::vector<ChunkPlace> before;
  for (int64_t at = 12; at + 8 <= ext->se_DataOffset - 8;) {
    uint8_t head[12] = {};
    const int64_t n = std::min<int64_t>(12, ext->se_DataOffset - 8 - at);
    if (mmioSeek(f, at, MMIO_SEEK_SET) != at || mmioRead(f, head, n) != n) return MioError(MMIOERR_CANNOTREAD);
    const uint32_t id = GetLE32(head);
    const int64_t size = GetLE32(head + 4);
    if (at + 8 + size > ext->se_DataOffset - 8) break;
    before.push_back({at, size, id, id == FOURCC_LIST && size >= 4 ? GetLE32(head + 8) : 0u});
    at += 8 + size + (size & 1);
  }
  // The kept chunks behind the data, in their order, then the new ones.
  const std::vector<uint8_t>& old = ext->se_Trailer;
  std::vector<uint8_t> trailer;
  trailer.reserve(old.size() + chunks.size());
  bool changed = !chunks.empty();
  for (size_t at = 0; at + 8 <= old.size();) {
    const uint32_t id = GetLE32(old.data() + at);
    const uint64_t size = GetLE32(old.data() + at + 4);
    const size_t end = static_cast<size_t>(std::min<uint64_t>(old.size(), at + 8 + size + (size & 1)));
    const uint32_t form = id == FOURCC_LIST && size >= 4 && at + 12 <= old.size() ? GetLE32(old.data() + at + 8) : 0u;
    if (drop(id, form))
      changed = true;
    else
      trailer.insert(trailer.end(), old.begin() + static_cast<std::ptrdiff_t>(at),
                     old.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  std::vector<ChunkPlace> junked;
  for (const ChunkPlace& c : before)
    if (drop(c.id, c.form)) junked.push_back(c);
  if (!changed && junked.empty()) return 1;
  trailer.insert(trailer.end(), chunks.begin(), chunks.end());
  NoteSampleFileChange(sample);
  for (const ChunkPlace& c : junked) {
    uint8_t id[4];
    PutLE32(id, mmioFOURCC('J', 'U', 'N', 'K'));
    if (!ZeroBytesAt(ext, c.at + 8, c.size) || !WriteBytesAt(ext, c.at, id, 4)) return 0;
  }
  // The new chunks are written where the old ones stood, behind the data and
  // its pad byte; a crash on the way can cost these chunks, never the data.
  const int64_t bytes = ext->se_DataChunk.cksize;
  const int64_t to = ext->se_TrailerAt >= 0 ? ext->se_TrailerAt : ext->se_DataOffset + bytes + (bytes & 1);
  const auto length = static_cast<int64_t>(trailer.size());
  if (!FileAtLeast(ext, to) || !WriteBytesAt(ext, to, trailer.data(), length) || !FileLengthTo(ext, to + length))
    return 0;
  uint8_t word[4];
  PutLE32(word, static_cast<uint32_t>(to + length - 8));
  if (!WriteBytesAt(ext, 4, word, 4)) return 0;
  ext->se_Trailer = std::move(trailer);
  ext->se_TrailerAt = length > 0 ? to : -1;
  ext->se_HeaderFileLength = mmioLength(ext->se_File);
  return 1;
}

std::string& MakeSampleFileName(const std::string& directory, const std::string& name, int n,
                                std::string& out, uint32_t flags, int trackCount,
                                const std::string& explicitName) {
  MakeSampleFileNameFromPath(BaseOf(directory, name), n, out, flags, trackCount);
  if (flags & MEM_NAMED) SetExtension(out, explicitName, true);
  return out;
}

std::string& MakeOverviewFileName(const std::string& directory, const std::string& name, int n,
                                  std::string& out) {
  return MakeOverviewFileNameFromPath(BaseOf(directory, name), n, out);
}

std::string& MakeSampleFileNameFromPath(const std::string& path, int n, std::string& out,
                                        uint32_t flags, int trackCount) {
  out = path;
  std::string ext = (flags & MEM_WAVE) ? "WA" : "S";
  if (!(flags & MEM_WAVE) || trackCount != 1)
    ext += HexNumber(n);
  else
    ext += 'V';
  return SetExtension(out, ext, true);
}

std::string& MakeOverviewFileNameFromPath(const std::string& path, int n, std::string& out) {
  out = path;
  std::string ext = "H";
  ext += HexNumber(n);
  return SetExtension(out, ext, true);
}

const char* MioErrorText(int code) {
  switch (code) {
    case 257: return "MIOERROR:\tFILENOTFOUND";
    case 258: return "MIOERROR:\tOUTOFMEMORY";
    case 259: return "MIOERROR:\tCANNOTOPEN";
    case 260: return "MIOERROR:\tCANNOTCLOSE";
    case 261: return "MIOERROR:\tCANNOTREAD";
    case 262: return "MIOERROR: CANNOTWRITE";
    case 263: return "MIOERROR:\tCANNOTSEEK";
    case 264: return "MIOERROR:\tCANNOTEXPAND";
    case 265: return "MIOERROR:\tCHUNKNOTFOUND";
    case 266: return "MIOERROR:\tUNBUFFERED";
    default: return "MIOERROR:\tUNKNOWN";
  }
}

int MioError(int code) {
  MessageBoxText(MioErrorText(code));
  return 0;
}

SampleInfo* GetLinkedTrack(SampleInfo* track) {
  if (!track) return nullptr;
  if (track->si_Flags & MEM_RIGHT) return PrevEntry(track);
  if (track->si_Flags & MEM_LEFT) return NextEntry(track);
  return nullptr;
}
