#include "model/project/vipinsert.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/base/settings.h"
#include "model/project/viptypes.h"
#include "tests/model/projekt_fixture.h"

namespace {

class VipInsert : public ProjektTest {};

TEST_F(VipInsert, RefusalsTouchNothing) {
  ProjektInfo* p = MakePhysical("SRC.RAP", 1, 100);
  TheSampleBase->sb_ActivePhysProjekt = p;
  EXPECT_EQ(InsertProjektObjects(p, 0, 0, 0, 0, 0, ""), nullptr);
  ProjektInfo* vip = CreateNewVIP(1);
  TheSampleBase->sb_ActivePhysProjekt = nullptr;
  EXPECT_EQ(InsertProjektObjects(vip, 0, 0, 0, 0, 0, ""), nullptr);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61390, 61236}));
  EXPECT_EQ(GetLastObjectEnd(vip), 0);
  EXPECT_EQ(vip->pi_Changes, 0);
}

TEST_F(VipInsert, ObjectsFromTheCurrentRangeGoBeforeThoseAtTheSamePosition) {
  ProjektInfo* vip = CreateNewVIP(2);  // four tracks
  ASSERT_NE(vip, nullptr);
  vip->pi_Size = 100000;
  ProjektInfo* first = MakePhysical("FIRST.RAP", 1, 3000);
  TheSampleBase->sb_ActivePhysProjekt = first;
  first->pi_RangeInfo.ri_Left = 2000;  // a selection given backwards
  first->pi_RangeInfo.ri_Right = 1000;
  PlayListEntry* early = InsertProjektObjects(vip, 500, 1, 1, 2, 1, "");
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->ple_StartSample, 1000);
  EXPECT_EQ(early->ple_EndPosition, 1500);
  EXPECT_EQ(early->ple_Flags, PLE_LOCKED);
  EXPECT_EQ(early->ple_Group, 0);  // one source track
  EXPECT_STREQ(early->ple_Name, "FIRST.RAP");

  ProjektInfo* second = MakePhysical("SECOND.RAP", 2, 3000);
  AddRange(second, 100, 400, "chorus");  // levels -100..100
  TheSampleBase->sb_ActivePhysProjekt = second;
  vip->pi_AutoCrossfade = 1;
  TheSettings.CrossFadeTime = 10;
  TheSettings.CrossFadeLinLogIn = -100;
  PlayListEntry* last = InsertProjektObjects(vip, 500, 1, 1, 2, 0, "ignored");
  ASSERT_NE(last, nullptr);
  SampleInfo* track = GetTrack(vip, 1);
  ASSERT_EQ(track->si_Objects.count, 2);
  auto* front = FirstEntry<PlayListEntry>(&track->si_Objects.list);
  EXPECT_EQ(front->ple_Projekt, second);
  EXPECT_EQ(NextEntry(front), early);
  EXPECT_EQ(GetTrack(vip, 2)->si_Objects.count, 1);
  EXPECT_EQ(last, FirstEntry<PlayListEntry>(&GetTrack(vip, 2)->si_Objects.list));
  EXPECT_EQ(last->ple_Sample, GetTrack(second, 1));
  EXPECT_STREQ(last->ple_Name, "chorus");
  EXPECT_EQ(last->ple_StartSample, 100);
  EXPECT_EQ(last->ple_EndPosition, 800);
  EXPECT_EQ(last->ple_LevelLow, -50);
  EXPECT_EQ(last->ple_LevelHigh, 50);
  EXPECT_EQ(last->ple_FadeIn, 441);
  EXPECT_EQ(last->ple_FadeOut, 441);
  EXPECT_EQ(last->ple_FadeInCurve, -100);
  EXPECT_EQ(last->ple_Flags, PLE_CROSSFADE);
  EXPECT_NE(last->ple_Group, 0);
  EXPECT_EQ(front->ple_Group, last->ple_Group);
  EXPECT_EQ(GetFreeGroupNumber(), last->ple_Group + 1);
  EXPECT_EQ(vip->pi_Size, 100000);  // nothing passed the end
  EXPECT_EQ(vip->pi_Changes, 2);
  EXPECT_EQ(GetLastObjectEnd(vip), 1500);
}

TEST_F(VipInsert, AnObjectPastTheEndGrowsTheVipByAQuarter) {
  ProjektInfo* vip = CreateNewVIP(1);
  vip->pi_Size = 1000;
  AddRange(vip, 0, 1000, "All");
  ProjektInfo* p = MakePhysical("LONG.RAP", 2, 4000);
  TheSampleBase->sb_ActivePhysProjekt = p;
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 4000;
  ASSERT_NE(InsertProjektObjects(vip, 800, 0, 0, 0, 0, ""), nullptr);
  EXPECT_EQ(vip->pi_Size, 4800 * 5 / 4);
  // A range over the whole old length still covers the whole project.
  auto* all = FirstEntry<PlayListEntry>(&vip->pi_Ranges.list);
  EXPECT_EQ(all->ple_EndSample, vip->pi_Size);
}

TEST_F(VipInsert, AtTheRangeStartOnTheFirstTrackAndFromTheLastTrackOnlyOneObject) {
  ProjektInfo* vip = CreateNewVIP(2);  // four tracks
  vip->pi_Size = 100000;
  vip->pi_RangeInfo.ri_Left = 7000;  // backwards: the start is the smaller end
  vip->pi_RangeInfo.ri_Right = 5000;
  vip->pi_AutoCrossfade = 1;
  TheSettings.CrossFadeTime = 10;
  ProjektInfo* p = ProjektBuilder("FAST.RAP").Tracks(2).Length(3000).Rate(48000).Folder("/tmp/").Make();
  TheSampleBase->sb_ActivePhysProjekt = p;
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 3000;
  PlayListEntry* last = InsertProjektAtRangeStart(vip);
  ASSERT_NE(last, nullptr);
  auto* first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ple_Position, 5000);
  EXPECT_EQ(first->ple_ForeColor, 0xC0C0C0u);
  EXPECT_EQ(first->ple_BackColor, 0u);
  EXPECT_EQ(first->ple_Flags, PLE_CROSSFADE);
  EXPECT_EQ(first->ple_FadeIn, 480);  // 10 ms at 48000 Hz
  EXPECT_EQ(last->ple_Sample, GetTrack(p, 1));
  EXPECT_EQ(GetProjektRate(vip), 48000);

  // From the last of four tracks the second source track finds no VIP track.
  PlayListEntry* only = InsertProjektObjects(vip, 0, 3, 0, 0, 0, "");
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->ple_Sample, GetTrack(p, 0));
  EXPECT_EQ(GetTrack(vip, 3)->si_Objects.count, 1);
}

}  // namespace
