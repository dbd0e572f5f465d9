#include "platform/midi/timecode.h"

#include <gtest/gtest.h>

namespace {

// Labels counted one frame at a time, as a reader of a tape would.
TimeCode Next(TimeCode t, MtcRate rate) {
  const int fps = MtcNominalFps(rate);
  if (++t.frames == fps) {
    t.frames = 0;
    if (++t.seconds == 60) {
      t.seconds = 0;
      if (++t.minutes == 60) {
        t.minutes = 0;
        t.hours = (t.hours + 1) % 24;
      }
    }
  }
  if (rate == MtcRate::k30Drop && t.seconds == 0 && t.frames == 0 && t.minutes % 10 != 0) t.frames = 2;
  return t;
}

TEST(TimeCode, AdvanceCountsLikeATapeAcrossDropMinutesAndMidnight) {
  for (auto rate : {MtcRate::k24, MtcRate::k25, MtcRate::k30Drop, MtcRate::k30}) {
    for (TimeCode start : {TimeCode{0, 0, 58, 0}, TimeCode{0, 9, 59, 20}, TimeCode{23, 59, 59, 3}}) {
      TimeCode t = start;
      for (int n = 1; n <= 200; ++n) {
        t = Next(t, rate);
        ASSERT_EQ(AdvanceTimeCode(start, rate, n), t) << static_cast<int>(rate) << " n=" << n;
      }
      EXPECT_EQ(AdvanceTimeCode(t, rate, -200), start);
    }
  }
}

TEST(TimeCode, MsLabelsPackAndFullFramesRoundTrip) {
  EXPECT_EQ(TimeCodeFromMs(3612000, MtcRate::k25), (TimeCode{1, 0, 12, 0}));
  EXPECT_EQ(TimeCodeFromMs(1999, MtcRate::k24), (TimeCode{0, 0, 1, 23}));
  EXPECT_EQ(TimeCodeFromMs(60000, MtcRate::k30Drop), (TimeCode{0, 1, 0, 2}));  // ;00 and ;01 do not exist
  EXPECT_EQ(TimeCodeFromMs(-5, MtcRate::k25), (TimeCode{}));
  EXPECT_EQ(PackTimeCode({1, 0, 12, 0}), 0x01000C00);
  EXPECT_EQ(UnpackTimeCode(0x173B3B1D), (TimeCode{23, 59, 59, 29}));
  const auto full = ParseFullFrame(FullFrameMessage({13, 45, 7, 21}, MtcRate::k30Drop));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->first, (TimeCode{13, 45, 7, 21}));
  EXPECT_EQ(full->second, MtcRate::k30Drop);
  auto bad = FullFrameMessage({1, 2, 3, 4}, MtcRate::k24);
  bad[8] = 24;  // no frame 24 at 24 fps
  EXPECT_FALSE(ParseFullFrame(bad));
  EXPECT_FALSE(ParseFullFrame({0xF0, 0x7F, 0xF7}));
}

TEST(TimeCode, DecoderReportsEveryFrameAfterOneCycleAndRestartsOnDisorder) {
  MtcDecoder d;
  const TimeCode start{0, 0, 10, 4};
  std::vector<TimeCode> seen;
  for (int k = 0; k < 40; ++k) {
    const TimeCode cycle = AdvanceTimeCode(start, MtcRate::k25, 2 * (k / 8));
    if (auto f = d.QuarterFrame(QuarterFramePiece(cycle, MtcRate::k25, k % 8))) {
      EXPECT_EQ(f->rate, MtcRate::k25);
      // The frame the sender is in when this piece leaves.
      EXPECT_EQ(f->code, AdvanceTimeCode(start, MtcRate::k25, k / 4)) << k;
      seen.push_back(f->code);
    }
  }
  EXPECT_EQ(seen.size(), 8u);  // from the second cycle on, two a cycle
  // A piece out of order spoils the cycle it is in, not the one after.
  d.Reset();
  int reports = 0;
  for (int k = 0; k < 24; ++k) {
    if (k == 3) continue;
    if (d.QuarterFrame(QuarterFramePiece(start, MtcRate::k25, k % 8))) ++reports;
  }
  EXPECT_EQ(reports, 2);  // only the third cycle reports; the first was broken
}

}  // namespace
