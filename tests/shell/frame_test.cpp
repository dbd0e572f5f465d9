#include "shell/frame.h"

#include <gtest/gtest.h>

#include "platform/file/file.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/base/samplebase.h"
#include "model/store/sample.h"
#include "model/project/viewsection.h"
#include "shell/commands.h"
#include "shell/playback.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

// The engine as the frame timer sees it.
namespace {
int g_idleChecks = 0;
int g_closes = 0;
int g_displays = 0;
bool g_playing = false;

struct FakePlayback final : ShellPlayback {
  void InitPlayListLock() override {}
  void StopPlay() override {}
  bool IsPlaybackRunning() override { return g_playing; }
  bool ArePlayUnitsIdle() override {
    ++g_idleChecks;
    return true;
  }
  void UpdatePlayDisplay(ProjektInfo*) override { ++g_displays; }
  void WomData(const Message&) override {}
};
FakePlayback g_playback;

class FrameTimerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Service<ShellPlayback>::Install(&g_playback);
    g_idleChecks = g_closes = g_displays = 0;
    g_playing = false;
    SetCloseAllPlayUnitsHook([] { ++g_closes; });
    WindDirection = -1;
    WindStep = 0;
    CurrentProjekt = nullptr;
  }
  void TearDown() override {
    SetCloseAllPlayUnitsHook(nullptr);
    DeleteAllProjekts();
    WindDirection = -1;
    CurrentProjekt = nullptr;
    CoreTest::TearDown();
  }
  ProjektInfo* MakeRam(int32_t length, int tracks) {
    return ProjektBuilder("W.RAP").Tracks(tracks).Length(length).Make();
  }
};

TEST_F(FrameTimerTest, WithoutProjectAndPlaybackOnlyTheOutputUnitsAreChecked) {
  FrameTimerTick();
  EXPECT_EQ(g_idleChecks, 1);
  EXPECT_EQ(g_closes, 1);
  EXPECT_EQ(g_displays, 0);
  // Playing without a current project: nothing more either.
  g_playing = true;
  FrameTimerTick();
  EXPECT_EQ(g_displays, 0);
  CurrentProjekt = MakeRam(1000, 1);
  FrameTimerTick();
  EXPECT_EQ(g_displays, 1);
}

TEST_F(FrameTimerTest, RemoteWindGrowsItsStepAndKeepsTheCursorVisible) {
  ProjektInfo* p = MakeRam(100000, 2);
  ASSERT_NE(p, nullptr);
  CurrentProjekt = p;
  ViewSection* vs = TrackSection(GetTrack(p, 0), p->pi_ActiveDisplay);
  ASSERT_NE(vs, nullptr);
  vs->vs_StartSample = 0;
  vs->vs_EndSample = 1000;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 990;
  WindDirection = WIND_FORWARD;
  WindStep = 100;
  FrameTimerTick();
  EXPECT_EQ(WindStep, 110);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1100);
  // The section keeps its width and starts at the cursor, on every track.
  EXPECT_EQ(vs->vs_StartSample, 1100);
  EXPECT_EQ(vs->vs_EndSample, 2100);
  ViewSection* second = TrackSection(GetTrack(p, 1), p->pi_ActiveDisplay);
  EXPECT_EQ(second->vs_StartSample, 1100);
  // Rewinding past the section's start: the section ends at the cursor, or
  // starts at 0.
  WindDirection = WIND_REWIND;
  WindStep = 1000;
  FrameTimerTick();
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(vs->vs_StartSample, 0);
  EXPECT_EQ(vs->vs_EndSample, 1000);
  // At the start the wind stops moving, but stays set.
  const int32_t step = WindStep;
  FrameTimerTick();
  EXPECT_EQ(WindStep, step);
  EXPECT_EQ(WindDirection, WIND_REWIND);
}

// A VIP loaded without its undo copy gets it on whichever comes first: the
// idle tick, a routed command, a message of the frame's queue. The command's
// handler sees the level filled already.
TEST_F(FrameTimerTest, EveryRoadFillsThePendingUndoLevelFirst) {
  CommandTable table("t");
  int filledAtCommand = -1;
  ProjektInfo* vip = nullptr;
  table.On(1, [&](int) { filledAtCommand = FirstEntry<ProjektInfo>(&vip->pi_UndoList.list)->pi_Tracks.count; });
  const std::function<void()> roads[] = {
      [] { FrameTimerTick(); },
      [&] { ASSERT_TRUE(RouteCommand({&table}, 1)); },
      [] { RouteFrameMessage(Message{}); },
  };
  for (const auto& road : roads) {
    DeleteAllProjekts();
    vip = ProjektBuilder("L.VIP").Vip(9).Tracks(3).Length(1000).Make();
    ASSERT_NE(vip, nullptr);
    DeferUndoProjekt(vip);
    ASSERT_TRUE(HasPendingUndoLevels());
    road();
    EXPECT_FALSE(HasPendingUndoLevels());
    ASSERT_EQ(vip->pi_UndoList.count, 1);
    EXPECT_EQ(FirstEntry<ProjektInfo>(&vip->pi_UndoList.list)->pi_Tracks.count, 3);
  }
  EXPECT_EQ(filledAtCommand, 3);
}

TEST_F(FrameTimerTest, DeleteHDProjectCancelledDoesNothing) {
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(OnDeleteHDProjekt(), 0);
  ASSERT_EQ(ui->fileRequests.size(), 1u);
  EXPECT_EQ(ui->fileRequests[0].title, "Delete which HD-project?");
  EXPECT_TRUE(ui->Ids().empty());
}

}  // namespace
