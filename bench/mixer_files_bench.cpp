// The mixer's files and automation: Track Bouncing's road (the dialog's OK
// into BounceProjekt) over a ten-minute eight-track VIP of HD wave files
// beside sox mixing the same files (`sox -D -m -v 1 ...`), in one run; the
// automation's work per output buffer (SendAutomationValues over 64 tracks
// with six active curves each and the follow of eight strips), as a share of
// one 8000-frame buffer's duration at 44.1 kHz; and a 999-track mixer setup
// saved and loaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_vip.h"
#include "engine/playunit.h"
#include "engine/vip/bounce.h"
#include "engine/vip/install.h"
#include "mixer/automation.h"
#include "mixer/automation_play.h"
#include "mixer/console.h"
#include "mixer/install.h"
#include "mixer/setup_file.h"
#include "mixer/strips.h"
#include "mixer/window_rules.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/profile/profile.h"
#include "platform/ui/services.h"

namespace {

constexpr int kTracks = 8;
constexpr int kRate = 44100;
constexpr int32_t kLength = 10 * 60 * kRate;
constexpr int32_t kBuffer = 8000;

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The bounce's file dialog answered with the name of this run.
struct BenchUi final : UiServices {
  std::string path;
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest&) override { return FileDialogResult{path, 1}; }
};
BenchUi g_ui;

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
  InstallMixer();
  SetUiServices(&g_ui);
  TheSettings.StudioBuffer = kBuffer;
  f.vip = bench::MakeNoiseHdVip(kTracks, kLength, kRate, "BSRC", &f.files);
  return f;
}

void Frames(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kLength);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kLength) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// "Complete Project", one stereo file: the dialog's OK as 32960 runs it.
void BM_TrackBouncing(benchmark::State& state) {
  Fixture& f = Setup();
  TheSettings.Flags &= ~FLAGS_BOUNCE_MAXAMP;
  TrackBounceChoice c = OpenTrackBounce(f.vip);
  c.tb_Range = 1;
  c.tb_TwoMono = false;
  for (auto _ : state) {
    state.PauseTiming();
    g_ui.path = bench::Dir() + "/BOUNCE.HDP";
    state.ResumeTiming();
    if (!AcceptTrackBounce(f.vip, c)) state.SkipWithError("nothing to bounce");
    ProjektInfo* out = BounceProjekt(f.vip, 1, 0, 1, 0, 0);
    if (!out) state.SkipWithError("the bounce failed");
    state.PauseTiming();
    if (out) DeleteProjekt(out);
    std::filesystem::remove_all(bench::Dir() + "/BOUNCE.HDP");
    for (const auto& e : std::filesystem::directory_iterator(bench::Dir()))
      if (e.path().filename().string().rfind("BOUNCE", 0) == 0) std::filesystem::remove(e.path());
    state.ResumeTiming();
  }
  Frames(state);
}
BENCHMARK(BM_TrackBouncing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->ComputeStatistics("min", Least);

void BM_SoxMix(benchmark::State& state) {
  Fixture& f = Setup();
  if (bench::SoxMix(state, f.files, bench::Dir() + "/soxmix.wav")) Frames(state);
}
BENCHMARK(BM_SoxMix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
    ->ComputeStatistics("min", Least);

// --- automation per buffer


ProjektInfo* AutomationVip() {
  static ProjektInfo* vip = nullptr;
  if (vip) return vip;
  Setup();
  vip = CreateNewVIP(9, 64);
  vip->pi_Size = kLength;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
    t->si_TrackFlags |= TRK_SHOWVOLUME | TRK_SHOWPAN;
    t->si_Mix.mt_Flags |= MT_AUTOREAD;
    for (int n = 0; n < kAutomationSlots; n++) {
      if (n >= 2) t->si_Automation[n].as_Flags = AS_SHOWN | AS_ACTIVE;
      // A point every ten seconds: sixty along the curve.
      for (int32_t x = 0; x < kLength; x += 10 * kRate)
        MixerInsertAutomationPoint(t, x, (x / kRate * 97 + n * 1000) % 30000 - 15000, 0, n, 1);
    }
  }
  return vip;
}

void BM_AutomationPerBuffer(benchmark::State& state) {
  ProjektInfo* vip = AutomationVip();
  AutomationLinkFlags = AUTOLINK_SEND;
  MixerSetMixerProjekt(vip);
  if (!TheMixerDlg) MixerToggleWindow();
  PlayUnit unit{};
  unit.pu_Projekt = vip;
  unit.pu_Master = 1;
  unit.pu_SamplesPerBuffer = kBuffer;
  unit.pu_WindowEnd = kLength;
  if (!TheMixerDlg) {
    state.SkipWithError("no mixer window: the strips would not follow");
    return;
  }
  MixerResetAutomationSendState(vip);
  int32_t position = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    MixerSendAutomationValues(vip, position, position / 44);
    FollowAutomation(&unit, position);
    position = (position + kBuffer) % kLength;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The share of one buffer's playing time the work takes (goal: under 1 %).
  state.counters["buffer_share_%"] =
      100.0 * seconds / static_cast<double>(state.iterations()) / (static_cast<double>(kBuffer) / kRate);
}
BENCHMARK(BM_AutomationPerBuffer)->Unit(benchmark::kMicrosecond);

// --- a 999-track setup

ProjektInfo* BigVip() {
  static ProjektInfo* vip = nullptr;
  if (vip) return vip;
  Setup();
  vip = CreateNewVIP(4, 999);
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_Mix.mt_FaderPos = 77;
  return vip;
}

void BM_SaveSetup999(benchmark::State& state) {
  ProjektInfo* vip = BigVip();
  if (TheMixerDlg) CloseMixerWindow();
  MixerSetMixerProjekt(vip);
  const std::string path = bench::Dir() + "/big.mix";
  // Argument 1: a new file each time; 0: saved over the last one.
  const bool fresh = state.range(0) == 1;
  SaveMixSetupTo(path);
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      std::filesystem::remove(path);
      state.ResumeTiming();
    }
    if (!SaveMixSetupTo(path)) state.SkipWithError("not saved");
  }
}
BENCHMARK(BM_SaveSetup999)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSetup999(benchmark::State& state) {
  ProjektInfo* vip = BigVip();
  if (TheMixerDlg) CloseMixerWindow();
  MixerSetMixerProjekt(vip);
  const std::string path = bench::Dir() + "/big.mix";
  if (!std::filesystem::exists(path)) SaveMixSetupTo(path);
  for (auto _ : state)
    if (!LoadMixSetupFrom(path)) state.SkipWithError("not loaded");
}
BENCHMARK(BM_LoadSetup999)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
