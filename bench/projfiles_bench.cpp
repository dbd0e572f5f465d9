// Saving and loading a VIP is on the path of every File > Save and every
// open: a large arrangement (64 tracks, 10,000 objects with curves) must
// stay well below a tenth of a second either way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

namespace {

constexpr int kTracks = 64;
constexpr int kObjects = 10000;
constexpr int kSources = 8;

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

  Fixture() {
    SetUiServices(&quiet);
    InstallMixer();
    std::string pattern = (std::filesystem::temp_directory_path() / "tess-bench-XXXXXX").string();
    dir = std::string(mkdtemp(pattern.data())) + "/";
    InitSampleBase();
    TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = dir;
    ProjektInfo* sources[kSources];
    for (int s = 0; s < kSources; s++) {
      NewProjekt r{};
      r.np_Length = 1'000'000;
      r.np_Bits = 16;
      r.np_Mode = MEM_HD;
      r.np_Tracks = 2;
      r.np_Name = "SRC" + std::to_string(s) + ".HDP";
      r.np_Directory = dir;
      r.np_Kind = PROJEKT_PHYSICAL;
      r.np_Rate = 44100;
      sources[s] = MakeProjekt(&r);
      SaveProjekt(sources[s]);
    }
    NewProjekt r{};
    r.np_Length = 100'000'000;
    r.np_Bits = 16;
    r.np_Mode = MEM_RAM;
    r.np_Tracks = kTracks;
    r.np_Name = "BIG.VIP";
    r.np_Directory = dir;
    r.np_Kind = PROJEKT_VIRTUAL;
    r.np_Rate = 44100;
    r.np_FirstRecordTrack = kTracks;
    r.np_VIPType = 9;
    vip = MakeProjekt(&r);
    for (int i = 0; i < kObjects; i++) {
      SampleInfo* track = GetTrack(vip, i % kTracks);
      ProjektInfo* source = sources[i % kSources];
      PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
      o->ple_Projekt = source;
      o->ple_Sample = LockSample(GetTrack(source, i % 2));
      o->ple_StartSample = (i * 37) % 900'000;
      o->ple_EndSample = o->ple_StartSample + 50'000;
      o->ple_Position = (i / kTracks) * 60'000;
      o->ple_EndPosition = o->ple_Position + 50'000;
      std::snprintf(o->ple_Name, sizeof o->ple_Name, "Object %d", i);
      InsertObjectSorted(o, track);
    }
    for (int t = 0; t < kTracks; t++)
      for (int k = 0; k < 20; k++) InsertAutomationPoint(GetTrack(vip, t), k * 44100, k * 100, 0, k % 2, 1);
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
  Fixture f;
  for (auto _ : state) {
    if (!SaveVIP(f.vip)) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.dir + "BIG.VIP"));
}
BENCHMARK(BM_SaveBigVip)->Unit(benchmark::kMillisecond);

void BM_LoadBigVip(benchmark::State& state) {
  Fixture f;
  SaveVIP(f.vip);
  const std::string path = f.dir + "BIG.VIP";
  DeleteProjekt(f.vip);
  f.vip = nullptr;
  for (auto _ : state) {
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
    if (objects != kObjects) state.SkipWithError("objects lost");
    DeleteProjekt(p);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadBigVip)->Unit(benchmark::kMillisecond);

}  // namespace
