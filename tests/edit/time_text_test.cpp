// The four time-text parsers: the Range Editor's and the time fields' way from
// a typed text to samples, with the widths that keep long texts from
// overflowing.
#include "platform/sys/number_text.h"
#include "edit/time_text.h"

#include <gtest/gtest.h>

#include "tests/edit/edit_fixture.h"

namespace {

using edit::BarsTextToSamples;
using edit::DigitTextToLong;
using edit::MsTextToSamples;
using edit::SmpteTextToSamples;

class TimeTextTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    vip->pi_Rate = 44100;
    vip->pi_Tempo = 120.0;
    vip->pi_BarNumerator = 4;
    vip->pi_TicksPerBeat = 96;
    SmpteFrameRate = 25;
  }
};

TEST_F(TimeTextTest, DigitsAreGatheredWhereverTheyStandAndSaturate) {
  const struct {
    const char* text;
    int32_t value;
  } rows[] = {
      {"1.234.567", 1234567}, {"abc", 0}, {"", 0}, {"12 ms", 12}, {"-5", 5},
      {"2147483647", 2147483647},
      // 19 digits: far beyond 32 bits, held at the largest position.
      {"9999999999999999999", 2147483647}, {"2147483648", 2147483647},
  };
  for (const auto& row : rows) EXPECT_EQ(DigitTextToLong(row.text), row.value) << row.text;
}

// At 44100 Hz: 44.1 samples a millisecond, truncated. The thousands mark
// and the decimal mark are the locale's; a locale that groups no digits
// takes both '.' and ',' as the decimal mark.
TEST_F(TimeTextTest, MillisecondsTakeTheLocalesMarksTruncateToWholeSamplesAndClamp) {
  const NumberMarks german{',', '.'}, english{'.', ','}, c{'.', 0};
  const struct {
    NumberMarks marks;
    const char* text;
    int32_t samples;
  } rows[] = {
      {german, "1.000 ms", 44100},   {german, "100,5", 4432},   {german, "1,5", 66},
      {german, "1.100,5 ms", 48532}, {english, "1,000 ms", 44100}, {english, "100.5", 4432},
      {c, "1000 ms", 44100},         {c, "100.5", 4432},        {c, "100,5", 4432},
      {c, "1 ms", 44},               {c, "0", 0},               {c, "abc", 0},
      {c, "9999999999999999999", 2147483647},
  };
  for (const auto& row : rows) {
    ScopedNumberMarks marks(row.marks);
    EXPECT_EQ(MsTextToSamples(vip, row.text), row.samples) << row.text;
  }
}

TEST_F(TimeTextTest, SmpteFieldsCountFromTheRight) {
  const struct {
    int fps;
    const char* text;
    int64_t ms;
  } rows[] = {
      {25, "00:00:01:12", 1480},   {30, "1:00", 1000},       {25, "01:02:03:04", 3723160},
      {25, "02:03:04", 123160},    {25, "10", 400},          {25, "00:90:00", 90000},
      {25, "9:01:02:03:04", 3723160},  // a fifth field is ignored
      {25, "", 0},                {25, "-1:00", 0},         {25, "00:-2:00", 0},
  };
  for (const auto& row : rows) {
    SmpteFrameRate = row.fps;
    EXPECT_EQ(SmpteTextToSamples(vip, row.text), static_cast<int32_t>(row.ms * 44100 / 1000))
        << row.fps << " " << row.text;
  }
}

TEST_F(TimeTextTest, HugeSmpteFieldsClampInsteadOfOverflowing) {
  EXPECT_EQ(SmpteTextToSamples(vip, "1000000:00:00:00"), 2147483647);
  EXPECT_EQ(SmpteTextToSamples(vip, "9999999999999999999:00:00:00"), 2147483647);
  EXPECT_EQ(SmpteTextToSamples(vip, "-9999999999999999999:00:00:00"), 0);
  EXPECT_EQ(SmpteTextToSamples(vip, "00:00:9999999999999999999"), 2147483647);
}

TEST_F(TimeTextTest, BarsCountFromOneForPositionsAndZeroForLengths) {
  const struct {
    const char* text;
    int isLength;
    int32_t samples;
  } rows[] = {
      {"002:01:000", 0, 88200}, {"001:01:048", 0, 11025}, {"001:01:000", 0, 0},
      {"000:01:000", 0, 0},  // before the start
      {"001:00:000", 1, 88200}, {"000:01:000", 1, 22050}, {"48", 0, 11025},
      {"", 0, 0},               {"abc", 1, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(BarsTextToSamples(vip, row.text, row.isLength), row.samples) << row.text;
}

TEST_F(TimeTextTest, BarsWithoutATimeBaseGiveZero) {
  for (double tempo : {0.0, -120.0}) {
    vip->pi_Tempo = tempo;
    EXPECT_EQ(BarsTextToSamples(vip, "002:01:000", 0), 0) << tempo;
  }
  vip->pi_Tempo = 120.0;
  vip->pi_TicksPerBeat = 0;
  EXPECT_EQ(BarsTextToSamples(vip, "002:01:000", 0), 0);
  // A bar far out clamps; each field is cut to 16 bits first.
  vip->pi_TicksPerBeat = 96;
  vip->pi_Rate = 192000;
  vip->pi_Tempo = 1.0;
  EXPECT_EQ(BarsTextToSamples(vip, "32767:01:000", 0), 2147483647);
}

}  // namespace
