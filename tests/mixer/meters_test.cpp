// The console's ten meters: layout beside the faders, levels, peak hold,
// decay and the changed-segment passes.
#include <gtest/gtest.h>

#include <cmath>

#include "model/base/settings.h"
#include "model/project/viptypes.h"
#include "tests/mixer/console_fixture.h"
#include "view/services/recording.h"

namespace {

class MetersTest : public ConsoleTest {
 protected:
  // A VIP whose window shows headers with meters, the console open on it
  // with its fader rectangles known and the meters reset.
  ProjektInfo* OpenWithMeters(int type, int tracks = -1) {
    TheSettings.ObjectDef1 |= WINFLAG_HEADERS | WINFLAG_METERS;
    ProjektInfo* vip = CreateNewVIP(type, tracks);
    vip->pi_DisplayMode = 0;
    Open(vip);
    const int ids[10] = {424, 432, 433, 434, 435, 436, 437, 438, 439, 440};
    for (int i = 0; i < 10; i++) Surface().faderFrames[ids[i]] = {100 + 40 * i, 50, 250};
    LayoutMixerMeters();
    return vip;
  }
  static int TopLit(const LevelMeter& m) {
    int top = -1;
    for (int k = 0; k < 20; k++)
      if (m.lm_Segments[k].ms_Drawn & SEG_SHOWNLIT) top = k;
    return top;
  }
  static int LitCount(const LevelMeter& m) {
    int n = 0;
    for (int k = 0; k < 20; k++) n += (m.lm_Segments[k].ms_Drawn & SEG_SHOWNLIT) != 0;
    return n;
  }
};

struct Recording final : ViewRecording {
  void OrderPunchMarkers(ProjektInfo*) override {}
  bool IsRecording() override { return true; }
};

TEST_F(MetersTest, LayoutBesideEachFader) {
  OpenWithMeters(6);
  const struct {
    int k;
    double x;
    int32_t threshold;
    uint32_t lit, unlit;
  } rows[] = {{0, 0, 0, 0x00FF00, 0x404040},          {1, 3.5, -1, 0x00FF00, 0x404040},
              {2, 0, 32, 0x00FF00, 0x404040},         {10, 0, 3276, 0x00FF00, 0x404040},
              {11, 0.75, -1, 0x00FFFF, 0x808080},     {14, 0.3, -1, 0x00FFFF, 0x808080},
              {17, 0.075, -1, 0x00FFFF, 0x808080},    {18, 0, 32767, 0x0080FF, 0x404040},
              {19, 0, 33000, 0x0000FF, 0x404040}};
  for (int i = 0; i < 10; i++) {
    const LevelMeter& m = MixerMeters[i];
    EXPECT_EQ(m.lm_X, 100 + 40 * i - 9);
    EXPECT_EQ(m.lm_Y, 81);
    EXPECT_EQ(m.lm_Width, 8);
    EXPECT_EQ(m.lm_Height, 150);
    EXPECT_EQ(m.lm_Flags, METER_VISIBLE);
    for (const auto& r : rows) {
      const MeterSegment& s = m.lm_Segments[r.k];
      const int32_t th = r.threshold >= 0 ? r.threshold : static_cast<int32_t>(std::trunc(32768 / std::pow(10, r.x)));
      EXPECT_EQ(s.ms_Threshold, th) << r.k;
      EXPECT_EQ(s.ms_Top, 78 + (19 - r.k) * 8);
      EXPECT_EQ(s.ms_Bottom, s.ms_Top + 7);
      EXPECT_EQ(s.ms_Left, 100 + 40 * i - 8);
      EXPECT_EQ(s.ms_Right, 100 + 40 * i - 2);
      EXPECT_EQ(s.ms_LitColor, r.lit);
      EXPECT_EQ(s.ms_UnlitColor, r.unlit);
    }
  }
}

TEST_F(MetersTest, PeaksHoldWhileLevelsDecay) {
  ProjektInfo* vip = OpenWithMeters(6);
  // Never reset: no decay, the level falls to 0 at the first step.
  FeedMixerMeterPeak(vip, 0, 5000, 100);
  EXPECT_EQ(MixerMeters[0].lm_Level, 5000);
  StepMixerMeters(vip);
  EXPECT_EQ(MixerMeters[0].lm_Level, 0);

  RepaintConsoleMeters(vip, 1);
  for (const LevelMeter& m : MixerMeters) EXPECT_EQ(LitCount(m), 1);  // segment 0, the held threshold 0
  FeedMixerMeterPeak(vip, 0, 100, 16500);  // -6 dB
  FeedMixerMeterPeak(vip, -1, 32767, 33000);
  int32_t level = 16500;
  for (int step = 0; step < 12; step++) {
    StepMixerMeters(vip);
    level = static_cast<int32_t>(std::trunc(level * 0.8));
    EXPECT_EQ(MixerMeters[0].lm_Level, level);
    EXPECT_EQ(TopLit(MixerMeters[0]), 14);
  }
  EXPECT_EQ(LitCount(MixerMeters[0]), 10);  // 0..8 by the level (1133), 14 held
  EXPECT_EQ(MixerMeters[8].lm_PeakHold, 32767);
  EXPECT_EQ(MixerMeters[9].lm_PeakHold, 33000);
  EXPECT_EQ(TopLit(MixerMeters[8]), 18);
  EXPECT_EQ(TopLit(MixerMeters[9]), 19);
  // "Reset Peakm." clears the holds.
  TheMixerDlg->OnButton(kIdResetPeaks, true);
  EXPECT_EQ(MixerMeters[0].lm_PeakHold, 0);
  EXPECT_EQ(TopLit(MixerMeters[0]), 0);
}

TEST_F(MetersTest, WhichTrackFeedsWhichMeter) {
  ProjektInfo* vip = OpenWithMeters(3, 10);  // left/right pairs
  RepaintConsoleMeters(vip, 1);
  FeedMixerMeterPeak(vip, 2, 9000, 9000);  // a left track feeds nothing
  FeedMixerMeterPeak(vip, 5, 1000, 2000);  // a right track feeds itself and its left neighbour
  FeedMixerMeterPeak(vip, 9, 3000, 3000);  // outside the eight strips
  const int32_t want[8] = {0, 0, 0, 0, 1000, 2000, 0, 0};
  for (int k = 0; k < 8; k++) EXPECT_EQ(MixerMeters[k].lm_Level, want[k]) << k;

  // A recording track's strip shows its input, not what plays.
  Recording recording;
  Service<ViewRecording>::Install(&recording);
  GetTrack(vip, 7)->si_TrackFlags |= TRK_RECORD;
  FeedMixerMeterPeak(vip, 7, 4000, 4000);
  EXPECT_EQ(MixerMeters[7].lm_Level, 0);
  MixerMeters[7].lm_Level = 500;
  StepMixerMeters(vip);
  EXPECT_EQ(MixerMeters[7].lm_Level, 500);
  EXPECT_EQ(MixerMeters[5].lm_Level, 1600);

  // Header meters off: nothing moves or resets.
  TheSettings.ObjectDef1 &= ~WINFLAG_METERS;
  FeedMixerMeterPeak(vip, 5, 9000, 9000);
  StepMixerMeters(vip);
  RepaintConsoleMeters(vip, 1);
  EXPECT_EQ(MixerMeters[5].lm_Level, 1600);
  EXPECT_EQ(MixerMeters[7].lm_Level, 500);
}

TEST_F(MetersTest, EachStepFillsOnlyTheSegmentsThatChanged) {
  ProjektInfo* vip = OpenWithMeters(6, 2);
  Surface().fills.clear();
  RepaintConsoleMeters(vip, 1);
  EXPECT_EQ(Surface().fills.size(), 200u);
  Surface().fills.clear();
  FeedMixerMeterPeak(vip, 1, 3276, 3276);
  StepMixerMeters(vip);
  // Segments 1..10 of strip 1 light, in green.
  ASSERT_EQ(Surface().fills.size(), 10u);
  for (const FillCall& f : Surface().fills) {
    EXPECT_EQ(f.colour, 0x00FF00u);
    EXPECT_EQ(f.left, 140 - 8);
  }
  Surface().fills.clear();
  StepMixerMeters(vip);  // 2096: segment 10 held, 9 still reached
  EXPECT_TRUE(Surface().fills.empty());
  for (int i = 0; i < 4; i++) StepMixerMeters(vip);  // 1676, 1340, 1072, 857
  ASSERT_EQ(Surface().fills.size(), 2u);  // segments 9 and 8 go dark
  for (const FillCall& f : Surface().fills) EXPECT_EQ(f.colour, 0x404040u);
  // No canvas: the levels still fall.
  Surface().hasCanvas = false;
  StepMixerMeters(vip);
  EXPECT_EQ(MixerMeters[1].lm_Level, 685);
}

}  // namespace
