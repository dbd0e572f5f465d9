#include "model/store/overview.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "model/store/pagecache.h"
#include "model/store/peaks.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

// One group's peak from values that may lie in several runs.
struct PeakAccumulator {
  int bps;
  int32_t maxBelow;
  int32_t hi = 0, lo = 0;
  float fhi = 0.0f, flo = 0.0f;

  void Add(const uint8_t* data, int32_t n) {
    switch (bps) {
      case 1: {
        auto h = static_cast<int8_t>(hi), l = static_cast<int8_t>(lo);
        MinMax8(reinterpret_cast<const int8_t*>(data), n, &l, &h);
        hi = h, lo = l;
        break;
      }
      case 2: {
        auto h = static_cast<int16_t>(hi), l = static_cast<int16_t>(lo);
        MinMax16(reinterpret_cast<const int16_t*>(data), n, &l, &h);
        hi = h, lo = l;
        break;
      }
      case 4:
        MinMaxF(reinterpret_cast<const float*>(data), n, &flo, &fhi);
        break;
      default:
        break;
    }
  }
  float Value() const {
    switch (bps) {
      case 1: return static_cast<float>(std::max(hi, std::min(-lo, maxBelow)));
      case 2: return static_cast<float>(std::max(hi, -std::max(lo, -32767)));
      default: return std::max(fhi, -flo);
    }
  }
};

bool OverviewWidth(int bps) { return bps == 1 || bps == 2 || bps == 4; }

// The values [start, end) (start on a group) of an HD sample into its next
// level, read from the file in long runs instead of page by page through the
// cache. The file is only as new as the pages not changed since they were
// read: the run ends at the first block whose page is dirty (or that the file
// does not hold yet). Gives where it stopped: end, or the start of the block
// or run it could not take from the file, which the caller takes on through
// its pointer.
int32_t PeaksFromFile(SampleInfo* sample, SampleInfo* next, int32_t start, int32_t end) {
  const int bps = sample->si_BytesPerSample;
  for (BlockEntry* b = FindBlockEntry(sample, start); b && b->be_FirstSample < end; b = NextEntry(b)) {
    const PageEntry* page = FindPageOfBlock(sample, b);
    if ((b->be_Flags & BLOCK_NOREAD) || (page && (page->pe_Flags & PAGE_DIRTY))) {
      // Blocks start on whole groups.
      end = std::max(start, b->be_FirstSample);
      break;
    }
  }
  if (end <= start) return start;
  constexpr int32_t kChunkValues = 1 << 19;  // whole groups
  const int32_t chunk = std::min(kChunkValues, end - start);
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(chunk) * bps]);
  std::unique_ptr<float[]> peaks(new (std::nothrow) float[chunk / OVERVIEW_FACTOR + 1]);
  if (!data || !peaks) return start;
  VPointer* wr = CreateSamplePointer(next, start / OVERVIEW_FACTOR, VP_WRITE, "GAD", __LINE__, 0);
  if (!wr) return start;
  while (start < end) {
    const int32_t n = std::min(chunk, end - start);
    if (!ReadPosition(sample, data.get(), int64_t{n} * bps, int64_t{start} * bps)) break;
    // The file's form of 8-bit samples is unsigned.
    if (bps == 1) FlipSignOfBytes(data.get(), n);
    const int32_t groups = PeaksOf(data.get(), n, bps, sample->si_Max, peaks.get());
    for (int32_t g = 0; g < groups; ++g) WriteSample(wr, peaks[g]);
    start += n;
  }
  FreeSamplePointer(wr, "GAD", __LINE__);
  return start;
}

}  // namespace

void WritePeaks(const uint8_t* data, int32_t count, int bps, int32_t maxBelow, VPointer* wr) {
  for (int32_t at = 0; at < count; at += OVERVIEW_FACTOR) {
    PeakAccumulator acc{bps, maxBelow};
    acc.Add(data + static_cast<int64_t>(at) * bps, std::min(OVERVIEW_FACTOR, count - at));
    WriteSample(wr, acc.Value());
  }
}

int32_t PeaksOf(const uint8_t* data, int32_t count, int bps, int32_t maxBelow, float* out) {
  if (bps == 2) {
    // Whole runs of groups at a time through the group kernel.
    constexpr int32_t kRun = 256;
    int32_t peaks[kRun];
    const auto* v = reinterpret_cast<const int16_t*>(data);
    int32_t n = 0;
    for (int32_t at = 0; at < count; at += kRun * OVERVIEW_FACTOR) {
      const int32_t values = std::min(count - at, kRun * OVERVIEW_FACTOR);
      GroupPeaks16(v + at, values, peaks);
      const int32_t groups = (values + OVERVIEW_FACTOR - 1) / OVERVIEW_FACTOR;
      for (int32_t g = 0; g < groups; ++g) out[n++] = static_cast<float>(peaks[g]);
    }
    return n;
  }
  int32_t n = 0;
  for (int32_t at = 0; at < count; at += OVERVIEW_FACTOR) {
    PeakAccumulator acc{bps, maxBelow};
    acc.Add(data + static_cast<int64_t>(at) * bps, std::min(OVERVIEW_FACTOR, count - at));
    out[n++] = acc.Value();
  }
  return n;
}

void CalcGraphicData(SampleInfo* sample, int32_t start, int32_t length, int withProgress) {
  if (!sample) return;
  SampleInfo* next = sample->si_Overview;
  if (!next || next->si_Length <= 0 || !OverviewWidth(sample->si_BytesPerSample)) return;
  if (start < 0) {
    length += start;
    start = 0;
  }
  int64_t end = std::min<int64_t>(static_cast<int64_t>(start) + length, sample->si_Length);
  // Whole groups only: a value always summarises the same 128 values.
  start = start / OVERVIEW_FACTOR * OVERVIEW_FACTOR;
  end = std::min<int64_t>((end + OVERVIEW_FACTOR - 1) / OVERVIEW_FACTOR * OVERVIEW_FACTOR,
                          sample->si_Length);
  if (end <= start) return;
  const int bps = sample->si_BytesPerSample;
  if (!withProgress && (sample->si_Flags & MEM_HD) && start < end)
    start = PeaksFromFile(sample, next, start, static_cast<int32_t>(end));
  if (start >= end) return;
  VPointer* rd = CreateSamplePointer(sample, start, VP_READ, "GAD", __LINE__, 0);
  if (!rd) return;
  VPointer* wr = CreateSamplePointer(next, start / OVERVIEW_FACTOR, VP_WRITE, "GAD", __LINE__, 0);
  if (!wr) {
    FreeSamplePointer(rd, "GAD", __LINE__);
    return;
  }
  if (withProgress) StartPointerProgress(rd, start, static_cast<int32_t>(end), 61314);
  auto left = static_cast<int32_t>(end - start);
  while (left > 0) {
    const int32_t group = std::min(left, OVERVIEW_FACTOR);
    PeakAccumulator acc{bps, sample->si_Max};
    for (int32_t need = group; need > 0;) {
      const int32_t n = std::min(need, PointerRun(rd));
      acc.Add(rd->vp_Cursor, n);
      PointerAdvance(rd, n);
      need -= n;
    }
    WriteSample(wr, acc.Value());
    left -= group;
  }
  FreeSamplePointer(wr, "GAD", __LINE__);
  FreeSamplePointer(rd, "GAD", __LINE__);
}

void UpdateTrackGraphicData(SampleInfo* track, int32_t start, int32_t length, int withProgress) {
  if (!track || length <= 0) return;
  CalcGraphicData(track, start, length, withProgress);
  if (SampleInfo* level1 = track->si_Overview) {
    // Every level-1 value the change touched, so that level 2 follows even a
    // change shorter than 128 values.
    const int32_t first = std::max(start, 0) / OVERVIEW_FACTOR;
    const int64_t end = static_cast<int64_t>(start) + length;
    const auto last = static_cast<int32_t>((end + OVERVIEW_FACTOR - 1) / OVERVIEW_FACTOR);
    CalcGraphicData(level1, first, last - first, withProgress);
  }
}

void RefreshTrackOverview(SampleInfo* track, int withProgress) {
  if (!track || !track->si_Overview) return;
  SampleInfo* level1 = track->si_Overview;
  CalcGraphicData(level1, 0, level1->si_Length, withProgress);
}

void DumpChunkInfo(const MMCKINFO*) {}
void DumpWaveFormat(const WaveFormatPCM*) {}
