/*
 * Walks a sample block by block through a page of memory. Creation links the pointer into its
 * sample's list, takes a page for the block holding the address and sets the cursor; copies and
 * skips then work inside that block until the cursor reaches its end, where NextPage swaps pages.
 * A write pointer brings the overview up to date before it leaves a block and again when it is
 * freed, while the page is still held. The crossfades are built on these pointers, and the
 * progress display is drawn from block changes or by hand.
 */
#include "model/store/vpointer.h"

#include <algorithm>
#include <cstdio>

#include "model/store/overview.h"
#include "model/store/pagecache.h"
#include "model/base/prim.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"

// The progress display: one global flag and one pointer-shaped record for the
// display driven by hand; part of the model's run-time state record
// (model/state), reset with it.
extern bool& gProgressOn;
// Range of the display driven by hand; a pointer's display takes its range from the pointer's own
// record.
extern int32_t& gProgressStart;
extern int32_t& gProgressEnd;

namespace {

constexpr const char* kPrim = "PRIM";

// Above 0 while a write pointer brings the overview of a block up to date.
int gOverviewUpdates = 0;

// Gives back the record alone. A page the pointer holds must go through FreePage first, as
// FreeVPointer does; the failure paths of CreateVPointer come here without one.
void ReleaseRecord(VPointer* vp) {
  RemoveNode(vp);
  vp->vp_Sample->si_Pointers.count--;
  MyFreeGlobalPtr(vp, sizeof(VPointer), MEMTYPE_POINTER);
}

// Must follow AllocPage, since be_Memory is read here. be_Size counts bytes, and vp_BlockEnd is
// one past the last of them.
void SetBlockBounds(VPointer* vp) {
  BlockEntry* b = vp->vp_Block;
  vp->vp_BlockStart = b->be_Memory;
  vp->vp_BlockEnd = b->be_Memory + b->be_Size;
}

// Takes another block; on failure the pointer stays on its old block.
bool ChangeBlock(VPointer* vp, BlockEntry* to) {
  BlockEntry* from = vp->vp_Block;
  FreePage(vp);
  vp->vp_Block = to;
  if (AllocPage(vp)) {
    SetBlockBounds(vp);
    if (vp->vp_ProgressOn) UpdatePointerProgress(vp, to);
    return true;
  }
  vp->vp_Block = from;
  AllocPage(vp);
  SetBlockBounds(vp);
  return false;
}

// Skips n samples of width bytes, block by block; n of 0 or less does nothing. With 10 samples
// left in the last block and n = 13, the first pass takes 10 and NextPage puts the cursor back on
// the last sample; three more passes take 1 each. That counts 4 overruns, as 13 SkipSample calls
// would.
void SkipBy(VPointer* vp, int32_t n, int width) {
  while (n > 0) {
    const auto left = static_cast<int32_t>((vp->vp_BlockEnd - vp->vp_Cursor) / width);
    // When n equals left the loop goes on into the next block, so the cursor does not come to rest
    // on vp_BlockEnd, where there is no sample to read.
    if (n < left) {
      vp->vp_Cursor += static_cast<intptr_t>(n) * width;
      return;
    }
    // At least 1 is taken off, so the loop also ends when fewer than width bytes remain and left
    // is 0.
    n -= std::max(left, 1);
    vp->vp_Cursor = vp->vp_BlockEnd;
    NextPage(vp);
  }
}

}  // namespace

VPointer* CreateVPointer(SampleInfo* sample, int32_t address, uint32_t mode,
                         int32_t bytesPerSample, const char* sourceFile, long line,
                         int32_t value) {
  if (!sample) {
    InternalError("No SampleInfo in CreateVPointer", sourceFile, line);
    return nullptr;
  }
  // Kept for the report, because address may be overwritten with -1 below.
  const int32_t asked = address;
  if (address >= sample->si_Length || address < 0) {
    // Up to one past the end is pulled back to the last sample: with a length of 1000, addresses
    // 1000 and 1001 start on 999, and 1002 is refused. For an empty sample, 0 becomes -1 and is
    // refused too.
    if (address == sample->si_Length || address == sample->si_Length + 1)
      address = sample->si_Length - 1;
    else
      address = -1;
  }
  if (address < 0) {
    char text[80];
    std::snprintf(text, sizeof text, "AdressError in CreateVPointer %ld", static_cast<long>(asked));
    InternalError(text, sourceFile, line);
    return nullptr;
  }
  auto* vp = static_cast<VPointer*>(MyAllocGlobalPtr(sizeof(VPointer), MEMTYPE_POINTER));
  if (!vp) {
    InternalError("No memory for VPointer !", sourceFile, line);
    return nullptr;
  }
  // Sample, list and count are set before anything further can fail, because ReleaseRecord undoes
  // exactly these.
  vp->vp_Sample = sample;
  AddTail(&sample->si_Pointers.list, vp);
  sample->si_Pointers.count++;
  BlockEntry* b = FindBlockEntry(sample, address);
  if (!b) {
    InternalError("No FindBlockEntry for adress in CreateVPointer", sourceFile, line);
    ReleaseRecord(vp);
    return nullptr;
  }
  // AllocPage is handed nothing but the record, so block and mode have to be in place before it is
  // called.
  vp->vp_Block = b;
  vp->vp_Mode = mode;
  vp->vp_BytesPerSample = bytesPerSample;
  vp->vp_Overruns = 0;
  vp->vp_ProgressOn = 0;
  vp->vp_ProgressStart = vp->vp_ProgressEnd = 0;
  vp->vp_Failures = 0;
  vp->vp_Value = value;
  vp->vp_OverviewPointer = nullptr;
  if (!AllocPage(vp)) {
    ReleaseRecord(vp);
    return nullptr;
  }
  SetBlockBounds(vp);
  // Address 5000 in a block whose first sample is 4096, at 2 bytes each, lies 904 * 2 = 1808 bytes
  // into the block.
  vp->vp_Cursor = vp->vp_BlockStart + static_cast<intptr_t>(bytesPerSample) * (address - b->be_FirstSample);
  // Loops that poll Escape during the work see only new presses; the
  // pointers the overview takes on the way are no new work and must not
  // swallow a press the loop has yet to see.
  if (gOverviewUpdates == 0) Ui().IsKeyDown(VK_ESCAPE);
  return vp;
}

VPointer* CreateBytePointer(SampleInfo* sample, int32_t address, uint32_t mode,
                            const char* sourceFile, long line, int32_t value) {
  if (!sample || sample->si_BytesPerSample != 1) {
    InternalError("Cannot allocate BytePointer for other sample", sourceFile, line);
    return nullptr;
  }
  return CreateVPointer(sample, address, mode, 1, sourceFile, line, value);
}

VPointer* CreateShortPointer(SampleInfo* sample, int32_t address, uint32_t mode,
                             const char* sourceFile, long line, int32_t value) {
  if (!sample || sample->si_BytesPerSample != 2) {
    InternalError("Cannot allocate ShortPointer for other sample", sourceFile, line);
    return nullptr;
  }
  return CreateVPointer(sample, address, mode, 2, sourceFile, line, value);
}

VPointer* CreateSamplePointer(SampleInfo* sample, int32_t address, uint32_t mode,
                              const char* sourceFile, long line, int32_t value) {
  // Tested here as well because the width is read from the sample before CreateVPointer can look
  // at it.
  if (!sample) {
    InternalError("No SampleInfo in CreateVPointer", sourceFile, line);
    return nullptr;
  }
  return CreateVPointer(sample, address, mode, sample->si_BytesPerSample, sourceFile, line, value);
}

// Null is accepted, so a caller can free a set of pointers of which some could not be created.
void FreeVPointer(VPointer* vp, const char* sourceFile, long line) {
  if (!vp) return;
  // Covers the last block the pointer stood on; it reads the block's memory and so comes before
  // FreePage.
  BuildSubSampleForPage(vp);
  if (vp->vp_Overruns > kOverrunReportLimit) {
    const char* text = (vp->vp_Mode & VP_WRITE)  ? "WriteErrors in NextPage"
                       : (vp->vp_Mode & VP_READ) ? "ReadErrors in NextPage"
                                                 : "Bad Mode in NextPage";
    InternalError(text, sourceFile, line);
  }
  FreePage(vp);
  // Read now because the record is gone after ReleaseRecord.
  const bool progress = vp->vp_ProgressOn;
  ReleaseRecord(vp);
  if (progress) EndPointerProgress();
}

int NextPage(VPointer* vp) {
  BlockEntry* next = NextEntry(vp->vp_Block);
  // An empty following block counts as the end of the sample. The cursor goes back to the last
  // sample, so further writes land there, and the block's overview is left to FreeVPointer.
  if (!next || next->be_Size == 0) {
    vp->vp_Cursor = vp->vp_BlockEnd - vp->vp_BytesPerSample;
    vp->vp_Overruns++;
    return 0;
  }
  // Has to run before ChangeBlock, which gives up the page the values are read from.
  BuildSubSampleForPage(vp);
  if (!ChangeBlock(vp, next)) {
    vp->vp_Cursor = vp->vp_BlockEnd - vp->vp_BytesPerSample;
    vp->vp_Overruns++;
    return 0;
  }
  vp->vp_Cursor = vp->vp_BlockStart;
  return 1;
}

int PrevPage(VPointer* vp) {
  BlockEntry* prev = PrevEntry(vp->vp_Block);
  if (!prev) {
    vp->vp_Cursor = vp->vp_BlockStart;
    vp->vp_Overruns++;
    return 0;
  }
  BuildSubSampleForPage(vp);
  if (!ChangeBlock(vp, prev)) {
    vp->vp_Cursor = vp->vp_BlockStart;
    vp->vp_Overruns++;
    return 0;
  }
  vp->vp_Cursor = vp->vp_BlockEnd - vp->vp_BytesPerSample;
  return 1;
}

// A refused address is reported and leaves block and cursor as they were; no overrun is counted. A
// move within the current block just sets the cursor, without a page change or overview work.
int MovePointer(VPointer* vp, int32_t address) {
  SampleInfo* s = vp->vp_Sample;
  if (address > s->si_Length || address < 0) {
    InternalError("AdressError in MovePointer", kPrim, __LINE__);
    return 0;
  }
  BlockEntry* b = FindBlockEntry(s, address);
  if (!b) {
    InternalError("No BlockEntry for adress in MovePointer", kPrim, __LINE__);
    return 0;
  }
  if (b != vp->vp_Block) {
    // The block left gets its overview as NextPage gives it.
    BuildSubSampleForPage(vp);
    if (!ChangeBlock(vp, b)) return 0;
  }
  vp->vp_Cursor = vp->vp_BlockStart + static_cast<intptr_t>(vp->vp_BytesPerSample) * (address - b->be_FirstSample);
  return 1;
}

void SkipSamples(VPointer* vp, int32_t n) { SkipBy(vp, n, vp->vp_BytesPerSample); }
void SkipSamples8(VPointer* vp, int32_t n) { SkipBy(vp, n, 1); }
void SkipSamples16(VPointer* vp, int32_t n) { SkipBy(vp, n, 2); }

// Past the end of the sample the run is 1, so the last sample repeats: with 3 samples left and
// count 5, the copies are 3, 1 and 1, and the third sample fills the last three places.
void ReadSamples(VPointer* vp, void* buffer, int32_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  const int bps = vp->vp_BytesPerSample;
  while (count > 0) {
    const int32_t n = std::min(count, PointerRun(vp));
    std::memcpy(out, vp->vp_Cursor, static_cast<size_t>(n) * bps);
    out += static_cast<size_t>(n) * bps;
    PointerAdvance(vp, n);
    count -= n;
  }
}

void WriteSamples(VPointer* vp, const void* buffer, int32_t count) {
  auto* in = static_cast<const uint8_t*>(buffer);
  const int bps = vp->vp_BytesPerSample;
  while (count > 0) {
    const int32_t n = std::min(count, PointerRun(vp));
    std::memcpy(vp->vp_Cursor, in, static_cast<size_t>(n) * bps);
    in += static_cast<size_t>(n) * bps;
    PointerAdvance(vp, n);
    count -= n;
  }
}

void WriteSampleValues(VPointer* vp, const float* values, int32_t count) {
  while (count > 0) {
    const int32_t n = std::min(count, PointerRun(vp));
    uint8_t* out = vp->vp_Cursor;
    switch (vp->vp_BytesPerSample) {
      case 1:
        // The cast keeps the bit pattern of the signed byte: -3 is stored as 253.
        for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(StoredByte(values[i]));
        break;
      case 2:
        for (int32_t i = 0; i < n; ++i) {
          // Clipped and truncated as WriteSample does: 40000 becomes 32767 and -1.7 becomes -1.
          // The 4-byte case below copies without clipping.
          const int16_t w = StoredShort(values[i]);
          std::memcpy(out + 2 * i, &w, 2);
        }
        break;
      case 4:
        std::memcpy(out, values, static_cast<size_t>(n) * 4);
        break;
      default:
        break;
    }
    values += n;
    PointerAdvance(vp, n);
    count -= n;
  }
}

void BuildSubSampleForPage(VPointer* vp) {
  if (!(vp->vp_Mode & VP_WRITE)) return;
  SampleInfo* s = vp->vp_Sample;
  // The levels themselves are written by the overview's own builders, which
  // take each level on from the one below.
  if (s->si_OverviewLevel != 0) return;
  SampleInfo* level1 = s->si_Overview;
  if (!level1 || level1->si_Length <= 0) return;
  const int bps = s->si_BytesPerSample;
  if (bps != 1 && bps != 2 && bps != 4) return;
  BlockEntry* b = vp->vp_Block;
  if (b->be_PhysStart % kBlockSize != 0) {
    InternalError("PE->pe_PhysStart not aligned in BuildSubSampleForPage", kPrim, __LINE__);
    return;
  }
  const int32_t first = b->be_FirstSample / OVERVIEW_FACTOR;
  // The block may reach beyond the sample's length; the values past it must not enter the peaks.
  const int32_t values = std::min(b->be_EndSample, s->si_Length) - b->be_FirstSample;
  if (values <= 0 || first >= level1->si_Length) return;
  // Keeps CreateVPointer from polling Escape during the work below; each way out from here must
  // count it down again.
  ++gOverviewUpdates;
  VPointer* wr = CreateSamplePointer(level1, first, VP_WRITE, kPrim, __LINE__, 0);
  if (!wr) {
    --gOverviewUpdates;
    return;
  }
  // The second limit keeps the peaks within level 1: its values from first on cover
  // OVERVIEW_FACTOR samples each.
  WritePeaks(vp->vp_BlockStart, std::min(values, (level1->si_Length - first) * OVERVIEW_FACTOR), bps, s->si_Max, wr);
  FreeSamplePointer(wr, kPrim, __LINE__);
  // Level 2 over the level-1 values just written.
  CalcGraphicData(level1, first, OverviewLength(values), 0);
  --gOverviewUpdates;
}

// --- progress

void StartPointerProgress(VPointer* vp, int32_t start, int32_t end, int textId) {
  if (!vp) return;
  vp->vp_ProgressStart = start;
  vp->vp_ProgressEnd = end;
  vp->vp_ProgressOn = 1;
  gProgressOn = true;
  Ui().StartProgress(std::string(ResText(textId)));
}

void UpdatePointerProgress(VPointer* vp, BlockEntry* block) {
  if (!vp || !block) return;
  // The position is the first sample of the new block, so the display moves in block steps.
  Ui().DrawPointerProgress(vp->vp_ProgressStart, vp->vp_ProgressEnd, block->be_FirstSample);
}

void EndPointerProgress() {
  gProgressOn = false;
  Ui().EndProgress();
}

void StartProgress(int32_t start, int32_t end, int textId) {
  gProgressStart = start;
  gProgressEnd = end;
  gProgressOn = true;
  Ui().StartProgress(std::string(ResText(textId)));
}

void SetProgress(int32_t position) {
  if (gProgressOn) Ui().DrawPointerProgress(gProgressStart, gProgressEnd, position);
}

void EndProgress() { EndPointerProgress(); }

bool ProgressActive() { return gProgressOn; }

// --- crossfades

namespace {

// The gains run in 64 bits: the fading-out gain starts at 2^31.
template <typename T>
void CrossFadeInt(VPointer* a, VPointer* b, VPointer* out, int32_t count) {
  // Also keeps the division below from a count of 0.
  if (count <= 0) return;
  const int64_t step = (int64_t{1} << 31) / count;
  int64_t gainA = int64_t{1} << 31;
  int64_t gainB = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Both inputs are read before out is written, because CrossFadeSamples puts a and out on the
    // same target samples.
    const auto va = static_cast<int64_t>(PeekSample(a));
    const auto vb = static_cast<int64_t>(PeekSample(b));
    SkipSample(a);
    SkipSample(b);
    // The gains are cut to 15 bits, so 32768 stands for 1. With count 4 the second sample has
    // gains 24576 and 8192: 1000 and 2000 give 40960000 >> 15 = 1250. The last sample still holds
    // a quarter of a, since b's gain stops one step short of full.
    const int64_t v = (va * (gainA / 65536) + vb * (gainB / 65536)) >> 15;
    WriteSample(out, static_cast<float>(v));
    gainA -= step;
    gainB += step;
  }
}

}  // namespace

void CrossFade16(VPointer* a, VPointer* b, VPointer* out, int32_t count) {
  CrossFadeInt<int16_t>(a, b, out, count);
}

void CrossFade8(VPointer* a, VPointer* b, VPointer* out, int32_t count) {
  CrossFadeInt<int8_t>(a, b, out, count);
}

void CrossFadeFloat(VPointer* a, VPointer* b, VPointer* out, int32_t count) {
  if (count <= 0) return;
  const int64_t step = (int64_t{1} << 31) / count;
  int64_t gainA = int64_t{1} << 31;
  int64_t gainB = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float va = PeekSample(a);
    const float vb = PeekSample(b);
    SkipSample(a);
    SkipSample(b);
    // The same ramp as floats from 1 down: with count 4, wa is 1, 0.75, 0.5 and 0.25.
    const float wa = static_cast<float>(gainA / 65536) / 32768.0f;
    const float wb = static_cast<float>(gainB / 65536) / 32768.0f;
    WriteSample(out, va * wa + vb * wb);
    gainA -= step;
    gainB += step;
  }
}

void CrossFadeSamples(SampleInfo* source, SampleInfo* target, int32_t position, int32_t count) {
  if (!source || !target || count <= 0) return;
  VPointer* a = CreateSamplePointer(target, position, VP_READ, kPrim, __LINE__, 0);
  VPointer* b = CreateSamplePointer(source, 0, VP_READ, kPrim, __LINE__, 0);
  VPointer* out = CreateSamplePointer(target, position, VP_WRITE, kPrim, __LINE__, 0);
  const bool ok = a && b && out;
  if (ok) {
    // The source's width picks the mix, while reads and writes go by each pointer's own width.
    switch (source->si_BytesPerSample) {
      case 1: CrossFade8(a, b, out, count); break;
      case 2: CrossFade16(a, b, out, count); break;
      case 4: CrossFadeFloat(a, b, out, count); break;
      default: break;
    }
  }
  // Reached with or without all three pointers. Freeing out also updates the overview of its last
  // block, before the whole span is computed again below.
  FreeVPointer(out, kPrim, __LINE__);
  FreeVPointer(b, kPrim, __LINE__);
  FreeVPointer(a, kPrim, __LINE__);
  if (ok && target->si_Overview) UpdateTrackGraphicData(target, position, count, 0);
}
