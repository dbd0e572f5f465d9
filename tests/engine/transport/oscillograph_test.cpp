/*
 * Checks the oscillograph's layout, trigger search, waveform and phase pictures, and the monitor
 * that feeds it from the record input. Most tests size the picture with PaintOscillograph, pass
 * interleaved stereo buffers to DrawOscillographBuffer, and then compare the global Osci state
 * with the pixels and line calls a PixelCanvas kept. Osci outlives each draw and carries what the
 * next one must erase, so the order of paints and buffers within a test matters. The last test
 * swaps in its own null audio configuration before it opens the monitor.
 */
#include "engine/transport/oscillograph.h"

#include <cmath>
#include <map>

#include "engine/record/recordunit.h"
#include "engine/transport/oscillograph_monitor.h"
#include "tests/engine/transport/transport_fixture.h"

namespace {

// A canvas that keeps every pixel's colour (lines drawn point by point with
// Bresenham's rule) and counts its calls.
class PixelCanvas final : public OsciCanvas {
 public:
  // The starting value 0xFFFFFFFF differs from the colours counted below, so Count sees only
  // pixels that were really drawn.
  PixelCanvas(int32_t w, int32_t h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h, 0xFFFFFFFF) {}
  // The right and bottom edges are exclusive, and going through Pixel clips areas that reach
  // beyond the canvas.
  void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t color) override {
    ++fills;
    for (int32_t y = t; y < b; ++y)
      for (int32_t x = l; x < r; ++x) Pixel(x, y, color);
  }
  void Polyline(const OsciPoint* p, int32_t n, uint32_t color) override {
    // Copies the points, since the caller's array may be reused by the next buffer; lines and
    // colors stay parallel, one entry per call.
    lines.push_back({p, p + n});
    colors.push_back(color);
    for (int32_t i = 0; i + 1 < n; ++i) Segment(p[i], p[i + 1], color);
    // The segment loop draws nothing for a single point, so it is set here.
    if (n == 1) Pixel(p[0].x, p[0].y, color);
  }
  void Pixel(int32_t x, int32_t y, uint32_t color) override {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) pixels_[static_cast<size_t>(y) * w_ + x] = color;
  }
  // Unlike Pixel this does no clipping: x and y must lie on the canvas.
  uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * w_ + x]; }
  int Count(uint32_t color) const { return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), color)); }
  std::vector<std::vector<OsciPoint>> lines;
  std::vector<uint32_t> colors;
  int fills = 0;

 private:
  void Segment(OsciPoint a, OsciPoint b, uint32_t color) {
    // dy is held negative, so err weighs both axes in one sum. From (0,0) to (3,1), dx is 3, dy is
    // -1 and err starts at 2; the pixels set are (0,0), (1,0), (2,1) and (3,1).
    int32_t dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y), sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
      Pixel(a.x, a.y, color);
      if (a.x == b.x && a.y == b.y) break;
      const int32_t e2 = 2 * err;
      if (e2 >= dy) err += dy, a.x += sx;
      if (e2 <= dx) err += dx, a.y += sy;
    }
  }
  int32_t w_, h_;
  std::vector<uint32_t> pixels_;
};

// Returns 2 * frames values, left and right in turn; the right channel is the left one or its
// negative. The period counts frames, not values, and amp must fit 16 bits.
std::vector<int16_t> Sine(int32_t frames, double period, double amp, bool inPhase, double phase = 0) {
  std::vector<int16_t> v;
  for (int32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * i / period + phase)));
    v.push_back(s);
    v.push_back(inPhase ? s : static_cast<int16_t>(-s));
  }
  return v;
}

class OscillographTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    // Without a grid and with single lines, the polylines a canvas keeps come from the trace
    // alone, which the tests that count them rely on.
    Osci.grid = 0;
    Osci.lineWidth = 1;
  }
};

TEST_F(OscillographTest, LayoutRows) {
  struct Row {
    int32_t w, h;
    bool drawable;
    int32_t right, stepX, xCentre, xDivisor, bottom, stepY, yCentre, yDivisor;
  };
  // The area runs from (10, 50) to 10 short of the right and bottom edges, with a tenth of each
  // side as grid step. At 400 x 300 the half width is 190, and the widest channel difference,
  // 65535 / 344, gives 190, so the phase picture just fits. 30 x 70 is the smallest size that
  // draws.
  const std::vector<Row> rows = {
      {400, 300, true, 390, 38, 200, 344, 290, 24, 170, 546},
      {30, 70, true, 20, 1, 15, 13107, 60, 1, 55, 13107},
      {25, 300, false, 0, 0, 0, 0, 0, 0, 0, 0},  {29, 300, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {400, 65, false, 0, 0, 0, 0, 0, 0, 0, 0},  {400, 69, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},     {-5, -5, false, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << " x " << r.h);
    LayoutOscillograph(r.w, r.h);
    EXPECT_EQ(Osci.drawable, r.drawable);
    // For sizes that cannot be drawn the other columns of the row are placeholders and go
    // unchecked.
    if (!r.drawable) continue;
    EXPECT_EQ(std::vector<int32_t>({Osci.left, Osci.top, Osci.right, Osci.stepX, Osci.xCentre, Osci.xDivisor,
                                    Osci.bottom, Osci.stepY, Osci.yCentre, Osci.yDivisor}),
              std::vector<int32_t>({10, 50, r.right, r.stepX, r.xCentre, r.xDivisor, r.bottom, r.stepY, r.yCentre,
                                    r.yDivisor}));
  }
  // Too small, or wider than 4096 columns: drawn without a fault.
  const std::vector<int16_t> wave = Sine(8000, 100, 20000, true, -0.5);
  for (auto [w, h] : std::vector<std::pair<int32_t, int32_t>>{{25, 300}, {400, 65}, {5000, 300}}) {
    for (int16_t phase : {0, 1}) {
      Osci.phase = phase;
      PixelCanvas c(w + 10, h + 10);
      PaintOscillograph(c, w, h);
      DrawOscillographBuffer(c, wave.data(), 8000, 2048);
      // The second draw finds the first one's picture to erase, which takes another path than the
      // first.
      DrawOscillographBuffer(c, wave.data(), 8000, 2048);
      // The area runs from 10 to 4990, and the wave has values enough after its trigger to fill
      // all 4980 columns.
      if (w == 5000 && !phase) { EXPECT_EQ(Osci.traceCount, 4980); }
      if (!Osci.drawable) { EXPECT_EQ(c.fills + static_cast<int>(c.lines.size()), 0); }
    }
  }
}

TEST_F(OscillographTest, Triggers) {
  struct Row {
    std::vector<int16_t> values;
    bool triggered;
    int32_t start, skipped;
  };
  std::vector<int16_t> sine;
  for (int i = 0; i < 2000; ++i) sine.push_back(static_cast<int16_t>(1000 * std::sin(2 * M_PI * (i + 10) / 40)));
  // A trigger is the first value above 0 after one below 0, with zeros between them allowed; start
  // is the index after it and skipped its own index. In {5, 3, -1, -2, 0, 4, 9} the 4 at index 5
  // triggers, giving 6 and 5. Without a trigger both are the length searched, at most 1000 values.
  const std::vector<Row> rows = {
      {std::vector<int16_t>(4000, 0), false, 1000, 1000},
      {std::vector<int16_t>(4000, 500), false, 1000, 1000},
      {std::vector<int16_t>(4000, -500), false, 1000, 1000},
      {sine, true, 32, 31},
      {{5, 3, -1, -2, 0, 4, 9}, true, 6, 5},
      {{5, 3, -1, -2, 0, 0, 0}, false, 7, 7},
      {{-1, 1}, true, 2, 1},
      {{1}, false, 1, 1},
  };
  for (const Row& r : rows) {
    const OsciTrigger t = FindOsciTrigger(r.values.data(), static_cast<int32_t>(r.values.size()));
    EXPECT_EQ(t.triggered, r.triggered) << r.values.size();
    EXPECT_EQ(t.start, r.start) << r.values.size();
    EXPECT_EQ(t.skipped, r.skipped) << r.values.size();
  }
}

// The waveform's ys and the phase picture's points against a plain
// per-sample reference, and the pixels they leave in the wave colour and red.
TEST_F(OscillographTest, WaveformAndPhasePointsEqualAReference) {
  const std::vector<int16_t> wave = Sine(3000, 97, 25000, false, 0.3);
  PixelCanvas c(410, 310);
  Osci.phase = 0;
  PaintOscillograph(c, 400, 300);
  DrawOscillographBuffer(c, wave.data(), 3000, 2048);
  // The search counts values, not frames, hence 6000 for 3000 stereo frames.
  const OsciTrigger t = FindOsciTrigger(wave.data(), 6000);
  ASSERT_TRUE(t.triggered);
  EXPECT_EQ(Osci.firstY, wave[t.start] / 546 + 170);
  ASSERT_EQ(Osci.traceCount, 380);
  for (int32_t k = 0; k < 380; ++k) {
    // The value at start gives firstY and the trace begins one further on; both channels' values
    // follow each other as they lie in the buffer.
    const int32_t y = wave[t.start + 1 + k] / 546 + 170;
    ASSERT_EQ(Osci.trace[k], y) << k;
    EXPECT_EQ(c.At(10 + k, y), TheSettings.OsciWaveColor) << k;
  }
  Osci.phase = 1;
  PaintOscillograph(c, 400, 300);
  DrawOscillographBuffer(c, wave.data(), 3000, 2048);
  ASSERT_EQ(Osci.dotCount, 1500);
  for (int32_t i = 0; i < 1500; ++i) {
    const int32_t l = wave[2 * i], r = wave[2 * i + 1];
    // The channel difference moves a dot sideways and the sum moves it up. With l = 7388 and r =
    // -7388, x is -14776 / 344 + 200 = 158 and y stays at 170.
    const OsciPoint ref{(r - l) / 344 + 200, 170 - (l + r) / 546};
    EXPECT_EQ(Osci.dots[i].x, ref.x);
    EXPECT_EQ(Osci.dots[i].y, ref.y);
    EXPECT_EQ(c.At(ref.x, ref.y), kOsciDotColor);
  }
  // The next picture leaves no dot of the last behind, whatever the background.
  const std::vector<int16_t> quiet(2 * 3000, 0);
  // Every silent pair falls on the centre (200, 170), so a count above one would mean old dots
  // were left.
  DrawOscillographBuffer(c, quiet.data(), 3000, 2048);
  EXPECT_EQ(c.Count(kOsciDotColor), 1);
  EXPECT_EQ(c.At(200, 170), kOsciDotColor);
  // Lines: the area refilled, one line through the points in the wave colour.
  Osci.lines = 1;
  DrawOscillographBuffer(c, wave.data(), 3000, 2048);
  EXPECT_EQ(c.Count(kOsciDotColor), 0);
  EXPECT_EQ(c.lines.back().size(), 1500u);
  EXPECT_EQ(c.colors.back(), TheSettings.OsciWaveColor);
  // SetUp resets only grid and lineWidth, so the test switches lines off again itself.
  Osci.lines = 0;
}

// The background is the user's colour from the settings: the paint fills
// the area with it, and the next picture erases the last one's dots and
// waveform with it, so no trace of another colour stays behind.
TEST_F(OscillographTest, TheBackgroundColourOfTheSettingsFillsAndErases) {
  // Neither black nor the canvas's starting value, so an erase with a fixed black would show up in
  // the counts.
  TheSettings.OsciBackColor = 0x402010;
  const int32_t area = 380 * 242;  // (10..390) x (50..290 + 2)
  const std::vector<int16_t> wave = Sine(3000, 97, 25000, false, 0.3);
  PixelCanvas c(410, 310);
  Osci.phase = 1;
  PaintOscillograph(c, 400, 300);
  EXPECT_EQ(c.Count(0x402010), area);
  EXPECT_EQ(c.Count(0x000000), 0);
  DrawOscillographBuffer(c, wave.data(), 3000, 2048);
  const std::vector<int16_t> quiet(2 * 3000, 0);
  DrawOscillographBuffer(c, quiet.data(), 3000, 2048);
  EXPECT_EQ(c.Count(0x402010), area - 1);  // all but the one dot of silence
  Osci.phase = 0;
  PaintOscillograph(c, 400, 300);
  DrawOscillographBuffer(c, wave.data(), 3000, 2048);
  // A different period and amplitude put the new trace elsewhere, so the old one has to be erased
  // rather than drawn over.
  const std::vector<int16_t> other = Sine(3000, 53, 12000, false);
  DrawOscillographBuffer(c, other.data(), 3000, 2048);
  EXPECT_EQ(c.Count(0x000000), 0);
}

TEST_F(OscillographTest, InPhaseIsAVerticalLineAndOppositeAHorizontalOne) {
  PixelCanvas c(410, 310);
  Osci.phase = 1;
  PaintOscillograph(c, 400, 300);
  const std::vector<int16_t> mono = Sine(2000, 50, 30000, true);
  DrawOscillographBuffer(c, mono.data(), 2000, 2048);
  // Equal channels have a difference of 0, which leaves x at the centre; opposite ones below have
  // a sum of 0, which leaves y there.
  for (int32_t i = 0; i < Osci.dotCount; ++i) EXPECT_EQ(Osci.dots[i].x, 200);
  PaintOscillograph(c, 400, 300);
  const std::vector<int16_t> opposite = Sine(2000, 50, 30000, false);
  DrawOscillographBuffer(c, opposite.data(), 2000, 2048);
  for (int32_t i = 0; i < Osci.dotCount; ++i) EXPECT_EQ(Osci.dots[i].y, 170);
}

// Walks traceState through its values: 0 with no trace on screen, 1 after a triggered one, 2 after
// the flat line that silence leaves.
TEST_F(OscillographTest, SilenceAfterATraceAndTheTracesStateAfterAResize) {
  PixelCanvas c(410, 310);
  Osci.phase = 0;
  PaintOscillograph(c, 400, 300);
  const std::vector<int16_t> silence(2 * 2048, 0);
  DrawOscillographBuffer(c, silence.data(), 2048, 2048);
  EXPECT_EQ(Osci.traceState, 0) << "nothing on screen: nothing drawn";
  EXPECT_TRUE(c.lines.empty());
  // The phase of -0.5 makes the wave begin below 0, so it triggers at its first rise.
  const std::vector<int16_t> wave = Sine(2048, 64, 10000, true, -0.5);
  DrawOscillographBuffer(c, wave.data(), 2048, 2048);
  EXPECT_EQ(Osci.traceState, 1);
  // Silence with a trace on screen: erased, drawn from the search's end, state 2.
  c.lines.clear();
  c.colors.clear();
  DrawOscillographBuffer(c, silence.data(), 2048, 2048);
  EXPECT_EQ(Osci.traceState, 2);
  // One polyline erases the old trace in the background colour and the second draws the flat line.
  ASSERT_EQ(c.colors.size(), 2u);
  EXPECT_EQ(c.colors[0], TheSettings.OsciBackColor);
  EXPECT_EQ(Osci.firstY, 170);
  // Now only a trigger within the first 100 values draws.
  std::vector<int16_t> late = silence;
  // This rise at index 301 is inside the usual search of 1000 values but too late for state 2; the
  // one at index 51 further down is early enough.
  late[300] = -5;
  late[301] = 7;
  c.lines.clear();
  DrawOscillographBuffer(c, late.data(), 2048, 2048);
  EXPECT_TRUE(c.lines.empty());
  std::vector<int16_t> early = silence;
  early[50] = -5;
  early[51] = 7;
  DrawOscillographBuffer(c, early.data(), 2048, 2048);
  EXPECT_EQ(Osci.traceState, 1);
  EXPECT_FALSE(c.lines.empty());
  // A resize forgets the trace: the next buffer erases nothing.
  PaintOscillograph(c, 300, 200);
  EXPECT_EQ(Osci.traceState, 0);
  c.lines.clear();
  c.colors.clear();
  DrawOscillographBuffer(c, wave.data(), 2048, 2048);
  EXPECT_EQ(std::count(c.colors.begin(), c.colors.end(), TheSettings.OsciBackColor), 0);
  // A buffer shorter than the area: the waveform ends at its last value.
  const std::vector<int16_t> shortWave = {-3, -2, 5, 100, 200, -100, 50};
  PaintOscillograph(c, 400, 300);
  // Three frames are six values, so the closing 50 is not read. The 5 triggers, 100 becomes
  // firstY, and 200 and -100 are the two trace values.
  DrawOscillographBuffer(c, shortWave.data(), 3, 2048);
  EXPECT_EQ(Osci.traceCount, 2);
  EXPECT_EQ(Osci.firstY, 100 / 546 + 170);
}

TEST_F(OscillographTest, GridAndBoldLines) {
  PixelCanvas c(410, 310);
  Osci.grid = 1;
  Osci.lineWidth = 2;
  PaintOscillograph(c, 400, 300);
  // Eleven lines each way, each twice.
  EXPECT_EQ(c.lines.size(), 2u * (11 + 11));
  // The first grid line stands at x = 10 with its double at 11, and the next at 10 + 38 = 48. Row
  // 100 avoids the horizontal lines at 50, 74, 98 and 122.
  EXPECT_EQ(c.At(10, 100), TheSettings.OsciGridColor);
  EXPECT_EQ(c.At(11, 100), TheSettings.OsciGridColor);
  EXPECT_EQ(c.At(48, 100), TheSettings.OsciGridColor);
}

// The record dialog's oscillograph on the null input: unit 0 opened at
// 44100 Hz stereo with two 4096-frame buffers on the monitor's own window,
// each buffer drawn and queued again, and the unit closed afterwards.
TEST_F(OscillographTest, MonitorDrawsTheNullInputAndClosesUnit0) {
  // The units and the audio driver are closed first, so that the new configuration is in place
  // when both kinds of unit are set up again.
  ClosePlayUnits();
  ShutdownAudio();
  NullAudioConfig config;
  config.captureDirectory = dir.string();
  config.inputDevices = 2;
  SetNullAudioConfig(config);
  InitPlayUnits();
  InitRecordUnits();
  PixelCanvas c(410, 310);
  Osci.phase = 1;
  PaintOscillograph(c, 400, 300);
  int drawn = 0;
  {
    OscillographMonitor monitor(c, [&] { ++drawn; });
    ASSERT_TRUE(monitor.Open());
    EXPECT_EQ(RecordUnits[0].ru_Rate, 44100);
    EXPECT_EQ(RecordUnits[0].ru_BufferCount, 2);
    EXPECT_EQ(RecordUnits[0].ru_Callback, monitor.Window());
    AdvanceSimulatedClockMs(1000);
    // A 4096-frame buffer lasts about 93 ms, so ten fill in a second. Nine drawn from only two
    // buffers shows that they are queued again.
    EXPECT_GE(drawn, 9);
    EXPECT_EQ(Osci.dotCount, kOsciMonitorPairs);
    monitor.Close();
    EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr);
    const int before = drawn;
    // Longer than both buffers together, so one still queued would have come back by now.
    AdvanceSimulatedClockMs(200);
    EXPECT_EQ(drawn, before);
  }
  EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr);
}

}  // namespace
