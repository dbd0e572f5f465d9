// Play control: the play window of each play option, the play/stop toggles
// with the Space and Escape polls, the play display, and a project that goes
// away while it plays.
#include "engine/playcontrol.h"

#include <algorithm>
#include <functional>

#include "engine/physrender.h"
#include "engine/render_file.h"
#include "engine/services/control.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "tests/engine/play_fixture.h"

namespace {

using PlayControlTest = PlayTest;

// The window is worked out on a bare PlayUnit that is never opened, so no buffer or clock takes
// part: UpdatePlayWindow reads the project's options and selection and the global PlaySpeed. A
// selection given right to left is put in order, so 5000, 2000 yields 2000..5000.
TEST_F(PlayControlTest, PlayWindowOfEachOption) {
  struct Case {
    uint32_t options;
    int32_t left, right;
    double speed;
    int32_t start, end;
  };
  // The cut cases measure from this: before the cut at 2000 the window is 2000 - 1000 = 1000 to
  // 2000, after it 2000 to 3000. Where less than 1000 samples remain, the window shrinks: 500
  // gives 0..500 and 9500 gives 9500..10000.
  TheSettings.PreRollSamples = 1000;
  const Case cases[] = {
      {0, 2000, 5000, 1, 2000, 5000},
      {PLAYOPT_ONCE, 5000, 2000, 1, 2000, 5000},
      {0, 3000, 3000, 1, 3000, 10000},  // empty selection: from the cursor to the end
      {0, 3000, 3000, -1, 0, 3000},     // backwards: from the cursor to the start
      {0, 10000, 10000, 1, 0, 10000},   // at the very end: the whole project
      {0, 0, 0, -1, 0, 10000},
      {PLAYOPT_WHOLE, 2000, 5000, 1, 0, 10000},
      {PLAYOPT_INTO_RANGE, 2000, 5000, 1, 0, 2000},
      {PLAYOPT_INTO_RANGE, 2000, 5000, -1, 5000, 10000},
      {PLAYOPT_FROM_CUT_START, 2000, 5000, 1, 2000, 3000},
      {PLAYOPT_FROM_CUT_END, 2000, 9500, 1, 9500, 10000},  // near the end: up to the end
      {PLAYOPT_TO_CUT_START, 500, 5000, 1, 0, 500},        // starts before the pre-roll: from 0
      {PLAYOPT_TO_CUT_START, 2000, 5000, 1, 1000, 2000},
      {PLAYOPT_OVER_CUT, 2000, 5000, 1, 1000, 2000},
      {PLAYOPT_TO_CUT_END, 2000, 5000, 1, 4000, 5000},
  };
  ProjektInfo* p = MakeRamp(2, 10000);
  PlayUnit u{};
  u.pu_Projekt = p;
  for (const Case& c : cases) {
    p->pi_PlayOptions = c.options;
    Select(p, c.left, c.right);
    PlaySpeed = c.speed;
    // A position outside the project shows that the value checked below was set by this call and
    // not left by the case before. A fresh run starts at the window start forwards and at the
    // window end backwards.
    u.pu_RenderPos = -1;
    EXPECT_EQ(UpdatePlayWindow(&u), 1);
    EXPECT_EQ(u.pu_WindowStart, c.start) << std::hex << c.options << std::dec << " " << c.left << " " << c.speed;
    EXPECT_EQ(u.pu_WindowEnd, c.end) << std::hex << c.options << std::dec << " " << c.left << " " << c.speed;
    EXPECT_EQ(u.pu_RenderPos, c.speed < 0 ? c.end : c.start);
  }
  PlaySpeed = 1.0;
}

// With nothing selected, the backward window reaches from 0 to the cursor. The cursor stands at
// 1000 but play is at 6000, which would lie outside 0..1000, so the turn moves the cursor to the
// play position and the window becomes 0..6000.
TEST_F(PlayControlTest, TurningTheSpeedAroundFlipsTheDirectionAndPinsAnEmptySelection) {
  ProjektInfo* p = MakeRamp(2, 10000);
  PlayUnit u{};
  u.pu_Projekt = p;
  Select(p, 1000, 1000);
  p->pi_PlayOptions = 0;
  u.pu_RenderPos = 6000;
  PlaySpeed = -1.0;
  EXPECT_EQ(UpdatePlayWindow(&u), 1);
  EXPECT_TRUE(p->pi_PlayOptions & PLAYOPT_REVERSE);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 6000);
  EXPECT_EQ(u.pu_WindowStart, 0);
  EXPECT_EQ(u.pu_WindowEnd, 6000);
  PlaySpeed = 0.0;  // a halted transport keeps the direction
  UpdatePlayWindow(&u);
  EXPECT_TRUE(p->pi_PlayOptions & PLAYOPT_REVERSE);
  PlaySpeed = 1.0;
  UpdatePlayWindow(&u);
  EXPECT_FALSE(p->pi_PlayOptions & PLAYOPT_REVERSE);
}

// The toggle drops PLAYOPT_OVER_CUT, which holds for one run, but keeps PLAYOPT_ONCE. That is why
// a cut mode has to be played through PreparePlay and StartPlay instead.
TEST_F(PlayControlTest, ToggleStartsAndStopsAndClearsTheOneShotModes) {
  ProjektInfo* p = MakeRamp(2, 60000);
  p->pi_PlayOptions = PLAYOPT_ONCE | PLAYOPT_OVER_CUT;
  TogglePlay(p, 0);
  EXPECT_EQ(p->pi_PlayOptions, PLAYOPT_ONCE);
  EXPECT_EQ(IsPlaying, 1);
  EXPECT_TRUE(IsProjektPlaying(p));
  EXPECT_EQ(GetMasterPlayUnit(p), &PlayUnits[0]);
  EXPECT_EQ(SpaceToggleState, 1);
  AdvanceSimulatedClockMs(40);
  TogglePlay(p, 0);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(SpaceToggleState, 0);
  EXPECT_EQ(GetPlayPosition(p), -1);
  // The toggle only stops the play. The unit stays open until the frame timer finds it idle, so
  // the clock has to run on before pu_State can be 0.
  RunUntilClosed();
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
}

// StopPlay ends a run without going through the toggle. Whatever the first toggle noted about its
// own start must not make the next press count as a stop, or the user would have to press twice.
TEST_F(PlayControlTest, TogglesStartAgainAfterARunStoppedByOtherMeans) {
  ProjektInfo* p = MakeRamp(2, 60000);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(30);
  StopPlay();  // the Stop command
  ASSERT_EQ(IsPlaying, 0);
  TogglePlay(p, 0);
  EXPECT_EQ(IsPlaying, 1) << "the first press after a Stop starts again";
  TogglePlay(p, 0);
  EXPECT_EQ(IsPlaying, 0);
  RunUntilClosed();
  // The effect dialogs' toggle: start, stop, start.
  for (int expected : {1, 0, 1}) {
    TogglePlayProjekt(p, 0);
    EXPECT_EQ(IsPlaying, expected);
    AdvanceSimulatedClockMs(30);
  }
  StopPlay();
  RunUntilClosed();
}

// GetPlayPosition has three kinds of answer: the position shown for the project that plays, -1
// between its stop and the closing of the units, and 0 for a project the units do not belong to.
TEST_F(PlayControlTest, OnlyTheProjectThatPlaysHasAPlayPosition) {
  ProjektInfo* p = MakeRamp(2, 60000);
  ProjektInfo* other = MakeRamp(2, 60000);
  TogglePlay(p, 0);
  // The position follows the display, which moves on the 20 ms frame tick, so a few ticks must
  // pass before it is above 0.
  AdvanceSimulatedClockMs(60);
  EXPECT_GT(GetPlayPosition(p), 0);
  EXPECT_EQ(GetPlayPosition(other), 0);
  StopPlay();
  EXPECT_EQ(GetPlayPosition(p), -1) << "stopped, not yet closed";
  RunUntilClosed();
  EXPECT_EQ(GetPlayPosition(p), 0);
}

TEST_F(PlayControlTest, EscapeStopsPlayback) {
  ProjektInfo* p = MakeRamp(2, 60000);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(30);
  ui->AnswerKeys({VK_ESCAPE});
  AdvanceSimulatedClockMs(30);
  ui->AnswerKeys({});
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(SpaceToggleState, 0);
  RunUntilClosed();
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
}

// SpaceToggleState carries one key press across two paths, the poll and the view's key-down. It is
// 1 after a start by the toggle, 2 when the poll has stopped the play and the key-down is still to
// come, and 0 once that key-down has been used up.
TEST_F(PlayControlTest, SpaceStopsOnlyAfterItWasSeenReleasedAndItsKeyDownDoesNotRestart) {
  ProjektInfo* p = MakeRamp(2, 60000);
  ui->AnswerKeys({VK_SPACE});  // still held from the key-down that started play
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(50);
  EXPECT_EQ(IsPlaying, 1) << "the press that started play does not stop it";
  ui->AnswerKeys({});
  // A buffer of 1000 frames lasts 22.7 ms at 44.1 kHz, so each step of 23 ms lets one buffer come
  // back. The key must be seen up in the first step before the press in the second can count.
  AdvanceSimulatedClockMs(23);
  ui->AnswerKeys({VK_SPACE});
  AdvanceSimulatedClockMs(23);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(SpaceToggleState, 2);
  TogglePlay(p, 0);  // the key-down of the same press reaches the view
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(SpaceToggleState, 0);
  ui->AnswerKeys({});
  RunUntilClosed();
  // The same release and press that stopped the play above is repeated with the poll off. This
  // time only StopPlay ends the run.
  TheSettings.Flags |= FLAGS_NO_SPACE_POLL;
  TogglePlay(p, 0);
  ui->AnswerKeys({VK_SPACE});
  AdvanceSimulatedClockMs(50);
  ui->AnswerKeys({});
  AdvanceSimulatedClockMs(50);
  ui->AnswerKeys({VK_SPACE});
  AdvanceSimulatedClockMs(50);
  EXPECT_EQ(IsPlaying, 1) << "the poll is switched off";
  ui->AnswerKeys({});
  StopPlay();
  RunUntilClosed();
}

TEST_F(PlayControlTest, PlayDisplayShowsOnlyPositionsThePlayClockHasReached) {
  std::vector<std::pair<int32_t, int32_t>> drawn;  // (old, new)
  // The pointer is static so that the hook's lambda can reach it without a capture. It is set
  // again on every run because the vector it points to is local to the test.
  static std::vector<std::pair<int32_t, int32_t>>* sink = nullptr;
  sink = &drawn;
  SetPlayCursorHook([](ProjektInfo*, int32_t from, int32_t to, int) { sink->push_back({from, to}); });
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 10000, 10000);
  TogglePlay(p, 0);
  // The preload rendered four buffers ahead: 64 stamped positions wait.
  EXPECT_EQ(TheSampleBase->sb_PlayPositions.count, 64);
  EXPECT_TRUE(drawn.empty());
  AdvanceSimulatedClockMs(12);  // the frame tick at 20 ms has not come yet
  EXPECT_TRUE(drawn.empty());
  AdvanceSimulatedClockMs(10);  // at 20 ms about 882 frames are heard
  ASSERT_FALSE(drawn.empty());
  const int32_t shown = drawn.back().second;
  // The sixteen positions of a buffer lie 62.5 frames apart, so the last one reached at 882 frames
  // is near 875. The lower bound leaves two positions of slack, 12 * 62.5 = 750; the upper one
  // fails if the display runs ahead of what is heard.
  EXPECT_GE(shown, 10000 + 750);
  EXPECT_LE(shown, 10000 + 882);
  EXPECT_EQ(GetPlayPosition(p), shown);
  EXPECT_EQ(ThePlayBase.sb_DisplayPos, shown);
  StopPlay();
  EXPECT_EQ(drawn.back().second, -1) << "the cursor is taken away at the stop";
  RunUntilClosed();
  // The hook writes into a local vector, and TearDown closes the units after that vector is gone,
  // so the hook has to be taken out here.
  SetPlayCursorHook(nullptr);
}

TEST_F(PlayControlTest, PlayOnceKeepsItsCursorUntilTheLastBufferHasPlayed) {
  std::vector<int32_t> drawn;
  static std::vector<int32_t>* sink = nullptr;
  sink = &drawn;
  SetPlayCursorHook([](ProjektInfo*, int32_t, int32_t to, int) { sink->push_back(to); });
  ProjektInfo* p = MakeRamp(2, 10000);
  Select(p, 0, 0);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  TogglePlay(p, 0);
  // Steps of 1 ms end the loop as soon as IsPlaying falls, so the last entry drawn comes from the
  // end of play and not from the later closing of the units.
  for (int t = 0; t < 2000 && IsPlaying; t++) AdvanceSimulatedClockMs(1);
  ASSERT_EQ(IsPlaying, 0);
  ASSERT_GE(drawn.size(), 2u);
  // The buffers after the window's end play out with the cursor on them.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), -1), 1) << "taken away once";
  EXPECT_EQ(drawn.back(), -1) << "when play has ended";
  EXPECT_GE(*std::max_element(drawn.begin(), drawn.end()), 10000 - kN);
  RunUntilClosed();
  SetPlayCursorHook(nullptr);
}

// DrawPlayCursor is called on a bare unit, so scrolling is tested without playback. Soft scrolling
// puts the position in the middle: 5000 in a section 1000 wide gives 4500..5500. At 9800 that
// would be 9300..10300, so it is shifted back to 9000..10000 and keeps its width.
TEST_F(PlayControlTest, AutoscrollKeepsThePlayPositionInTheFirstSection) {
  struct Case {
    uint32_t flags;
    bool backward;
    int32_t start, end, pos;
    int32_t newStart, newEnd;
  };
  constexpr uint32_t kPage = FLAGS_AUTOSCROLL | FLAGS_AUTOSCROLL_PAGE;
  constexpr uint32_t kSoft = FLAGS_AUTOSCROLL;
  const Case cases[] = {
      {kPage, false, 0, 1000, 2500, 2500, 3500},     // ran past the end: the page from it on
      {kPage, false, 0, 1000, 9500, 9000, 10000},    // ... held at the project end
      {kPage, false, 5000, 6000, 2000, 2000, 3000},  // before the start, forwards
      {kPage, true, 5000, 6000, 2000, 1000, 2000},   // before the start, backwards: the page up to it
      {kPage, true, 5000, 6000, 500, 0, 500},        // ... cut at 0
      {kPage, false, 5000, 6000, 5500, 5000, 6000},  // inside: stays
      {kSoft, false, 0, 1000, 5000, 4500, 5500},     // centred
      {kSoft, false, 3000, 4000, 200, 0, 1000},
      {kSoft, false, 3000, 4000, 9800, 9000, 10000},
      {0, false, 0, 1000, 5000, 0, 1000},            // no autoscroll
  };
  ProjektInfo* p = MakeRamp(2, 10000);
  p->pi_VisibleStartChannels[0] = 0;
  p->pi_VisibleEndChannels[0] = 2;
  for (const Case& c : cases) {
    // kPage holds both autoscroll bits, so masking with it clears the paging bit too; otherwise
    // the soft cases would inherit it from the paging cases before them.
    TheSettings.Flags = (TheSettings.Flags & ~kPage) | c.flags;
    p->pi_PlayOptions = c.backward ? PLAYOPT_REVERSE : 0;
    for (int t = 0; t < 2; ++t) {
      GetTrack(p, t)->si_Sections[0].vs_StartSample = c.start;
      GetTrack(p, t)->si_Sections[0].vs_EndSample = c.end;
    }
    PlayUnit u{};
    u.pu_Projekt = p;
    u.pu_Master = 1;
    u.pu_DrawnPos = -1;
    u.pu_PlayPos = c.pos;
    DrawPlayCursor(&u);
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(GetTrack(p, t)->si_Sections[0].vs_StartSample, c.newStart) << c.flags << " " << c.pos;
      EXPECT_EQ(GetTrack(p, t)->si_Sections[0].vs_EndSample, c.newEnd) << c.flags << " " << c.pos;
    }
    EXPECT_EQ(u.pu_DrawnPos, c.pos);
  }
  // Taking the cursor away moves nothing.
  TheSettings.Flags |= kSoft;
  PlayUnit u{};
  u.pu_Projekt = p;
  u.pu_Master = 1;
  u.pu_DrawnPos = 5000;
  u.pu_PlayPos = -1;
  DrawPlayCursor(&u);
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[0].vs_StartSample, 0);
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[0].vs_EndSample, 1000);
}

TEST_F(PlayControlTest, PrepareEmptiesTheDisplayLists) {
  ProjektInfo* p = MakeRamp(2, 60000);
  for (int i = 0; i < 3; ++i) AddPositionEntry(i);
  PlayListEntry* meter = CreatePlayListEntry("TEST", __LINE__);
  AddTail(&TheSampleBase->sb_PlayMeters.list, meter);
  // The count is kept beside the list and AddTail on the bare list does not touch it, so it is set
  // by hand to match the one entry.
  TheSampleBase->sb_PlayMeters.count = 1;
  ASSERT_EQ(PreparePlay(p), 1);
  // Only the preload's own entries are there now.
  EXPECT_EQ(TheSampleBase->sb_PlayMeters.count, 0);
  // Sixteen positions for each of the four preloaded buffers make 64. If the three entries added
  // above had survived, it would be 67.
  EXPECT_EQ(TheSampleBase->sb_PlayPositions.count, 16 * kBuffers);
  ClosePlayUnits();
}

// The hook sees and returns milliseconds while the setting holds samples. At 44.1 kHz 88200
// samples are offered as 2000 ms, and the answer 500 is stored as 22050. A negative answer leaves
// the setting alone.
TEST_F(PlayControlTest, PrerollDialogWorksInMillisecondsOfTheProject) {
  ProjektInfo* p = MakeRamp(1, 1000);
  static int32_t offered = -1;
  static int32_t answer = 0;
  SetPrerollDialogHook([](int32_t ms) {
    offered = ms;
    return answer;
  });
  TheSettings.PreRollSamples = 88200;
  answer = 500;
  RunPrerollDialog(p);
  EXPECT_EQ(offered, 2000);
  EXPECT_EQ(TheSettings.PreRollSamples, 22050);
  answer = -1;  // Cancel
  RunPrerollDialog(p);
  EXPECT_EQ(TheSettings.PreRollSamples, 22050);
  SetPrerollDialogHook(nullptr);
}

// The units render from the project's tracks and the device still holds their buffers, so the play
// must be stopped and the units closed before the project is freed. All of it has to happen inside
// DeleteProjekt, as the clock does not run before the checks.
TEST_F(PlayControlTest, ProjectDeletedWhileItPlaysStopsAndClosesItsUnitsFirst) {
  ProjektInfo* p = MakeRamp(2, 60000);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(30);
  ASSERT_EQ(IsPlaying, 1);
  DeleteProjekt(p);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
  EXPECT_EQ(PlayUnits[0].pu_Projekt, nullptr);
  EXPECT_EQ(PlayProjekt, nullptr);
  AdvanceSimulatedClockMs(100);  // completions and ticks after the project went
  EXPECT_EQ(MemoryTotals[MEMTYPE_BUFFER], 0);
}

// The units are prepared but never started. Closing has to find them by their own state, since
// both project pointers are null; it returns 1 when it closed something and 0 when nothing was
// open.
TEST_F(PlayControlTest, CloseAllWorksWithoutACurrentProject) {
  ProjektInfo* p = MakeRamp(2, 60000);
  ASSERT_EQ(PreparePlay(p), 1);
  CurrentProjekt = nullptr;
  PlayProjekt = nullptr;
  EXPECT_EQ(ClosePlayUnits(), 1);
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
  EXPECT_EQ(ClosePlayUnits(), 0);
}

// The peers' messages of the engine, counted.
struct CountedControl final : EngineControl {
  void CmSendPreload(int32_t) override {}
  void CmSendStart() override { ++starts; }
  void CmSendStop() override { ++stops; }
  void ClearRemoteStart() override {}
  bool IsTooSoonAfterRemoteStart() override { return false; }
  int starts = 0, stops = 0;
};

// A render into a file started while the project plays takes the units:
// the play ends first as Stop ends it, the peers told once, and the first
// toggle afterwards plays.
TEST_F(PlayControlTest, ARenderIntoAFileStartedWhilePlayingStopsThePlayFirst) {
  CountedControl control;
  Service<EngineControl>::Install(&control);
  const std::string wave = (dir / "mix.wav").string();
  const struct {
    const char* name;
    std::function<bool(ProjektInfo*)> render;
  } cases[] = {
      {"a wave file", [&](ProjektInfo* p) { return engine::RenderProjektToWaveFile(p, wave, 5000) == 1; }},
      {"the stream of a disc",
       [](ProjektInfo* p) {
         // The result is kept first because the stream is ended at once, which gives the units
         // back for the checks and the toggle that follow.
         const bool started = StartRenderStream(p) == 1;
         EndRenderStream();
         return started;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* p = MakeRamp(2, 60000);
    Select(p, 0, 0);
    TogglePlay(p, 0);
    AdvanceSimulatedClockMs(30);
    ASSERT_EQ(IsPlaying, 1);
    // The toggle above has already told the peers of a start. Clearing the counts here leaves just
    // the stop caused by the render and the start of the next toggle.
    control.stops = control.starts = 0;
    EXPECT_TRUE(c.render(p));
    EXPECT_EQ(IsPlaying, 0);
    EXPECT_EQ(control.stops, 1);
    EXPECT_TRUE(ArePlayUnitsIdle());
    TogglePlay(p, 0);
    EXPECT_EQ(IsPlaying, 1) << "the first toggle only ended a play nobody heard";
    EXPECT_EQ(control.starts, 1);
    StopPlay();
    RunUntilClosed();
    DeleteProjekt(p);
  }
  // The control lives on this test's stack and TearDown still closes the units, so the service
  // must not keep pointing to it.
  Service<EngineControl>::Install(nullptr);
}

TEST_F(PlayControlTest, RestartPlaybackPlaysOnFromTheNewSelection) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 0, 0);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(30);
  Select(p, 40000, 40000);
  RestartPlayback(p);
  EXPECT_EQ(IsPlaying, 1);
  // The restart preloads the ring again, so the render position may already be up to 4 * 1000
  // frames past the new cursor. Only the lower bound is checked.
  EXPECT_GE(PlayUnits[0].pu_RenderPos, 40000);
  StopPlay();
  RunUntilClosed();
}

// In relative mode the speed is the distance from the play cursor to the mouse divided by 200
// pixels: (100 - 150) / 200 = -0.25, while 1000 / 200 = 5 is held at 2. In absolute mode sample 0
// lies some 50000 frames behind the render position, which gives the full -2.
TEST_F(PlayControlTest, ScrubbingSetsTheSpeedFromTheMouseWithinTwo) {
  struct Case {
    int32_t mode, sample, mouseX, playX;
    double speed;  // < 9: expected; 9: unchanged
  };
  static Case current;
  SetScrubMouseHook([](ProjektInfo*, int32_t, int32_t* sample, int32_t* mouseX, int32_t* playX) {
    *sample = current.sample;
    *mouseX = current.mouseX;
    *playX = current.playX;
    return 1;
  });
  const Case cases[] = {
      {0, 0, 300, 100, 1.0},   // relative: 200 pixels right
      {0, 0, 100, 150, -0.25},
      {0, 0, 1000, 0, 2.0},    // held at the fastest speed
      {2, 0, 0, 0, -2.0},      // absolute: far behind the render position
      {1, 0, 0, 0, 9},         // mode 1 leaves the speed alone
  };
  ProjektInfo* p = MakeRamp(2, 200000);
  Select(p, 50000, 50000);
  for (const Case& c : cases) {
    PlaySpeed = 1.0;
    TheSettings.ScrubbingMode = c.mode;
    current = c;
    TogglePlay(p, 0);
    ScrubActive = 1;
    AdvanceSimulatedClockMs(23);
    // Scrubbing is switched off before the speed is reset, so that no later buffer sets it from
    // the mouse again.
    ScrubActive = 0;
    if (c.speed == 9)
      EXPECT_DOUBLE_EQ(PlaySpeed, 1.0);
    else
      EXPECT_DOUBLE_EQ(PlaySpeed, c.speed) << c.mode << " " << c.mouseX;
    PlaySpeed = 1.0;
    TogglePlay(p, 0);
    EXPECT_EQ(IsPlaying, 0);
    RunUntilClosed();
  }
  SetScrubMouseHook(nullptr);
}

// Select all replaces the selection 1000..2000 by the whole project and sets PLAYOPT_ONCE, so the
// run ends by itself. The 3500 frames fill three buffers and half of a fourth, and the capture
// ends with 500 silent frames.
TEST_F(PlayControlTest, DialogToggleWithSelectAllPlaysTheWholeProjectOnce) {
  ProjektInfo* p = MakeRamp(2, 3500);
  Select(p, 1000, 2000);
  p->pi_PlayOptions = 0;
  TogglePlayProjekt(p, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 3500);
  EXPECT_EQ(p->pi_PlayOptions, PLAYOPT_ONCE);
  RunUntilClosed();
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(0, 3500))));
}

TEST_F(PlayControlTest, RealTimeTestRunsUnitZeroInTheDialogsMode) {
  ProjektInfo* p = MakeRamp(2, 60000);
  static int returned, refilledOtherBuffer;
  returned = refilledOtherBuffer = 0;  // afresh in every repeat of the test
  // Device completions go to this window instead of the main frame, so it has to pass them to
  // WomData itself or no buffer would be refilled.
  MsgWindow dialog = RegisterMsgWindow([](const Message& m) {
    if (m.msg == MM_WOM_DONE) {
      ++returned;
      const auto* wi = reinterpret_cast<WaveInstance*>(reinterpret_cast<WAVEHDR*>(m.lParam)->dwUser);
      // Read before WomData runs. A buffer that comes back after the stop is not refilled, so
      // pu_RingIndex says nothing about it and it must not be compared.
      const bool refills = IsPlaying != 0;
      WomData(m);
      // The dialog's filler refills the buffer at pu_RingIndex: the one that came back.
      if (refills && PlayUnits[0].pu_RingIndex != wi->wi_Index) ++refilledOtherBuffer;
    }
  });
  TheSettings.RealtimeBuffer = 2000;
  ASSERT_EQ(StartTestPlay(p, dialog, PU_TEST_PARAEQ, 2), 1);
  EXPECT_EQ(PlayUnits[0].pu_SamplesPerBuffer, 2000);
  EXPECT_EQ(PlayUnits[0].pu_SourceMode, PU_TEST_PARAEQ);
  AdvanceSimulatedClockMs(200);
  // A buffer of 2000 frames lasts about 45.4 ms, so the fourth comes back after some 181 ms,
  // within the 200 ms run.
  EXPECT_GE(returned, 4);
  EXPECT_EQ(refilledOtherBuffer, 0);
  EXPECT_EQ(IsPlaying, 1);
  StopTestPlay();
  EXPECT_EQ(IsPlaying, 0);
  RunUntilClosed();
  // The window goes last, because buffers still out at the stop report to it while RunUntilClosed
  // runs the clock.
  UnregisterMsgWindow(dialog);
}

}  // namespace
