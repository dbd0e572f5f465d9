// Amplitude modulation (in place, by a one-second modulator looped) and the
// waveform generator (a sine) over ten minutes of 44.1 kHz 16-bit stereo
// held in memory, beside `sox -D in out tremolo 10 100` on a wave file of
// the same ramps and `sox -D -r 44100 -n -b 16 -c 2 out synth 600 sine 1000`.
// The counter "x_realtime" is ten minutes over the time a pass took. Wall
// time throughout: sox runs as a child process (its file reads and writes
// count, they are how it gets and keeps its data).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/ramp_wave.h"
#include "effects/amplimod.h"
#include "effects/generator.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kSeconds = 600;
constexpr int32_t kRate = 44100;

std::string Folder() {
  static const std::string folder = bench::MadeFolder("tess-modulation");
  return folder;
}

void StartCore() {
  ResetModelState();
  InitSampleBase();
  TheSettings.UndoFlags = 0;
}

void Report(benchmark::State& state) {
  state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
  state.SetBytesProcessed(state.iterations() * kSeconds * kRate * 4);
}

void BM_AmpliModRam(benchmark::State& state) {
  StartCore();
  ProjektInfo* p = bench::MakeRamProjekt("Source.RAP", Folder(), static_cast<int32_t>(kSeconds * kRate), true);
  ProjektInfo* m = bench::MakeRamProjekt("Osci.RAP", Folder(), kRate, false);
  if (!p || !m) return state.SkipWithError("no project");
  bench::FillTrack(GetTrack(m, 0), [](int64_t i) { return static_cast<int16_t>(32767 * std::sin(i * 2 * M_PI * 10 / kRate)); });
  for (auto _ : state) {
    state.PauseTiming();
    bench::FillTrack(GetTrack(p, 0), [](int64_t i) { return static_cast<int16_t>(i * ((i & 1) ? 7 : 5)); });
    state.ResumeTiming();
    if (ApplyAmpliMod(p, p, m, 0, p->pi_Size, 0) != 1) return state.SkipWithError("modulation failed");
  }
  Report(state);
  DeleteProjekt(p);
  DeleteProjekt(m);
  FreeSampleBase();
}

void BM_GeneratorSineRam(benchmark::State& state) {
  StartCore();
  ProjektInfo* p = bench::MakeRamProjekt("Clip", Folder(), static_cast<int32_t>(kSeconds * kRate), true);
  if (!p) return state.SkipWithError("no project");
  for (auto _ : state)
    if (GenerateIntoProjekt(p, GEN_SINE, 1000.0) != 1) return state.SkipWithError("generator failed");
  Report(state);
  DeleteProjekt(p);
  FreeSampleBase();
}

void Sox(benchmark::State& state, std::vector<std::string> args) {
  const std::string program = bench::PeerOrSkip(state, "sox");
  if (program.empty()) return;
  for (auto _ : state)
    if (bench::RunQuiet(program, args) != 0) return state.SkipWithError("sox failed");
  Report(state);
  fs::remove(Folder() + "sox-out.wav");
}

void BM_SoxTremolo(benchmark::State& state) {
  const std::string in = bench::RampWave(Folder() + "in.wav", kSeconds);
  Sox(state, {"sox", "-D", in, Folder() + "sox-out.wav", "tremolo", "10", "100"});
}

void BM_SoxSynthSine(benchmark::State& state) {
  Sox(state, {"sox", "-D", "-r", "44100", "-n", "-b", "16", "-c", "2", Folder() + "sox-out.wav", "synth", "600",
              "sine", "1000"});
}

}  // namespace

BENCHMARK(BM_AmpliModRam)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SoxTremolo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_GeneratorSineRam)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SoxSynthSine)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
