#include "effects/phase_vocoder.h"

#include <algorithm>
#include <cmath>

#include "effects/channel_stream.h"
#include "effects/resample_kernels.h"
#include "model/store/sample.h"
#include "spectral/fft/fft.h"

namespace {

const double kPi = 4.0 * std::atan(1.0);
constexpr int kResamplingText = 61302;

struct QualityRow {
  int fft;
  float overlap;
  float correction;
};
constexpr QualityRow kQuality[] = {
    {256, 12.0f, 1.0066f}, {512, 8.0f, 1.0041f}, {1024, 6.0f, 1.001f}, {2048, 8.0f, 1.0014f}, {4096, 8.0f, 1.0013f},
};

// The angle of (x, y) in float, within 1e-7 of atan2 (a polynomial of
// degree 17 for the arc tangent on [0, 1]), without branches so that the
// loop over the bins runs four at a time: the libm calls would take half of
// the vocoder's time.
inline float Angle(float y, float x) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
  const float z = small / (big + 1e-30f), z2 = z * z;
  float p = 0.0028662257f;
  p = p * z2 - 0.0161657367f;
  p = p * z2 + 0.0429096138f;
  p = p * z2 - 0.0752896400f;
  p = p * z2 + 0.1065626393f;
  p = p * z2 - 0.1420889944f;
  p = p * z2 + 0.1999355085f;
  p = p * z2 - 0.3333314528f;
  float a = z + z * z2 * p;
  a = ay > ax ? 1.57079632679f - a : a;
  a = x < 0.0f ? 3.14159265359f - a : a;
  return y < 0.0f ? -a : a;
}

// An angle taken into [-pi, pi].
inline float Wrapped(float x) {
  const float turns = x * 0.15915494309f;
  const auto n = static_cast<float>(static_cast<int32_t>(turns + (turns < 0.0f ? -0.5f : 0.5f)));
  return x - n * 6.28318530718f;
}

// Cosine and sine of an angle in [-pi, pi]: a quarter turn taken off, then
// the series to the ninth power on [-pi/4, pi/4].
inline void CosSin(float x, float* c, float* s) {
  const auto quarter = static_cast<int32_t>(x * 0.63661977236f + (x < 0.0f ? -0.5f : 0.5f));
  const float r = x - static_cast<float>(quarter) * 1.57079632679f;
  const float r2 = r * r;
  const float sr = r * (1.0f + r2 * (-1.0f / 6 + r2 * (1.0f / 120 + r2 * (-1.0f / 5040 + r2 * (1.0f / 362880)))));
  const float cr = 1.0f + r2 * (-0.5f + r2 * (1.0f / 24 + r2 * (-1.0f / 720 + r2 * (1.0f / 40320))));
  const int32_t q = quarter & 3;
  const float a = (q & 1) ? sr : cr, b = (q & 1) ? cr : sr;
  *c = ((q + 1) & 2) ? -a : a;
  *s = (q & 2) ? -b : b;
}

int64_t Mod(int64_t x, int64_t n) {
  const int64_t r = x % n;
  return r < 0 ? r + n : r;
}

}  // namespace

VocoderPlan PlanPhaseVocoder(int64_t inFrames, int64_t outFrames, int rate, int quality) {
  VocoderPlan p;
  float r = inFrames > 0 ? static_cast<float>(outFrames) / static_cast<float>(inFrames) : 1.0f;
  if (r < 0.51f) r *= 1.01f;
  if (r < 0.4f) r *= 1.015f;
  if (r < 0.3f) r *= 1.025f;
  if (r < 0.25f) r *= 1.04f;
  const QualityRow& q = kQuality[std::clamp(quality, 1, 5) - 1];
  r *= q.correction;
  int n = q.fft, w;
  if (rate < 30000) {
    n /= 2;
    w = n == 2048 ? 2047 : n == 256 ? 1023 : n == 128 ? 511 : 2 * n - 1;
  } else {
    w = n == 4096 ? 4095 : n == 256 ? 1023 : 2 * n - 1;
  }
  p.fftLength = n;
  p.window = w;
  p.half = (w - 1) / 2;
  p.overlap = q.overlap;
  p.ratio = r;
  p.analysisHop = std::max(1, static_cast<int>(r > 1.0f ? static_cast<float>(w + 1) / (q.overlap * r)
                                                          : static_cast<float>(w + 1) / q.overlap));
  p.synthesisHop = static_cast<int>(static_cast<float>(p.analysisHop) * r);
  return p;
}

void BuildHammingWindow(float* centre, int m) {
  centre[0] = 1.0f;
  for (int i = 1; i <= m; ++i) centre[i] = centre[-i] = static_cast<float>(0.54 + 0.46 * std::cos(i * kPi / m));
}

void PhaseVocoderFrame(VocoderFrameState& s) {
  const int n = s.n, bins = n / 2 + 1;
  float* a = s.analysis.data();
  float* y = s.synthesis.data();
  RealFFT(a, n);
  // The synthesis phase is kept as d x the sum of the bins' frequencies,
  // taken into [-pi, pi] as it goes, so that it stays exact in float however
  // long the pass. Three plain loops over the bins, each free of calls and
  // branches.
  const auto step = static_cast<float>(s.c * s.d);
  const float pi = static_cast<float>(kPi);
  float* mag = s.magnitude.data();
  float* last = s.lastPhase.data();
  float* sum = s.phaseSum.data();
  for (int k = 0; k < bins; ++k) {
    const float re = a[2 * k], im = a[2 * k + 1];
    mag[k] = std::sqrt(re * re + im * im);
    const float phase = Angle(im, re);
    float delta = mag[k] != 0.0f ? phase - last[k] : 0.0f;
    last[k] = mag[k] != 0.0f ? phase : last[k];
    delta = delta > pi ? delta - 2 * pi : delta < -pi ? delta + 2 * pi : delta;
    sum[k] = Wrapped(sum[k] + step * delta);
  }
  for (int k = 0; k < bins; ++k) {
    float c, sn;
    CosSin(sum[k], &c, &sn);
    y[2 * k] = mag[k] * c;
    y[2 * k + 1] = mag[k] * sn;
  }
  InverseRealFFT(y, n);
}

int RunPhaseVocoder(const VocoderCall& call) {
  SampleInfo* src = call.source;
  SampleInfo* dst = call.target;
  if (!src || !dst || src->si_BytesPerSample != dst->si_BytesPerSample || call.inFrames < 0 || call.outFrames < 0)
    return 0;
  const VocoderPlan plan = PlanPhaseVocoder(call.inFrames, call.outFrames, call.rate, call.quality);
  const int n = plan.fftLength, w = plan.window, m = plan.half;
  const int hopIn = plan.analysisHop, hopOut = plan.synthesisHop;
  const int64_t ring = 4 * int64_t{w};

  // Windows: the analysis window sinc-weighted over the FFT length and
  // scaled to a sum of 2, the synthesis window over the output hop.
  std::vector<float> analysisWindow(w), synthesisWindow(w);
  float* aw = analysisWindow.data() + m;
  float* sw = synthesisWindow.data() + m;
  BuildHammingWindow(aw, m);
  BuildHammingWindow(sw, m);
  double sum = aw[0];
  for (int i = 1; i <= m; ++i) {
    const double x = kPi * i;
    aw[i] = aw[-i] = static_cast<float>(aw[i] * (n * std::sin(x / n) / x));
    sum += 2.0 * aw[i];
  }
  const double scale = sum > 0 ? 2.0 / sum : 1.0;
  for (float& v : analysisWindow) v = static_cast<float>(v * scale);
  for (int i = 1; i <= m; ++i) {
    const double x = kPi * i;
    const double sinc = hopOut > 0 ? hopOut * std::sin(x / hopOut) / x : 0.0;
    sw[i] = sw[-i] = static_cast<float>(sw[i] * sinc);
  }
  for (float& v : synthesisWindow) v = static_cast<float>(v / scale);

  VocoderFrameState frame;
  frame.n = n;
  frame.c = (static_cast<double>(call.rate) / hopIn) / (2 * kPi);
  frame.d = 2 * kPi / (static_cast<double>(call.rate) / std::max(hopOut, 1));
  frame.analysis.assign(static_cast<size_t>(n) + 2, 0.0f);
  frame.synthesis.assign(static_cast<size_t>(n) + 2, 0.0f);
  frame.lastPhase.assign(static_cast<size_t>(n) / 2 + 1, 0.0f);
  frame.phaseSum.assign(static_cast<size_t>(n) / 2 + 1, 0.0f);
  frame.magnitude.assign(static_cast<size_t>(n) / 2 + 1, 0.0f);
  std::vector<float> inRing(static_cast<size_t>(ring), 0.0f), outRing(static_cast<size_t>(ring), 0.0f);

  effects::ChannelReader in(src, call.channel, call.sourceStart, call.sourceStart + call.inFrames);
  effects::ChannelWriter out(dst, call.channel, call.targetStart);
  const int64_t length = call.inFrames, outLen = call.outFrames;
  KernelProgress progress(kResamplingText, call.trackIndex, call.trackCount, length + 2 * int64_t{m});

  int64_t t = -m;
  auto u = static_cast<int64_t>(static_cast<float>(-m) * plan.ratio);
  int64_t readT = 0, writeT = 0;
  while (t < length + 2 * int64_t{m} && writeT < outLen) {
    for (; readT <= t + m; ++readT) inRing[static_cast<size_t>(Mod(readT, ring))] = readT < length ? in.At(readT) : 0.0f;
    // Fold the window onto N points, rotated by the absolute time.
    float* a = frame.analysis.data();
    std::fill(frame.analysis.begin(), frame.analysis.end(), 0.0f);
    int64_t fi = Mod(t - m, n), ri = Mod(t - m, ring);
    for (int k = -m; k <= m;) {
      // A stretch in which neither index wraps.
      const auto len = static_cast<int>(std::min<int64_t>({n - fi, ring - ri, int64_t{m} - k + 1}));
      float* to = a + fi;
      const float* from = inRing.data() + ri;
      const float* w = aw + k;
      for (int j = 0; j < len; ++j) to[j] += from[j] * w[j];
      k += len;
      fi += len;
      ri += len;
      if (fi == n) fi = 0;
      if (ri == ring) ri = 0;
    }
    PhaseVocoderFrame(frame);
    const float* y = frame.synthesis.data();
    // Only times still to be written and inside the output take a share.
    const int first = static_cast<int>(std::max<int64_t>(-m, writeT - u));
    const int last = static_cast<int>(std::min<int64_t>(m, outLen - 1 - u));
    int64_t si = Mod(u + first, n), oi = Mod(u + first, ring);
    for (int k = first; k <= last;) {
      const auto len = static_cast<int>(std::min<int64_t>({n - si, ring - oi, int64_t{last} - k + 1}));
      float* to = outRing.data() + oi;
      const float* from = y + si;
      const float* w = sw + k;
      for (int j = 0; j < len; ++j) to[j] += from[j] * w[j];
      k += len;
      si += len;
      oi += len;
      if (si == n) si = 0;
      if (oi == ring) oi = 0;
    }
    // Frames before the next frame's window are complete.
    for (const int64_t ready = std::min(u + hopOut - m, outLen); writeT < ready; ++writeT) {
      float& cell = outRing[static_cast<size_t>(Mod(writeT, ring))];
      out.Put(cell);
      cell = 0.0f;
    }
    t += hopIn;
    u += hopOut;
    if (!progress.Step(std::max<int64_t>(t, 0))) return 0;
  }
  for (; writeT < outLen; ++writeT) {
    float& cell = outRing[static_cast<size_t>(Mod(writeT, ring))];
    out.Put(cell);
    cell = 0.0f;
  }
  return out.Flush() && !in.Failed() ? 1 : 0;
}
