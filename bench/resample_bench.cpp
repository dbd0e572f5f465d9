// The time and pitch kernels over a minute of 44.1 kHz audio held in a RAM
// project: resampling 16-bit stereo to 48 kHz linearly and through sincs of
// 24 and 64 taps, beside soxr (high and very high quality) and
// libsamplerate's best sinc on the same minute as floats in memory; the
// phase vocoder at qualities 3 and 5 and the splice stretcher lengthening
// 16-bit mono by 1.25, beside `sox -D in out remix 1 tempo 0.8` and
// `... stretch 1.25` on a wave file of the same length in the system's cache
// (wall time of the child process, which also reads and writes).
// "realtime" is how many times faster than 44.1 kHz one core works through
// the minute.
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/fft_plans.h"
#include "bench/ramp_wave.h"
#include "effects/phase_vocoder.h"
#include "effects/resample_kernels.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"

namespace {

constexpr int64_t kSeconds = 60;
constexpr int32_t kFrames = static_cast<int32_t>(44100 * kSeconds);
constexpr double kUp = 48000.0 / 44100.0;
constexpr double kStretch = 1.25;

// The minute at frame 0, room for the output behind it.
ProjektInfo* Project(bool stereo) {
  static ProjektInfo* made[2] = {nullptr, nullptr};
  ProjektInfo*& p = made[stereo ? 1 : 0];
  if (p) return p;
  InitSampleBase();
  p = bench::MakeRamProjekt(stereo ? "BENCHRS2.RAP" : "BENCHRS1.RAP", "/tmp/",
                            kFrames + static_cast<int32_t>(kFrames * 1.3), stereo);
  if (p) bench::FillNoise(GetTrack(p, 0), VP_WRITE);
  return p;
}

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

KernelSpan Span(ProjektInfo* p, double factor) {
  SampleInfo* t = GetTrack(p, 0);
  return KernelSpan{t, t, 0, kFrames, kFrames, ScaledFrames(kFrames, factor)};
}

void BM_ResampleLinear(benchmark::State& state) {
  ProjektInfo* p = Project(true);
  if (!p) return state.SkipWithError("no project");
  for (auto _ : state) {
    StartLongAction();
    if (ResampleLinearRange(Span(p, kUp), kUp) != 1) return state.SkipWithError("failed");
  }
  Report(state);
}

void BM_ResampleSinc(benchmark::State& state) {
  ProjektInfo* p = Project(true);
  if (!p) return state.SkipWithError("no project");
  const int taps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    StartLongAction();
    if (ResampleSinc(Span(p, kUp), kUp, taps) != 1) return state.SkipWithError("failed");
  }
  Report(state);
}

// The minute as interleaved stereo floats.
const std::vector<float>& Floats() {
  static std::vector<float> v;
  if (v.empty()) {
    v.resize(static_cast<size_t>(kFrames) * 2);
    uint32_t seed = 1;
    for (float& x : v) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<float>(static_cast<int32_t>(seed >> 16) % 20001 - 10000) / 32768.0f;
    }
  }
  return v;
}

void BM_Soxr(benchmark::State& state) {
  const std::vector<float>& in = Floats();
  std::vector<float> out(static_cast<size_t>(kFrames * kUp + 16) * 2);
  const soxr_quality_spec_t q = soxr_quality_spec(static_cast<unsigned long>(state.range(0)), 0);
  const soxr_runtime_spec_t oneCore = soxr_runtime_spec(1);
  // A first call outside the timing: the output's pages are touched once.
  {
    size_t done = 0, made = 0;
    soxr_oneshot(44100, 48000, 2, in.data(), kFrames, &done, out.data(), out.size() / 2, &made, nullptr, &q,
                 &oneCore);
  }
  for (auto _ : state) {
    size_t done = 0, made = 0;
    if (soxr_oneshot(44100, 48000, 2, in.data(), kFrames, &done, out.data(), out.size() / 2, &made, nullptr, &q,
                     &oneCore))
      return state.SkipWithError("soxr failed");
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}

void BM_LibsamplerateBest(benchmark::State& state) {
  const std::vector<float>& in = Floats();
  std::vector<float> out(static_cast<size_t>(kFrames * kUp + 16) * 2);
  for (auto _ : state) {
    SRC_DATA d{};
    d.data_in = in.data();
    d.input_frames = kFrames;
    d.data_out = out.data();
    d.output_frames = static_cast<long>(out.size() / 2);
    d.src_ratio = kUp;
    if (src_simple(&d, SRC_SINC_BEST_QUALITY, 2) != 0) return state.SkipWithError("libsamplerate failed");
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}

void BM_PhaseVocoder(benchmark::State& state) {
  bench::MeasuredFFTPlans();
  ProjektInfo* p = Project(false);
  if (!p) return state.SkipWithError("no project");
  VocoderCall v;
  v.source = v.target = GetTrack(p, 0);
  v.inFrames = kFrames;
  v.outFrames = ScaledFrames(kFrames, kStretch);
  v.targetStart = kFrames;
  v.quality = static_cast<int>(state.range(0));
  for (auto _ : state) {
    StartLongAction();
    if (RunPhaseVocoder(v) != 1) return state.SkipWithError("failed");
  }
  Report(state);
}

void BM_Splice(benchmark::State& state) {
  ProjektInfo* p = Project(false);
  if (!p) return state.SkipWithError("no project");
  for (auto _ : state) {
    StartLongAction();
    if (StretchSpliceRange(Span(p, kStretch), kStretch, 1000) != 1) return state.SkipWithError("failed");
  }
  Report(state);
}

void Sox(benchmark::State& state, std::vector<std::string> effect) {
  const std::string program = bench::FindProgram("sox");
  if (program.empty()) return state.SkipWithError("sox is not installed");
  const std::string dir = bench::Dir() + "/tess-resample/";
  std::filesystem::create_directories(dir);
  const std::string in = bench::RampWave(dir + "in.wav", kSeconds);
  std::vector<std::string> args = {"sox", "-D", in, dir + "out.wav", "remix", "1"};
  args.insert(args.end(), effect.begin(), effect.end());
  for (auto _ : state)
    if (bench::RunQuiet(program, args) != 0) return state.SkipWithError("sox failed");
  Report(state);
}

void BM_SoxTempo(benchmark::State& state) { Sox(state, {"tempo", "0.8"}); }
void BM_SoxStretch(benchmark::State& state) { Sox(state, {"stretch", "1.25"}); }

}  // namespace

BENCHMARK(BM_ResampleLinear)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ResampleSinc)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Soxr)->Arg(SOXR_HQ)->Arg(SOXR_VHQ)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LibsamplerateBest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PhaseVocoder)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SoxTempo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Splice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SoxStretch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
