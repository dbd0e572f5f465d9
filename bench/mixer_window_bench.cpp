// The mixer window's work while a VIP plays: a display step (ten meter feeds
// and the decay's seven changed-segment passes into the window's buffer), a
// full paint of the large window with its 82 faders and knobs, and one
// control report through the console's dispatch. Goals: 1 ms per display
// step, 10 ms per paint, 5 us per report.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "mixer/console.h"
#include "mixer/install.h"
#include "mixer/strips.h"
#include "mixer/ui/mixer_window.h"
#include "mixer/ui/window_install.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/state/state.h"

namespace {

CMixerDlg* OpenMixerOnAVip() {
  static int argc = 1;
  static char name[] = "bench_mixer_window";
  static char* argv[] = {name, nullptr};
  if (!qApp) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
  ResetAllState();
  InitSampleBase();
  InstallMixer();
  InstallMixerWindow();
  TheSettings.ObjectDef1 |= WINFLAG_HEADERS | WINFLAG_METERS;
  ProjektInfo* vip = CreateNewVIP(6, 8);
  MixerSetMixerProjekt(vip);
  MixerToggleWindow();
  QApplication::processEvents();
  return MixerWindow();
}

void BM_MeterDisplayStep(benchmark::State& state) {
  CMixerDlg* w = OpenMixerOnAVip();
  w->repaint();
  ProjektInfo* vip = MixerProjekt();
  RepaintConsoleMeters(vip, 1);
  int32_t n = 0;
  for (auto _ : state) {
    // Levels that rise and fall across the scale, so segments change.
    const int32_t peak = (n++ * 7919) % 32767;
    for (int32_t k = 0; k < 8; k++) FeedMixerMeterPeak(vip, k, peak, (peak + 4000 * k) % 32767);
    FeedMixerMeterPeak(vip, -1, peak, 32767 - peak);
    StepMixerMeters(vip);
    benchmark::DoNotOptimize(w->MeterCanvas().constBits());
  }
  CloseMixerWindow();
}
BENCHMARK(BM_MeterDisplayStep)->Unit(benchmark::kMicrosecond);

void BM_FullPaintOfTheLargeWindow(benchmark::State& state) {
  CMixerDlg* w = OpenMixerOnAVip();
  for (auto _ : state) {
    const QImage picture = w->grab().toImage();
    benchmark::DoNotOptimize(picture.constBits());
  }
  CloseMixerWindow();
}
BENCHMARK(BM_FullPaintOfTheLargeWindow)->Unit(benchmark::kMillisecond);

// A report of an AUX send knob (0) and of a pan knob writing its track (1).
void BM_OnControlReport(benchmark::State& state) {
  OpenMixerOnAVip();
  const int id = state.range(0) ? 1024 : 1008;
  int v = 0;
  for (auto _ : state) {
    TheMixerDlg->OnControl(id, v, -1, 0);
    v = (v + 37) % 201;
  }
  state.SetLabel(state.range(0) ? "pan knob" : "AUX send knob");
  CloseMixerWindow();
}
BENCHMARK(BM_OnControlReport)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
