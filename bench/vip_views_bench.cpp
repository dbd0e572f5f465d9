// The VIP views at their heaviest: a whole window of 16 VIP tracks with 2,000
// and 8,000 objects each over one hour, drawn in a 1920-pixel window at full
// zoom-out (each object's source from overview level 2; at 8,000 several
// objects share every pixel column); and the header meters of 64 tracks fed
// and decayed as the play display does at every tick. Goals: 16 ms per
// window, 0.5 ms per meter tick.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "view/headers.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"

namespace {

// One hour at 44.1 kHz is 158,760,000 frames; doubled for two channels it is 317,520,000 values,
// which still fits an int32_t.
constexpr int32_t kFrames = 3600 * 44100;

// Both benchmarks call this, but the function statics make one application for the whole process.
// argc and argv are static because QGuiApplication refers to them for as long as it lives.
void App() {
  static int argc = 1;
  static char name[] = "bench_vip_views";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// Gives a record that claims a length without asking for storage: CreateSampleOf gets 0 and
// si_Length is set afterwards. The length has to go back to 0 before DeleteSample, as ~HourSource
// does.
SampleInfo* Record(int32_t length, int level) {
  SampleInfo* s = CreateSampleOf(0, 16, MEM_RAM | MEM_STEREO, "", 0);
  s->si_Length = length;
  s->si_Channels = 2;
  s->si_OverviewLevel = level;
  s->si_Max = 32767;
  s->si_Min = -32768;
  return s;
}

// A stereo source of one hour whose only data is its overview level 2.
struct HourSource {
  std::vector<SampleInfo*> parts;
  SampleInfo* track = nullptr;
  HourSource() {
    const int32_t values = 2 * kFrames, level1 = OverviewLength(values), level2 = OverviewLength(level1);
    track = Record(values, 0);
    SampleInfo* l1 = Record(level1, 1);
    // Unlike the two records above, this one is created at its real length, because the loop below
    // writes values into it.
    SampleInfo* l2 = CreateSampleOf(level2, 16, MEM_RAM, "", 0);
    l2->si_Flags |= MEM_STEREO;
    l2->si_Channels = 2;
    l2->si_OverviewLevel = 2;
    VPointer* vp = CreateShortPointer(l2, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (int32_t i = 0; i < level2; i++) WriteSample(vp, static_cast<float>((i * 7919) % 32000));
    FreeVPointer(vp, __FILE__, __LINE__);
    track->si_Overview = l1;
    l1->si_Overview = l2;
    parts = {track, l1, l2};
  }
  // The links are cut first, so that each record is deleted by its own turn in the list. Levels 0
  // and 1 drop the length they only claimed; level 2 keeps its own, which matches its data.
  ~HourSource() {
    for (SampleInfo* s : parts) {
      s->si_Overview = nullptr;
      if (s->si_OverviewLevel < 2) s->si_Length = 0;
      s->si_Users = 0;
      DeleteSample(nullptr, s);
    }
  }
};

// A virtual project with its tracks and objects, all released by the destructor. The source is
// only locked by the objects, not owned, so it must outlive this.
struct Vip {
  ProjektInfo* p = nullptr;
  Vip(int tracks, int objects, SampleInfo* source) {
    p = NewProjektRecord();
    p->pi_Kind = PROJEKT_VIRTUAL;
    p->pi_Size = kFrames;
    p->pi_Rate = 44100;
    p->pi_Unit = UNIT_SAMPLES;
    p->pi_Displays = 1;
    p->pi_VisibleStartChannels[0] = 0;
    p->pi_VisibleEndChannels[0] = tracks;
    p->pi_FirstRecordTrack = tracks;
    for (int t = 0; t < tracks; t++) {
      SampleInfo* track = CreateSampleOf(0, 16, MEM_RAM, "", 0);
      track->si_Length = kFrames;
      track->si_Channels = 2;
      track->si_TrackFlags = TRK_SHOWOBJFADES | TRK_SHOWOBJVOLUME;
      track->si_Volume = 32767;
      // 2,000 objects give 79,380 frames each, 8,000 give 19,845. Zero objects must not reach the
      // division; the loop below then does not run, which is why the source may be null.
      const int32_t each = objects ? kFrames / objects : 0;
      for (int i = 0; i < objects; i++) {
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
        e->ple_Sample = LockSample(source);
        e->ple_Projekt = nullptr;
        // With 2,000 objects the first covers 0 to 87,318 and the second starts at 79,380: the
        // 7,938 frames they share are exactly the length of each fade.
        e->ple_Position = i * each;
        e->ple_EndPosition = i * each + each + each / 10;  // overlapping the next: crossfades
        e->ple_StartSample = i * each;
        e->ple_EndSample = e->ple_StartSample + each + each / 10;
        e->ple_FadeIn = e->ple_FadeOut = each / 10;
        e->ple_Flags = i % 2 ? PLE_CROSSFADE : 0;
        e->ple_Volume = 0xC000;
        e->ple_LoopStart = e->ple_LoopEnd = 0;
        e->ple_Hotspot = 0;
        e->ple_Group = 0;
        std::snprintf(e->ple_Name, sizeof e->ple_Name, "Take%d", i);
        InsertObjectSorted(e, track);
      }
      AddTail(&p->pi_Tracks.list, track);
      // AddTail is given only the list, so the count beside it is kept by hand, here and in the
      // destructor.
      p->pi_Tracks.count++;
    }
  }
  ~Vip() {
    while (SampleInfo* t = static_cast<SampleInfo*>(RemoveHead(&p->pi_Tracks.list))) {
      FreeEntryList(&t->si_Objects);
      // The track claimed an hour it had no storage for, so its length is cleared before it is
      // deleted.
      t->si_Length = 0;
      DeleteSample(nullptr, t);
    }
    p->pi_Tracks.count = 0;
    FreeProjektRecord(p);
  }
};

void BM_DrawSixteenVipTracksOfObjects(benchmark::State& state) {
  App();
  ResetModelState();
  InitSampleBase();
  InstallVipViews();
  TheSettings.ObjectDef1 = WINFLAG_SAMPLE | WINFLAG_BACKGROUND | WINFLAG_OBJECTNAME | WINFLAG_FRAME;
  {
    // The order of declaration matters: the project goes before the source its objects lock, and
    // both go before FreeSampleBase.
    HourSource source;
    Vip vip(16, static_cast<int>(state.range(0)), source.track);
    LayoutProjektWindow(vip.p, 1920, 1080, nullptr);
    // Set after the layout, so that these values are the ones drawn: each track shows the whole
    // hour at full amplitude.
    for (SampleInfo* t = GetTrack(vip.p, 0); t; t = NextEntry(t)) {
      ViewSection& s = t->si_Sections[0];
      s.vs_StartSample = 0;
      s.vs_EndSample = kFrames;
      s.vs_MaxValue = 32767;
      s.vs_MinValue = -32768;
      s.vs_WaveZoom = 1;
    }
    vip.p->pi_RangeInfo.ri_Left = -1;
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::lightGray);  // what no part of the window covers stays the same
    for (auto _ : state) {
      QPainter dc(&image);
      DrawProjektOn(dc, vip.p, nullptr);
    }
    // Counted outside the timed loop. The light grey fill has no pure white, so a count above zero
    // shows that the drawing reached the image.
    int64_t white = 0;
    for (int y = 0; y < image.height(); y++)
      for (int x = 0; x < image.width(); x++) white += image.pixel(x, y) == qRgb(255, 255, 255);
    state.counters["frame_pixels"] = static_cast<double>(white);
  }
  FreeSampleBase();
}
// The argument is objects per track, so a window holds 32,000 or 128,000 of them.
BENCHMARK(BM_DrawSixteenVipTracksOfObjects)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_DecayTrackMetersOfSixtyFourTracks(benchmark::State& state) {
  App();
  ResetModelState();
  InitSampleBase();
  TheSettings.ObjectDef1 = WINFLAG_HEADERS | WINFLAG_METERS;
  {
    Vip vip(64, 0, nullptr);
    ViewCanvas canvas;
    canvas.Resize(1920, 1080);
    AttachCanvas(vip.p, &canvas);
    int i = 0;
    for (SampleInfo* t = GetTrack(vip.p, 0); t; t = NextEntry(t), i++) {
      // Two columns of 32 meters: number 33 lies at 204, 42, and the last one starts at 1002,
      // inside the canvas height of 1080.
      LayoutTrackMeter(vip.p, &t->si_Meter, 4 + (i / 32) * 200, 10 + (i % 32) * 32, 160, 10, METER_VISIBLE);
      t->si_Meter.lm_Decay = 0.85;
    }
    {
      // The first full drawing stays out of the measured time. The braces end this painter before
      // the loop, as an image takes one painter at a time.
      QPainter dc(&canvas.Image());
      for (SampleInfo* t = GetTrack(vip.p, 0); t; t = NextEntry(t)) DrawTrackMeter(dc, &t->si_Meter, vip.p);
    }
    int32_t tick = 0;
    for (auto _ : state) {
      // A level that rises and falls, so segments change at every tick.
      const int32_t level = (tick++ * 2311) % 32768;
      // One iteration is a whole tick, 64 peaks and one decay, so the goal reads as 500
      // microseconds. The level climbs by 2,311 to 32,354 at tick 14 and drops to 1,897 at tick
      // 15.
      for (int t = 0; t < 64; t++) SetTrackMeterPeak(vip.p, t, level, level / 2);
      DecayTrackMeters(vip.p);
    }
    // The canvas is destroyed before the project, so the project must let go of it here.
    AttachCanvas(vip.p, nullptr);
  }
  FreeSampleBase();
}
BENCHMARK(BM_DecayTrackMetersOfSixtyFourTracks)->Unit(benchmark::kMicrosecond);

}  // namespace
