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
  f.vip = CreateNewVIP(9, kTracks);
  f.vip->pi_Size = kLength;
  f.vip->pi_Rate = kRate;
  f.vip->pi_MixHeadroom = 0;  // the plain sum, as sox mixes
  std::vector<int16_t> v(static_cast<size_t>(kLength));
  for (int k = 0; k < kTracks; ++k) {
    NewProjekt r{};
    r.np_Length = kLength;
    r.np_Bits = 16;
    r.np_Mode = MEM_HD | MEM_WAVE;
    r.np_Tracks = 1;
    r.np_Name = "SRC" + std::to_string(k) + ".HDP";
    r.np_Directory = bench::Dir() + "/";
    r.np_Kind = PROJEKT_PHYSICAL;
    r.np_Rate = kRate;
    ProjektInfo* src = MakeProjekt(&r);
    SampleInfo* s = GetTrack(src, 0);
    uint32_t seed = static_cast<uint32_t>(k + 1);
    for (auto& x : v) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 7001 - 3500);
    }
    VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, "BENCH", __LINE__, 0);
    WriteSamples(vp, v.data(), kLength);
    FreeSamplePointer(vp, "BENCH", __LINE__);
    WriteAllPagesForPI(src);
    f.files.push_back(s->si_Extension->se_Path);
    SampleInfo* t = GetTrack(f.vip, k);
    t->si_TrackFlags &= ~TRK_RECORD;
    PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(s);
    o->ple_StartSample = 0;
    o->ple_EndSample = kLength;
    o->ple_Position = 0;
    o->ple_EndPosition = kLength;
    InsertObjectSorted(o, t);
  }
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
  const std::string sox = bench::FindProgram("sox");
  if (sox.empty()) {
    state.SkipWithError("sox is not installed");
    return;
  }
  std::vector<std::string> args = {"sox", "-D", "-m"};
  for (const std::string& file : f.files) {
    args.push_back("-v");
    args.push_back("1");
    args.push_back(file);
  }
  args.push_back(bench::Dir() + "/soxmix.wav");
  for (auto _ : state)
    if (bench::RunQuiet(sox, args) != 0) state.SkipWithError("sox failed");
  Frames(state);
}
BENCHMARK(BM_SoxMix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->ComputeStatistics("min", Least);

}  // namespace
