// The FFT filter engine. Offline: a 10-minute 44.1 kHz 16-bit stereo wave
// file opened in place as an HD project and filtered whole (Normal, n 2048,
// gain 1 below 4 kHz and 0 above, every page written back), beside
// `sox -D in out sinc -n 2047 -4k` on the same file; both start cold, and
// the counter x_realtime is the audio's length over the wall time. Real
// time: one refill of 8192 stereo frames from a looped range at each
// resolution and real-time precision; the counter pct_of_play is the time
// of a refill as a share of the buffer's play time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_projekts.h"
#include "bench/bench_support.h"
#include "bench/fft_plans.h"
#include "bench/ramp_wave.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/state/state.h"
#include "model/store/vpointer.h"
#include "spectral/curve_store.h"
#include "spectral/engine.h"
#include "spectral/engine_words.h"

namespace {

constexpr int64_t kSeconds = 600;
constexpr double kRate = 44100.0;

std::string Folder() {
  static const std::string folder = bench::MadeFolder("tess-spectral");
  return folder;
}

std::string Input() { return bench::RampWave(Folder() + "in.wav", kSeconds); }

void ClearOutputs() { bench::ClearFolder(Folder(), {"in.wav"}); }

// The store at a resolution with the 4 kHz low-pass curve.
void PrepareFilter(int32_t n) {
  FFTSettings.Resolution = n;
  for (int m = 1; m <= 3; ++m) {
    FFTStore.spectrum[m].Allocate(n);
    FFTStore.filterCurve[m].Allocate(n);
    FFTStore.result[m].Allocate(n);
    for (int32_t k = 0; k < n; ++k) {
      FFTStore.spectrum[m][k] = 1.0f;
      FFTStore.filterCurve[m][k] = k * kRate / n < 4000.0 ? 1.0f : 0.0f;
    }
  }
  FFTTwiddleTables& t = FFTStore.twiddle;
  t.forwardSine.Allocate(n);
  t.forwardCosine.Allocate(n);
  t.inverseSine.Allocate(n);
  t.inverseCosine.Allocate(n);
  t.forwardFill = t.inverseFill = 1;
  FFTStore.buffersReady = 1;
  FFTStore.allocatedResolution = n;
}

void BM_FilterTenMinutesStereoHd(benchmark::State& state) {
  bench::MeasuredFFTPlans();
  const std::string in = Input();
  const std::string work = Folder() + "work.wav";
  for (auto _ : state) {
    state.PauseTiming();
    ResetAllState();
    bench::StartSampleBase(2048);
    PrepareFilter(2048);
    FFTSettings.Filter_Precision = 3;
    ProjektInfo* p = bench::OpenColdCopy(in, work);
    if (!p) return state.SkipWithError("open failed");
    FFTRealtime = 0;
    FFTEngineState = 2;
    FFTInputRouting = 2;
    SampleInfo* t = GetTrack(p, 0);
    state.ResumeTiming();
    if (ProcessFFTFilter(1, t, t, 0, p->pi_Size, p->pi_Size, p->pi_Size, 0, 1, 2, 2, 0, 0) != 1)
      return state.SkipWithError("filter failed");
    WriteAllPagesForPI(p);
    state.PauseTiming();
    DeleteProjekt(p);
    ResetAllState();
    ClearOutputs();
    state.ResumeTiming();
  }
  state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
}

void BM_SoxSincTenMinutesStereo(benchmark::State& state) {
  const std::string program = bench::PeerOrSkip(state, "sox");
  if (program.empty()) return;
  const std::string in = Input();
  const std::vector<std::string> args = {"sox", "-D", in, Folder() + "sox-out.wav",
                                         "sinc", "-n", "2047", "-4k"};
  if (bench::RunPeerCold(state, program, args, in, "sox", ClearOutputs))
    state.counters["x_realtime"] = bench::TimesRealtime(state, kSeconds);
}

// One refill of 8192 stereo frames; args: n, real-time precision.
void BM_RealtimeRefill(benchmark::State& state) {
  bench::MeasuredFFTPlans();
  const int32_t n = static_cast<int32_t>(state.range(0));
  constexpr int32_t kFrames = 8192;
  ResetAllState();
  InitSampleBase();
  PrepareFilter(n);
  FFTSettings.Filter_Precision_Realtime = static_cast<int32_t>(state.range(1));
  // A two-second stereo range of noise in memory.
  ProjektInfo* p = bench::MakeRamProjekt("RT.RAP", Folder(), 2 * 44100, true);
  if (!p) return state.SkipWithError("no project");
  SampleInfo* t = GetTrack(p, 0);
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, 2, "BENCH", __LINE__, 0);
  uint32_t s = 1;
  for (int32_t i = 0; i < t->si_Length; ++i) {
    s = s * 1664525u + 1013904223u;
    WriteSample(vp, static_cast<float>(static_cast<int32_t>(s >> 16) - 32768) * 0.3f);
  }
  FreeVPointer(vp, "BENCH", __LINE__);
  FFTRealtime = 1;
  FFTEngineState = 2;
  FFTInputRouting = 2;
  FFTLoopPosition = 0;
  FFTBlockLength = 2 * kFrames;
  auto refill = [&] {
    return ProcessFFTFilter(1, t, t, 0, p->pi_Size, p->pi_Size, p->pi_Size, 0, 1, 2, 2, 0, 0);
  };
  refill();  // the first call builds the bank
  for (auto _ : state) benchmark::DoNotOptimize(refill());
  bench::ReportShareOfPlay(state, kFrames);
  DeleteProjekt(p);
  ResetAllState();
}

void RefillArgs(benchmark::internal::Benchmark* b) {
  for (int64_t n = 256; n <= 32768; n *= 2)
    for (int64_t precision : {10, 8, 3, 4}) b->Args({n, precision});
}

}  // namespace

BENCHMARK(BM_FilterTenMinutesStereoHd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SoxSincTenMinutesStereo)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RealtimeRefill)->Apply(RefillArgs)->Unit(benchmark::kMillisecond);
