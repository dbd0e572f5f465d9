/*
 * Tests the two record meters through their layout, level, decay, held peak and painting. A fake
 * painter collects the rectangles, so a test can tell both which segments are due lit and which
 * were really repainted. The meters are global state: they must be laid out first, then reset with
 * a buffer length that sets the decay, and only then updated with a level for each side.
 */
#include "engine/level_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/state/state.h"

namespace {

// Keeps the fills in call order, which lets tests check the order of painting as well as the
// colours.
struct Fills final : MeterFill {
  struct Rect {
    int32_t left, top, right, bottom;
    uint32_t colour;
  };
  std::vector<Rect> rects;
  void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) override { rects.push_back({l, t, r, b, c}); }
};

class RecordMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    MeterFrame left{100, 50, 250}, right{130, 50, 250};
    LayoutRecordMeters(&left, &right);
    // This reset paints both meters in full, so the recorded fills are dropped afterwards and each
    // test sees only its own.
    ResetRecordMeters(1, 1024, fill);
    fill.rects.clear();
  }
  void TearDown() override { ResetAllState(); }
  // Counts by the meter's state and not by what was painted.
  int LitCount(const LevelMeter& m) {
    int n = 0;
    for (int k = 0; k < kRecordMeterSegments; k++) n += SegmentDueLit(m, k);
    return n;
  }
  Fills fill;
};

TEST_F(RecordMeterTest, LayoutStacksTwentySegmentsWithTheScaleOfThresholdsAndColours) {
  const LevelMeter& m = RecordMeters[0];
  EXPECT_EQ(m.lm_X, 91);
  EXPECT_EQ(m.lm_Y, 67);
  EXPECT_EQ(m.lm_Width, 8);
  EXPECT_EQ(m.lm_Height, 180);
  EXPECT_EQ(m.lm_Flags, METER_VISIBLE);
  const int32_t thresholds[kRecordMeterSegments] = {0,    10,    32,    58,    103,   184,   327,
                                                    582,  1036,  1842,  3276,  5827,  10362, 13045,
                                                    16422, 19518, 23197, 27570, 32760, 32767};
  for (int k = 0; k < kRecordMeterSegments; k++) {
    const MeterSegment& s = m.lm_Segments[k];
    EXPECT_EQ(s.ms_Threshold, thresholds[k]) << k;
    // 180 / 20 = 9 pixels a segment, one between: the top segment at y - 3.
    EXPECT_EQ(s.ms_Top, 64 + (19 - k) * 10) << k;
    EXPECT_EQ(s.ms_Bottom - s.ms_Top, 9);
    EXPECT_EQ(s.ms_Left, 92);
    EXPECT_EQ(s.ms_Right, 98);
    // The colour zones change at segments 11, 18 and 19; the unlit shade differs only for 11 to
    // 17.
    const uint32_t lit = k <= 10 ? 0x00FF00u : k <= 17 ? 0x00FFFFu : k == 18 ? 0x0080FFu : 0x0000FFu;
    EXPECT_EQ(s.ms_LitColor, lit) << k;
    EXPECT_EQ(s.ms_UnlitColor, k >= 11 && k <= 17 ? 0x808080u : 0x404040u) << k;
  }
  EXPECT_EQ(RecordMeters[1].lm_X, 121);
}

TEST_F(RecordMeterTest, LevelsLightTheSegmentsAtOrBelowThem) {
  struct Case {
    int32_t level;
    int lit;
  };
  for (Case c : {Case{32767, 20}, Case{32760, 19}, Case{32759, 18}, Case{0, 1}, Case{10, 2}, Case{3276, 11}}) {
    // Without dropping the peak, the held segment of 32767 from the first case would stay lit in
    // the lower ones.
    ResetRecordMeters(1, 1024, fill);
    UpdateRecordMeters(c.level, 0, fill);
    EXPECT_EQ(LitCount(RecordMeters[0]), c.lit) << c.level;
    // The hold stores the threshold of the highest lit segment, not the level: 32759 lights 18
    // segments and holds 27570.
    EXPECT_EQ(RecordMeters[0].lm_PeakHold, RecordMeters[0].lm_Segments[c.lit - 1].ms_Threshold);
  }
}

TEST_F(RecordMeterTest, LevelDecaysByThePowerOfTheBufferLengthAndThePeakHoldStays) {
  ResetRecordMeters(1, 8000, fill);
  UpdateRecordMeters(20000, 20000, fill);
  UpdateRecordMeters(0, 0, fill);
  // 8000 / 1024 = 7.8125 and 0.8 to that power is about 0.175, so 20000 falls to 3498 after one
  // silent buffer. The peak stays at 19518, the highest threshold not above 20000.
  EXPECT_EQ(RecordMeters[0].lm_Level, static_cast<int32_t>(std::trunc(20000 * std::pow(0.8, 8000.0 / 1024))));
  EXPECT_EQ(RecordMeters[0].lm_PeakHold, 19518);
  // A lower value than the decayed level does not pull it further down.
  UpdateRecordMeters(3000, 0, fill);
  // The level is the larger of input and decayed value: 3498 would fall to about 611, so 3000
  // wins.
  EXPECT_EQ(RecordMeters[0].lm_Level, 3000);
}

TEST_F(RecordMeterTest, AResetKeepingThePeakShowsThePeakSegmentAloneUntilTheNextUpdate) {
  UpdateRecordMeters(16422, 100, fill);
  fill.rects.clear();
  ResetRecordMeters(0, 4096, fill);
  // Both meters are painted in full, twenty segments each, the left one first.
  ASSERT_EQ(fill.rects.size(), 40u);
  int litFills = 0;
  for (int k = 0; k < kRecordMeterSegments; k++) {
    const auto& r = fill.rects[k];
    // Segment 14 has the threshold 16422. Segment 0 stays dark although its threshold of 0 matches
    // the level; the next update lights it.
    const bool lit = k == 14;
    EXPECT_EQ(r.colour, lit ? RecordMeters[0].lm_Segments[k].ms_LitColor : RecordMeters[0].lm_Segments[k].ms_UnlitColor);
    litFills += lit;
  }
  EXPECT_EQ(litFills, 1);
  EXPECT_EQ(RecordMeters[0].lm_Level, 0);
  EXPECT_DOUBLE_EQ(RecordMeters[0].lm_Decay, std::pow(0.8, 4.0));
}

// Each update paints only the segments whose state changed, each colour in
// its own pass.
TEST_F(RecordMeterTest, UpdatesPaintOnlyTheChangedSegmentsInSevenColourPasses) {
  // The right meter adds no fills, since its bottom segment is already lit and stays so at level
  // 0.
  UpdateRecordMeters(32767, 0, fill);
  // Meter 0: segments 0..19 turn lit (0 was lit as the held peak of 0).
  std::vector<uint32_t> colours;
  for (const auto& r : fill.rects) colours.push_back(r.colour);
  std::vector<uint32_t> expected;
  for (int k = 1; k <= 10; k++) expected.push_back(0x00FF00);
  for (int k = 11; k <= 17; k++) expected.push_back(0x00FFFF);
  expected.push_back(0x0080FF);
  expected.push_back(0x0000FF);
  EXPECT_EQ(colours, expected);
  fill.rects.clear();
  UpdateRecordMeters(32767, 0, fill);
  EXPECT_TRUE(fill.rects.empty()) << "nothing changed, nothing painted";
  // After a full paint of the held top alone, silence lights only the bottom
  // segment (threshold 0) again.
  ResetRecordMeters(0, 1024, fill);
  fill.rects.clear();
  UpdateRecordMeters(0, 0, fill);
  // Only the left meter needs a fill: the right one held a peak of 0, so its bottom segment was
  // already lit by the reset.
  ASSERT_EQ(fill.rects.size(), 1u);
  EXPECT_EQ(fill.rects[0].top, RecordMeters[0].lm_Segments[0].ms_Top);
  EXPECT_EQ(fill.rects[0].colour, 0x00FF00u);
}

}  // namespace
