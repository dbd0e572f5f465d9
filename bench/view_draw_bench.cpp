// Redrawing a whole project window at full zoom-out: 16 stereo tracks of one
// hour at 44.1 kHz in a 1920-pixel window, drawn from overview level 2. The
// tracks and level 1 are records of the right length without data (only
// level 2 is ever read at this zoom), so no hour of samples is needed.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include "model/base/list.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/base/settings.h"
#include "model/store/vpointer.h"
#include "model/state/state.h"
#include "view/layout.h"
#include "view/ui/draw/draw.h"

namespace {

constexpr int kTracks = 16;
constexpr int32_t kFrames = 3600 * 44100;

SampleInfo* Record(int32_t length, int level) {
  SampleInfo* s = CreateSampleOf(0, 16, MEM_RAM | MEM_STEREO, "", 0);
  s->si_Length = length;
  s->si_Channels = 2;
  s->si_OverviewLevel = level;
  return s;
}

struct HourProjekt {
  ProjektInfo* p = nullptr;
  std::vector<SampleInfo*> fakes;

  HourProjekt() {
    p = NewProjektRecord();
    p->pi_Kind = PROJEKT_PHYSICAL;
    p->pi_Size = kFrames;
    p->pi_Mode = MEM_RAM | MEM_STEREO;
    p->pi_Rate = 44100;
    p->pi_Unit = UNIT_SAMPLES;
    p->pi_Displays = 1;
    p->pi_VisibleStartChannels[0] = 0;
    p->pi_VisibleEndChannels[0] = kTracks;
    const int32_t values = 2 * kFrames, level1 = OverviewLength(values), level2 = OverviewLength(level1);
    for (int t = 0; t < kTracks; t++) {
      SampleInfo* track = Record(values, 0);
      SampleInfo* l1 = Record(level1, 1);
      SampleInfo* l2 = CreateSampleOf(level2, 16, MEM_RAM, "", 0);
      l2->si_Flags |= MEM_STEREO;
      l2->si_Channels = 2;
      l2->si_OverviewLevel = 2;
      VPointer* vp = CreateShortPointer(l2, 0, VP_WRITE, __FILE__, __LINE__, 0);
      for (int32_t i = 0; i < level2; i++) WriteSample(vp, static_cast<float>((i * 7919 + t * 31) % 32000));
      FreeVPointer(vp, __FILE__, __LINE__);
      track->si_Overview = l1;
      l1->si_Overview = l2;
      AddTail(&p->pi_Tracks.list, track);
      p->pi_Tracks.count++;
      fakes.push_back(track);
      fakes.push_back(l1);
      fakes.push_back(l2);
    }
    LayoutProjektWindow(p, 1920, 1080, nullptr);
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
      ViewSection& s = t->si_Sections[0];
      s.vs_StartSample = 0;
      s.vs_EndSample = kFrames;
      s.vs_MaxValue = 32767;
      s.vs_MinValue = -32768;
    }
  }
  ~HourProjekt() {
    while (RemoveHead(&p->pi_Tracks.list)) {
    }
    p->pi_Tracks.count = 0;
    for (SampleInfo* s : fakes) {
      s->si_Overview = nullptr;
      if (s->si_OverviewLevel < 2) s->si_Length = 0;
      DeleteSample(nullptr, s);
    }
    FreeProjektRecord(p);
  }
};

void BM_RedrawHourAtFullZoomOut(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_view";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  ResetModelState();
  InitSampleBase();
  TheSettings.ObjectDef1 = 5747;
  {
    HourProjekt h;
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
      QPainter dc(&image);
      DrawProjektOn(dc, h.p, nullptr);
    }
    // Shown with the figure: the waveform pixels drawn, so an empty picture cannot pass for a fast one.
    int64_t wave = 0;
    for (int y = 0; y < image.height(); y++)
      for (int x = 0; x < image.width(); x++) wave += image.pixel(x, y) == qRgb(0, 0, 0);
    state.counters["wave_pixels"] = static_cast<double>(wave);
  }
  FreeSampleBase();
}
BENCHMARK(BM_RedrawHourAtFullZoomOut)->Unit(benchmark::kMillisecond);

}  // namespace
