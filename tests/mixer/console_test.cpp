// The console's life: opening, closing, re-opening, the size flip and the
// placement of each size.
#include <gtest/gtest.h>

#include "mixer/fader_law.h"
#include "model/base/settings.h"
#include "tests/mixer/console_fixture.h"

namespace {

using ConsoleLifeTest = ConsoleTest;

TEST_F(ConsoleLifeTest, OpensClosesAndKeepsAPlacePerSize) {
  TheSettings.MixerWindowLeft = 30, TheSettings.MixerWindowTop = 40;
  TheSettings.SmallMixerWindowLeft = 300, TheSettings.SmallMixerWindowTop = 400;
  ProjektInfo* vip = Vip();
  MixerSetMixerProjekt(vip);
  EXPECT_EQ(MixerIsOpen(0), 0);
  MixerToggleWindow();
  ASSERT_NE(TheMixerDlg, nullptr);
  EXPECT_EQ(MixerIsOpen(0), 1);
  EXPECT_FALSE(TheMixerDlg->small);
  EXPECT_EQ(Surface().placedLeft, 30);
  EXPECT_EQ(Surface().placedTop, 40);

  // The user moves it; the flip stores the large place and opens small.
  Surface().rect[0] = 55, Surface().rect[1] = 66, Surface().rect[2] = 748, Surface().rect[3] = 566;
  TheMixerDlg->OnButton(kIdWindowSize, true);
  ASSERT_NE(TheMixerDlg, nullptr);
  EXPECT_TRUE(TheMixerDlg->small);
  EXPECT_TRUE(CurrentMixMaster->mm_Flags & MM_SMALLWINDOW);
  EXPECT_EQ(TheSettings.MixerWindowLeft, 55);
  EXPECT_EQ(TheSettings.MixerWindowBottom, 566);
  EXPECT_EQ(Surface().placedLeft, 300);
  EXPECT_EQ(Surface().placedTop, 400);
  EXPECT_EQ(surfaces.made, 2);

  Surface().rect[0] = 301;
  EXPECT_EQ(MixerIsOpen(1), 1);
  EXPECT_EQ(TheSettings.SmallMixerWindowLeft, 301);
  MixerToggleWindow();
  EXPECT_EQ(TheMixerDlg, nullptr);
  EXPECT_EQ(MixerIsOpen(1), 0);
  // Closed, re-opening does nothing; reopened, it is a new window.
  ReopenMixerWindow();
  EXPECT_NE(TheMixerDlg, nullptr);
  EXPECT_EQ(surfaces.made, 3);
}

TEST_F(ConsoleLifeTest, OpeningCopiesTheTracksFirstAndReportsNothing) {
  ProjektInfo* vip = Vip();
  SampleInfo* t = GetTrack(vip, 3);
  t->si_Volume = FaderToVolume(70);
  t->si_Mix.mt_FaderPos = 90;  // stale
  t->si_Pan = PanKnobToWord(150);
  vip->pi_Changes = 0;
  Open(vip);
  EXPECT_EQ(C(kStripIds[3].fader)->m_Value, VolumeToFader(FaderToVolume(70)));
  EXPECT_EQ(C(kStripIds[3].pan)->m_Value, 150);
  EXPECT_TRUE(Surface().reports.empty());
  EXPECT_EQ(vip->pi_Changes, 0);
  EXPECT_EQ(TheMixerDlg->Text(kStripIds[0].name), std::string(GetTrack(vip, 0)->si_Label).substr(0, 7));
  // One-channel tracks offer no AUX 2 output.
  EXPECT_TRUE(TheMixerDlg->disabled.count(kIdAux2Out));
}

}  // namespace
