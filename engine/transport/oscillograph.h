#pragma once
// The oscillograph's rules without a window: the layout of its drawing area,
// the trigger on a rising zero crossing, the waveform and the phase picture
// (side signal across, mid signal upward) of one buffer of 16-bit stereo,
// and what the last picture left to erase. The window gives a canvas to draw
// on. ui thread.
#include <cstdint>
#include <vector>

struct OsciPoint {
  int32_t x, y;
};

// What the oscillograph draws on (colours are COLORREF words, red low).
class OsciCanvas {
 public:
  virtual ~OsciCanvas() = default;
  // Fills [left, right) x [top, bottom).
  virtual void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) = 0;
  virtual void Polyline(const OsciPoint* points, int32_t count, uint32_t color) = 0;
  virtual void Pixel(int32_t x, int32_t y, uint32_t color) = 0;
};

constexpr uint32_t kOsciDotColor = 0x0000FF;  // red
// The values of the phase picture of a played buffer (pairs: half of it),
// of a monitored one, and the search for a trigger.
constexpr int32_t kOsciPlayValues = 4096;
constexpr int32_t kOsciMonitorPairs = 1024;
constexpr int32_t kOsciTriggerSearch = 1000;
constexpr int32_t kOsciTriggerDraw = 100;
// Smaller client areas leave no room for the picture (a divisor would be 0).
constexpr int32_t kOsciMinWidth = 30, kOsciMinHeight = 70;

struct OscilloscopeState {
  int16_t modeless = 0;   // 1 while the modeless form is in use
  int16_t phase = 0;      // 1 phase picture, 0 waveform
  int16_t lines = 0;      // phase picture as lines (1) or dots (0)
  int16_t grid = 0;
  int16_t lineWidth = 1;  // 1 or 2 ("Bold")
  bool drawable = false;  // the last layout left room for a picture
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t stepX = 0, stepY = 0, yDivisor = 1, xDivisor = 1, yCentre = 0, xCentre = 0;
  int32_t traceState = 0;  // 0 nothing to erase, 1 a trace shown, 2 last buffer untriggered
  int32_t firstY = 0;
  int32_t traceCount = 0;     // columns of the stored waveform
  std::vector<int32_t> trace;  // the y of each column, sized to the area
  int32_t dotCount = 0;
  std::vector<OsciPoint> dots;   // the last phase picture's points
  std::vector<OsciPoint> line;   // scratch for the polylines, sized at layout
};
extern OscilloscopeState& Osci;

// The layout of a client area of width x height; the stored trace is sized
// to it and forgotten.
void LayoutOscillograph(int32_t width, int32_t height);

// The trigger of a buffer's values: skip values >= 0, then values <= 0; the
// trace starts after the first positive value that follows. Untriggered
// after kOsciTriggerSearch skipped values or at the buffer's end; start is
// then where the search ended.
struct OsciTrigger {
  int32_t start = 0;
  int32_t skipped = 0;
  bool triggered = false;
};
OsciTrigger FindOsciTrigger(const int16_t* values, int32_t count);

// Paint (or a size change): the stored trace forgotten, the layout made, the
// area filled with the background and the grid drawn when it is on.
void PaintOscillograph(OsciCanvas& canvas, int32_t width, int32_t height);
void DrawOscillographGrid(OsciCanvas& canvas);
// One buffer of interleaved 16-bit stereo, frames long; the phase picture
// takes at most maxPairs pairs.
void DrawOscillographBuffer(OsciCanvas& canvas, const int16_t* data, int32_t frames, int32_t maxPairs);

// The waveform's y of a value and the phase picture's point of a pair.
inline int32_t OsciWaveY(int32_t v) { return v / Osci.yDivisor + Osci.yCentre; }
inline OsciPoint OsciPhasePoint(int32_t l, int32_t r) {
  return {(r - l) / Osci.xDivisor + Osci.xCentre, Osci.yCentre - (l + r) / Osci.yDivisor};
}
