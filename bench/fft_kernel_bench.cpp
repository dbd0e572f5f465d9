// The kernel against FFTW used directly, per length: forward beside an
// in-place r2c plan, inverse beside an in-place c2r plan followed by the
// 1/n loop. Every iteration of both starts from the same input (a copy of n
// floats, in both), so no run drifts into overflow or denormals, and both
// transform arrays from fftwf_malloc: a caller's array only 16-byte aligned
// costs FFTW itself about 1.6 times at n = 16 (cache lines split), which is
// not the kernel's cost. Ours runs on measured plans, as the program does on
// a machine where it ran before, and FFTW's side is timed with both its
// estimated and its measured plans, each made afresh (FFTW_MEASURE without a
// time limit and without our wisdom). Two measurings of one length may find
// different plans on a busy machine: the measured row's spread shows that.
// Items are transforms.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/fftw_wisdom.h"
#include "bench/fft_plans.h"
#include "bench/paired.h"
#include "effects/fft.h"
#include "spectral/fft/fft.h"

namespace {

std::vector<float> Input(int32_t n) { return bench::FFTInput(n); }

// The input of the inverse: the spectrum of the input.
std::vector<float> Spectrum(int32_t n) {
  std::vector<float> v = Input(n);
  RealFFT(v.data(), n);
  return v;
}

// One transform an iteration of `in` copied into v first (n + 2 floats, in
// place): every side pays the same copy.
template <typename Transform>
void TimeInPlace(benchmark::State& state, const std::vector<float>& in, float* v, int32_t n, Transform transform) {
  for (auto _ : state) {
    std::memcpy(v, in.data(), sizeof(float) * (n + 2));
    transform();
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RealFFT(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  bench::MeasuredFFTPlans(n);
  const std::vector<float> in = Input(n);
  float* v = fftwf_alloc_real(n + 2);  // placed as the peer's
  TimeInPlace(state, in, v, n, [&] { RealFFT(v, n); });
  fftwf_free(v);
}

// FFTW's own plan of one length made with flags, as a program of its own
// would make it: without the wisdom our plans left (FFTW would take it) and,
// when measured, without a time limit; from FFTW's own wisdom file when one
// is given (none when it cannot be read).
template <typename F>
fftwf_plan PlanWith(unsigned flags, F make, const char* ownWisdom = nullptr) {
  WaitForFFTMeasuring();  // the planner is ours alone from here
  char* wisdom = fftwf_export_wisdom_to_string();
  fftwf_forget_wisdom();
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  fftwf_plan p = !ownWisdom || fftwf_import_wisdom_from_filename(ownWisdom) ? make(flags) : nullptr;
  fftwf_forget_wisdom();
  if (wisdom) fftwf_import_wisdom_from_string(wisdom);
  fftwf_free(wisdom);
  return p;
}

template <unsigned Flags>
void BM_FFTWr2c(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  bench::MeasuredFFTPlans(n);
  const std::vector<float> in = Input(n);
  float* v = fftwf_alloc_real(n + 2);
  fftwf_plan p = PlanWith(Flags, [&](unsigned f) {
    return fftwf_plan_dft_r2c_1d(n, v, reinterpret_cast<fftwf_complex*>(v), f);
  });
  TimeInPlace(state, in, v, n, [&] { fftwf_execute(p); });
  fftwf_destroy_plan(p);
  fftwf_free(v);
}

void BM_InverseRealFFT(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  bench::MeasuredFFTPlans(n);
  const std::vector<float> in = Spectrum(n);
  float* v = fftwf_alloc_real(n + 2);  // placed as the peer's
  TimeInPlace(state, in, v, n, [&] { InverseRealFFT(v, n); });
  fftwf_free(v);
}

template <unsigned Flags>
void BM_FFTWc2rScaled(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  bench::MeasuredFFTPlans(n);
  const std::vector<float> in = Spectrum(n);
  float* v = fftwf_alloc_real(n + 2);
  fftwf_plan p = PlanWith(Flags, [&](unsigned f) {
    return fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(v), v, f);
  });
  const float scale = 1.0f / static_cast<float>(n);
  TimeInPlace(state, in, v, n, [&] {
    fftwf_execute(p);
    for (int32_t i = 0; i < n; i++) v[i] *= scale;
  });
  fftwf_destroy_plan(p);
  fftwf_free(v);
}

// FFTW's own wisdom as a program of its own keeps it for its next runs:
// every length up to the largest measured in one planner (FFTW_MEASURE, no
// time limit) by a forked process that starts from no wisdom, written to a
// file in the run's folder; made once per run.
const std::string& FFTWOwnWisdomFile() {
  static const std::string file = [] {
    const std::string path = bench::Dir() + "/fftw-own.wisdom";
    WaitForFFTMeasuring();  // no planner thread busy across the fork
    const pid_t child = fork();
    if (child == 0) {
      fftwf_forget_wisdom();
      _exit(bench::SaveFFTWOwnWisdom(path, kMaxRealFFTSize) ? 0 : 1);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return path;
  }();
  return file;
}

// Ours beside FFTW's own measured plans of the same length, taking turns of a
// few milliseconds each, round after round (the order turned each round):
// a machine whose speed drifts over seconds then slows every contender alike,
// where rounds of half a second each (the rows above) compare one spell with
// another. FFTW's measuring picks among plans whose times lie close, so it
// is asked for kFFTWPlans plans, each measured afresh without our wisdom or
// a time limit; the row gives ours against the median of their times and
// against the fastest. Beside them FFTW's plan from its own wisdom file
// (FFTWOwnWisdomFile): like ours, a plan measured in another process and
// carried over, so that a figure shows how far any carried plan falls from
// plans measured in the process that runs them. Counters in microseconds
// per transform.
template <bool Forward>
void BM_InTurnsWithFFTW(benchmark::State& state) {
  constexpr int kFFTWPlans = 3, kRounds = 40;
  constexpr double kTurnSeconds = 0.003;
  const int32_t n = static_cast<int32_t>(state.range(0));
  bench::MeasuredFFTPlans(n);
  const std::vector<float> in = Forward ? Input(n) : Spectrum(n);
  float* v = fftwf_alloc_real(n + 2);
  auto* c = reinterpret_cast<fftwf_complex*>(v);
  const auto make = [&](unsigned f) {
    return Forward ? fftwf_plan_dft_r2c_1d(n, v, c, f) : fftwf_plan_dft_c2r_1d(n, c, v, f);
  };
  std::vector<fftwf_plan> theirs;
  for (int k = 0; k < kFFTWPlans; k++) theirs.push_back(PlanWith(FFTW_MEASURE, make));
  fftwf_plan carried = PlanWith(FFTW_MEASURE | FFTW_WISDOM_ONLY, make, FFTWOwnWisdomFile().c_str());
  if (!carried) {
    state.SkipWithError("FFTW's own wisdom gave no plan");
    for (fftwf_plan p : theirs) fftwf_destroy_plan(p);
    fftwf_free(v);
    return;
  }
  theirs.insert(theirs.begin(), carried);
  const float scale = 1.0f / static_cast<float>(n);
  // Contender 0 is ours, 1 FFTW's carried plan, k > 1 FFTW's fresh plan
  // k - 2; each transform from the same input, as above.
  const auto once = [&](size_t k) {
    std::memcpy(v, in.data(), sizeof(float) * (n + 2));
    if (k == 0) {
      Forward ? RealFFT(v, n) : InverseRealFFT(v, n);
    } else {
      fftwf_execute(theirs[k - 1]);
      if (!Forward)
        for (int32_t i = 0; i < n; i++) v[i] *= scale;
    }
    benchmark::DoNotOptimize(v);
  };
  using Clock = std::chrono::steady_clock;
  const auto turn = [&](size_t k, int transforms) {
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < transforms; t++) once(k);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / transforms;
  };
  const size_t contenders = theirs.size() + 1;
  for (auto _ : state) {
    for (size_t k = 0; k < contenders; k++) turn(k, 2);
    const int transforms = std::max(2, static_cast<int>(kTurnSeconds * 1e6 / turn(0, 4)));
    std::vector<std::vector<double>> times(contenders);
    for (int r = 0; r < kRounds; r++)
      for (size_t j = 0; j < contenders; j++) {
        const size_t k = r % 2 ? contenders - 1 - j : j;
        times[k].push_back(turn(k, transforms));
      }
    std::vector<double> fftw;
    for (size_t k = 2; k < contenders; k++) fftw.push_back(bench::MedianOf(times[k]));
    const double ours = bench::MedianOf(times[0]), carriedUs = bench::MedianOf(times[1]);
    state.counters["carried_us"] = carriedUs;
    state.counters["ratio_carried"] = ours / carriedUs;
    state.counters["carried_ratio"] = carriedUs / bench::MedianOf(fftw);
    state.counters["ours_us"] = ours;
    state.counters["fftw_us"] = bench::MedianOf(fftw);
    state.counters["fftw_fastest_us"] = *std::min_element(fftw.begin(), fftw.end());
    state.counters["fftw_slowest_us"] = *std::max_element(fftw.begin(), fftw.end());
    state.counters["ratio"] = ours / bench::MedianOf(fftw);
    state.counters["ratio_fastest"] = ours / *std::min_element(fftw.begin(), fftw.end());
  }
  for (fftwf_plan p : theirs) fftwf_destroy_plan(p);
  fftwf_free(v);
}

// An array one float off the plans' alignment goes through the scratch.
void BM_RealFFTOffset(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  bench::MeasuredFFTPlans(n);
  const std::vector<float> in = Input(n);
  std::vector<float> store(n + 3);
  float* v = store.data() + 1;
  TimeInPlace(state, in, v, n, [&] { RealFFT(v, n); });
}

// The equalizer's transform as it was before it ran on the kernel: radix-2
// decimation in frequency in double, the bit-reversal permutation, then
// |X(k)| / N with hypot.
void LandedMagnitudeFFT(double* re, double* im, int m) {
  const int n = 1 << m;
  for (int span = n / 2, step = 1; span >= 1; span /= 2, step *= 2) {
    const double angle = 2.0 * std::numbers::pi / n * step;
    for (int j = 0; j < span; j++) {
      const double wr = std::cos(angle * j), wi = -std::sin(angle * j);
      for (int a = j; a < n; a += 2 * span) {
        const int b = a + span;
        const double dr = re[a] - re[b], di = im[a] - im[b];
        re[a] += re[b];
        im[a] += im[b];
        re[b] = dr * wr - di * wi;
        im[b] = dr * wi + di * wr;
      }
    }
  }
  for (int i = 1, j = 0; i < n; i++) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (int k = 0; k < n; k++) re[k] = std::hypot(re[k], im[k]) / n;
}

template <void (*F)(double*, double*, int)>
void BM_Magnitude512(benchmark::State& state) {
  const std::vector<float> in = Input(512);
  double re[512], im[512];
  for (auto _ : state) {
    for (int i = 0; i < 512; i++) {
      re[i] = in[i];
      im[i] = 0;
    }
    F(re, im, 9);
    benchmark::DoNotOptimize(re);
  }
  state.SetItemsProcessed(state.iterations());
}

void Lengths(benchmark::internal::Benchmark* b) {
  for (int64_t n = 2; n <= kMaxRealFFTSize; n *= 2) b->Arg(n);
}

}  // namespace

BENCHMARK(BM_RealFFT)->Apply(Lengths);
BENCHMARK(BM_FFTWr2c<FFTW_ESTIMATE>)->Name("BM_FFTWr2c")->Apply(Lengths);
BENCHMARK(BM_FFTWr2c<FFTW_MEASURE>)->Name("BM_FFTWr2cMeasured")->Apply(Lengths);
BENCHMARK(BM_InverseRealFFT)->Apply(Lengths);
BENCHMARK(BM_FFTWc2rScaled<FFTW_ESTIMATE>)->Name("BM_FFTWc2rScaled")->Apply(Lengths);
BENCHMARK(BM_FFTWc2rScaled<FFTW_MEASURE>)->Name("BM_FFTWc2rScaledMeasured")->Apply(Lengths);
BENCHMARK(BM_InTurnsWithFFTW<true>)->Name("BM_InTurnsWithFFTWForward")->Apply(Lengths)->Iterations(1);
BENCHMARK(BM_InTurnsWithFFTW<false>)->Name("BM_InTurnsWithFFTWInverse")->Apply(Lengths)->Iterations(1);
BENCHMARK(BM_RealFFTOffset)->Arg(512)->Arg(4096)->Arg(65536);
BENCHMARK(BM_Magnitude512<MagnitudeFFT>)->Name("BM_MagnitudeFFT/512");
BENCHMARK(BM_Magnitude512<LandedMagnitudeFFT>)->Name("BM_LandedMagnitudeFFT/512");
