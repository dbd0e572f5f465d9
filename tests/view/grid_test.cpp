/*
 * Checks how grid ticks and level lines are spaced for a section of a given span and size. The
 * spacing starts from the samples that 150 pixels hold, which are turned into the project's unit,
 * rounded down to a round number and turned back into samples; beats and the user's own grid have
 * rules of their own. The fixture's project and section start zeroed for each test, so a test sets
 * only the fields its case needs.
 */
#include "view/grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/view/view_fixture.h"

namespace {

class GridTest : public ViewTest {
 protected:
  ProjektInfo proj{};
  ViewSection s{};
  void Section(int32_t start, int32_t end, int32_t width, int32_t height = 100) {
    s.vs_StartSample = start;
    s.vs_EndSample = end;
    s.vs_Width = width;
    s.vs_Height = height;
  }
};

// The leading digit drops to 1, 2 or 5 and the other digits become zero: 370 gives 200, 9830 gives
// 5000. Anything below 1 gives 1, so a step is never zero.
TEST(NiceStepTest, RoundsDownByTheLeadingDigit) {
  const struct {
    int64_t n, step;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {9, 5}, {370, 200}, {199, 100}, {5000, 5000}, {9830, 5000},
               {4999999999LL, 2000000000LL}};
  for (const auto& c : cases) EXPECT_EQ(NiceStep(c.n), c.step) << c.n;
}

TEST_F(GridTest, StepsFollowTheUnitAndNeverReachZero) {
  proj.pi_Rate = 44100;
  // The span is cut to whole units before rounding: 66150 samples are 112.5 CD frames, taken as
  // 112, rounded to 100 and returned as 100 * 588 = 58800 samples. Bars hand the span back as it
  // is.
  const struct {
    int32_t unit;
    int64_t span, step;
  } cases[] = {
      {UNIT_SAMPLES, 370, 200},
      {UNIT_MS, 66150, 44100},           // 1500 ms -> 1000 ms
      {UNIT_CDMSF, 66150, 58800},        // 112 frames -> 100 frames
      {UNIT_SMPTE, 66150, 35280},        // 37 frames at 25 fps -> 20 frames
      {UNIT_MS, 10, 44},                 // under a millisecond: the smallest step
      {UNIT_MS, 158760000, 88200000},    // one hour over 150 pixels: products pass 32 bits
      {UNIT_BARS, 12345, 12345},
  };
  SmpteFrameRate = 25;
  for (const auto& c : cases) {
    proj.pi_Unit = c.unit;
    EXPECT_EQ(GridStepForUnit(&proj, c.span), c.step) << c.unit << " " << c.span;
  }
  // A CD frame at this rate is 50 / 75 of a sample, which an integer step cannot hold.
  proj.pi_Rate = 50;
  proj.pi_Unit = UNIT_CDMSF;
  EXPECT_EQ(GridStepForUnit(&proj, 1), 1);  // truncated to nothing: one sample, so ticks advance
  proj.pi_Rate = 0;
  proj.pi_Unit = UNIT_MS;
  EXPECT_EQ(GridStepForUnit(&proj, 370), 200);  // no rate: samples
}

TEST_F(GridTest, MillisecondTicksFallOnWholeSeconds) {
  proj.pi_Rate = 44100;
  proj.pi_Unit = UNIT_MS;
  // 150 of the 1000 pixels hold 66150 samples or 1500 ms, so the step is one second. The first
  // whole second after 30000 is 44100 and the last before 471000 is 441000.
  Section(30000, 30000 + 441000, 1000);
  GridTicks g = ComputeGridTicks(&proj, &s);
  ASSERT_EQ(g.positions.size(), 10u);
  EXPECT_EQ(g.positions.front(), 44100);
  EXPECT_EQ(g.positions.back(), 441000);
  // One hour over 1000 pixels: 150 pixels hold 540 s, so a tick every 500 s.
  Section(0, 158760000, 1000);
  g = ComputeGridTicks(&proj, &s);
  EXPECT_DOUBLE_EQ(g.step, 22050000.0);
  EXPECT_EQ(g.positions.size(), 7u);
}

TEST_F(GridTest, BeatTicksDoubleUntilThreePixelsApart) {
  proj.pi_Rate = 44100;
  proj.pi_Unit = UNIT_BARS;
  proj.pi_Tempo = 120;
  // A pixel holds 8820 samples, so a beat of 22050 is only 2.5 pixels wide; doubled once, it is 5.
  Section(0, 44100 * 60, 300);
  GridTicks g = ComputeGridTicks(&proj, &s);
  EXPECT_DOUBLE_EQ(g.step, 44100.0);
  ASSERT_FALSE(g.positions.empty());
  EXPECT_EQ(g.positions[0], 0);
  EXPECT_EQ(g.positions[1], 44100);
  // No tempo: the samples grid.
  proj.pi_Tempo = 0;
  g = ComputeGridTicks(&proj, &s);
  // 150 of the 300 pixels hold 1323000 samples, rounded down to 1000000.
  EXPECT_DOUBLE_EQ(g.step, 1000000.0);
}

TEST_F(GridTest, UserGridUsesItsStepAndOffsetAndRefusesAnEmptyStep) {
  proj.pi_Rate = 44100;
  proj.pi_SnapOn = 1;
  proj.pi_SnapMode = 2;
  proj.pi_SamplesPerBeat = 1000;
  proj.pi_GridOffset = 250;
  Section(1500, 5000, 1000);
  GridTicks g = ComputeGridTicks(&proj, &s);
  // Ticks lie at 250 plus multiples of 1000: 1250 is before the section's start and 5250 past its
  // end.
  EXPECT_EQ(g.positions, (std::vector<int64_t>{1250 + 1000, 3250, 4250}));
  // NaN compares false with everything, so a plain test for zero or less would let it through.
  for (double bad : {0.0, -3.0, std::nan("")}) {
    proj.pi_SamplesPerBeat = bad;
    EXPECT_TRUE(ComputeGridTicks(&proj, &s).positions.empty());
  }
  proj.pi_SnapMode = 5;  // a snap mode without a grid: no ticks
  proj.pi_SamplesPerBeat = 1000;
  EXPECT_TRUE(ComputeGridTicks(&proj, &s).positions.empty());
}

TEST_F(GridTest, LevelLinesOfAFullSixteenBitWindow) {
  s.vs_MaxValue = 32767;
  s.vs_MinValue = -32768;
  s.vs_Height = 400;
  std::vector<int64_t> v = LevelLineValues(&s);
  // The order counts as well: zero, then upwards, then downwards.
  std::vector<int64_t> want{0, 5000, 10000, 15000, 20000, 25000, 30000, -5000, -10000, -15000, -20000, -25000, -30000};
  EXPECT_EQ(v, want);
  // 5000 / 32768 is -16.3 dB. Zero has no logarithm and is shown as a bare 0.
  EXPECT_EQ(LevelLineText(5000, 16), "-16.3 dB");
  EXPECT_EQ(LevelLineText(0, 16), "0");
  s.vs_MaxValue = s.vs_MinValue = 7;  // an empty window has no lines
  EXPECT_TRUE(LevelLineValues(&s).empty());
}

TEST_F(GridTest, VolumeMarksByHeight) {
  s.vs_MaxValue = 32767;
  s.vs_MinValue = -32768;
  s.vs_Height = 30;
  EXPECT_EQ(VolumeMarkValues(&s).size(), 0u);
  // The number of marks depends on the height alone here, as the value window stays the same.
  s.vs_Height = 40;
  EXPECT_EQ(VolumeMarkValues(&s).size(), 2u);
  s.vs_Height = 80;
  EXPECT_EQ(VolumeMarkValues(&s).size(), 4u);
  s.vs_MaxValue = s.vs_MinValue;
  EXPECT_TRUE(VolumeMarkValues(&s).empty());
  EXPECT_EQ(VolumeMarkText(0), "-6 ");
  EXPECT_EQ(VolumeMarkText(32768), "+  0");
}

}  // namespace
