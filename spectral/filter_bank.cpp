/*
 * Filters audio in overlapping frames whose window may be longer than the frame. Samples enter an
 * input ring; for each hop they are windowed and folded into n values, changed by a spectral
 * operation, and unfolded through a second window into an output ring. Outputs that no later frame
 * can reach are divided by a gain measured beforehand with the same windows. RunFilterBank either
 * rewrites a span of the track in place or fills one play block, and both ways share the single
 * bank state. PrepareFilterBank must succeed before the first frame, since it makes the buffers,
 * windows and gain and resets the positions.
 */
#include "spectral/filter_bank.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "spectral/abort_poll.h"
#include "spectral/curve_ops.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/sample_io.h"
#include "spectral/state.h"

// Offline and realtime runs use this one bank, so an offline run ends the realtime state, which is
// then built afresh.
FilterBankState& TheFilterBank = TheSpectralState.bank;

namespace {

// The constant level fed in to measure the gain. It is multiplied back in when outputs are taken,
// so its size cancels out.
constexpr float kGainProbe = 100000.0f;
constexpr int kFilteringText = 61313;

// Index of time t in a ring of the given length (t >= 0).
inline int64_t RingIndex(int64_t t, int64_t length) { return t % length; }

// Walks k = -half .. half - 1 at times p + k, times before 0 skipped, in
// runs along which ring, frame and window indexes all step by one:
// visit(ring index, frame index, k, run length).
template <typename Visit>
void ForEachRun(int64_t ringLength, int32_t half, int64_t p, int32_t n, Visit visit) {
  // p starts at -half, so early frames reach before time 0. With half 3 and p = -1, t is -4 and k
  // moves from -3 to 1, which leaves k = 1 and 2 at times 0 and 1.
  int64_t t = p - half;
  int64_t k = -half;
  if (t < 0) {
    k -= t;
    t = 0;
  }
  while (k < half) {
    const int64_t ri = RingIndex(t, ringLength);
    const int64_t fi = t % n;
    // Ends at the window's end, the ring's wrap or the frame's wrap, whichever comes first. Each
    // of the three is at least 1 inside the loop, so the walk moves on.
    const int64_t run = std::min({static_cast<int64_t>(half) - k, ringLength - ri, n - fi});
    visit(ri, fi, k, run);
    k += run;
    t += run;
  }
}

// frame[(p + k) mod n] += x[p + k] * a(k) for k = -L .. L - 1, x read from
// the ring; times before 0 hold nothing.
void Fold(const float* ring, int64_t ringLength, const float* window, int32_t half, int64_t p,
          int32_t n, float* frame) {
  // The frame buffer is n + 2 floats long; the two extra ones are cleared as well, so nothing of
  // the previous frame stays in them.
  std::fill(frame, frame + n + 2, 0.0f);
  // The frame index is the absolute time mod n, so samples n apart under a longer window add up in
  // one slot. The ring must already hold the times up to p + half - 1.
  ForEachRun(ringLength, half, p, n, [&](int64_t ri, int64_t fi, int64_t k, int64_t run) {
    const float* x = ring + ri;
    const float* a = window + half + k;
    float* f = frame + fi;
    for (int64_t i = 0; i < run; ++i) f[i] += x[i] * a[i];
  });
}

// ring[(q + k) mod 4W] += frame[(q + k) mod n] * s(k); contributions to
// times before 0 are dropped.
void Unfold(float* ring, int64_t ringLength, const float* window, int32_t half, int64_t q,
            int32_t n, const float* frame) {
  ForEachRun(ringLength, half, q, n, [&](int64_t ri, int64_t fi, int64_t k, int64_t run) {
    float* y = ring + ri;
    const float* s = window + half + k;
    const float* f = frame + fi;
    for (int64_t i = 0; i < run; ++i) y[i] += f[i] * s[i];
  });
}

bool AllocateBank(FilterBankState& b, const FilterBankConfig& c) {
  const int64_t taps = 2 * static_cast<int64_t>(c.half) + 1;
  const int64_t ring = 4 * static_cast<int64_t>(c.w);
  // The measurement's last frame starts below 5w and completes outputs below 5w + hop, so the
  // whole measured curve fits.
  const int64_t gain = 5 * static_cast<int64_t>(c.w) + 2 * c.hop + 2;
  bool ok = b.analysisWindow.Allocate(taps) && b.synthesisWindow.Allocate(taps);
  for (int ch = 0; ch < 2 && ok; ++ch)
    ok = b.inputRing[ch].Allocate(ring) && b.outputRing[ch].Allocate(ring) &&
         b.frame[ch].Allocate(c.n + 2) && b.bins[ch].Allocate(c.n + 2);
  ok = ok && b.gain.Allocate(gain);
  if (!ok) {
    // Also frees the buffers that did succeed, so a failure does not leave a half-built bank.
    FreeFilterBankBuffers();
    return false;
  }
  b.ringLength = ring;
  // 2 marks a bank whose buffers all stand; freeing turns it into -2. The reuse tests rely on this
  // mark together with the config.
  b.allocation = 2;
  b.builtResolution = c.n;
  b.config = c;
  return true;
}

// f and rPlus follow from precision and n, and half from w, so they need no comparison of their
// own.
bool SameConfig(const FilterBankConfig& a, const FilterBankConfig& b) {
  return a.precision == b.precision && a.n == b.n && a.w == b.w && a.hop == b.hop;
}

// Everything one frame does between reading and emitting, on every frame
// channel: fold, the spectral operation, unfold; then the step.
struct FrameContext {
  int32_t frameChannels = 1;
  int32_t filterType = 0;  // 0: the gain measurement (fold and unfold only)
  NoiseChannel singleChannel = NoiseChannel::Mono;
};

// Expects the input rings to be filled up to p + half. The channels share p and q, which therefore
// step only once, after the last channel.
void RunFrame(FilterBankState& b, const FrameContext& ctx) {
  const FilterBankConfig& c = b.config;
  for (int ch = 0; ch < ctx.frameChannels; ++ch) {
    float* frame = b.frame[ch].data();
    Fold(b.inputRing[ch].data(), b.ringLength, b.analysisWindow.data(), c.half, b.p, c.n, frame);
    if (ctx.filterType == 1) {
      // Both channels of a dynamic filter take the same morph position.
      if (ch == 1 && (FFTSettings.Mode == 2 || FFTSettings.Mode == 3)) MorphPosition -= 1.0f;
      ApplyCurveOperation(frame, c.n, c.n / 2);
    } else if (ctx.filterType == 3 && TheSpectralState.words.noiseFrameOperation) {
      NoiseChannel which = ctx.singleChannel;
      // With two frame channels the loop index names the side; with one, MakeSetup has already
      // chosen it.
      if (ctx.frameChannels == 2) which = ch == 0 ? NoiseChannel::Left : NoiseChannel::Right;
      TheSpectralState.words.noiseFrameOperation(frame, c.n, c.n / 2, b.bins[0].data(),
                                                 b.bins[1].data(), which);
    }
    Unfold(b.outputRing[ch].data(), b.ringLength, b.synthesisWindow.data(), c.half, b.q, c.n,
           frame);
  }
  b.p += c.hop;
  b.q += c.hop;
}

// Output samples complete after the last frame: those before q - L.
inline int64_t EmitEnd(const FilterBankState& b) {
  // The next frame adds to times from q - half on, so earlier ones are final. After the first
  // frame this is hop - 2 * half, which is negative when the windows overlap enough, and then
  // nothing is emitted yet.
  return b.q - b.config.half;
}

// The emitted value of time t, taken out of the ring. The gain is read in
// the steady part of the measured curve (from h + W on) at the same phase
// of the hop as t: the frames of the run sit where those of the
// measurement sat, so the bank's ripple cancels exactly.
inline float TakeOutput(FilterBankState& b, int ch, int64_t t) {
  float* slot = b.outputRing[ch].data() + RingIndex(t, b.ringLength);
  const int64_t hop = b.config.hop;
  const int64_t base = hop + b.config.w;
  // The remainder is negative for t below base, hence the second step. With hop 683 and w 2048,
  // base is 2731; t = 0 leaves -682 and so phase 1, and index 2732 is 4 * 683, the same phase as
  // 0.
  const int64_t phase = ((t - base) % hop + hop) % hop;
  const float v = *slot / b.gain[base + phase] * kGainProbe;
  *slot = 0.0f;
  return v;
}

// How many outputs from time t on lie in one run of the ring and of the
// gain's hop phase.
inline int64_t OutputRun(const FilterBankState& b, int64_t t) {
  const int64_t hop = b.config.hop;
  const int64_t phase = ((t - (hop + b.config.w)) % hop + hop) % hop;
  // The gain pointer must jump back by one hop when the phase wraps. In the case of hop 683 and
  // phase 1, the run is at most 682.
  return std::min(b.ringLength - RingIndex(t, b.ringLength), hop - phase);
}

// count outputs from time t on, as TakeOutput gives them one by one, inside
// one run (OutputRun); out null: the slots are only cleared.
void TakeOutputRun(FilterBankState& b, int ch, int64_t t, int32_t count, float* out) {
  float* slot = b.outputRing[ch].data() + RingIndex(t, b.ringLength);
  if (out) {
    const int64_t hop = b.config.hop;
    const int64_t base = hop + b.config.w;
    const float* g = b.gain.data() + base + ((t - base) % hop + hop) % hop;
    for (int32_t i = 0; i < count; ++i) out[i] = slot[i] / g[i] * kGainProbe;
  }
  // The slots are cleared even when the values are dropped, because Unfold adds to them again one
  // ring length later.
  std::fill(slot, slot + count, 0.0f);
}

}  // namespace

bool FilterBankConfigFor(int32_t precision, int32_t n, FilterBankConfig* config) {
  // n & (n - 1) is 0 only for powers of two. On a refusal *config stays untouched.
  if (n < 16 || (n & (n - 1)) != 0) return false;
  FilterBankConfig c;
  c.precision = precision;
  c.n = n;
  switch (precision) {
    case 10:
      c.w = n + n / 2 - 1;
      c.f = 2;
      c.rPlus = n > 8192 ? 2 : 3;
      break;
    // Both values give the same sizes, but SameConfig compares precision too, so changing between
    // them still rebuilds the bank.
    case 8:
    case 2:
      c.w = 2 * n;
      c.f = 4;
      c.rPlus = 2;
      break;
    case 3:
      c.w = n;
      c.f = 3;
      c.rPlus = 3;
      break;
    case 4:
      c.w = n - 1;
      c.f = 4;
      c.rPlus = 2;
      break;
    case 5:
      c.w = 4 * n - 1;
      c.f = 7;
      c.rPlus = n > 8192 ? 2 : 3;
      break;
    case 7:
      c.w = 4 * n;
      c.f = 8;
      c.rPlus = 3;
      break;
    // 0 and 1, which the settings file accepts, end here as well; RunFilterBank then returns 1
    // without filtering.
    default:
      return false;
  }
  // Whole divisions: precision 10 at n = 2048 has w = 3071, hop = 3072 / 2 = 1536 and half = 1535;
  // precision 5 has w = 8191, hop = 8192 / 7 = 1170 and half = 4095.
  c.hop = (c.w + 1) / c.f;
  c.half = (c.w - 1) / 2;
  *config = c;
  return true;
}

// Divides by hop, so the config must come from a successful FilterBankConfigFor. For a block of
// 4096 at hop 1024 and rPlus 2 it gives 6.
int32_t FilterBankFramesPerBuffer(const FilterBankConfig& config, int32_t blockLength) {
  return blockLength / config.hop + config.rPlus;
}

int64_t FilterBankFrameCount(const FilterBankConfig& config, int64_t length) {
  // An estimate for the progress display and the morph, not the loop's bound. With f = 3, w = 2048
  // and length 20480 it is 30 - 1 = 29; short spans are raised to 1.
  const int64_t k = static_cast<int64_t>(config.f) * length / config.w - 1;
  return k < 1 ? 1 : k;
}

// centre points at the middle of an array of 2 * half + 1 values and is written on both sides. The
// weights fall from 1 to 0.54 - 0.46 = 0.08 at the ends.
void MakeHammingWindow(float* centre, int32_t half) {
  centre[0] = 1.0f;
  if (half <= 0) return;
  const float theta = static_cast<float>(4.0 * std::atan(1.0) / half);
  for (int32_t i = 1; i <= half; ++i) {
    const float v = static_cast<float>(0.54 + 0.46 * std::cos(static_cast<double>(i) * theta));
    centre[i] = v;
    centre[-i] = v;
  }
}

// Both windows start again from a Hamming window, so repeated calls do not pile up the scaling.
// The analysis window is shaped by a sinc with zeros near multiples of n, the synthesis window by
// one with zeros near multiples of hop.
void BuildFilterBankWindows() {
  FilterBankState& b = TheFilterBank;
  const FilterBankConfig& c = b.config;
  const int32_t half = c.half;
  float* a = b.analysisWindow.data() + half;
  float* s = b.synthesisWindow.data() + half;
  MakeHammingWindow(a, half);
  MakeHammingWindow(s, half);
  const double pi = 3.14159f;
  double sum = 1.0;
  // Starts at 1 because the sinc at 0 would divide by zero; the centre keeps its 1, which sum
  // already counts.
  for (int32_t i = 1; i <= half; ++i) {
    const double x = pi * i;
    const float v = static_cast<float>(a[i] * std::sin(x / c.n) / x * c.n);
    a[i] = a[-i] = v;
    sum += 2.0 * v;
    s[i] = s[-i] = static_cast<float>(s[i] * std::sin(x / c.hop) / x * c.hop);
  }
  b.windowSum = static_cast<float>(sum);
  // The analysis taps then add up to 2 whatever the window length, so the spectral operation sees
  // the same level for each precision. The synthesis window gets the inverse factor, which leaves
  // the product of the two unchanged.
  const float toUnit = static_cast<float>(2.0 / sum);
  const float back = static_cast<float>(sum / 2.0);
  for (int32_t i = -half; i <= half; ++i) {
    a[i] *= toUnit;
    s[i] *= back;
  }
}

// Runs a constant, then silence, through the bank without a spectral operation and records what
// comes out at each time. It needs the finished windows and wipes the rings, so it cannot run in
// the middle of a stream.
void MeasureFilterBankGain() {
  FilterBankState& b = TheFilterBank;
  const FilterBankConfig& c = b.config;
  const int64_t constantSpan = 4 * static_cast<int64_t>(c.w);
  const int64_t stop = constantSpan + c.w;
  b.gain.Clear();
  b.inputRing[0].Clear();
  b.outputRing[0].Clear();
  // The filtering runs start from the same positions, which is what lets a measured phase stand
  // for a later output of the same phase.
  b.p = b.q = -c.half;
  b.readCount = 0;
  b.emitted = 0;
  FrameContext ctx;  // no transform, one channel
  while (b.p < stop) {
    for (; b.readCount < b.p + c.half; ++b.readCount)
      b.inputRing[0][RingIndex(b.readCount, b.ringLength)] =
          b.readCount < constantSpan ? kGainProbe : 0.0f;
    RunFrame(b, ctx);
    for (const int64_t end = EmitEnd(b); b.emitted < end; ++b.emitted) {
      float* slot = b.outputRing[0].data() + RingIndex(b.emitted, b.ringLength);
      if (b.emitted < b.gain.size()) b.gain[b.emitted] = *slot;
      *slot = 0.0f;
    }
  }
  // Both channels are emptied, although only the first was measured, so that the run starts
  // without the probe or an earlier signal.
  for (int ch = 0; ch < 2; ++ch) {
    b.inputRing[ch].Clear();
    b.outputRing[ch].Clear();
  }
  b.p = b.q = -c.half;
  b.readCount = 0;
  b.emitted = 0;
}

bool PrepareFilterBank(const FilterBankConfig& c) {
  FilterBankState& b = TheFilterBank;
  // Buffers are kept when the config is the same, but the windows, gain and positions below are
  // renewed on each call.
  if (b.allocation != 2 || !SameConfig(b.config, c)) {
    if (!AllocateBank(b, c)) return false;
  }
  BuildFilterBankWindows();
  MeasureFilterBankGain();
  return true;
}

void ResetFilterBankState() {
  FilterBankState& b = TheFilterBank;
  // The buffers and the allocation mark stay; only the config is forgotten, so the next comparison
  // is not made with the last bank's.
  b.config = FilterBankConfig{};
  b.builtResolution = 0;
  b.p = b.q = 0;
  b.readCount = b.emitted = 0;
  b.preRoll = b.inputSpan = 0;
  b.frameCount = 0;
  b.loopRead = 0;
  b.realtimeWrite = b.realtimeRead = 0;
  // A play block is longer than 0, so this makes the next realtime call start afresh.
  b.realtimeBlock = 0;
}

void FreeFilterBankBuffers() {
  FilterBankState& b = TheFilterBank;
  b.analysisWindow.Free();
  b.synthesisWindow.Free();
  for (int ch = 0; ch < 2; ++ch) {
    b.inputRing[ch].Free();
    b.outputRing[ch].Free();
    b.frame[ch].Free();
    b.bins[ch].Free();
  }
  b.gain.Free();
  b.realtimeRing.Free();
  b.ringLength = 0;
  b.builtResolution = 0;
  b.config = FilterBankConfig{};
  // Other values are left alone, so a bank that was never built is not marked as freed.
  if (b.allocation == 2) b.allocation = -2;
}

namespace {

struct RunSetup {
  SourceLayout layout;
  int32_t frameChannels = 1;
  int32_t routing = 2;
  FrameContext ctx;
};

// Frames the written track(s) hold.
int64_t TrackFrames(const SourceLayout& l) {
  int64_t frames = l.track[0]->si_Length / l.stride;
  if (l.track[1]) frames = std::min<int64_t>(frames, l.track[1]->si_Length);
  return frames;
}

RunSetup MakeSetup(SampleInfo* first, SampleInfo* second, int32_t filterType, int32_t trackCount,
                   int32_t readBound, int32_t channels, bool realtime) {
  RunSetup r;
  SourceLayout& l = r.layout;
  l.track[0] = first;
  l.stride = channels == 2 ? 2 : 1;
  // A second track counts only beside a mono first one and only if it is another track;
  // interleaved stereo already carries both channels.
  if (l.stride == 1 && trackCount == 2 && second && second != first) l.track[1] = second;
  l.floatTrack = first->si_BytesPerSample == 4;
  // The reading limit is the smallest of the caller's bound and the frames each track holds, and
  // never below 0.
  int64_t bound = readBound;
  bound = std::min<int64_t>(bound, first->si_Length / l.stride);
  if (l.track[1]) bound = std::min<int64_t>(bound, l.track[1]->si_Length);
  l.bound = std::max<int64_t>(bound, 0);
  // Offline runs keep both channels of a stereo source; only realtime input may be mixed or
  // reduced to one channel.
  r.routing = realtime ? FFTInputRouting : 2;
  const int32_t sourceChannels = l.Channels();
  r.frameChannels = sourceChannels == 2 && r.routing == 2 ? 2 : 1;
  FFTOneChannel = sourceChannels == 2 && r.routing != 2 ? 1 : 0;
  r.ctx.frameChannels = r.frameChannels;
  // Other types become -1, which matches no operation in RunFrame, so the signal is only folded
  // and unfolded.
  r.ctx.filterType = filterType == 1 || filterType == 3 ? filterType : -1;
  if (sourceChannels == 2 && r.routing == 0)
    r.ctx.singleChannel = FFTInputChannel == 1 ? NoiseChannel::Right : NoiseChannel::Left;
  else
    r.ctx.singleChannel = NoiseChannel::Mono;
  return r;
}

// The input values of one source frame as the frames take them.
inline void Route(const RunSetup& r, float l, float rt, float* out0, float* out1) {
  // out1 is written only for two frame channels. Routing 1 takes the mean, so 100 and 50 give 75;
  // otherwise FFTInputChannel picks the side.
  if (r.frameChannels == 2) {
    *out0 = l;
    *out1 = rt;
  } else if (r.layout.Channels() == 1) {
    *out0 = l;
  } else if (r.routing == 1) {
    *out0 = (l + rt) * 0.5f;
  } else {
    *out0 = FFTInputChannel == 1 ? rt : l;
  }
}

// count routed source frames appended to the input rings from readCount on.
void StoreInput(FilterBankState& b, const RunSetup& r, const float* left, const float* right,
                int64_t count) {
  for (int64_t i = 0; i < count;) {
    const int64_t at = RingIndex(b.readCount, b.ringLength);
    // Split where the ring wraps. The overwritten values are a whole ring of 4w old, beyond the
    // reach of a frame.
    const int64_t run = std::min(count - i, b.ringLength - at);
    float* d0 = b.inputRing[0].data() + at;
    if (r.frameChannels == 2) {
      std::copy_n(left + i, run, d0);
      std::copy_n(right + i, run, b.inputRing[1].data() + at);
    } else {
      float unused = 0.0f;
      for (int64_t j = 0; j < run; ++j) Route(r, left[i + j], right[i + j], d0 + j, &unused);
    }
    i += run;
    b.readCount += run;
  }
}

bool Initialise(FilterBankState& b, const FilterBankConfig& c) {
  if (!PrepareFilterBank(c)) return false;
  b.frameCount = 0;
  return true;
}

// Returns 1 when done and also when the bank cannot be made, which leaves the track unwritten. It
// returns 0 when the writer does not open, a read fails or the run is stopped; the last two
// restore the track.
int RunOffline(FilterBankState& b, const FilterBankConfig& c, const RunSetup& r, int64_t start,
               int64_t length) {
  const int64_t k = FilterBankFrameCount(c, length);
  MorphSteps = static_cast<float>(k);
  StartProgress(0, static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX)), kFilteringText);
  if (!Initialise(b, c)) {
    EndProgress();
    return 1;
  }
  const int64_t w = c.w;
  // Real signal before the start lets the bank run in. With w = 2048, start 40000 gives a pre-roll
  // of 8192 and reading from 31808; start 20000 is below 16w = 32768, so everything from 0 is
  // used.
  b.preRoll = start >= 16 * w ? 4 * w : start;
  const int64_t readStart = start - b.preRoll;
  b.inputSpan = b.preRoll + length;

  FrameReader reader(r.layout);
  FrameWriter writer(r.layout, start, r.frameChannels);
  if (!writer.Open()) {
    writer.Close();
    EndProgress();
    return 0;
  }
  bool readOk = true;
  // Frames go through the reader and the writer a batch at a time, run by
  // run from the pages, instead of a call per value.
  constexpr int32_t kBatch = 4096;
  std::vector<float> inL(kBatch), inR(kBatch), outL(kBatch), outR(kBatch);
  int32_t pending = 0;
  auto flush = [&] {
    writer.WriteFrames(outL.data(), outR.data(), pending);
    pending = 0;
  };
  // Runs until the outputs cover the span, which takes extra frames because outputs lag behind the
  // input.
  while (b.emitted < b.inputSpan) {
    if (!SpectralKeepGoing()) {
      EndProgress();
      writer.Restore();
      return 0;
    }
    ++b.frameCount;
    SetProgress(static_cast<int32_t>(std::min(b.frameCount, k)));
    // Reading stays ahead of writing: a frame at p needs input up to p + half, while its finished
    // outputs end at p + hop - half. The source is therefore read before its place in the track is
    // overwritten.
    while (b.readCount < b.p + c.half) {
      const int64_t want = std::min<int64_t>(b.p + c.half - b.readCount, kBatch);
      // Past the span silence goes in to push the last outputs out. With 1000 frames left and 4096
      // wanted, 1000 are read and 3096 are zeros.
      const auto got = static_cast<int32_t>(std::clamp<int64_t>(b.inputSpan - b.readCount, 0, want));
      if (got > 0) readOk &= reader.ReadFrames(readStart + b.readCount, inL.data(), inR.data(), got);
      std::fill(inL.begin() + got, inL.begin() + want, 0.0f);
      std::fill(inR.begin() + got, inR.begin() + want, 0.0f);
      StoreInput(b, r, inL.data(), inR.data(), want);
    }
    // Checked before the frame runs, so values from a failed read do not reach the output.
    if (!readOk) {
      EndProgress();
      writer.Restore();
      return 0;
    }
    RunFrame(b, r.ctx);
    // The completed outputs in runs along which the ring slot and the gain
    // phase both step by one; the pre-roll and the tail are only cleared.
    const int64_t end = EmitEnd(b);
    while (b.emitted < end) {
      const int64_t t = b.emitted;
      int64_t run = std::min(end - t, OutputRun(b, t));
      const bool keep = t >= b.preRoll && t < b.inputSpan;
      // The run is cut at the pre-roll's end, so that it is either dropped or kept as a whole.
      if (t < b.preRoll) run = std::min(run, b.preRoll - t);
      else if (keep) run = std::min({run, b.inputSpan - t, static_cast<int64_t>(kBatch - pending)});
      const auto count = static_cast<int32_t>(run);
      TakeOutputRun(b, 0, t, count, keep ? outL.data() + pending : nullptr);
      // A single frame channel is copied to the right buffer, so WriteFrames gets both sides
      // filled.
      if (r.frameChannels == 2) TakeOutputRun(b, 1, t, count, keep ? outR.data() + pending : nullptr);
      else if (keep) std::copy_n(outL.data() + pending, count, outR.data() + pending);
      b.emitted += run;
      // The run was limited to the room left, so pending can reach kBatch but not pass it;
      // flushing at once leaves room for the next run.
      if (keep && (pending += count) == kBatch) flush();
    }
  }
  flush();
  writer.Close();
  EndProgress();
  return 1;
}

// The finite test comes first because clamp would let a NaN through to the output. Other values
// are held to the 16-bit range.
inline float ClipRealtime(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, -32768.0f, 32767.0f);
}

// Gives exactly one block of values per call. Rings, positions and surplus outputs stay in the
// bank for the next call, so the sound continues unless something forces a new start.
int RunRealtime(FilterBankState& b, const FilterBankConfig& c, const RunSetup& r, int64_t start,
                int64_t length) {
  const int32_t block = FFTBlockLength;
  if (block <= 0) return 1;
  // Fewer than block values wait before a frame, which adds at most hop outputs for each of two
  // channels. A block of 1024 with hop 683 needs 1024 + 1366 + 2 = 2392.
  const int64_t capacity = static_cast<int64_t>(block) + 2 * static_cast<int64_t>(c.hop) + 2;
  const bool reinit = FFTEngineState != 0 || b.allocation != 2 || !SameConfig(b.config, c) ||
                      b.realtimeRing.size() < capacity || b.realtimeBlock != block ||
                      b.ringChannels != r.frameChannels ||
                      FFTStore.realtimeOutput.size() < block;
  if (reinit) {
    if (!Initialise(b, c)) return 1;
    // The ring and the play buffer hold one call's output, sized here.
    if (!b.realtimeRing.Allocate(capacity) || !FFTStore.realtimeOutput.Allocate(block)) {
      FreeFilterBankBuffers();
      return 1;
    }
    b.realtimeBlock = block;
    b.realtimeWrite = b.realtimeRead = 0;
    b.ringChannels = r.frameChannels;
    // Brings the position into 0 .. length - 1, negative ones included: -100 in a loop of 1000
    // becomes 900.
    b.loopRead = length > 0 ? ((FFTLoopPosition % length) + length) % length : 0;
    MorphSteps = static_cast<float>(FilterBankFrameCount(c, length));
    MorphPosition = 1.0f;
    // -1 is left standing, and as long as it does each call starts afresh.
    if (FFTEngineState != -1) FFTEngineState = 0;
  }
  const int64_t ringSize = b.realtimeRing.size();
  float* ring = b.realtimeRing.data();
  FrameReader reader(r.layout);
  while (b.realtimeWrite - b.realtimeRead < block) {
    for (; b.readCount < b.p + c.half; ++b.readCount) {
      float l = 0.0f, rt = 0.0f, v0 = 0.0f, v1 = 0.0f;
      if (length > 0) {
        reader.Read(start + b.loopRead, &l, &rt);
        // The morph restarts together with the loop, so each pass through the loop begins at the
        // same morph position.
        if (++b.loopRead >= length) {
          b.loopRead = 0;
          MorphPosition = 1.0f;
        }
      }
      Route(r, l, rt, &v0, &v1);
      const int64_t at = RingIndex(b.readCount, b.ringLength);
      b.inputRing[0][at] = v0;
      if (r.frameChannels == 2) b.inputRing[1][at] = v1;
    }
    RunFrame(b, r.ctx);
    // Two channels are stored alternately, left first, so the block length counts single values
    // and not stereo frames.
    for (const int64_t end = EmitEnd(b); b.emitted < end; ++b.emitted) {
      ring[b.realtimeWrite++ % ringSize] = ClipRealtime(TakeOutput(b, 0, b.emitted));
      if (r.frameChannels == 2)
        ring[b.realtimeWrite++ % ringSize] = ClipRealtime(TakeOutput(b, 1, b.emitted));
    }
    ++b.frameCount;
  }
  float* out = FFTStore.realtimeOutput.data();
  for (int32_t i = 0; i < block; ++i) out[i] = ring[(b.realtimeRead + i) % ringSize];
  // Only the block is consumed; what the last frame produced beyond it opens the next call's
  // output.
  b.realtimeRead += block;
  return 1;
}

}  // namespace

int RunFilterBank(SampleInfo* first, SampleInfo* second, int32_t filterType, int32_t /*ringFlag*/,
                  int32_t /*reserved*/, int32_t /*progress*/, int32_t trackCount, int32_t length,
                  int32_t start, int32_t readBound, int32_t channels, int32_t /*channels2*/,
                  int32_t /*offset*/, int32_t /*offset2*/) {
  if (!first) return 1;
  const bool realtime = FFTRealtime == 1;
  const int32_t precision =
      realtime ? FFTSettings.Filter_Precision_Realtime : FFTSettings.Filter_Precision;
  FilterBankConfig c;
  if (!FilterBankConfigFor(precision, FFTSettings.Resolution, &c)) return 1;
  // The curve operation works at resolution n, so curves held for another size are refused before
  // anything is changed.
  if (filterType == 1 && !FFTStoreFits(c.n)) return 1;
  FilterBankState& b = TheFilterBank;
  // A new resolution makes new buffers and a fresh start.
  if (b.allocation == 2 && b.builtResolution != c.n) {
    FreeFilterBankBuffers();
    // A running engine is told to start afresh; RunRealtime reinitialises on a state other than 0.
    if (FFTEngineState == 0) FFTEngineState = 1;
  }
  const RunSetup r = MakeSetup(first, second, filterType, trackCount, readBound, channels, realtime);
  // Has to leave before the reset below, which would lose the positions that carry the sound from
  // one call to the next.
  if (realtime) return RunRealtime(b, c, r, start, std::max<int32_t>(length, 0));
  ResetFilterBankState();
  // The span is written in place: it ends at the track's end.
  const int64_t span = std::min<int64_t>(length, TrackFrames(r.layout) - start);
  // With start 900, length 200 and 1000 frames in the track, span is 100. A start at or past the
  // end leaves nothing to do.
  if (span <= 0 || start < 0) return 1;
  return RunOffline(b, c, r, start, span);
}
