// Saving and loading a VIP is on the path of every File > Save and every
// open: a large arrangement (64 tracks, 10,000 objects with curves) must
// stay well below a tenth of a second either way, and 100,000 objects take
// ten times as long, not more. The load is measured cold, as after starting
// the program: the model fresh, the source projects closed and every file
// dropped from the system's cache, so the load opens its sources from disk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/services/mixer.h"
#include "model/project/objects.h"
#include "mixer/install.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/projfile/projfile_tracks.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/base/settings.h"
#include "platform/file/file.h"
#include "platform/ui/services.h"
#include "bench/bench_support.h"
#include "bench/big_vip.h"
#include "bench/paired.h"

namespace {

class Quiet : public UiServices {
 public:
  UiAnswer ShowMessageBox(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "bench: %s\n", r.text.c_str());
    return UiAnswer::Closed;
  }
};

struct Fixture {
  Quiet quiet;
  std::string dir;
  ProjektInfo* vip = nullptr;

  int objects;

  explicit Fixture(int objectCount) : objects(objectCount) {
    SetUiServices(&quiet);
    InstallMixer();
    std::string pattern = (std::filesystem::temp_directory_path() / "tess-bench-XXXXXX").string();
    dir = std::string(mkdtemp(pattern.data())) + "/";
    InitSampleBase();
    TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = dir;
    vip = bench::MakeBigVip(dir, objects);
  }
  ~Fixture() {
    for (CountedList* l : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
      while (auto* p = FirstEntry<ProjektInfo>(&l->list)) DeleteProjekt(p);
    FreeSampleBase();
    std::filesystem::remove_all(dir);
    SetUiServices(nullptr);
  }
};

void BM_SaveBigVip(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!SaveVIP(f.vip)) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.dir + "BIG.VIP"));
}
BENCHMARK(BM_SaveBigVip)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Closes every project and starts the model afresh with every file of the
// folder out of the system's cache.
void ColdStart(const std::string& dir) {
  for (CountedList* l : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
    while (auto* p = FirstEntry<ProjektInfo>(&l->list)) DeleteProjekt(p);
  FreeSampleBase();
  InitSampleBase();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = dir;
  for (const auto& e : std::filesystem::directory_iterator(dir)) bench::Evict(e.path().string());
}

void BM_LoadBigVip(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  SaveVIP(f.vip);
  const std::string path = f.dir + "BIG.VIP";
  f.vip = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    ColdStart(f.dir);
    state.ResumeTiming();
    std::string name = path;
    HMMIO file = MyOpenFile(name, MMIO_READ, 1);
    ProjektInfo* p = LoadProjektFile(path, file, 0);
    Close(file);
    if (!p) {
      state.SkipWithError("load failed");
      break;
    }
    state.PauseTiming();
    int objects = 0;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) objects += t->si_Objects.count;
    if (objects != f.objects) state.SkipWithError("objects lost");
    if (TheSampleBase->sb_Projekts.count != bench::kBigVipSources) state.SkipWithError("sources not opened");
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(f.objects);
}
BENCHMARK(BM_LoadBigVip)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The load as a user meets it: a fresh process (vipload_child, beside this
// program) with every file dropped from the system's cache. The time is the
// child's own from opening the file to the loaded VIP; whole_process_ms is
// from its start to its exit, start-up included. The second argument 1 adds
// the undo level the frame makes when it next idles after the load.
void BM_LoadBigVipFreshProcess(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  SaveVIP(f.vip);
  const std::string path = f.dir + "BIG.VIP";
  // Closed here, as after the user's start of the program: a copy that holds
  // the files open makes them read-only in the child (which then fails).
  ColdStart(f.dir);
  f.vip = nullptr;
  const std::string child =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vipload_child").string();
  const std::string timeFile = bench::Dir() + "/vipload.ns";
  std::vector<std::string> args = {child, f.dir, path, std::to_string(f.objects), timeFile};
  if (state.range(1)) args.push_back("idle");
  double whole = 0;
  for (auto _ : state) {
    for (const auto& e : std::filesystem::directory_iterator(f.dir)) bench::Evict(e.path().string());
    const auto start = std::chrono::steady_clock::now();
    if (bench::RunQuiet(child, args) != 0) {
      state.SkipWithError("the child's load failed");
      break;
    }
    whole += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    long long ns = 0;
    if (FILE* in = std::fopen(timeFile.c_str(), "r")) {
      if (std::fscanf(in, "%lld", &ns) != 1) ns = 0;
      std::fclose(in);
    }
    state.SetIterationTime(static_cast<double>(ns) / 1e9);
  }
  state.counters["whole_process_ms"] = whole / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["objects"] = static_cast<double>(f.objects);
}
BENCHMARK(BM_LoadBigVipFreshProcess)->Args({10000, 0})->Args({100000, 0})->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The saves of a fresh process (vipload_child "saves"): it loads the VIP and
// saves it over itself several times. The first saves must not cost more than
// the later ones (the goal is 1.2), whatever memory the process had before.
// Counters in milliseconds, medians over the iterations: the first save, the
// second, the last, and first_ratio = first / last.
void BM_SavesInFreshProcess(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  SaveVIP(f.vip);
  const std::string path = f.dir + "BIG.VIP";
  const std::string child =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vipload_child").string();
  const std::string timeFile = bench::Dir() + "/vipsaves.ns";
  // Closed here: a copy that holds the files open makes them read-only in
  // the child.
  ColdStart(f.dir);
  f.vip = nullptr;
  const std::vector<std::string> args = {child, f.dir, path, std::to_string(f.objects), timeFile, "saves"};
  std::vector<double> first, second, last;
  for (auto _ : state) {
    if (bench::RunQuiet(child, args) != 0) {
      state.SkipWithError("the child's saves failed");
      break;
    }
    std::vector<double> ms;
    if (FILE* in = std::fopen(timeFile.c_str(), "r")) {
      for (long long ns = 0; std::fscanf(in, "%lld", &ns) == 1;) ms.push_back(static_cast<double>(ns) / 1e6);
      std::fclose(in);
    }
    if (ms.size() < 4) {
      state.SkipWithError("the child gave no save times");
      break;
    }
    first.push_back(ms[1]);
    second.push_back(ms[2]);
    last.push_back(ms.back());
    state.SetIterationTime(ms[1] / 1e3);
  }
  if (first.empty()) return;
  state.counters["first_ms"] = bench::MedianOf(first);
  state.counters["second_ms"] = bench::MedianOf(second);
  state.counters["last_ms"] = bench::MedianOf(last);
  state.counters["first_ratio"] = bench::MedianOf(first) / bench::MedianOf(last);
}
BENCHMARK(BM_SavesInFreshProcess)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
