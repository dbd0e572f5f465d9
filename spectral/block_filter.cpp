// The older block filter of precisions 0 to 2: blocks of n samples filtered
// whole by the curve operation, shaped by a window after filtering and
// overlap-added at the hop. Offline it filters one channel of a span in
// place; in real time it fills the play buffers from the looped range.
#include <algorithm>
#include <cmath>

#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "spectral/abort_poll.h"
#include "spectral/curve_ops.h"
#include "spectral/curve_store.h"
#include "spectral/engine.h"
#include "spectral/engine_words.h"
#include "spectral/sample_io.h"
#include "spectral/state.h"

namespace {

constexpr int kFilteringText = 61313;

struct BlockPlan {
  int32_t hop = 0;
  int32_t back = 0;      // the start moves back by this
  int32_t extend = 0;    // the length grows by this
  double factor = 1.0;   // blocks = extended length * factor / n
  int32_t edge = 0;      // samples of the rising and the falling edge
};

BlockPlan PlanBlocks(int32_t precision, int32_t n) {
  switch (precision) {
    case 0:
      return {7 * n / 8, 7 * n / 8, 3 * n / 2, 1.25, n / 8};
    case 1:
      return {3 * n / 4, 3 * n / 4, 3 * n / 2, 1.5, n / 4};
    default:
      return {n / 2, n, 2 * n, 2.0, n / 2};
  }
}

// The window applied after filtering: linear edges, 1 in between (for
// precision 2 the two edges meet: a triangle).
inline float BlockWindow(const BlockPlan& plan, int32_t n, int32_t i) {
  if (i < plan.edge) return static_cast<float>(i) / plan.edge;
  if (i >= n - plan.edge) return static_cast<float>(n - i) / plan.edge;
  return 1.0f;
}

bool AllocateBlockFilter(BlockFilterState& s, int32_t n) {
  if (s.allocation == 1 && s.builtN == n) return true;
  const bool ok = s.input.Allocate(n + 2) && s.output.Allocate(n) && s.tail.Allocate(n) &&
                  s.bins1.Allocate(n / 2 + 1) && s.bins2.Allocate(n / 2 + 1);
  if (!ok) {
    FreeBlockFilterBuffers();
    return false;
  }
  s.allocation = 1;
  s.builtN = n;
  s.n = n;
  s.bins = n / 2 + 1;
  return true;
}

// Filters the input block into the output block: the frame operation of the
// filter type, then the window.
void FilterBlock(BlockFilterState& s, const BlockPlan& plan) {
  const int32_t n = s.n;
  float* x = s.input.data();
  x[n] = x[n + 1] = 0.0f;
  const int32_t type = TheSpectralState.words.filterType;
  if (type == 1) {
    ApplyCurveOperation(x, n, n / 2);
  } else if (type == 3 && TheSpectralState.words.noiseFrameOperation) {
    TheSpectralState.words.noiseFrameOperation(x, n, n / 2, s.bins1.data(), s.bins2.data(),
                                               NoiseChannel::Mono);
  }
  float* y = s.output.data();
  for (int32_t i = 0; i < n; ++i) y[i] = x[i] * BlockWindow(plan, n, i);
}

// The value of one frame as the block filter reads it: the offset channel,
// or the mono mix under routing 1.
inline bool ReadBlockValue(FrameReader& reader, const SourceLayout& layout, int32_t routing,
                           int64_t frame, float* value) {
  if (routing == 1 && layout.Channels() == 2) {
    float l, r;
    const bool ok = reader.Read(frame, &l, &r);
    *value = (l + r) * 0.5f;
    return ok;
  }
  return reader.ReadOne(frame, value);
}

int RunBlockFilterOffline(BlockFilterState& s, const BlockPlan& plan, const SourceLayout& layout,
                          int64_t start, int64_t length) {
  const int32_t n = s.n;
  const int64_t first = start - plan.back;
  const int64_t blocks =
      std::max<int64_t>(1, static_cast<int64_t>((length + plan.extend) * plan.factor / n));
  s.blockCount = blocks;
  MorphSteps = static_cast<float>(blocks);
  StartProgress(0, static_cast<int32_t>(std::min<int64_t>(blocks, INT32_MAX)), kFilteringText);
  FrameReader reader(layout);
  FrameWriter writer(layout, start, 1);
  if (!writer.Open()) {
    writer.Close();
    EndProgress();
    return 0;
  }
  s.tail.Clear();
  const int64_t end = start + length;
  int64_t done = 0;
  for (s.blockStart = first; s.blockStart < end; s.blockStart += plan.hop, ++done) {
    if (!SpectralKeepGoing()) {
      EndProgress();
      writer.Restore();
      return 0;
    }
    SetProgress(static_cast<int32_t>(std::min<int64_t>(done + 1, blocks)));
    float* x = s.input.data();
    bool ok = true;
    for (int32_t i = 0; i < n; ++i) ok &= ReadBlockValue(reader, layout, 2, s.blockStart + i, &x[i]);
    if (!ok) {
      EndProgress();
      writer.Restore();
      return 0;
    }
    FilterBlock(s, plan);
    const float* y = s.output.data();
    float* tail = s.tail.data();
    const int32_t overlap = n - plan.hop;
    for (int32_t i = 0; i < plan.hop; ++i) {
      const float v = y[i] + (i < overlap ? tail[i] : 0.0f);
      const int64_t at = s.blockStart + i;
      if (at >= start && at < end) writer.Write(v, v);
    }
    std::copy(y + plan.hop, y + n, tail);
  }
  writer.Close();
  EndProgress();
  return 1;
}

int RunBlockFilterRealtime(BlockFilterState& s, const BlockPlan& plan, const SourceLayout& layout,
                           int64_t start, int64_t length) {
  const int32_t block = FFTBlockLength;
  if (block <= 0) return 1;
  const int32_t n = s.n;
  // Both channels of a stereo play buffer carry the one filtered channel.
  const bool pairs = layout.Channels() == 2 && FFTInputRouting == 2;
  const int64_t capacity = static_cast<int64_t>(block) + 2 * static_cast<int64_t>(plan.hop) + 2;
  if (FFTEngineState != 0 || s.realtimeBlock != block || s.realtimeRing.size() < capacity ||
      FFTStore.realtimeOutput.size() < block) {
    if (!s.realtimeRing.Allocate(capacity) || !FFTStore.realtimeOutput.Allocate(block)) {
      FreeBlockFilterBuffers();
      return 1;
    }
    s.realtimeBlock = block;
    s.realtimeWrite = s.realtimeRead = 0;
    s.tail.Clear();
    s.loopRead = length > 0 ? ((FFTLoopPosition % length) + length) % length : 0;
    s.blockCount = std::max<int64_t>(1, static_cast<int64_t>(length * plan.factor / n));
    MorphSteps = static_cast<float>(s.blockCount);
    MorphPosition = 1.0f;
    if (FFTEngineState != -1) FFTEngineState = 0;
  }
  SourceLayout oneChannel = layout;
  if (FFTInputRouting == 0 && layout.Channels() == 2) oneChannel.offset = FFTInputChannel == 1;
  FrameReader reader(oneChannel);
  const int64_t ringSize = s.realtimeRing.size();
  float* ring = s.realtimeRing.data();
  const int32_t overlap = n - plan.hop;
  while (s.realtimeWrite - s.realtimeRead < block) {
    // A block reads n samples from the loop position on; the next starts a
    // hop later.
    float* x = s.input.data();
    int64_t at = s.loopRead;
    for (int32_t i = 0; i < n; ++i) {
      float v = 0.0f;
      if (length > 0) {
        ReadBlockValue(reader, oneChannel, FFTInputRouting, start + at, &v);
        if (++at >= length) at = 0;
      }
      x[i] = v;
    }
    if (length > 0) {
      const int64_t next = s.loopRead + plan.hop;
      if (next >= length) MorphPosition = 1.0f;
      s.loopRead = next % length;
    }
    FilterBlock(s, plan);
    const float* y = s.output.data();
    float* tail = s.tail.data();
    for (int32_t i = 0; i < plan.hop; ++i) {
      float v = y[i] + (i < overlap ? tail[i] : 0.0f);
      v = std::isfinite(v) ? std::clamp(v, -32768.0f, 32767.0f) : 0.0f;
      ring[s.realtimeWrite++ % ringSize] = v;
      if (pairs) ring[s.realtimeWrite++ % ringSize] = v;
    }
    std::copy(y + plan.hop, y + n, tail);
  }
  float* out = FFTStore.realtimeOutput.data();
  for (int32_t i = 0; i < block; ++i) out[i] = ring[(s.realtimeRead + i) % ringSize];
  s.realtimeRead += block;
  return 1;
}

}  // namespace

void FreeBlockFilterBuffers() {
  BlockFilterState& s = TheSpectralState.blockFilter;
  s.input.Free();
  s.output.Free();
  s.tail.Free();
  s.bins1.Free();
  s.bins2.Free();
  s.realtimeRing.Free();
  s.realtimeBlock = 0;
  s.builtN = 0;
  if (s.allocation == 1) s.allocation = -1;
}

int RunBlockFilter(SampleInfo* track, SampleInfo* second, int32_t trackCount, int32_t start,
                   int32_t length, int32_t readBound, int32_t channels, int32_t offset,
                   int32_t precision) {
  const int32_t n = FFTSettings.Resolution;
  if (TheSpectralState.words.filterType == 1 && !FFTStoreFits(n)) return 1;
  BlockFilterState& s = TheSpectralState.blockFilter;
  const bool realtime = FFTRealtime == 1;
  if (s.allocation == 1 && (s.builtN != n || s.precision != precision)) {
    if (s.builtN != n) FreeBlockFilterBuffers();
    if (realtime && FFTEngineState == 0) FFTEngineState = 1;
  }
  if (!AllocateBlockFilter(s, n)) return 1;
  s.precision = precision;
  const BlockPlan plan = PlanBlocks(precision, n);
  s.hop = plan.hop;
  SourceLayout layout;
  layout.track[0] = track;
  layout.stride = channels == 2 ? 2 : 1;
  if (layout.stride == 1 && trackCount == 2 && second && second != track) layout.track[1] = second;
  layout.offset = layout.stride == 2 ? offset : 0;
  layout.floatTrack = track->si_BytesPerSample == 4;
  int64_t bound = std::min<int64_t>(readBound, track->si_Length / layout.stride);
  if (layout.track[1]) bound = std::min<int64_t>(bound, layout.track[1]->si_Length);
  layout.bound = std::max<int64_t>(bound, 0);
  FFTOneChannel = 1;
  if (realtime) return RunBlockFilterRealtime(s, plan, layout, start, std::max<int32_t>(length, 0));
  // Offline the filter reads and writes the first track only, in place: the
  // span ends at the track's end.
  SourceLayout first = layout;
  first.track[1] = nullptr;
  const int64_t span = std::min<int64_t>(length, track->si_Length / layout.stride - start);
  if (span <= 0 || start < 0) return 1;
  return RunBlockFilterOffline(s, plan, first, start, span);
}
