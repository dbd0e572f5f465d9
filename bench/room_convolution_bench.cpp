// The convolution (a one-second impulse) and the room simulation (a
// one-second impulse response, "high" and "normal") over sixty seconds of
// 44.1 kHz 16-bit stereo held in memory, beside `sox -D in out fir coefs`
// with the same one-second impulse as its coefficients. The counter
// "x_realtime" is sixty seconds over the time a pass took. Wall time
// throughout: sox runs as a child process (its file reads and writes count).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/ramp_wave.h"
#include "effects/convolution.h"
#include "effects/room_sim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

namespace fs = std::filesystem;

// The track length, 60 * 44100 = 2,646,000 frames, fits the int32_t that MakeRamProjekt is given
// in Effect.
constexpr int64_t kSeconds = 60;
constexpr int32_t kRate = 44100;

// Made on the first call and kept; callers append bare file names to it.
std::string Folder() {
  static const std::string folder = bench::MadeFolder("tess-room");
  return folder;
}

// A cosine under an exponential decay: 30000 at i = 0, an envelope of about 11036 at i = 8000 and
// about 121 at the end of the second. The magnitude never passes 30000, so the cast to 16 bits
// cannot overflow.
int16_t ImpulseValue(int64_t i) {
  return static_cast<int16_t>(30000 * std::exp(-static_cast<double>(i) / 8000.0) * std::cos(i * 0.37));
}

// A stereo 16-bit frame is 4 bytes, so a pass counts as 60 * 44100 * 4 = 10,584,000 bytes.
void Report(benchmark::State& state) {
  state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
  state.SetBytesProcessed(state.iterations() * kSeconds * kRate * 4);
}

// Times run(p, h) on a source and an impulse project built once before the loop. run must return
// 1; any other result ends the benchmark as skipped.
template <typename Run>
void Effect(benchmark::State& state, Run run) {
  ResetModelState();
  InitSampleBase();
  TheSettings.UndoFlags = 0;
  ProjektInfo* p = bench::MakeRamProjekt("Source.RAP", Folder(), static_cast<int32_t>(kSeconds * kRate), true);
  ProjektInfo* h = bench::MakeRamProjekt("Impulse.RAP", Folder(), kRate, false);
  if (!p || !h) return state.SkipWithError("no project");
  bench::FillTrack(GetTrack(h, 0), ImpulseValue);
  for (auto _ : state) {
    state.PauseTiming();
    // Refilled untimed, so each pass starts from the same samples whatever the last one left in
    // the track. The cast wraps: i = 5000 gives 25000, i = 5001 gives 35007, stored as -30529.
    bench::FillTrack(GetTrack(p, 0), [](int64_t i) { return static_cast<int16_t>(i * ((i & 1) ? 7 : 5)); });
    state.ResumeTiming();
    if (run(p, h) != 1) return state.SkipWithError("effect failed");
  }
  Report(state);
  // Both projects go before the sample base they were made under.
  DeleteProjekt(p);
  DeleteProjekt(h);
  FreeSampleBase();
}

void BM_ConvolutionRam(benchmark::State& state) {
  // The settings are assigned inside the callable because Effect resets the model state first; set
  // earlier, they would depend on what the reset leaves.
  Effect(state, [](ProjektInfo* p, ProjektInfo* h) {
    TheConvolutionSettings().cv_Db = 0;
    TheConvolutionSettings().cv_Orig = 50;
    return ConvolveProjekt(p, h, 0, p->pi_Size);
  });
}

void BM_RoomSimHighRam(benchmark::State& state) {
  Effect(state, [](ProjektInfo* p, ProjektInfo* h) {
    TheRoomSimSettings().rsm_Quality = 2;
    TheRoomSimSettings().rsm_HighDamp = 60;
    return RoomSimProcess(p, h, 0, p->pi_Size);
  });
}

// Differs from the high run in rsm_Quality alone, so the two figures compare directly.
void BM_RoomSimNormalRam(benchmark::State& state) {
  Effect(state, [](ProjektInfo* p, ProjektInfo* h) {
    TheRoomSimSettings().rsm_Quality = 1;
    TheRoomSimSettings().rsm_HighDamp = 60;
    return RoomSimProcess(p, h, 0, p->pi_Size);
  });
}

void BM_SoxFir(benchmark::State& state) {
  const std::string program = bench::PeerOrSkip(state, "sox");
  if (program.empty()) return;
  const std::string in = bench::RampWave(Folder() + "in.wav", kSeconds);
  const std::string coefs = Folder() + "coefs.txt";
  {
    // The inner scope closes the stream, which flushes the coefficients to disk before sox opens
    // the file. They are scaled down from sample values: the first is 2e-6 * 30000 = 0.06.
    std::ofstream out(coefs);
    for (int64_t i = 0; i < kRate; ++i) out << 2e-6 * ImpulseValue(i) << "\n";
  }
  for (auto _ : state)
    if (bench::RunQuiet(program, {"sox", "-D", in, Folder() + "sox-out.wav", "fir", coefs}) != 0)
      return state.SkipWithError("sox failed");
  Report(state);
  fs::remove(Folder() + "sox-out.wav");
}

}  // namespace

BENCHMARK(BM_ConvolutionRam)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SoxFir)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RoomSimHighRam)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RoomSimNormalRam)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
