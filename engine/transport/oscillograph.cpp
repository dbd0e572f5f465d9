/*
 * Turns blocks of interleaved 16-bit stereo into a picture on an OsciCanvas, as a triggered
 * waveform or as a phase picture of dots or lines. The layout goes into the shared Osci state, and
 * the grid and the buffer drawing work from it, so nothing is drawn until a layout has found room.
 * Each drawn buffer first removes the previous picture, using what Osci stored of it, then stores
 * and draws its own.
 */
#include "engine/transport/oscillograph.h"

#include <algorithm>

#include "model/base/settings.h"

void LayoutOscillograph(int32_t w, int32_t h) {
  OscilloscopeState& o = Osci;
  o.traceCount = 0;
  o.dotCount = 0;
  o.drawable = w >= kOsciMinWidth && h >= kOsciMinHeight;
  if (!o.drawable) return;
  o.left = 10;
  o.top = 50;
  // Rounding down to a multiple of ten makes the ten grid steps come out even: w = 335 gives right
  // = 320 and stepX = 31, so the last line falls on the edge.
  o.right = (w - 10) - ((w - 10) % 10);
  o.bottom = (h - 10) - ((h - 10) % 10);
  o.stepX = (o.right - 10) / 10;
  o.stepY = (o.bottom - 50) / 10;
  // One channel at full scale spans half the way to the edge, the sum of two all of it: with
  // bottom = 250 the divisor is 655, 32767 moves 50 rows and 65534 moves 100.
  o.yDivisor = 65536 / ((o.bottom - 50) / 2);
  o.xDivisor = 65536 / ((o.right - 10) / 2);
  o.yCentre = (o.bottom - 50) / 2 + 50;
  o.xCentre = (o.right - 10) / 2 + 10;
  // Room for every column of the area, whatever its width.
  const size_t columns = static_cast<size_t>(o.right - o.left);
  o.trace.resize(columns);
  o.dots.resize(kOsciPlayValues / 2);
  o.line.resize(std::max(columns + 1, static_cast<size_t>(kOsciPlayValues / 2)));
}

// Both loops share one skip budget. The values 5, -3, -1, 4, 9 skip three, trigger on the 4 and
// start at index 4; a trigger on the last value makes start equal to count.
OsciTrigger FindOsciTrigger(const int16_t* v, int32_t count) {
  OsciTrigger t;
  int32_t i = 0;
  while (i < count && v[i] >= 0 && t.skipped < kOsciTriggerSearch) ++i, ++t.skipped;
  while (i < count && v[i] <= 0 && t.skipped < kOsciTriggerSearch) ++i, ++t.skipped;
  t.triggered = i < count && v[i] > 0 && t.skipped < kOsciTriggerSearch;
  t.start = t.triggered ? i + 1 : i;
  return t;
}

void DrawOscillographGrid(OsciCanvas& c) {
  const OscilloscopeState& o = Osci;
  if (!o.drawable) return;
  const uint32_t color = TheSettings.OsciGridColor;
  for (int pass = 0; pass < o.lineWidth; ++pass) {
    for (int32_t x = o.left; x <= o.right && o.stepX > 0; x += o.stepX) {
      const OsciPoint line[2] = {{x + pass, o.top}, {x + pass, o.bottom}};
      c.Polyline(line, 2, color);
    }
    for (int32_t y = o.top; y <= o.bottom && o.stepY > 0; y += o.stepY) {
      const OsciPoint line[2] = {{o.left, y + pass}, {o.right, y + pass}};
      c.Polyline(line, 2, color);
    }
  }
}

void PaintOscillograph(OsciCanvas& c, int32_t w, int32_t h) {
  LayoutOscillograph(w, h);
  Osci.traceState = 0;
  if (!Osci.drawable) return;
  // Fill leaves out its bottom row, yet the lowest grid line lies on bottom and, two pixels wide,
  // on bottom + 1 as well.
  c.Fill(Osci.left, Osci.top, Osci.right, Osci.bottom + 2, TheSettings.OsciBackColor);
  if (Osci.grid) DrawOscillographGrid(c);
}

namespace {

// The stored waveform as a line, from (left, first y) through each column,
// shifted down by dy.
int32_t TraceLine(int32_t dy) {
  OscilloscopeState& o = Osci;
  o.line[0] = {o.left, o.firstY + dy};
  for (int32_t k = 0; k < o.traceCount; ++k) o.line[static_cast<size_t>(k) + 1] = {o.left + k, o.trace[k] + dy};
  return o.traceCount + 1;
}

void DrawTrace(OsciCanvas& c, uint32_t color) {
  for (int pass = 0; pass < Osci.lineWidth; ++pass) c.Polyline(Osci.line.data(), TraceLine(pass), color);
}

}  // namespace

void DrawOscillographBuffer(OsciCanvas& c, const int16_t* data, int32_t frames, int32_t maxPairs) {
  OscilloscopeState& o = Osci;
  if (!o.drawable || !data || frames <= 0) return;
  const int32_t values = frames * 2;
  const int32_t pairs = std::min(std::min(frames, kOsciPlayValues) / 2, maxPairs);
  OsciTrigger trigger;
  if (!o.phase) trigger = FindOsciTrigger(data, values);
  else trigger.triggered = true;
  // After a triggered buffer, one with a late or missing trigger is still drawn. Once an
  // untriggered one is shown (state 2), or after a paint (state 0), such buffers are dropped until
  // a trigger comes within kOsciTriggerDraw values.
  if (trigger.skipped >= kOsciTriggerDraw && o.traceState != 1) return;
  if (!o.phase && o.traceState != 0) DrawTrace(c, TheSettings.OsciBackColor);
  o.traceState = 1;
  if (!o.phase) {
    // The waveform ends at the buffer's last value when it is shorter than the area.
    const int32_t start = trigger.start;
    o.traceCount = 0;
    if (start < values) {
      o.firstY = OsciWaveY(data[start]);
      // The value at start is already firstY: 600 values with start at 200 leave 399 columns.
      const int32_t columns = std::min(o.right - o.left, values - start - 1);
      for (int32_t k = 0; k < columns; ++k) o.trace[k] = OsciWaveY(data[start + 1 + k]);
      o.traceCount = columns;
      DrawTrace(c, TheSettings.OsciWaveColor);
    }
  } else if (!o.lines) {
    // Each dot of the last picture goes before its successor is set; the
    // background's colour, so that no dot stays behind on any background.
    for (int32_t i = 0; i < pairs; ++i) {
      if (i < o.dotCount) c.Pixel(o.dots[i].x, o.dots[i].y, TheSettings.OsciBackColor);
      o.dots[i] = OsciPhasePoint(data[2 * i], data[2 * i + 1]);
      c.Pixel(o.dots[i].x, o.dots[i].y, kOsciDotColor);
    }
    // A shorter buffer leaves old dots beyond its own pairs.
    for (int32_t i = pairs; i < o.dotCount; ++i) c.Pixel(o.dots[i].x, o.dots[i].y, TheSettings.OsciBackColor);
    o.dotCount = pairs;
  } else {
    c.Fill(o.left, o.top, o.right, o.bottom, TheSettings.OsciBackColor);
    for (int32_t i = 0; i < pairs; ++i) o.dots[i] = OsciPhasePoint(data[2 * i], data[2 * i + 1]);
    o.dotCount = pairs;
    c.Polyline(o.dots.data(), pairs, TheSettings.OsciWaveColor);
  }
  if (o.grid) DrawOscillographGrid(c);
  if (!trigger.triggered) o.traceState = 2;
}
