// The FFT filter's plot painted into the dialog's back buffer on Qt's
// offscreen platform: the whole plot at n 32768 with all three curves, and
// a stroke's move (the curve drawn, then its span repainted). No peer draws
// this plot; the aims are a frame (16 ms) for the whole and 4 ms a move.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>

#include "model/project/corestate.h"
#include "model/state/state.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_display.h"
#include "spectral/fft_filter_words.h"
#include "spectral/ui/fft_plot_image.h"

namespace {

void EnsureApp() {
  if (QGuiApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_fft_plot";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

void Prepare(int32_t n) {
  ResetAllState();
  InitSampleBase();
  FFTSettings = FFTFilterSettings{};
  FFTSettings.Resolution = n;
  FFTSettings.Number_Figures = 3;
  FFTWords.displayResolution = n;
  FFTWords.rate = 44100;
  FFTWords.firstAllocation = 1;
  AllocFFTFilterBuffers();
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k <= n / 2; ++k) FFTStore.spectrum[m][k] = 1.0f + 1000.0f / (1 + k % 97);
  RecomputeFFTResults();
  SpectrumMin = 1.0f;
  SpectrumMax = 1001.0f;
}

// The display at N 32768 on the axis of the benchmark's arg: 1 linear, 2
// log frequency.
void Start(benchmark::State& state) {
  EnsureApp();
  Prepare(32768);
  FFTSettings.Freq_lin_vs_log = static_cast<int16_t>(state.range(0));
}

void BM_FullRepaint32768(benchmark::State& state) {
  Start(state);
  FFTDisplay plot(FFTFilterDisplaySources());
  plot.Setup(40, 330);
  QImage image(760, 610, QImage::Format_RGB32);
  const QFont font;
  for (auto _ : state) PaintPlotScene(image, plot.Draw(FFTDisplay::kLeft, FFTDisplay::kRight), font);
  ResetAllState();
}

// One mouse move of a stroke 30 pixels on: the curve under it drawn, its
// span repainted.
void BM_StrokeMove32768(benchmark::State& state) {
  Start(state);
  FFTDisplay plot(FFTFilterDisplaySources());
  plot.Setup(40, 330);
  QImage image(760, 610, QImage::Format_RGB32);
  const QFont font;
  PaintPlotScene(image, plot.Draw(FFTDisplay::kLeft, FFTDisplay::kRight), font);
  int x = 450;
  plot.ButtonDown(x, 150);
  plot.MouseMove(x, 150);
  for (auto _ : state) {
    x = x >= 600 ? 420 : x + 30;
    for (const PlotSpan& s : plot.MouseMove(x, 150 + x % 40))
      PaintPlotScene(image, s.whole ? plot.Draw(FFTDisplay::kLeft, FFTDisplay::kRight) : plot.Draw(s.left, s.right), font);
  }
  ResetAllState();
}

}  // namespace

BENCHMARK(BM_FullRepaint32768)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeMove32768)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
