// The FFT filter's plot without a window: axis mappings, labels, the
// curves a repaint holds, and drawing a curve with the mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_display.h"
#include "spectral/fft_filter_words.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

// Drives the plot object with settings and mouse positions and checks the numbers it returns, with
// no window involved. The plot takes its inputs from the global settings, words and curve store,
// so a test changes a global, has the mapping recomputed and then asks for pixels, labels or a
// scene. Mouse strokes go the other way: they write the curves in the store and return the spans
// to repaint. Horizontally the plot area runs from pixel 65 to 635, 570 pixels in all.
constexpr int kTop = 40, kBottom = 328;  // H = 288

// The plot member is constructed before SetUp runs, so it exists before the settings are put back
// to their defaults. It still follows them, because later changes to the globals show up in its
// mappings.
class FFTDisplayTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    FFTSettings = FFTFilterSettings{};
    FFTWords.displayResolution = 2048;
    FFTWords.rate = 44100;
    FFTWords.firstAllocation = 1;
    AllocFFTFilterBuffers();
    // The loop includes bin 1024, one past the half resolution, because the right edge of the axis
    // lies on that bin and strokes reach it.
    for (int m = 1; m <= 3; ++m)
      for (int32_t k = 0; k <= 1024; ++k) FFTStore.spectrum[m][k] = 1.0f;
    RecomputeFFTResults();
    SpectrumMin = 0.05f;
    SpectrumMax = 5000.0f;
    plot.Setup(kTop, kBottom);
  }
  // Grid lines are left out because the tests ask which curves were drawn; the set reduces the
  // many segments of a curve to one entry.
  std::set<PlotColour> Colours(const PlotScene& s) {
    std::set<PlotColour> c;
    for (const PlotLine& l : s.lines)
      if (l.colour != PlotColour::Grid) c.insert(l.colour);
    return c;
  }
  FFTDisplay plot{FFTFilterDisplaySources()};
};

TEST_F(FFTDisplayTest, FrequencyMappingEdges) {
  FFTSettings.Freq_lin_vs_log = 2;
  FFTSettings.Zoomx = 0;
  FFTSettings.Scrollx = 0;
  // A changed zoom, scroll or axis setting reaches the pixel conversions through this call, so it
  // is repeated after each change below.
  plot.ComputeFrequencyMapping();
  EXPECT_NEAR(plot.FirstBin(), 1.0, 0.01);
  EXPECT_NEAR(plot.LastBin(), 1024.0, 1.1);
  EXPECT_NEAR(plot.PixelOfBin(plot.FirstBin()), 65.0, 1e-6);
  EXPECT_NEAR(plot.PixelOfBin(plot.LastBin()), 635.0, 1e-6);
  EXPECT_NEAR(plot.BinAtPixel(plot.PixelOfBin(100.0)), 100.0, 1e-6);
  FFTSettings.Freq_lin_vs_log = 1;
  FFTSettings.Zoomx = 1000;
  FFTSettings.Scrollx = 0;
  plot.ComputeFrequencyMapping();
  // Full zoom shows 5 % of the axis, 51.2 of 1024 bins. Scrolled fully right the view starts at
  // 972.8 and ends at 1024, and the middle pixel 350 stands for bin 998.4.
  EXPECT_NEAR(plot.VisibleBins(), 0.05 * 1024, 1e-6);
  EXPECT_EQ(plot.FirstBin(), 0.0);
  FFTSettings.Scrollx = 1000;
  plot.ComputeFrequencyMapping();
  EXPECT_NEAR(plot.LastBin(), 1024.0, 1e-6);
  EXPECT_NEAR(plot.BinAtPixel(65 + 285), plot.FirstBin() + plot.VisibleBins() / 2, 1e-6);
}

TEST_F(FFTDisplayTest, LevelScales) {
  plot.ComputeFilterLevelMapping();
  // 0 dB at 30/144 of the height below the top.
  EXPECT_EQ(plot.ZeroDbY(), static_cast<int>(std::floor(kTop + 288.0 * 30 / 144 + 0.5)));
  EXPECT_NEAR(plot.YToGain(plot.GainToY(0.01)), 0.01, 1e-9);
  // A gain of 0 has no finite dB value and 1e30 lies far above the scale; both are held to the
  // plot's edges instead of giving a pixel outside.
  EXPECT_EQ(plot.GainToY(0.0), kBottom);
  EXPECT_EQ(plot.GainToY(1e30), kTop);
  for (int16_t db : {1, 2}) {
    SCOPED_TRACE(db);
    FFTSettings.dB_lin_vs_log = db;
    EXPECT_NEAR(plot.YToLevel(plot.LevelToY(20.0)), 20.0, 1e-6);
    EXPECT_EQ(plot.LevelToY(SpectrumMin), kBottom);
    EXPECT_EQ(plot.LevelToY(1e12), kTop);
  }
  // No range (one level everywhere): drawn as if the top were twice the bottom.
  SpectrumMax = SpectrumMin = 2.0f;
  FFTSettings.dB_lin_vs_log = 2;
  FFTSettings.Zoomy = 490;  // 790 / (Zoomy + 300) = 1: the top is 2 x Mn
  EXPECT_NEAR(plot.LevelToY(4.0), kTop, 1e-9);
  EXPECT_NEAR(plot.LevelToY(2.0), kBottom, 1e-9);
  SpectrumMax = 1.0f;
  // The maximum, 1, is now below the minimum, 2. The conversion must still give a finite pixel
  // rather than take the logarithm of an unusable range.
  EXPECT_TRUE(std::isfinite(plot.LevelToY(3.0)));
}

// Semitones count from A5 = 880 Hz. Names exist from -69 (C0) to 72 (A11); -87 to -70 give two
// blanks, while values further out and fractions give an empty string.
TEST_F(FFTDisplayTest, NoteNames) {
  const struct {
    double n;
    const char* name;
  } rows[] = {{-87, "  "}, {-70, "  "}, {-69, "C0"}, {-68, "C0#"}, {-58, "B0"},  {-57, "C1"},
              {0, "A5"},   {-0.0, "A5"}, {1, "A5#"},  {3, "C6"},   {70, "G11"}, {71, "G11#"},
              {72, "A11"}, {73, ""},    {-88, ""},   {0.5, ""}};
  for (const auto& r : rows) EXPECT_EQ(NoteNameOfSemitone(r.n), r.name) << r.n;
  EXPECT_NEAR(SemitoneOfFrequency(880.0), 0.0, 1e-12);
  EXPECT_NEAR(SemitoneOfFrequency(440.0), -12.0, 1e-9);
}

TEST_F(FFTDisplayTest, FrequencyLabelsInHzAndNotes) {
  FFTSettings.Freq_lin_vs_log = 1;
  FFTSettings.Zoomx = 0;
  FFTSettings.Scrollx = 0;
  FFTWords.rate = 2048;  // one bin is 1 Hz
  plot.ComputeFrequencyMapping();
  std::vector<PlotLine> grid;
  // With a vector passed in, the call also adds a grid line for each of the seven labels; a null
  // pointer, as used further down, asks for the texts alone.
  std::vector<PlotText> t = plot.FrequencyLabels(&grid);
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(grid.size(), 7u);
  // Seven labels split 1024 Hz into six steps of 170.67 Hz, 95 pixels apart. The two end labels
  // carry no decimals.
  const char* want[] = {"0", "170.7", "341.3", "512.0", "682.7", "853.3", "1024"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[size_t(i)].text, want[i]) << i;
  EXPECT_EQ(t[0].x, 65);
  EXPECT_EQ(t[1].x, 65 / 2 + 95 + 10);
  EXPECT_EQ(t[6].x, 65 / 2 + 570);
  EXPECT_EQ(t[0].y, kTop - 16);
  FFTWords.rate = 44100;
  FFTSettings.Freq_lin_vs_log = 2;
  FFTSettings.Notes_vs_kHz = 2;
  plot.ComputeFrequencyMapping();
  t = plot.FrequencyLabels(nullptr);
  ASSERT_FALSE(t.empty());
  for (const PlotText& l : t) {
    EXPECT_FALSE(l.text.empty());
    EXPECT_GE(l.x, 65 - 65 / 2 + 20 - 11);
  }
  // Each name stands at the pixel of its note, in steps of whole semitones.
  for (size_t i = 0; i < t.size(); ++i) {
    // -1000 lies outside the range searched, so it marks a text that matched no note name.
    int note = -1000;
    for (int n = -69; n <= 72; ++n)
      if (NoteNameOfSemitone(n) == t[i].text) note = n;
    ASSERT_NE(note, -1000) << t[i].text;
    // A frequency becomes a bin by Hz x resolution / rate: A5 at 880 Hz falls on bin 880 x 2048 /
    // 44100 = 40.9, and the axis turns that into a pixel.
    const double px = plot.PixelOfBin(880.0 * std::pow(2.0, note / 12.0) * 2048 / 44100);
    // The last label is moved 11 pixels to the left. The cast comes before that shift, so the
    // fraction is dropped from the unshifted position.
    EXPECT_EQ(t[i].x, static_cast<int>(px - 65 / 2 + 20) - (i + 1 == t.size() ? 11 : 0)) << t[i].text;
  }
}

TEST_F(FFTDisplayTest, LevelAndVolumeLabels) {
  FFTSettings.Zoomy = 490;  // the scale spans Mn .. Mx exactly
  plot.ComputeFilterLevelMapping();
  std::vector<PlotLine> grid;
  const std::vector<PlotText> t = plot.LevelLabels(&grid);
  std::vector<PlotText> left, right;
  // Both scales come back in one list, and the text colour is what tells the left one from the
  // right one.
  for (const PlotText& l : t) (l.colour == PlotColour::LeftText ? left : right).push_back(l);
  ASSERT_EQ(left.size(), 7u);
  EXPECT_EQ(left[0].y, kTop);
  EXPECT_EQ(left[6].y, kBottom - 15);
  EXPECT_EQ(left[3].y, kTop + 144 - 5);
  // The top label is the top of the range: 20 log10(Mx) - 120.
  char want[32];
  std::snprintf(want, sizeof want, "%.1f", 20 * std::log10(5000.0) - 120);
  EXPECT_EQ(left[0].text, want);
  // The bottom label is cut to a whole number: 20 log10(0.05) - 120 = -146.02 reads "-146", while
  // the top one keeps a decimal, "-46.0".
  EXPECT_EQ(left[6].text, std::to_string(int(std::trunc(20 * std::log10(0.05) - 120))));
  // The right scale: "0.0" at 0 dB, steps of H / 8 pixels either side.
  bool zero = false;
  for (const PlotText& r : right) {
    if (r.text == "0.0") {
      zero = true;
      EXPECT_EQ(r.y, plot.ZeroDbY() - 5);
      EXPECT_EQ(r.x, 635 + 8);
    } else {
      EXPECT_EQ(r.x, 635 + 7);
    }
  }
  EXPECT_TRUE(zero);
  EXPECT_EQ(right.size(), 8u);  // 0 dB at y 100 in steps of 36 px: 64 above, 136..316 below
  EXPECT_EQ(grid.size(), 8u);   // Edit_Mode 2: the right scale's lines
  const struct {
    float vol;
    int x;
    const char* text;
  } rows[] = {{0.0f, 635 + 22, "0.0"}, {12.0f, 635 + 17, "12.0"}, {-3.5f, 635 + 19, "-3.5"}, {-20.0f, 635 + 14, "-20.0"}};
  // Longer texts start further left, from 22 pixels past the edge for "0.0" to 14 for "-20.0",
  // while the unit stays at 40.
  for (const auto& r : rows) {
    FFTSettings.Vol = r.vol;
    const std::vector<PlotText> v = plot.VolumeLabel();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x, r.x);
    EXPECT_EQ(v[0].text, r.text);
    EXPECT_EQ(v[1].text, "dB");
    EXPECT_EQ(v[1].x, 635 + 40);
    EXPECT_EQ(v[0].y, kBottom + 5);
  }
}

TEST_F(FFTDisplayTest, CurvesDrawnByCurveNumbersAndEditMode) {
  using C = PlotColour;
  const struct {
    int16_t nf, em;
    std::set<PlotColour> colours;
  } rows[] = {
      {3, 1, {C::Spectrum}},           {3, 2, {C::Spectrum, C::Result, C::Filter}},
      {3, 3, {C::Spectrum, C::Result, C::Filter}},
      {2, 1, {C::Spectrum}},           {2, 2, {C::Result, C::Filter}},
      {2, 3, {C::Spectrum, C::Result}}, {1, 1, {C::Spectrum}},
      {1, 2, {C::Filter}},             {1, 3, {C::Result}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.nf << " x " << r.em);
    FFTSettings.Number_Figures = r.nf;
    FFTSettings.Edit_Mode = r.em;
    const PlotScene s = plot.Draw(65, 635);
    EXPECT_TRUE(s.full);
    EXPECT_EQ(Colours(s), r.colours);
  }
  // A partial repaint keeps to its span.
  const PlotScene part = plot.Draw(300, 340);
  EXPECT_FALSE(part.full);
  EXPECT_TRUE(part.texts.empty());
  // Only the start of a segment is tested, and grid lines are exempt from the span.
  for (const PlotLine& l : part.lines)
    if (l.colour != PlotColour::Grid) { EXPECT_TRUE(l.x1 >= 300 && l.x1 <= 340); }
}

TEST_F(FFTDisplayTest, SettingsChangedComparesTheSnapshot) {
  plot.Draw(65, 635);
  EXPECT_FALSE(plot.SettingsChanged());
  // The real-time precision does not count as a change to the plot, while the threshold does.
  FFTSettings.Filter_Precision_Realtime = 4;
  EXPECT_FALSE(plot.SettingsChanged());
  FFTSettings.Threshold = -10;
  EXPECT_TRUE(plot.SettingsChanged());
  plot.Draw(65, 635);
  // 12.5 is kept as a whole number and so differs from the setting even right after a draw. A
  // fractional scroll therefore reports a change every time it is asked here.
  FFTSettings.Scrollx = 12.5f;  // the snapshot holds whole numbers only
  plot.Draw(65, 635);
  EXPECT_TRUE(plot.SettingsChanged());
}

TEST_F(FFTDisplayTest, AStrokeDrawsTheFilterCurveAcrossEveryPixel) {
  FFTSettings.Edit_Mode = 2;
  FFTSettings.Freq_lin_vs_log = 1;
  FFTSettings.Scrollx = 0;
  plot.ComputeFilterLevelMapping();
  // The stroke is held at the pixel nearest to -40 dB; rounding to a whole pixel is why the bins
  // are compared with a tolerance of 0.2 dB.
  const int y40 = static_cast<int>(std::lround(plot.GainToY(0.01)));
  plot.ButtonDown(100, y40);
  plot.MouseMove(100, y40);
  // One fast move across 300 pixels.
  const std::vector<PlotSpan> spans = plot.MouseMove(400, y40);
  // The span to repaint is the stroke from 100 to 400 with 10 pixels added on either side.
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].left, 90);
  EXPECT_EQ(spans[0].right, 410);
  plot.ButtonUp(400, y40);
  plot.ComputeFrequencyMapping();
  // Rounding the left bin up and excluding the right one keeps the check to bins inside the
  // stroke. The mouse reported just its two ends, so the bins between must have been filled in.
  const int b0 = static_cast<int>(std::ceil(plot.BinAtPixel(100))), b1 = static_cast<int>(plot.BinAtPixel(400));
  for (int b = b0; b < b1; ++b) ASSERT_NEAR(20 * std::log10(FFTStore.filterCurve[1][b]), -40.0, 0.2) << b;
  EXPECT_EQ(FFTStore.filterCurve[1][b0 - 3], 1.0f);
  EXPECT_EQ(FFTStore.filterCurve[1][b1 + 3], 1.0f);
  EXPECT_EQ(FFTWords.filterChanged, 1);
  // A point on the border is not inside.
  FFTWords.filterChanged = 0;
  // Pixel 65 is the left border and kTop the upper one, so neither the press nor the later move
  // counts as drawing and the changed flag stays 0.
  plot.ButtonDown(65, 100);
  plot.MouseMove(65, 100);
  plot.MouseMove(200, kTop);
  plot.ButtonUp(200, kTop);
  EXPECT_EQ(FFTWords.filterChanged, 0);
}

// A low-pass drawn out to the right edge closes the band up to the last
// bin, whether the last move stops on the edge's pixel or jumps past it,
// on either frequency axis.
TEST_F(FFTDisplayTest, AStrokeReachingTheRightEdgeSetsTheCurveToTheLastBin) {
  FFTSettings.Edit_Mode = 2;
  FFTSettings.Zoomx = 0;
  FFTSettings.Scrollx = 0;
  plot.ComputeFilterLevelMapping();
  const int y40 = static_cast<int>(std::lround(plot.GainToY(0.01)));
  // 634 is the last pixel inside the plot; 700 and 1200 lie beyond the edge at 635, as when a fast
  // mouse leaves the plot between two reports.
  const struct {
    int axis, end;
  } cases[] = {{1, 634}, {1, 700}, {2, 634}, {2, 700}, {2, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " to x " << c.end);
    FFTSettings.Freq_lin_vs_log = c.axis;
    // The curve is flattened for each case; otherwise the stroke of the case before would satisfy
    // the check.
    for (int32_t k = 0; k <= 1024; ++k) FFTStore.filterCurve[1][k] = 1.0f;
    plot.ButtonDown(560, y40);
    plot.MouseMove(560, y40);
    plot.MouseMove(c.end, y40);
    plot.ButtonUp(c.end, y40);
    plot.ComputeFrequencyMapping();
    const int from = static_cast<int>(std::ceil(plot.BinAtPixel(561)));
    for (int b = from; b <= 1024; ++b) ASSERT_NEAR(20 * std::log10(FFTStore.filterCurve[1][b]), -40.0, 0.3) << b;
  }
}

TEST_F(FFTDisplayTest, MatchModeDrawingLeavesBinsBelowTheThresholdUnfiltered) {
  FFTSettings.Edit_Mode = 3;
  FFTSettings.Freq_lin_vs_log = 1;
  FFTSettings.Scrollx = 0;
  FFTSettings.Threshold = -110;  // T = 10^(10/20)
  // With T = 3.16, bins 0 to 255 at level 1 fall below the threshold and bins 256 to 511 at level
  // 100 lie above it, so one stroke can meet both.
  for (int32_t k = 0; k < 512; ++k) FFTStore.spectrum[1][k] = k < 256 ? 1.0f : 100.0f;
  RecomputeFFTResults();
  plot.ButtonDown(100, 200);
  plot.MouseMove(100, 200);
  plot.MouseMove(500, 200);
  plot.ButtonUp(500, 200);
  plot.ComputeFrequencyMapping();
  const int lo = static_cast<int>(std::ceil(plot.BinAtPixel(100))), hi = static_cast<int>(plot.BinAtPixel(500));
  const float drawn = static_cast<float>(plot.YToLevel(200));
  for (int b = lo; b < hi; ++b) {
    // Below the threshold the result stays on the spectrum with gain 1. Above it the result takes
    // the drawn level and the gain is that level over 100.
    if (FFTStore.spectrum[1][b] < 3.16f) {
      ASSERT_EQ(FFTStore.result[1][b], FFTStore.spectrum[1][b]) << b;
      ASSERT_EQ(FFTStore.filterCurve[1][b], 1.0f) << b;
    } else {
      ASSERT_NEAR(FFTStore.result[1][b], drawn, drawn * 0.02) << b;
      ASSERT_NEAR(FFTStore.filterCurve[1][b], FFTStore.result[1][b] / 100.0f, 1e-4) << b;
    }
  }
}

TEST_F(FFTDisplayTest, PartialRepaintsOfTheLogAxis) {
  FFTSettings.Freq_lin_vs_log = 2;
  FFTSettings.Zoomx = 0;
  FFTWords.displayResolution = 2048;
  plot.ButtonDown(450, 100);
  plot.MouseMove(450, 100);
  std::vector<PlotSpan> s = plot.MouseMove(470, 100);
  ASSERT_EQ(s.size(), 1u);
  // On this axis the stroke gets 20 pixels either side, so 450 to 470 gives 430 to 490. The 62.5 %
  // mark lies at 65 + 0.625 x 570 = 421, left of all this.
  EXPECT_EQ(s[0].left, 430);
  EXPECT_EQ(s[0].right, 490);
  // Left of 62.5 %: from the left edge; crossing it: the stroke too.
  s = plot.MouseMove(300, 100);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].left, 280);
  EXPECT_EQ(s[0].right, 490);
  // From 300 to 200 the stroke lies wholly left of the mark, so the repaint runs from the plot's
  // left edge to 426, five pixels past it.
  s = plot.MouseMove(200, 100);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].left, 65);
  EXPECT_EQ(s[0].right, 426);
  // 420 is still left of the mark, but the margin carries the stroke's span to 440 and across it,
  // so two spans come back; the second is 200 - 20 to 420 + 20.
  s = plot.MouseMove(420, 100);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].left, 180);
  EXPECT_EQ(s[1].right, 440);
}

}  // namespace
