/*
 * Reduces noise by learning a noise sample's mean power spectrum and subtracting a multiple of it
 * from each block of the target. ApplyDSP2NoiseReduction pairs target channels with noise channels
 * and hands each pair to DenoiseTrack, which relearns the spectrum if the kept one no longer fits
 * and then runs the block path (precision 0 and 1) or the filter bank path (precision 2).
 * Settings, learned arrays and the keys they were learned under live in TheDenoiseState and
 * outlast a run. CheckNoiseAnalysis must run before the channels: it sets the learn flag afresh,
 * while DenoiseTrack only ever raises it.
 */
#include "spectral/denoise.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/project/projekt.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "spectral/abort_poll.h"
#include "spectral/fft/fft.h"
#include "spectral/sample_io.h"

// The two noise arrays are allocated and freed together, so testing noise[0] alone speaks for the
// pair.
DenoiseState TheDenoiseState;

namespace {

constexpr int kNoiseTooShort = 200;
constexpr int kNoiseTooShort2048 = 201;
constexpr int kAnalysingNoiseText = 205;
constexpr int kRemovingNoiseText = 206;
constexpr int kDifferentWidths = 288;
constexpr float kTwoPi = 6.2831852f;
constexpr float kSincPi = 3.141590118408203f;

void ResetDenoiseState() { TheDenoiseState = DenoiseState{}; }
const bool kRegistered = RegisterStateReset(&ResetDenoiseState);

// Symmetric: 0 at j = 0 and at j = n - 1. Two copies n / 2 apart add up to nearly 1, which lets
// ProcessBlocks overlap its output without a second window.
inline float Hann(int32_t j, int32_t n) {
  return (1.0f - std::cos(kTwoPi * static_cast<float>(j) / static_cast<float>(n - 1))) * 0.5f;
}

// Forward transform, S times the noise power taken from each bin's power
// (never below 0), the phase kept, inverse transform.
void SubtractNoiseSpectrum(float* x, int32_t n, const float* q, float s) {
  // x needs n + 2 floats: the spectrum has n / 2 + 1 complex bins, real part at 2k and imaginary
  // part at 2k + 1.
  RealFFT(x, n);
  for (int32_t k = 0; k <= n / 2; ++k) {
    const float re = x[2 * k], im = x[2 * k + 1];
    const float p = re * re + im * im;
    const float d = p - s * q[k];
    // The root turns a power ratio into an amplitude gain: p = 100 with 36 to subtract leaves d =
    // 64 and g = 0.8. Scaling both parts by g keeps the phase, and the test on p avoids dividing
    // by 0 in a silent bin.
    const float g = d > 0.0f && p > 0.0f ? std::sqrt(d / p) : 0.0f;
    x[2 * k] = re * g;
    x[2 * k + 1] = im * g;
  }
  // Bins 0 and n / 2 of a real signal have no imaginary part.
  x[1] = 0.0f;
  x[n + 1] = 0.0f;
  InverseRealFFT(x, n);
}

// The analysis and synthesis windows of the filter bank, centred, 2n - 1
// taps each: Hamming-windowed sincs of width n and n / 4; the analysis one
// sums to 2, the synthesis one is scaled by the inverse of that factor.
struct BankWindows {
  TempFloats analysis, synthesis;
  bool Make(int32_t n) {
    const int32_t half = n - 1;
    if (!analysis.Allocate(2 * half + 1) || !synthesis.Allocate(2 * half + 1)) return false;
    // Pointers to the middle tap, so indexes run from -half to half; n = 2048 gives half = 2047
    // and 4095 taps.
    float* a = analysis.data() + half;
    float* s = synthesis.data() + half;
    MakeDenoiseHammingWindow(a, half);
    MakeDenoiseHammingWindow(s, half);
    const float quarter = static_cast<float>(n / 4);
    for (int32_t i = 1; i <= half; ++i) {
      const float x = static_cast<float>(i) * kSincPi;
      // Both are sin(u) / u. The analysis sinc would first reach 0 at i = n, just outside the
      // window, the synthesis one at i = n / 4, one hop from the centre. Tap 0 stays 1 and is left
      // out, as it would divide by 0.
      const float sa = n * std::sin(x / n) / x;
      const float ss = quarter * std::sin(x / quarter) / x;
      a[i] *= sa;
      a[-i] *= sa;
      s[i] *= ss;
      s[-i] *= ss;
    }
    double sum = 0.0;
    for (int32_t i = -half; i <= half; ++i) sum += a[i];
    if (sum <= 0.0) return true;
    // The scales are reciprocal, so the product of the two windows keeps its size.
    const float up = static_cast<float>(2.0 / sum), down = static_cast<float>(sum / 2.0);
    for (int32_t i = -half; i <= half; ++i) {
      a[i] *= up;
      s[i] *= down;
    }
    return true;
  }
};

// Folds 2n - 1 windowed values into n.
void Fold(const float* in, const float* window, int32_t n, float* out) {
  std::fill(out, out + n + 2, 0.0f);
  const int32_t taps = 2 * n - 1;
  // Values n apart share a slot: with n = 2048, in[3000] is added to out[952]. Only slot n - 1,
  // the centre tap, gets a single value.
  for (int32_t j = 0; j < taps; ++j) out[j < n ? j : j - n] += in[j] * window[j];
}

// Positions and lengths are in frames, and end is already cut to projectLength. The index also
// picks the noise array and the fingerprint slot.
struct ChannelRun {
  SourceLayout target;  // the channel written
  SourceLayout noise;   // the channel learned from
  int32_t start = 0, end = 0;
  int32_t noiseLength = 0;
  int32_t projectLength = 0;
  int32_t index = 0;    // 0 left, 1 right
};

// Adds the power of each Hann-windowed block to q, then divides by the block count. q must be
// cleared by the caller; block needs n + 2 floats.
void AnalyseNoiseBlocks(const ChannelRun& c, float* q, TempFloats& block) {
  DenoiseState& d = TheDenoiseState;
  const int32_t n = d.blockSize, precision = d.precision;
  const int32_t l = c.noiseLength;
  const int32_t h = precision == 0 ? n : n / 2;
  const int32_t count = precision == 0 ? l / n : 2 * l / n;
  int32_t used = l;
  int32_t blocks = count;
  // Long noise is cut to whole steps. At precision 1 with n = 8192 and 20000 frames, h = 4096,
  // count = 4 and used = 16384, so the last block starts at 12288 and has only 4096 frames of its
  // own.
  if (count > (precision == 0 ? 5 : 2)) {
    used = count * h;
  } else if (l - count * h > 0) {
    ++blocks;  // the rest, added without being counted
  }
  FrameReader reader(c.noise);
  StartProgress(0, blocks, kAnalysingNoiseText);
  float* x = block.data();
  for (int32_t i = 0; i < blocks; ++i) {
    const int32_t at = i * h;
    const int32_t have = std::clamp(used - at, 1, n);
    reader.ReadOneBlock(at, x, have);
    // A short block is filled by repeating what it has; have is at least 1, so the remainder is
    // defined.
    for (int32_t j = have; j < n; ++j) x[j] = x[j % have];
    for (int32_t j = 0; j < n; ++j) x[j] *= Hann(j, n);
    x[n] = x[n + 1] = 0.0f;
    RealFFT(x, n);
    for (int32_t k = 0; k <= n / 2; ++k) q[k] += x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1];
    SetProgress(i + 1);
  }
  // Noise of 3/4 .. 1 block at the lowest precision is one block.
  const float divisor = static_cast<float>(std::max(count, 1));
  for (int32_t k = 0; k <= n / 2; ++k) q[k] /= divisor;
  EndProgress();
}

// Learns through the same window and fold that ProcessFilterBank applies to the target, so that q
// and the target's bins are on one scale.
bool AnalyseNoiseFilterBank(const ChannelRun& c, float* q, const BankWindows& w, TempFloats& in,
                            TempFloats& block) {
  const int32_t n = TheDenoiseState.blockSize, hop = n / 4, taps = 2 * n - 1;
  const int32_t l = c.noiseLength;
  // Rounded up so that the last window reaches the end of the noise: n = 2048 and 10000 frames
  // give 13 hops, the last covering 6144 to 10238. Noise shorter than one window still gets one.
  const int32_t hops = l > taps ? (l - taps + hop - 1) / hop + 1 : 1;
  FrameReader reader(c.noise);
  StartProgress(0, hops, kAnalysingNoiseText);
  for (int32_t m = 0; m < hops; ++m) {
    const int32_t at = m * hop;
    float* x = in.data();
    // Cleared first, because near the end fewer than taps frames are read and the rest must be
    // silence.
    for (int32_t j = 0; j < taps; ++j) x[j] = 0.0f;
    reader.ReadOneBlock(at, x, std::clamp(l - at, 0, taps));
    Fold(x, w.analysis.data(), n, block.data());
    RealFFT(block.data(), n);
    const float* f = block.data();
    for (int32_t k = 0; k < n / 2; ++k) q[k] += f[2 * k] * f[2 * k] + f[2 * k + 1] * f[2 * k + 1];
    SetProgress(m + 1);
  }
  for (int32_t k = 0; k < n / 2; ++k) q[k] /= static_cast<float>(hops);
  EndProgress();
  return true;
}

// Writes the span's frames one after another, faded at the project's edges
// when asked.
class SpanOutput {
 public:
  // Keeps a reference to c, which must outlive this object. The distance e is the path's fade
  // reach; a span farther than that from an edge gets no fade there.
  SpanOutput(const ChannelRun& c, int32_t e) : c_(c), writer_(c.target, c.start, 1) {
    if (TheDenoiseState.fade != 1) return;
    // The fade shrinks as the span moves away from the edge: with e = 4096 and start = 1000,
    // headO_ is 3096 and Put raises the first 1548 frames from 0.
    if (c.start < e) headO_ = e - c.start;
    if (c.projectLength - c.end < e) tailC_ = c.end + e - c.projectLength;
  }
  bool Open() { return writer_.Open(); }
  // The value of frame at (which is the next to write).
  void Put(int32_t at, float v) {
    if (headO_ > 1 && at - c_.start < headO_ / 2) {
      const int32_t i = at - c_.start;
      v *= (1.0f - std::cos(kTwoPi * i / (headO_ - 1))) * 0.5f;
    }
    if (tailC_ > 1) {
      // The falling half of the same curve: with tailC_ = 4096 it begins at end - 2047.
      const int32_t from = c_.end - tailC_ / 2 + 1;
      if (at >= from) {
        const int32_t i = at - from;
        v *= (1.0f - std::cos(kTwoPi * (tailC_ / 2 + i) / (tailC_ - 1))) * 0.5f;
      }
    }
    writer_.Write(v, v);
  }
  void Close() { writer_.Close(); }

 private:
  const ChannelRun& c_;
  FrameWriter writer_;
  int32_t headO_ = 0, tailC_ = 0;
};

// Works in place: a block reads from its own position onward, while everything written so far lies
// before it. Returns 0 when the output cannot be opened, a read fails or the user stops; frames
// written by then stay written.
int ProcessBlocks(const ChannelRun& c, const float* q, float s, TempFloats& block, TempFloats& tail) {
  DenoiseState& d = TheDenoiseState;
  const int32_t n = d.blockSize, length = c.end - c.start;
  const bool overlapped = d.precision == 1;
  const int32_t hop = overlapped ? n / 2 : n;
  const int64_t blocks = overlapped ? 2LL * (length + 2LL * n) / n + 1 : length / n + 1;
  // Overlapped blocks start one block early, at a position that may be negative. The first two
  // write nothing and only fill tail, so whatever it held at first is never heard.
  const int64_t first = overlapped ? static_cast<int64_t>(c.start) - n : c.start;
  FrameReader reader(c.target);
  SpanOutput out(c, overlapped ? n / 2 : n);
  if (!out.Open()) return 0;
  StartProgress(0, static_cast<int32_t>(blocks), kRemovingNoiseText);
  float* x = block.data();
  int result = 1;
  for (int64_t b = 0; b < blocks; ++b) {
    if (!SpectralKeepGoing()) {
      result = 0;
      break;
    }
    const int64_t at = first + b * hop;
    // The block count is rounded up, so this test ends the run.
    if (at >= c.end) break;
    if (!reader.ReadOneBlock(at, x, n)) {
      result = 0;
      break;
    }
    x[n] = x[n + 1] = 0.0f;
    if (overlapped)
      for (int32_t j = 0; j < n; ++j) x[j] *= Hann(j, n);
    SubtractNoiseSpectrum(x, n, q, s);
    if (overlapped) {
      float* t = tail.data();
      for (int32_t j = 0; j < hop; ++j) {
        const float v = x[j] + t[j];
        // The second half waits for the next block, whose first half covers the same frames.
        t[j] = x[j + hop];
        if (at >= c.start && at + j < c.end) out.Put(static_cast<int32_t>(at + j), v);
      }
    } else {
      for (int32_t j = 0; j < n && at + j < c.end; ++j) out.Put(static_cast<int32_t>(at + j), x[j]);
    }
    SetProgress(static_cast<int32_t>(b + 1));
  }
  out.Close();
  EndProgress();
  return result;
}

// Each step folds, subtracts, spreads the block back over 2n - 1 taps and adds it to y. By the
// time a frame is written, every window that covers it has been added.
int ProcessFilterBank(const ChannelRun& c, const float* q, float s, const BankWindows& w,
                      TempFloats& in, TempFloats& acc, TempFloats& block) {
  const int32_t n = TheDenoiseState.blockSize, hop = n / 4, taps = 2 * n - 1;
  FrameReader reader(c.target);
  SpanOutput out(c, hop);
  if (!out.Open()) return 0;
  float* x = in.data();
  float* y = acc.data();
  std::fill(y, y + taps, 0.0f);
  // The first frame whose window reaches the span's start.
  int64_t at = static_cast<int64_t>(c.start) - 7LL * hop;
  if (!reader.ReadOneBlock(at, x, taps)) return 0;
  const int64_t frames = (static_cast<int64_t>(c.end) - at + hop - 1) / hop;
  StartProgress(0, static_cast<int32_t>(frames), kRemovingNoiseText);
  const float* ws = w.synthesis.data();
  int result = 1;
  for (int64_t m = 0; at < c.end; ++m, at += hop) {
    if (!SpectralKeepGoing()) {
      result = 0;
      break;
    }
    float* f = block.data();
    Fold(x, w.analysis.data(), n, f);
    SubtractNoiseSpectrum(f, n, q, s);
    // The reverse of Fold: the n results are repeated periodically under the synthesis window.
    for (int32_t j = 0; j < taps; ++j) y[j] += ws[j] * f[j < n ? j : j - n];
    // The first hop values of y are complete, since later windows begin beyond them. Those before
    // the span are dropped.
    for (int32_t j = 0; j < hop; ++j)
      if (at + j >= c.start && at + j < c.end) out.Put(static_cast<int32_t>(at + j), y[j]);
    std::memmove(y, y + hop, static_cast<size_t>(taps - hop) * sizeof(float));
    std::fill(y + taps - hop, y + taps, 0.0f);
    // x moves on by one hop, keeping taps - hop frames, so only the hop frames from at + taps need
    // reading.
    std::memmove(x, x + hop, static_cast<size_t>(taps - hop) * sizeof(float));
    if (!reader.ReadOneBlock(at + taps, x + taps - hop, hop)) {
      result = 0;
      break;
    }
    SetProgress(static_cast<int32_t>(m + 1));
  }
  out.Close();
  EndProgress();
  return result;
}

// One channel: learn what is out of date, then process.
int DenoiseTrack(const ChannelRun& c) {
  DenoiseState& d = TheDenoiseState;
  const int32_t n = d.blockSize;
  const float print = NoiseFingerprint(c.noise, c.noiseLength);
  // Catches a noise sample whose contents changed under the same name. Once raised, learn stays 1
  // for the next channel too.
  if (print != d.fingerprint[c.index]) d.learn = 1;
  d.fingerprint[c.index] = print;
  const int32_t bins = n / 2 + 1;
  // An array of another size or precision cannot be reused: 2048 gives 1025 bins, 8192 gives 4097.
  if ((bins != d.cachedBins || d.precision != d.cachedPrecision) && !d.noise[0].empty()) {
    d.noise[0].Free();
    d.noise[1].Free();
    d.noiseFreed = 1;
    d.learn = 1;
  }
  if (d.noise[0].empty()) {
    if (!d.noise[0].Allocate(bins + 2) || !d.noise[1].Allocate(bins + 2)) {
      d.noise[0].Free();
      d.noise[1].Free();
      return 0;
    }
    d.noiseFreed = 0;
    d.learn = 1;
  }
  d.cachedPrecision = d.precision;
  d.cachedBlockSize = n;
  d.cachedBins = bins;
  d.cachedName = d.sampleName;
  // With n = 8192 the least length is 4096 frames for the filter bank and 6144 for the block
  // paths.
  const bool tooShort =
      d.precision == 2 ? c.noiseLength < n / 2 : c.noiseLength < 3 * n / 4;
  if (tooShort) {
    MessageBoxId(n == 2048 ? kNoiseTooShort2048 : kNoiseTooShort, MB_OK | MB_ICONSTOP);
    // What was learned no longer fits the sample.
    d.learn = 1;
    d.cachedName.clear();
    return 0;
  }
  // Precision 1 with a factor of 4 subtracts 1.5 * 4 = 6 times the learned power.
  const float s = DenoisePrecisionFactor(d.precision) * d.factor;
  TempFloats block, in, acc;
  BankWindows windows;
  if (!block.Allocate(n + 2)) return 0;
  if (d.precision == 2 &&
      (!windows.Make(n) || !in.Allocate(2 * n - 1) || !acc.Allocate(2 * n - 1)))
    return 0;
  float* q = d.noise[c.index].data();
  if (d.learn == 1) {
    ++d.analyses;
    d.noise[c.index].Clear();
    if (d.precision == 2) AnalyseNoiseFilterBank(c, q, windows, in, block);
    else AnalyseNoiseBlocks(c, q, block);
  }
  if (d.precision == 2) return ProcessFilterBank(c, q, s, windows, in, acc, block);
  TempFloats tail;
  if (!tail.Allocate(n)) return 0;
  return ProcessBlocks(c, q, s, block, tail);
}

// Describes one channel: an interleaved pair is stepped by 2 from offset 0 or 1, a mono track by
// 1.
SourceLayout ChannelOf(SampleInfo* track, int32_t offset, int64_t frames) {
  SourceLayout l;
  l.track[0] = track;
  l.stride = track->si_Channels == 2 ? 2 : 1;
  l.offset = offset;
  l.floatTrack = track->si_BytesPerSample == 4;
  l.bound = frames;
  return l;
}

}  // namespace

float DenoisePrecisionFactor(int32_t precision) {
  return precision == 0 ? 2.5f : precision == 1 ? 1.5f : 2.0f;
}

// centre must have half valid elements on each side. The outermost taps come to 0.54 - 0.46 =
// 0.08.
void MakeDenoiseHammingWindow(float* centre, int32_t half) {
  centre[0] = 1.0f;
  for (int32_t i = 1; i <= half; ++i) {
    const float v = 0.54f + 0.46f * std::cos(static_cast<float>(i) * static_cast<float>(M_PI) / half);
    centre[i] = centre[-i] = v;
  }
}

// For 120000 frames the step is 100 and the last value read is at 110000. The sum is compared
// exactly, so the reading order must stay fixed.
float NoiseFingerprint(const SourceLayout& noise, int32_t length) {
  const int32_t step = static_cast<int32_t>(static_cast<float>(length) * 0.00083333335f);
  FrameReader reader(noise);
  float sum = 0.0f;
  for (int32_t i = 1; i <= 1100; ++i) {
    float v = 0.0f;
    reader.ReadOne(static_cast<int64_t>(i) * step, &v);
    sum += v;
  }
  return sum;
}

// Clearing cachedName is how other code asks for a new analysis.
void CheckNoiseAnalysis() {
  DenoiseState& d = TheDenoiseState;
  const bool cached = !d.noise[0].empty() && d.cachedPrecision == d.precision &&
                      d.cachedBlockSize == d.blockSize && d.cachedName == d.sampleName;
  d.learn = cached ? 0 : 1;
}

int ApplyDSP2NoiseReduction(ProjektInfo* target, ProjektInfo* noise, int32_t start, int32_t end) {
  if (!target || !noise) return 0;
  SampleInfo* t0 = GetTrack(target, 0);
  SampleInfo* z0 = GetTrack(noise, 0);
  if (!t0 || !z0 || end <= start) return 0;
  if (t0->si_Bits != z0->si_Bits) {
    MessageBoxId(kDifferentWidths, MB_OK | MB_ICONSTOP);
    return 0;
  }
  DenoiseState& d = TheDenoiseState;
  CheckNoiseAnalysis();
  const int tTracks = TrackCount(target), zTracks = TrackCount(noise);
  const bool tPair = t0->si_Channels == 2, zPair = z0->si_Channels == 2;
  // An interleaved track's length counts both channels, so frames are half of it.
  const int32_t noiseLength = zPair ? z0->si_Length / 2 : z0->si_Length;
  const int32_t projectLength = target->pi_Size;
  // The runs: target channel <- noise channel.
  struct Pairing {
    SampleInfo* target;
    int32_t targetOffset;
    SampleInfo* noise;
    int32_t noiseOffset;
  } runs[2];
  int count = 0;
  SampleInfo* t1 = tTracks >= 2 ? GetTrack(target, 1) : nullptr;
  SampleInfo* z1 = zTracks >= 2 ? GetTrack(noise, 1) : nullptr;
  // Noise channel ch is one side of an interleaved pair, else the second track for ch = 1. With a
  // single mono track both runs learn from that one.
  auto noiseChannel = [&](int ch, SampleInfo** track, int32_t* offset) {
    if (zPair) {
      *track = z0;
      *offset = ch;
    } else {
      *track = ch == 1 && z1 ? z1 : z0;
      *offset = 0;
    }
  };
  if (tPair) {
    for (int ch = 0; ch < 2; ++ch) {
      runs[count] = {t0, ch, nullptr, 0};
      noiseChannel(ch, &runs[count].noise, &runs[count].noiseOffset);
      ++count;
    }
  } else {
    runs[count] = {t0, 0, nullptr, 0};
    noiseChannel(0, &runs[count].noise, &runs[count].noiseOffset);
    ++count;
    if (t1) {
      runs[count] = {t1, 0, nullptr, 0};
      noiseChannel(1, &runs[count].noise, &runs[count].noiseOffset);
      ++count;
    }
  }
  const bool started = BeginSpectralAction();
  int result = 1;
  // The first channel that fails ends the loop, so the second is not touched.
  for (int i = 0; i < count && result; ++i) {
    ChannelRun c;
    c.target = ChannelOf(runs[i].target, runs[i].targetOffset, projectLength);
    c.noise = ChannelOf(runs[i].noise, runs[i].noiseOffset, noiseLength);
    c.start = start;
    c.end = std::min(end, projectLength);
    c.noiseLength = noiseLength;
    c.projectLength = projectLength;
    c.index = i;
    result = DenoiseTrack(c);
  }
  EndSpectralAction(started);
  if (result) {
    UpdateGraphicData(target, start, end - start);
    RedrawProjekt(target);
  }
  // Done even when the run failed. Without finalRun the arrays stay, so that a further run can
  // skip the analysis.
  if (d.finalRun && !d.noise[0].empty()) {
    d.noise[0].Free();
    d.noise[1].Free();
    d.noiseFreed = 1;
  }
  return result;
}
