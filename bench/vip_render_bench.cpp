// Items are frames; "realtime" is how many times faster than 44.1 kHz one
// core renders them. One buffer of 8000 frames of a VIP of 32 stereo tracks,
// each playing one object of a RAM source with a fade-in and a fade-out, half
// of them under a volume curve, through neutral strips and master: the work
// RenderVipBuffer does for each buffer played. 8000 frames last 181 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dither.h"
#include "engine/playunit.h"
#include "engine/vip/install.h"
#include "engine/vip/objmix.h"
#include "engine/vip/viprender.h"
#include "mixer/automation.h"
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

constexpr int kTracks = 32;
constexpr int32_t kFrames = 8000;
constexpr int kRate = 44100;
constexpr int32_t kLength = 400000;

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

ProjektInfo* Source() {
  NewProjekt r{};
  r.np_Length = kLength;
  r.np_Bits = 16;
  r.np_Mode = MEM_RAM | MEM_STEREO;
  r.np_Tracks = 1;
  r.np_Name = "BENCHSRC.RAP";
  r.np_Directory = "/tmp/";
  r.np_Kind = PROJEKT_PHYSICAL;
  r.np_Show = 0;
  r.np_Rate = kRate;
  ProjektInfo* p = MakeProjekt(&r);
  SampleInfo* s = GetTrack(p, 0);
  std::vector<int16_t> v(static_cast<size_t>(s->si_Length));
  uint32_t seed = 1;
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 20001 - 10000);
  }
  VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, "BENCH", __LINE__, 0);
  WriteSamples(vp, v.data(), static_cast<int32_t>(v.size()));
  FreeSamplePointer(vp, "BENCH", __LINE__);
  return p;
}

ProjektInfo* TheSource() {
  static ProjektInfo* source = Source();
  return source;
}

PlayUnit* Setup() {
  static PlayUnit* unit = nullptr;
  if (unit) return unit;
  InitSampleBase();
  InitVIPTypeTable();
  InstallVipPlay();
  TheSettings.StudioBuffer = kFrames;
  ProjektInfo* src = TheSource();
  ProjektInfo* vip = CreateNewVIP(9, kTracks);
  vip->pi_Size = kLength;
  vip->pi_Rate = kRate;
  vip->pi_CardMode = VIPCARDS_SINGLE;
  int i = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), ++i) {
    t->si_TrackFlags &= ~TRK_RECORD;
    PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(GetTrack(src, 0));
    o->ple_StartSample = 1000 * i;
    o->ple_EndSample = 1000 * i + 300000;
    o->ple_Position = 0;
    o->ple_EndPosition = 300000;
    o->ple_FadeIn = 40000;
    o->ple_FadeOut = 40000;
    o->ple_FadeInCurve = static_cast<int8_t>(i % 2 ? 50 : 0);
    InsertObjectSorted(o, t);
    if (i % 2) {
      t->si_TrackFlags |= TRK_SHOWVOLUME;
      for (int32_t x = 5000; x < kLength; x += 7000) MixerInsertAutomationPoint(t, x, (x / 7) % 30000, 0, 0, 1);
    }
  }
  unit = &PlayUnits[0];
  unit->pu_Index = 0;
  unit->pu_Master = 1;
  SetupProjektPlayUnit(unit, vip, -1, 0);
  vip->pi_PlayOptions = 0;  // loops: every buffer renders
  return unit;
}

void Render(benchmark::State& state, int32_t precision) {
  PlayUnit* unit = Setup();
  InternalPrecision = precision;
  unit->pu_RenderPos = 20000;  // inside the fades
  RenderVip(unit, 0);
  int64_t energy = 0;
  for (int32_t i = 0; i < 2 * kFrames; ++i) energy += std::abs(unit->pu_Buffers[unit->pu_RingIndex][i]);
  if (energy < 2 * kFrames * 1000LL || unit->pu_RenderPos != 20000 + kFrames) {
    state.SkipWithError("the buffer was not rendered");
    return;
  }
  unit->pu_RenderPos = 20000;
  for (auto _ : state) {
    if (unit->pu_RenderPos > 300000) unit->pu_RenderPos = 20000;
    benchmark::DoNotOptimize(RenderVip(unit, 0));
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kFrames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// One hour of 32 stereo tracks, each a row of objects of the same source one
// after the other, every track under a volume curve with a point each half
// second and every fourth also under a pan curve: a buffer at 60 s, 900 s and
// 1 h of it should cost the same, whatever lies behind the position.
constexpr int32_t kHour = 3600 * kRate;
constexpr int32_t kObject = 300000;

PlayUnit* SetupHour() {
  static PlayUnit* unit = nullptr;
  if (unit) return unit;
  Setup();
  ProjektInfo* source = TheSource();
  ProjektInfo* vip = CreateNewVIP(9, kTracks);
  vip->pi_Size = kHour;
  vip->pi_Rate = kRate;
  vip->pi_CardMode = VIPCARDS_SINGLE;
  int i = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), ++i) {
    t->si_TrackFlags &= ~TRK_RECORD;
    for (int32_t at = 0; at + kObject <= kHour; at += kObject) {
      PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
      o->ple_Projekt = source;
      o->ple_Sample = LockSample(GetTrack(source, 0));
      o->ple_StartSample = 1000 * i;
      o->ple_EndSample = 1000 * i + kObject;
      o->ple_Position = at;
      o->ple_EndPosition = at + kObject;
      o->ple_FadeIn = 4000;
      o->ple_FadeOut = 4000;
      InsertObjectSorted(o, t);
    }
    t->si_TrackFlags |= TRK_SHOWVOLUME;
    for (int32_t x = 5000; x < kHour; x += kRate / 2) MixerInsertAutomationPoint(t, x, (x / 7) % 30000, 0, 0, 1);
    if (i % 4 == 0) {
      t->si_TrackFlags |= TRK_SHOWPAN;
      for (int32_t x = 9000; x < kHour; x += kRate / 2) MixerInsertAutomationPoint(t, x, (x / 3) % 60000 - 30000, 0, 1, 1);
    }
  }
  unit = &PlayUnits[1];
  unit->pu_Index = 1;
  unit->pu_Master = 1;
  SetupProjektPlayUnit(unit, vip, -1, 0);
  vip->pi_PlayOptions = 0;
  return unit;
}

void BM_RenderVipBufferAt(benchmark::State& state) {
  PlayUnit* unit = SetupHour();
  InternalPrecision = PRECISION_INT16;
  // Just before the end the last object may be past; a little earlier keeps
  // every position's buffer the same work.
  const int32_t at = std::min<int32_t>(static_cast<int32_t>(state.range(0)) * kRate, kHour - 20 * kFrames);
  unit->pu_RenderPos = at;
  RenderVip(unit, 0);
  if (unit->pu_RenderPos != at + kFrames) {
    state.SkipWithError("the buffer was not rendered");
    return;
  }
  for (auto _ : state) {
    // A few buffers on from the position, as a play goes, then back.
    if (unit->pu_RenderPos >= at + 8 * kFrames) unit->pu_RenderPos = at;
    benchmark::DoNotOptimize(RenderVip(unit, 0));
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_RenderVipBuffer16(benchmark::State& state) { Render(state, PRECISION_INT16); }
void BM_RenderVipBufferFloat(benchmark::State& state) { Render(state, PRECISION_FLOAT); }
BENCHMARK(BM_RenderVipBuffer16)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_RenderVipBufferFloat)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_RenderVipBufferAt)->Arg(60)->Arg(900)->Arg(3600)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ComputeStatistics("min", Least);

}  // namespace
