// One 8000-frame played buffer of a stereo sine drawn into an 800 x 600
// back buffer in each of the oscillograph's modes (waveform, bold waveform
// with grid, phase dots, phase lines), as the window does when a buffer
// comes back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/transport/oscillograph.h"
#include "engine/ui/osci_image_canvas.h"

namespace {

struct Mode {
  int16_t phase, lines, grid, width;
};
constexpr Mode kModes[] = {{0, 0, 0, 1}, {0, 0, 1, 2}, {1, 0, 0, 1}, {1, 1, 0, 1}};

void BM_DrawOneBuffer(benchmark::State& state) {
  const Mode m = kModes[state.range(0)];
  std::vector<int16_t> buffer;
  for (int i = 0; i < 8000; ++i) {
    // Each buffer of the run starts at another phase, so each triggers.
    const double a = 2 * M_PI * i / 91.0;
    buffer.push_back(static_cast<int16_t>(20000 * std::sin(a)));
    buffer.push_back(static_cast<int16_t>(15000 * std::sin(a + 0.7)));
  }
  OsciImageCanvas canvas;
  canvas.image = QImage(800, 600, QImage::Format_RGB32);
  Osci.phase = m.phase;
  Osci.lines = m.lines;
  Osci.grid = m.grid;
  Osci.lineWidth = m.width;
  PaintOscillograph(canvas, 800, 600);
  for (auto _ : state) {
    DrawOscillographBuffer(canvas, buffer.data(), 8000, kOsciPlayValues / 2);
    benchmark::DoNotOptimize(canvas.image.constBits());
  }
  state.SetLabel(m.phase ? (m.lines ? "phase lines" : "phase dots") : (m.grid ? "bold waveform, grid" : "waveform"));
}
BENCHMARK(BM_DrawOneBuffer)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
