// The equalizer (three bands) and the dynamics (a -20 dB / 4 compressor)
// over 10 minutes of 44.1 kHz 16-bit stereo held in a RAM project, in place,
// beside sox on a wave file of the same length in the system's cache:
// `sox -D in out equalizer 100 1q 6 equalizer 1000 2q -6 equalizer 8000 1q 3`
// and `sox -D in out compand 0.02,0.1 <curve> 0 0`, where the curve is our
// compressor's own static gain (make-up included: below the knee it lifts,
// full scale stays full scale) as 13 points, and the attack and
// release are its 20 and 100 ms, so both do the same work; the level
// detectors differ (ours takes block peaks, sox follows each sample).
// "realtime" is how many times faster than 44.1 kHz one core works through
// the ten minutes (one run of sox reads, works and writes: wall time of the
// child process).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/long_action_passes.h"
#include "bench/bench_support.h"
#include "bench/ramp_wave.h"
#include "effects/dynamics.h"
#include "effects/eq.h"
#include "effects/eq_filter.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

constexpr int64_t kSeconds = 600;
constexpr int32_t kFrames = static_cast<int32_t>(44100 * kSeconds);

ProjektInfo* Project() {
  static ProjektInfo* p = bench::NoiseProjekt("BENCHEQ.RAP", kFrames, true, VP_WRITE);
  return p;
}

void BM_ProcessEQ3(benchmark::State& state) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  SampleInfo* t = GetTrack(p, 0);
  EQEngine& e = TheEQEngine;
  const float bands[3][3] = {{100, 1, 6}, {1000, 2, -6}, {8000, 1, 3}};
  e.bandCount = 3;
  for (int i = 0; i < 3; ++i) {
    e.bands[i] = EQBandEntry{};
    e.bands[i].eb_Freq = bands[i][0];
    e.bands[i].eb_Level = bands[i][2];
    e.bands[i].eb_Width = bands[i][2] > 0 ? bands[i][0] / bands[i][1] : 2 * bands[i][0] / bands[i][1];
  }
  CalcEQResponse(44100);
  if (bench::TimeLongAction(state, "eq failed", [&] { return ProcessEQ(t, t, 0, t->si_Length, 0, 0, 1, nullptr, 1); }))
    bench::ReportRealtime(state, kSeconds);
}

DynamicsParams Compressor() {
  DynamicsParams d;
  SetDynamicsPreset(d, DYN_COMPRESSOR);
  d.dp_Threshold = -20;
  d.dp_Ratio = 4;
  return d;
}

// The compressor's static gain as a sox compand transfer function (input
// and output levels in dB): the knee, where the lift below it ends, and
// every 3 dB above it, within 0.05 dB of the law between the points (sox
// draws straight lines in dB, and its cost grows with the points).
std::string SoxCurve() {
  const DynamicsLaw law = MakeDynamicsLaw(Compressor(), 32767);
  auto out = [&law](double db) {
    const float x = static_cast<float>(std::pow(10.0, db / 20));
    return 20 * std::log10(static_cast<double>(x * law.Target(x * law.max, false)));
  };
  std::vector<double> levels = {-90, 20 * std::log10(static_cast<double>(law.k2))};
  for (int db = -30; db <= 0; db += 3) levels.push_back(db);
  std::string curve;
  for (double db : levels) curve += (curve.empty() ? "" : ",") + std::to_string(db) + "," + std::to_string(out(db));
  return curve;
}

void BM_ProcessDynamics(benchmark::State& state) {
  ProjektInfo* p = Project();
  if (!p) return state.SkipWithError("no project");
  SampleInfo* t = GetTrack(p, 0);
  DynamicsParams d = Compressor();
  const bool done = bench::TimeLongAction(state, "dynamics failed", [&] {
    d.dp_FirstBlock = 1;
    return ProcessDynamics(&d, t, nullptr, 0, kFrames, 0, nullptr);
  });
  if (done) bench::ReportRealtime(state, kSeconds);
}

void Sox(benchmark::State& state, const std::vector<std::string>& effect) {
  if (bench::SoxOnRamp(state, "tess-eq-dynamics", kSeconds, effect)) bench::ReportRealtime(state, kSeconds);
}

void BM_SoxEqualizer3(benchmark::State& state) {
  Sox(state, {"equalizer", "100", "1q", "6", "equalizer", "1000", "2q", "-6", "equalizer", "8000", "1q", "3"});
}
// Also the compand alone, apart from sox's reading and writing (counters).
void BM_SoxCompand(benchmark::State& state) {
  if (bench::SoxEffectAlone(state, "tess-eq-dynamics", kSeconds, {}, {"compand", "0.02,0.1", SoxCurve(), "0", "0"}))
    bench::ReportRealtime(state, kSeconds);
}

}  // namespace

BENCHMARK(BM_ProcessEQ3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SoxEqualizer3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ProcessDynamics)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SoxCompand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
