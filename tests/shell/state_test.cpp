#include "shell/state.h"

#include <gtest/gtest.h>

#include "model/state/state.h"
#include "shell/app.h"
#include "shell/frame.h"
#include "shell/recent_files.h"
#include "shell/status.h"
#include "tests/support/core_fixture.h"

namespace {

using ShellStateTest = CoreTest;

// The frame's queue window and timer, a replaced opener, a shown note and
// the recent files of one test are not there for the next.
TEST_F(ShellStateTest, ResetAllStatePutsTheShellBackAsTheProgramStarts) {
  StartFrameMessages([] { return false; });
  SetFrameTimerFast(true);
  ASSERT_NE(FrameMsgWindow, 0);
  ASSERT_EQ(FrameTimerPeriodMs(), kFrameWindTimerMs);
  OpenProjektByNameCall = [](const std::string&, int, int) -> ProjektInfo* { return nullptr; };
  ShowMoveConflict();
  AddToRecentFileList("/p/a.vip");

  ResetAllState();

  EXPECT_EQ(FrameMsgWindow, 0);
  EXPECT_EQ(FrameTimerPeriodMs(), kFrameTimerMs);
  EXPECT_EQ(OpenProjektByNameCall, &OpenProjektByName);
  EXPECT_FALSE(MoveConflictShown());
  EXPECT_TRUE(RecentFileList().empty());
}

}  // namespace
