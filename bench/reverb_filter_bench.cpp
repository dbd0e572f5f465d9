// Fast Reverb, Simple Filter's low-pass and DSP 7 over 60 s of 44.1 kHz
// 16-bit stereo held in a RAM project, beside sox on a wave file of the same
// length in the system's cache: `sox -D in out reverb`, `lowpass -1 4000`.
// "realtime" is how many times faster than 44.1 kHz one core works through
// the minute (one run of sox reads, works and writes: wall time of the child
// process).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/long_action_passes.h"
#include "bench/ramp_wave.h"
#include "effects/dsp7.h"
#include "effects/reverb_filter.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

constexpr int64_t kSeconds = 60;
constexpr int32_t kFrames = static_cast<int32_t>(44100 * kSeconds);

// The minute of noise, made once for every benchmark here.
ProjektInfo* Project() {
  static ProjektInfo* p = bench::NoiseProjekt("BENCHREV.RAP", kFrames, true, VP_WRITE);
  return p;
}

// An effect over the whole track, one pass an iteration.
template <typename Effect>
void Pass(benchmark::State& state, const char* failed, Effect effect) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  SampleInfo* t = GetTrack(p, 0);
  if (bench::TimeLongAction(state, failed, [&] { return effect(t); })) bench::ReportRealtime(state, kSeconds);
}

void BM_FastReverb(benchmark::State& state) {
  TheSettings.HallAnteil = 30;
  Pass(state, "reverb failed", [](SampleInfo* t) { return ReverbTrack(t, 0, t->si_Length, 0, 1, 44100); });
}

void BM_LowPass(benchmark::State& state) {
  Pass(state, "filter failed", [](SampleInfo* t) { return LowPassTrack(t, 0, t->si_Length, 44100, 4000); });
}

void BM_Dsp7(benchmark::State& state) {
  Pass(state, "dsp 7 failed", [](SampleInfo* t) { return DSP7Reverb(t, 0, t->si_Length, 0, 1); });
}

void Sox(benchmark::State& state, const std::vector<std::string>& effect) {
  if (bench::SoxOnRamp(state, "tess-reverb-filter", kSeconds, effect)) bench::ReportRealtime(state, kSeconds);
}

void BM_SoxReverb(benchmark::State& state) { Sox(state, {"reverb"}); }
void BM_SoxLowPass(benchmark::State& state) { Sox(state, {"lowpass", "-1", "4000"}); }

}  // namespace

BENCHMARK(BM_FastReverb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Dsp7)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SoxReverb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LowPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SoxLowPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
