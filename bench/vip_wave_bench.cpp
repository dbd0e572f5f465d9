// Items are frames; "realtime" is how many times faster than 44.1 kHz one
// core renders them. A ten-minute VIP of eight tracks, each one object of
// its own HD wave file (16-bit mono), rendered into a WAVE file by
// RenderProjektToWaveFile, beside sox mixing the same eight files
// (`sox -D -m -v 1 ...`) into a WAVE file, in one run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_vip.h"
#include "engine/playunit.h"
#include "engine/render_file.h"
#include "engine/vip/install.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

constexpr int kTracks = 8;
constexpr int kRate = 44100;
constexpr int32_t kLength = 10 * 60 * kRate;

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

struct Fixture {
  ProjektInfo* vip = nullptr;
  std::vector<std::string> files;
};

Fixture& Setup() {
  static Fixture f;
  if (f.vip) return f;
  InitSampleBase();
  InitVIPTypeTable();
  InstallVipPlay();
  TheSettings.StudioBuffer = 8000;
  f.vip = bench::MakeNoiseHdVip(kTracks, kLength, kRate, "SRC", &f.files);
  return f;
}

void Frames(benchmark::State& state, int32_t frames = kLength) {
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// The peak resident size of the process so far, in MB.
double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The argument is the seconds rendered (the peak meters on, as the settings
// start); rss_growth_MB is how far the render raised the process's peak
// resident size: flat for any length when the render keeps nothing per
// buffer.
void BM_RenderProjektToWaveFile(benchmark::State& state) {
  Fixture& f = Setup();
  TheSettings.ObjectDef1 |= 0x200;
  const int32_t frames = static_cast<int32_t>(state.range(0)) * kRate;
  const std::string out = bench::Dir() + "/vipmix.wav";
  const double before = PeakRssMb();
  for (auto _ : state)
    if (!engine::RenderProjektToWaveFile(f.vip, out, frames)) state.SkipWithError("the render failed");
  state.counters["rss_growth_MB"] = PeakRssMb() - before;
  Frames(state, frames);
}
BENCHMARK(BM_RenderProjektToWaveFile)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1)->Repetitions(3)->ComputeStatistics("min", Least);

void BM_SoxMix(benchmark::State& state) {
  Fixture& f = Setup();
  if (bench::SoxMix(state, f.files, bench::Dir() + "/soxmix.wav")) Frames(state);
}
BENCHMARK(BM_SoxMix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->ComputeStatistics("min", Least);

}  // namespace
