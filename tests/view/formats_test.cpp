/*
 * Compares the texts made for positions, ranges, volume handles, objects and plain numbers with
 * exact expected strings. The parameterised table runs FormatPosition on a project of 120 beats a
 * minute, 4/4 and 96 ticks a beat, while the single tests below it build their own project and
 * cover fallbacks and the composed texts. The SMPTE frame rate is a global and not part of the
 * project, so the table test sets it for each row and puts it back.
 */
#include "view/formats.h"

#include <gtest/gtest.h>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "platform/sys/number_text.h"

namespace {

// One row of the table. The last number moves the origin of bars and beats: at 44100 Hz sample
// 22050 is 001:02:000 with 0 and 000:01:000 with 1.
struct FormatCase {
  int32_t unit;
  int32_t rate;
  int32_t fps;
  int64_t position;
  int zeroBased;
  const char* text;
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, Formats) {
  const FormatCase& c = GetParam();
  ProjektInfo p{};
  p.pi_Unit = c.unit;
  p.pi_Rate = c.rate;
  // At 44100 Hz these values make a beat 22050 samples, a bar 88200 and a tick 22050 / 96 =
  // 229.6875 samples, so half a beat (11025) shows as tick 48.
  p.pi_Tempo = 120;
  p.pi_BarNumerator = 4;
  p.pi_BarDenominator = 4;
  p.pi_TicksPerBeat = 96;
  int32_t saved = SmpteFrameRate;
  SmpteFrameRate = c.fps;
  // A failed EXPECT goes on to the next line, so the frame rate is restored for the following
  // rows; an ASSERT would return before that.
  EXPECT_EQ(FormatPosition(&p, c.position, c.zeroBased), c.text);
  SmpteFrameRate = saved;
}

// Fractions are cut off, not rounded: 1.5 s at 25 fps is 12.5 frames and shows 12, and 2147483647
// samples are 48695.77 s, whose rest of 19.4 frames shows 19. A CD frame is 44100 / 75 = 588
// samples. SMPTE gains an hours field from one hour on (3725 s is 01:02:05:00), while the CD
// format keeps counting minutes (75:00:00). In the late-beat rows 22050 * 95 / 96 + 10 is 21830
// samples, just past tick 95; on the fourth beat the carry reaches the next bar.
INSTANTIATE_TEST_SUITE_P(
    Units, FormatTable,
    ::testing::Values(
        FormatCase{UNIT_SAMPLES, 44100, 25, 44100, 0, "44.100"},
        FormatCase{UNIT_SAMPLES, 44100, 25, 999, 0, "999"},
        FormatCase{UNIT_SAMPLES, 44100, 25, 1000, 0, "1.000"},
        FormatCase{UNIT_SAMPLES, 44100, 25, 1234567, 0, "1.234.567"},
        FormatCase{UNIT_SAMPLES, 44100, 25, 2147483647, 0, "2.147.483.647"},
        FormatCase{UNIT_SAMPLES, 44100, 25, -1234, 0, "-1.234"},
        FormatCase{UNIT_MS, 44100, 25, 44100, 0, "1000 ms"},
        FormatCase{UNIT_MS, 44100, 25, 22050, 0, "500 ms"},
        // position × 1000 passes 32 bits here; the result must not wrap.
        FormatCase{UNIT_MS, 44100, 25, 2000000000, 0, "45351473 ms"},
        FormatCase{UNIT_SMPTE, 44100, 25, 44100, 0, "00:01:00"},
        FormatCase{UNIT_SMPTE, 44100, 24, 44100 + 44100 / 2, 0, "00:01:12"},
        FormatCase{UNIT_SMPTE, 44100, 25, 44100 + 44100 / 2, 0, "00:01:12"},
        FormatCase{UNIT_SMPTE, 44100, 30, 44100 + 44100 / 2, 0, "00:01:15"},
        FormatCase{5, 48000, 30, 48000 * 61 + 1600, 0, "01:01:01"},
        FormatCase{UNIT_SMPTE, 44100, 25, 44100LL * 3725, 0, "01:02:05:00"},
        FormatCase{UNIT_SMPTE, 44100, 25, 2147483647, 0, "13:31:35:19"},
        FormatCase{UNIT_CDMSF, 44100, 25, 44100, 0, "00:01:00"},
        FormatCase{UNIT_CDMSF, 44100, 25, 44100LL * 75 * 60, 0, "75:00:00"},
        FormatCase{UNIT_CDMSF, 44100, 25, 44100 + 588, 0, "00:01:01"},
        FormatCase{UNIT_BARS, 44100, 25, 0, 0, "001:01:000"},
        FormatCase{UNIT_BARS, 44100, 25, 0, 1, "000:00:000"},
        FormatCase{UNIT_BARS, 44100, 25, 22050, 0, "001:02:000"},
        FormatCase{UNIT_BARS, 44100, 25, 22050, 1, "000:01:000"},
        FormatCase{UNIT_BARS, 44100, 25, 88200, 0, "002:01:000"},
        // 95 of 96 ticks into the first beat shows the next beat.
        FormatCase{UNIT_BARS, 44100, 25, 22050 * 95 / 96 + 10, 0, "001:02:000"},
        FormatCase{UNIT_BARS, 44100, 25, 22050 * 3 + 22050 * 95 / 96 + 10, 0, "002:01:000"},
        FormatCase{UNIT_BARS, 44100, 25, 22050 / 2, 0, "001:01:048"},
        // A rate of 0 (from a file) falls back to samples in every time unit.
        FormatCase{UNIT_MS, 0, 25, 1234, 0, "1.234"},
        FormatCase{UNIT_SMPTE, 0, 25, 1234, 0, "1.234"},
        FormatCase{UNIT_SMPTE, 44100, 0, 1234, 0, "1.234"},
        FormatCase{UNIT_CDMSF, 0, 25, 1234, 0, "1.234"},
        FormatCase{UNIT_BARS, 0, 25, 1234, 0, "1.234"}));

// Milliseconds are grouped with the locale's thousands mark: a dot under C
// or English would read as a decimal mark (1.004 ms for 1004 ms).
TEST(FormatMilliseconds, GroupWithTheLocalesThousandsMark) {
  ProjektInfo p{};
  p.pi_Rate = 44100;
  const struct {
    NumberMarks marks;
    // The second mark of a pair does the grouping, and 0 there leaves the digits ungrouped.
    const char* text;
  } rows[] = {{{',', '.'}, "1.004 ms"}, {{'.', ','}, "1,004 ms"}, {{'.', 0}, "1004 ms"}};
  for (const auto& row : rows) {
    ScopedNumberMarks marks(row.marks);
    EXPECT_EQ(FormatMilliseconds(&p, 44277), row.text);  // 1004.01 ms
  }
}

TEST(FormatBarsBeats, ZeroTempoBarOrTicksFallBackToSamples) {
  ProjektInfo p{};
  p.pi_Unit = UNIT_BARS;
  p.pi_Rate = 44100;
  // Each pass zeroes one of the four values and keeps the others valid, so a failure, labelled
  // with the pass number, points to a single missing check.
  for (int which = 0; which < 4; which++) {
    p.pi_Tempo = which == 0 ? 0 : 120;
    p.pi_BarNumerator = which == 1 ? 0 : 4;
    p.pi_TicksPerBeat = which == 2 ? 0 : 96;
    p.pi_BarDenominator = which == 3 ? 0 : 4;
    EXPECT_EQ(FormatPosition(&p, 5000, 0), "5.000") << which;
  }
}

TEST(FormatPosition, UnknownUnitLeavesTheTextUnchanged) {
  ProjektInfo p{};
  p.pi_Unit = 9;
  // The rate is valid, so only the unit can be the cause of the unchanged text.
  p.pi_Rate = 44100;
  EXPECT_EQ(FormatPosition(&p, 5, 0, "before"), "before");
}

TEST(RangeText, PositionAndReversedBand) {
  ProjektInfo p{};
  p.pi_Unit = UNIT_SAMPLES;
  p.pi_Rate = 44100;
  // Equal ends are a position and not a range, hence the P text.
  p.pi_RangeInfo.ri_Left = p.pi_RangeInfo.ri_Right = 1500;
  EXPECT_EQ(RangeText(&p), "P: 1.500");
  // Left 1000 and right 500 is a band drawn backwards: the text sorts the ends, so S is 500, E is
  // 1000 and the length stays positive.
  p.pi_RangeInfo.ri_Left = 1000;
  p.pi_RangeInfo.ri_Right = 500;
  EXPECT_EQ(RangeText(&p), "S: 500  L: 500 E: 1.000");
  p.pi_RangeInfo.ri_Left = -1;
  EXPECT_EQ(RangeText(&p), "");
}

TEST(HandleValueText, VolumeAndPan) {
  ProjektInfo p{};
  p.pi_Unit = UNIT_SAMPLES;
  // Volume handles run from -32768 to 32767 with the bottom as silence, so 0 is half of the full
  // level, or -6 dB, and the lowest value prints a finite -90 dB.
  EXPECT_EQ(HandleValueText(&p, 10, 32767, 0), "P: 10   0 dB");
  EXPECT_EQ(HandleValueText(&p, 10, 0, 0), "P: 10   -6 dB");
  EXPECT_EQ(HandleValueText(&p, 10, -32768, 0), "P: 10   -90 dB");
  // For pan the sign gives the side and the distance from 0 the level: 16384 of 32768 is -6 dB.
  // The centre names no side.
  EXPECT_EQ(HandleValueText(&p, 10, 16384, 1), "P: 10   Right -6 dB");
  EXPECT_EQ(HandleValueText(&p, 10, -16384, 1), "P: 10   Left -6 dB");
  EXPECT_EQ(HandleValueText(&p, 10, -32768, 1), "P: 10   Left -90 dB");
  EXPECT_EQ(HandleValueText(&p, 10, 0, 1), "P: 10   0 dB");
}

TEST(ObjectValueText, Kinds) {
  ProjektInfo p{};
  p.pi_Unit = UNIT_SAMPLES;
  PlayListEntry o{};
  o.ple_Position = 1000;
  o.ple_EndPosition = 5000;
  // An object's volume counts from 0 with 65536 as 0 dB, so 32768 is -6 dB and 1 is -96 dB.
  o.ple_Volume = 32768;
  EXPECT_EQ(ObjectValueText(&p, &o, 0), "V: -6 dB");
  EXPECT_EQ(ObjectValueText(&p, &o, 1), "S: 1.000");
  EXPECT_EQ(ObjectValueText(&p, &o, 2), "E: 5.000");
  EXPECT_EQ(ObjectValueText(&p, &o, 5), "S: 1.000 E: 5.000");
  // The hotspot is an offset from the object's start: 1000 + 200 gives X 1.200. At 0 the X part is
  // left out, as in the line before.
  o.ple_Hotspot = 200;
  EXPECT_EQ(ObjectValueText(&p, &o, 5), "S: 1.000 X: 1.200 E: 5.000");
  o.ple_Volume = 0;  // counts as 1
  EXPECT_EQ(ObjectValueText(&p, &o, 0), "V: -96 dB");
}

}  // namespace

namespace {

// At most four dots are set, counted from the right, and whatever remains stands undivided in
// front: the 19 digits of INT64_MAX less twelve leave 9223372.
TEST(FormatNumberDottedTest, GroupsUpToFiveThrees) {
  const struct {
    int64_t v;
    const char* text;
  } cases[] = {{0, "0"},          {999, "999"},           {5000, "5.000"},
               {1000005, "1.000.005"}, {1234567, "1.234.567"},
               {1000000000000, "1.000.000.000.000"}, {INT64_MAX, "9223372.036.854.775.807"}};
  for (const auto& c : cases) EXPECT_EQ(FormatNumberDotted(c.v), c.text) << c.v;
}

}  // namespace
