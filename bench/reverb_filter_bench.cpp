// Fast Reverb, Simple Filter's low-pass and DSP 7 over 60 s of 44.1 kHz
// 16-bit stereo held in a RAM project, beside sox on a wave file of the same
// length in the system's cache: `sox -D in out reverb`, `lowpass -1 4000`.
// "realtime" is how many times faster than 44.1 kHz one core works through
// the minute (one run of sox reads, works and writes: wall time of the child
// process).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/ramp_wave.h"
#include "effects/dsp7.h"
#include "effects/reverb_filter.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"

namespace {

constexpr int64_t kSeconds = 60;
constexpr int32_t kFrames = static_cast<int32_t>(44100 * kSeconds);

ProjektInfo* Project() {
  static ProjektInfo* p = nullptr;
  if (p) return p;
  InitSampleBase();
  p = bench::MakeRamProjekt("BENCHREV.RAP", "/tmp/", kFrames, true);
  if (!p) return nullptr;
  SampleInfo* s = GetTrack(p, 0);
  bench::FillNoise(s, VP_WRITE);
  return p;
}

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_FastReverb(benchmark::State& state) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  TheSettings.HallAnteil = 30;
  SampleInfo* t = GetTrack(p, 0);
  for (auto _ : state) {
    StartLongAction();
    if (ReverbTrack(t, 0, t->si_Length, 0, 1, 44100) != 1) return state.SkipWithError("reverb failed");
    EndLongAction();
  }
  Report(state);
}

void BM_LowPass(benchmark::State& state) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  SampleInfo* t = GetTrack(p, 0);
  for (auto _ : state) {
    StartLongAction();
    if (LowPassTrack(t, 0, t->si_Length, 44100, 4000) != 1) return state.SkipWithError("filter failed");
    EndLongAction();
  }
  Report(state);
}

void BM_Dsp7(benchmark::State& state) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  SampleInfo* t = GetTrack(p, 0);
  for (auto _ : state) {
    StartLongAction();
    if (DSP7Reverb(t, 0, t->si_Length, 0, 1) != 1) return state.SkipWithError("dsp 7 failed");
    EndLongAction();
  }
  Report(state);
}

void Sox(benchmark::State& state, std::vector<std::string> effect) {
  const std::string program = bench::FindProgram("sox");
  if (program.empty()) return state.SkipWithError("sox is not installed");
  const std::string dir = bench::Dir() + "/tess-reverb-filter/";
  std::filesystem::create_directories(dir);
  const std::string in = bench::RampWave(dir + "in.wav", kSeconds);
  std::vector<std::string> args = {"sox", "-D", in, dir + "out.wav"};
  args.insert(args.end(), effect.begin(), effect.end());
  for (auto _ : state)
    if (bench::RunQuiet(program, args) != 0) return state.SkipWithError("sox failed");
  Report(state);
}

void BM_SoxReverb(benchmark::State& state) { Sox(state, {"reverb"}); }
void BM_SoxLowPass(benchmark::State& state) { Sox(state, {"lowpass", "-1", "4000"}); }

}  // namespace

BENCHMARK(BM_FastReverb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Dsp7)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SoxReverb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LowPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SoxLowPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
