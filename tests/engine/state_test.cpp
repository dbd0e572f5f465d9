#include "engine/state.h"

#include <gtest/gtest.h>

#include "engine/physrender.h"
#include "model/state/state.h"
#include "tests/support/core_fixture.h"

namespace {

using EngineStateTest = CoreTest;

int g_hookCalls = 0;

// What a run leaves behind in the engine (a unit mid-play, a reversed speed,
// the views' and the shell's hooks) is gone after ResetAllState, as at the
// program's start: the model's reset alone could not reach it.
TEST_F(EngineStateTest, ResetAllStatePutsTheEngineBackAsTheProgramStarts) {
  PlayUnits[2].pu_State = PU_STATE_PLAYING;
  PlayUnits[2].pu_Index = 2;
  ThePlayBase.sb_OutClock = 4410;
  IsPlaying = StopRequest = 1;
  PlaySpeed = -1.5;
  EffectiveSpeed = -1.5;
  PlayStoppedAtEnd = 1;
  ScrubActive = JogSpeedActive = SpaceReleased = 1;
  SpaceToggleState = 2;
  PlayMode = PLAYMODE_AUX;
  MultiRecordPlay = 1;
  RecordVari16.vs_Phase = 700;
  RecordVari24.vs_Last[1] = -5;
  g_hookCalls = 0;
  SetPlayCursorHook([](ProjektInfo*, int32_t, int32_t, int) { ++g_hookCalls; });
  SetScrubMouseHook([](ProjektInfo*, int32_t, int32_t*, int32_t*, int32_t*) { return ++g_hookCalls; });
  SetPrerollDialogHook([](int32_t) { return ++g_hookCalls; });
  SetPreloadDialogHook([] { ++g_hookCalls; });

  ResetAllState();

  EXPECT_EQ(PlayUnits[2].pu_State, 0);
  EXPECT_EQ(PlayUnits[2].pu_Index, 0);
  EXPECT_EQ(ThePlayBase.sb_OutClock, 0);
  EXPECT_EQ(IsPlaying + StopRequest + ScrubActive + JogSpeedActive + SpaceReleased + SpaceToggleState, 0);
  EXPECT_EQ(PlaySpeed, 1.0);
  EXPECT_EQ(EffectiveSpeed, 1.0);
  EXPECT_EQ(PlayStoppedAtEnd, 0);
  EXPECT_EQ(PlayMode, PLAYMODE_SINGLE);
  EXPECT_EQ(MultiRecordPlay, 0);
  EXPECT_EQ(RecordVari16.vs_Phase, 0);
  EXPECT_EQ(RecordVari24.vs_Last[1], 0);
  int32_t sample = 0, mouseX = 0, playX = 0;
  EXPECT_EQ(ScrubMousePosition(nullptr, 0, &sample, &mouseX, &playX), 0);
  RunPreloadDialog();
  EXPECT_EQ(g_hookCalls, 0) << "no hook of the run before is called";
  EXPECT_EQ(TheEngineState.playCursor, nullptr);
  EXPECT_EQ(TheEngineState.prerollDialog, nullptr);
}

}  // namespace
