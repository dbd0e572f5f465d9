#include "effects/phase_vocoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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
// the vocoder's time. z is min(|x|, |y|) / (max(|x|, |y|) + 1e-30).
inline float AngleOfRatio(float y, float x, float z) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float z2 = z * z;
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

namespace {

// Frames are transformed in place; an array at FFTW's alignment saves the
// transform a copy in and out.
template <typename T>
struct FrameAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};
  FrameAllocator() = default;
  template <typename U>
  FrameAllocator(const FrameAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlign); }
  friend bool operator==(const FrameAllocator&, const FrameAllocator&) { return true; }
};
using FrameVector = std::vector<float, FrameAllocator<float>>;

// One frame between the analysis and the synthesis: the folded input,
// transformed in place, then each bin's magnitude and phase. A frame's
// analysis needs no other frame's, so either thread may take any frame;
// the phase advance from frame to frame is taken in order by the synthesis.
struct AnalysedFrame {
  FrameVector spectrum;
  FrameVector magnitude;
  FrameVector phase;
};

// The analysis of a frame, in two passes over the bins: a pass that
// evaluates the arc tangent's polynomial for every bin in a row and nothing
// else keeps many bins in flight, where one pass with the square root and
// the division in it waits on each bin's long chain of products (a third
// faster).
void Analyse(AnalysedFrame& f, int n) {
  float* a = f.spectrum.data();
  RealFFT(a, n);
  float* mag = f.magnitude.data();
  float* z = f.phase.data();
  const int bins = n / 2 + 1;
  for (int k = 0; k < bins; ++k) {
    const float re = a[2 * k], im = a[2 * k + 1];
    mag[k] = std::sqrt(re * re + im * im);
    const float ax = std::fabs(re), ay = std::fabs(im);
    const float big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
    z[k] = small / (big + 1e-30f);
  }
  for (int k = 0; k < bins; ++k) z[k] = AngleOfRatio(a[2 * k + 1], a[2 * k], z[k]);
}

// The synthesis half: each bin's phase advance since the last frame in
// which it had a level, taken into [-pi, pi]; the synthesis phase kept as
// d x the sum of the bins' frequencies, taken into [-pi, pi] as it goes, so
// that it stays exact in float however long the pass; y (N + 2 floats) gets
// the time frame. Two passes over the bins, as in the analysis.
void Synthesise(const AnalysedFrame& f, int n, float step, float* lastPhase, float* phaseSum, float* y) {
  const float pi = static_cast<float>(kPi);
  const float* mag = f.magnitude.data();
  const float* phase = f.phase.data();
  const int bins = n / 2 + 1;
  for (int k = 0; k < bins; ++k) {
    const float level = mag[k], now = phase[k], before = lastPhase[k];
    const float delta = level != 0.0f ? now - before : 0.0f;
    lastPhase[k] = level != 0.0f ? now : before;
    const float advance = delta > pi ? delta - 2 * pi : delta < -pi ? delta + 2 * pi : delta;
    phaseSum[k] = Wrapped(phaseSum[k] + step * advance);
  }
  for (int k = 0; k < bins; ++k) {
    float c, sn;
    CosSin(phaseSum[k], &c, &sn);
    y[2 * k] = mag[k] * c;
    y[2 * k + 1] = mag[k] * sn;
  }
  InverseRealFFT(y, n);
}

// Frames in flight between the two threads; the shortest pass worth a
// second thread (its start costs about a frame's work), and the shortest FFT
// (a frame's hand-over, a wake of the other thread, costs as much as the
// analysis of a frame of 1024 points: shorter ones run slower on two).
// The analysis, the lighter half, runs dry and sleeps; it is woken only once
// kWakeBatch frames wait for it: on a busy machine a thread woken takes its
// turn late, a millisecond or more, and the frames in flight are as many as
// the synthesis works through meanwhile, so that it seldom has to take a
// frame's analysis itself.
constexpr int kFramesInFlight = 64;
constexpr int kWakeBatch = 16;
static_assert(kWakeBatch <= kFramesInFlight, "the synthesis must be able to submit a whole batch");
constexpr int64_t kThreadedFrames = 32;
constexpr int kThreadedFFT = 2048;

// Tests: how many frames the caller analyses itself before the second
// thread takes any.
std::atomic<int32_t> callerFramesFirst{0};

// The analysis of the frames shared by a thread of its own and the caller.
// Frame f lives in slot f % kFramesInFlight: handed over once folded
// (submitted > f), taken by whichever thread claims it first (claimed moves
// past it), and back once analysed (done of its slot = f + 1). The caller
// takes a frame the other thread has not begun whenever it waits, so that
// a second thread held off the processor by the rest of the machine costs
// the pass nothing beyond the work it did not do. The caller refills a slot
// only after it has synthesised the frame in it, so each slot has one owner
// at a time and the counters' release/acquire pairs order every access.
class AnalysisShare {
 public:
  AnalysisShare(std::vector<AnalysedFrame>& slots, int n, int64_t frames)
      : slots_(slots),
        n_(n),
        frames_(static_cast<int32_t>(frames)),
        callerFirst_(std::min(callerFramesFirst.load(std::memory_order_relaxed), frames_)),
        thread_([this] { Work(); }) {}
  ~AnalysisShare() {
    stop_.store(true, std::memory_order_release);
    submitted_.store(std::numeric_limits<int32_t>::max(), std::memory_order_release);
    submitted_.notify_one();
    claimed_.store(std::numeric_limits<int32_t>::max(), std::memory_order_release);
    claimed_.notify_one();
    thread_.join();
  }
  void Submitted(int64_t f) {
    submitted_.store(static_cast<int32_t>(f + 1), std::memory_order_release);
    if ((f + 1) % kWakeBatch == 0 || f + 1 == frames_) submitted_.notify_one();
  }
  // Until frame f is analysed, by the other thread or here.
  void WaitFor(int64_t f) {
    std::atomic<int32_t>& done = done_[f % kFramesInFlight];
    const auto want = static_cast<int32_t>(f + 1);
    for (int32_t d = done.load(std::memory_order_acquire); d != want; d = done.load(std::memory_order_acquire)) {
      if (!TakeOne(submitted_.load(std::memory_order_relaxed))) done.wait(d, std::memory_order_acquire);
    }
  }

 private:
  // Claims and analyses the next frame not begun when one has been handed
  // over (frames below `submitted`); false when there is none.
  bool TakeOne(int32_t submitted) {
    int32_t g = claimed_.load(std::memory_order_relaxed);
    while (g < submitted)
      if (claimed_.compare_exchange_weak(g, g + 1, std::memory_order_relaxed)) {
        Analyse(slots_[static_cast<size_t>(g % kFramesInFlight)], n_);
        std::atomic<int32_t>& done = done_[g % kFramesInFlight];
        done.store(g + 1, std::memory_order_release);
        done.notify_one();
        if (callerFirst_ > 0) claimed_.notify_one();
        return true;
      }
    return false;
  }
  void Work() {
    for (int32_t c = claimed_.load(std::memory_order_acquire); c < callerFirst_;
         c = claimed_.load(std::memory_order_acquire))
      claimed_.wait(c, std::memory_order_acquire);
    for (int32_t s = submitted_.load(std::memory_order_acquire);; s = submitted_.load(std::memory_order_acquire)) {
      if (stop_.load(std::memory_order_acquire)) return;
      if (TakeOne(s)) continue;
      if (claimed_.load(std::memory_order_relaxed) >= frames_) return;
      // Run dry: asleep until the next whole batch (or the last frame) is
      // handed over, which Submitted wakes it for.
      const int32_t want = std::min((s / kWakeBatch + 1) * kWakeBatch, frames_);
      while (s < want) {
        submitted_.wait(s, std::memory_order_acquire);
        s = submitted_.load(std::memory_order_acquire);
      }
    }
  }

  std::vector<AnalysedFrame>& slots_;
  int n_;
  int32_t frames_;
  int32_t callerFirst_;
  // 32 bits, which the futex waits on directly.
  std::atomic<int32_t> submitted_{0};
  std::atomic<int32_t> claimed_{0};
  std::atomic<int32_t> done_[kFramesInFlight] = {};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

void SetVocoderCallerFramesFirstForTests(int32_t frames) {
  callerFramesFirst.store(frames, std::memory_order_relaxed);
}

int RunPhaseVocoder(const VocoderCall& call) {
  SampleInfo* src = call.source;
  SampleInfo* dst = call.target;
  if (!src || !dst || src->si_BytesPerSample != dst->si_BytesPerSample || call.inFrames < 0 || call.outFrames < 0)
    return 0;
  const VocoderPlan plan = PlanPhaseVocoder(call.inFrames, call.outFrames, call.rate, call.quality);
  const int n = plan.fftLength, w = plan.window, m = plan.half, bins = n / 2 + 1;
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

  // c turns a phase advance into Hz, d Hz into synthesis phase.
  const double c = (static_cast<double>(call.rate) / hopIn) / (2 * kPi);
  const double d = 2 * kPi / (static_cast<double>(call.rate) / std::max(hopOut, 1));
  const auto step = static_cast<float>(c * d);
  std::vector<float> lastPhase(static_cast<size_t>(bins), 0.0f), phaseSum(static_cast<size_t>(bins), 0.0f);
  FrameVector synthesis(static_cast<size_t>(n) + 2, 0.0f);
  std::vector<float> inRing(static_cast<size_t>(ring), 0.0f), outRing(static_cast<size_t>(ring), 0.0f);

  effects::ChannelReader in(src, call.channel, call.sourceStart, call.sourceStart + call.inFrames);
  effects::ChannelWriter out(dst, call.channel, call.targetStart);
  const int64_t length = call.inFrames, outLen = call.outFrames;
  KernelProgress progress(kResamplingText, call.trackIndex, call.trackCount, length + 2 * int64_t{m});

  // Frame f is centred on input time t0 + f D and output time u0 + f I; the
  // pass ends when the input's tail has gone by or the output is whole.
  const int64_t t0 = -m;
  const auto u0 = static_cast<int64_t>(static_cast<float>(-m) * plan.ratio);
  int64_t frames = 0;
  for (int64_t t = t0, u = u0, written = 0; t < length + 2 * int64_t{m} && written < outLen; t += hopIn, u += hopOut) {
    written = std::max(written, std::min(u + hopOut - m, outLen));
    ++frames;
  }

  const bool threaded = call.threads != 1 && n >= kThreadedFFT && frames >= kThreadedFrames &&
                        frames < std::numeric_limits<int32_t>::max() && std::thread::hardware_concurrency() > 1;
  std::vector<AnalysedFrame> slots(threaded ? kFramesInFlight : 1);
  for (AnalysedFrame& s : slots) {
    s.spectrum.assign(static_cast<size_t>(n) + 2, 0.0f);
    s.magnitude.assign(static_cast<size_t>(bins), 0.0f);
    s.phase.assign(static_cast<size_t>(bins), 0.0f);
  }
  std::optional<AnalysisShare> share;
  if (threaded) {
    try {
      share.emplace(slots, n, frames);
    } catch (const std::system_error&) {
      // No thread to be had: the analysis runs here, between the frames.
    }
  }

  // Reads the input up to frame f's window, folds the window onto N points
  // rotated by the absolute time, and has it analysed.
  int64_t readT = 0, ri = 0;
  const auto submit = [&](int64_t f) {
    const int64_t t = t0 + f * hopIn;
    for (const int64_t until = t + m + 1; readT < until;) {
      // A run that neither wraps the ring nor crosses the input's end.
      int64_t len = std::min(until - readT, ring - ri);
      float* to = inRing.data() + ri;
      if (readT < length) {
        int32_t got = 0;
        const float* from = in.Run(readT, std::min(len, length - readT), &got);
        std::copy(from, from + got, to);
        len = got;
      } else {
        std::fill(to, to + len, 0.0f);
      }
      readT += len;
      ri += len;
      if (ri == ring) ri = 0;
    }
    AnalysedFrame& slot = slots[static_cast<size_t>(f % static_cast<int64_t>(slots.size()))];
    float* a = slot.spectrum.data();
    // A window no longer than N puts one term on each point it covers (the
    // sum's + 0 as the longer windows' sum onto zeros has it); the others
    // are cleared first.
    const bool single = w <= n;
    if (single) {
      for (int64_t i = 0, at = Mod(t - m + w, n); i < n - w; ++i, at = at + 1 == n ? 0 : at + 1) a[at] = 0.0f;
      a[n] = a[n + 1] = 0.0f;
    } else {
      std::fill(slot.spectrum.begin(), slot.spectrum.end(), 0.0f);
    }
    int64_t fi = Mod(t - m, n), wi = Mod(t - m, ring);
    for (int k = -m; k <= m;) {
      // A stretch in which neither index wraps.
      const auto len = static_cast<int>(std::min<int64_t>({n - fi, ring - wi, int64_t{m} - k + 1}));
      float* to = a + fi;
      const float* from = inRing.data() + wi;
      const float* win = aw + k;
      if (single) {
        for (int j = 0; j < len; ++j) to[j] = 0.0f + from[j] * win[j];
      } else {
        for (int j = 0; j < len; ++j) to[j] += from[j] * win[j];
      }
      k += len;
      fi += len;
      wi += len;
      if (fi == n) fi = 0;
      if (wi == ring) wi = 0;
    }
    if (share)
      share->Submitted(f);
    else
      Analyse(slot, n);
  };

  // Hands the output up to time `ready` to the writer.
  int64_t writeT = 0, oi = 0;
  const auto drain = [&](int64_t ready) {
    while (writeT < ready) {
      const auto len = static_cast<int32_t>(std::min(ready - writeT, ring - oi));
      float* from = outRing.data() + oi;
      out.Put(from, len);
      std::fill(from, from + len, 0.0f);
      writeT += len;
      oi += len;
      if (oi == ring) oi = 0;
    }
  };

  const int64_t ahead = share ? kFramesInFlight : 1;
  for (int64_t f = 0; f < std::min(ahead, frames); ++f) submit(f);
  for (int64_t f = 0; f < frames; ++f) {
    const int64_t t = t0 + f * hopIn, u = u0 + f * hopOut;
    if (share) share->WaitFor(f);
    float* y = synthesis.data();
    Synthesise(slots[static_cast<size_t>(f % static_cast<int64_t>(slots.size()))], n, step, lastPhase.data(),
               phaseSum.data(), y);
    // Only times still to be written and inside the output take a share.
    const int first = static_cast<int>(std::max<int64_t>(-m, writeT - u));
    const int last = static_cast<int>(std::min<int64_t>(m, outLen - 1 - u));
    int64_t si = Mod(u + first, n), ti = Mod(u + first, ring);
    for (int k = first; k <= last;) {
      const auto len = static_cast<int>(std::min<int64_t>({n - si, ring - ti, int64_t{last} - k + 1}));
      float* to = outRing.data() + ti;
      const float* from = y + si;
      const float* win = sw + k;
      for (int j = 0; j < len; ++j) to[j] += from[j] * win[j];
      k += len;
      si += len;
      ti += len;
      if (si == n) si = 0;
      if (ti == ring) ti = 0;
    }
    // Frames before the next frame's window are complete.
    drain(std::min(u + hopOut - m, outLen));
    if (!progress.Step(std::max<int64_t>(t + hopIn, 0))) return 0;
    if (f + ahead < frames) submit(f + ahead);
  }
  drain(outLen);
  return out.Flush() && !in.Failed() ? 1 : 0;
}
