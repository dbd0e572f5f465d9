/*
 * Drives key presses and releases through ProjektKeyDown and ProjektKeyUp and checks play,
 * scrubbing and the held K key. The fixture installs one FakeEngine as both the view's and the
 * model's engine, so a toggle made through one interface shows in the positions read through the
 * other. Scrubbing starts play at speed 0 on key down and ends on key up. Speed, play state and
 * scrub position live in the fake and last through a test, so the loops reset what they need
 * before each press.
 */
#include "view/keys.h"

#include <gtest/gtest.h>

#include "model/project/viewsection.h"
#include "model/services/engine.h"
#include "tests/view/view_fixture.h"
#include "view/layout.h"
#include "view/mouse.h"
#include "view/redraw.h"
#include "view/services/play.h"

namespace {

// A play engine that plays from a position and counts its toggles.
struct FakeEngine final : ViewPlayback, ModelEngine {
  // Read by the position calls, which answer -1 while nothing plays.
  bool playing = false;
  int toggles = 0;
  int32_t position = 0;
  double speed = 1.0;
  int scrubActive = 0;
  // -1 means that no sample was handed over, so it is reset before each case that checks it.
  int32_t scrubPosition = -1;
  void TogglePlay(ProjektInfo*, int) override {
    playing = !playing;
    toggles++;
  }
  void SetPlayCursorHook(PlayCursorFn) override {}
  void SetScrubMouseHook(ScrubMouseFn) override {}
  void SetTrackMeterHooks(const ViewMeterHooks&) override {}
  double GetPlaySpeed() override { return speed; }
  void SetPlaySpeed(double s) override { speed = s; }
  void SetScrubActive(int active) override { scrubActive = active; }
  void SetScrubPosition(int32_t sample) override { scrubPosition = sample; }
  int32_t PlayCursorPosition(ProjektInfo*) override { return playing ? position : -1; }
  void RestartPlayback(ProjektInfo*) override {}
  int32_t GetPlayPosition(ProjektInfo*) override { return playing ? position : -1; }
  bool IsProjektPlaying(ProjektInfo*) override { return playing; }
  void ReleaseProjektPlayUnits(ProjektInfo*) override {}
  const char* GetWaveOutDeviceName(int) override { return nullptr; }
};

// Sections get their place from the layout, so the window is laid out before a test asks for S().
// The engine is a member and starts fresh for each test.
class KeysTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Service<ViewPlayback>::Install(&engine);
    Service<ModelEngine>::Install(&engine);
    TheSettings.ObjectDef1 = WINFLAG_SAMPLE;
    p = MakePhysical("KEYS.RAP", 1, 100000);
    ASSERT_TRUE(p);
    LayoutProjektWindow(p, 800, 400, nullptr);
  }
  const ViewSection& S() { return GetTrack(p, 0)->si_Sections[0]; }
  FakeEngine engine;
  ProjektInfo* p = nullptr;
};

TEST_F(KeysTest, SpaceHeldDownTogglesOnce) {
  ProjektKeyDown(p, VK_SPACE_KEY, 1, 0, false, 0, 0);
  // Auto-repeat arrives as more key downs marked KEY_REPEAT. Without that check, five repeats
  // would toggle play five more times.
  for (int i = 0; i < 5; i++) ProjektKeyDown(p, VK_SPACE_KEY, 1, KEY_REPEAT, false, 0, 0);
  EXPECT_EQ(engine.toggles, 1);
  ProjektKeyUp(p, VK_SPACE_KEY, 1, 0);
  ProjektKeyDown(p, VK_SPACE_KEY, 1, 0, false, 0, 0);
  EXPECT_EQ(engine.toggles, 2);
}

TEST_F(KeysTest, InsertAndKeypadZeroScrubWhileHeld) {
  for (int key : {VK_INSERT_KEY, VK_NUMPAD0_KEY}) {
    engine.playing = false;
    engine.speed = 1.0;
    ProjektKeyDown(p, key, 1, 0, false, 0, 0);
    EXPECT_TRUE(ScrubbingActive()) << key;
    EXPECT_TRUE(engine.playing);
    EXPECT_DOUBLE_EQ(engine.speed, 0.0);
    ProjektKeyDown(p, key, 1, KEY_REPEAT, false, 0, 0);  // repeats start nothing new
    EXPECT_TRUE(engine.playing);
    // The position has to be read before play stops, since the fake answers -1 afterwards and the
    // cursor would miss 4321.
    engine.position = 4321;
    ProjektKeyUp(p, key, 1, 0);
    EXPECT_FALSE(ScrubbingActive());
    EXPECT_FALSE(engine.playing);
    EXPECT_DOUBLE_EQ(engine.speed, 1.0);
    // The cursor stays where playback was when the key came up.
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, 4321) << key;
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, 4321) << key;
  }
}

TEST_F(KeysTest, VaripitchKeepsItsSpeedAfterScrubbing) {
  // With this flag set the release leaves the speed alone; in the test before, it went back to
  // 1.0.
  TheSettings.Flags |= 0x400000;
  ProjektKeyDown(p, VK_INSERT_KEY, 1, 0, false, 0, 0);
  engine.speed = 1.5;
  ProjektKeyUp(p, VK_INSERT_KEY, 1, 0);
  EXPECT_DOUBLE_EQ(engine.speed, 1.5);
}

TEST_F(KeysTest, ARefusedPointerMoveScrubsAsAGrantedOne) {
  TheSettings.ScrubbingMode = 1;
  const int32_t x = S().vs_X + 40, y = S().vs_Y + 5;
  for (bool granted : {true, false}) {
    ui->grantPointerMoves = granted;
    // The request is recorded whether or not it is granted, so one entry is expected in both
    // rounds.
    ui->pointerMoves.clear();
    engine.playing = false;
    ProjektKeyDown(p, VK_INSERT_KEY, 1, 0, true, x, y);
    ASSERT_EQ(ui->pointerMoves.size(), 1u);
    EXPECT_EQ(ui->pointerMoves[0].first, S().vs_X + S().vs_Width / 2);
    EXPECT_TRUE(ScrubbingActive()) << granted;
    EXPECT_TRUE(engine.playing) << granted;
    ProjektKeyUp(p, VK_INSERT_KEY, 1, 0);
  }
}

TEST_F(KeysTest, EachScrubModeStartsFromItsOwnPointAndTheEngineHearsTheKey) {
  struct Case {
    int mode;
    bool overSection;
    bool scrubs;          // the key starts scrubbing and play
    int pointerMoves;     // requests to move the pointer
    bool remembersPoint;  // the engine is handed the sample under the mouse
  };
  const Case cases[] = {
      {0, true, true, 1, false},  // relative: the pointer goes to the cursor
      {1, true, true, 1, true},   // absolute: to the middle, the point before it kept
      {1, false, true, 0, false},
      {2, true, true, 0, true},   // the pointer stays where it is
      {2, false, true, 0, false},
      {3, true, false, 0, false},  // no such mode: nothing
  };
  // Set once for the loop. A release can leave the cursor at the engine's position, 0 here, so the
  // mode 0 case, which counts on 2000, runs first.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 2000;
  // A fifth of the way in, so that the sample under the mouse differs from the middle, where mode
  // 1 sends the pointer.
  const int32_t x = S().vs_X + S().vs_Width / 5, y = S().vs_Y + 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.overSection ? " over a section" : " outside"));
    TheSettings.ScrubbingMode = c.mode;
    engine.playing = false;
    engine.speed = 1.0;
    engine.scrubPosition = -1;
    ui->pointerMoves.clear();
    ProjektKeyDown(p, VK_INSERT_KEY, 1, 0, c.overSection, x, c.overSection ? y : -50);
    EXPECT_EQ(ScrubbingActive(), c.scrubs);
    EXPECT_EQ(engine.scrubActive, c.scrubs ? 1 : 0);
    EXPECT_EQ(engine.playing, c.scrubs);
    EXPECT_DOUBLE_EQ(engine.speed, c.scrubs ? 0.0 : 1.0);
    EXPECT_EQ(static_cast<int>(ui->pointerMoves.size()), c.pointerMoves);
    // In mode 1 this is the sample under the mouse before the pointer was moved, not the one in
    // the middle.
    EXPECT_EQ(engine.scrubPosition, c.remembersPoint ? XToSample(&S(), x) : -1);
    if (c.mode == 0 && !ui->pointerMoves.empty()) {
      EXPECT_EQ(ui->pointerMoves[0].first, SampleToX(&S(), 2000));
    }
    ProjektKeyUp(p, VK_INSERT_KEY, 1, 0);
    EXPECT_FALSE(ScrubbingActive());
    EXPECT_EQ(engine.scrubActive, 0);
  }
  // Another key lets the engine go too; the play goes on.
  TheSettings.ScrubbingMode = 2;
  engine.playing = false;
  ProjektKeyDown(p, VK_NUMPAD0_KEY, 1, 0, true, x, y);
  ASSERT_EQ(engine.scrubActive, 1);
  // Unlike the release of the scrub key, this ends scrubbing without toggling play.
  ProjektKeyDown(p, 'A', 1, 0, false, 0, 0);
  EXPECT_EQ(engine.scrubActive, 0);
  EXPECT_TRUE(engine.playing);
}

// Both a press and a release of a different key clear the held state, so a lost key up for K does
// not leave it set for long.
TEST_F(KeysTest, KIsHeldUntilAnyOtherKey) {
  ProjektKeyDown(p, VK_K_KEY, 1, 0, false, 0, 0);
  EXPECT_TRUE(KeyKHeld());
  ProjektKeyDown(p, 'A', 1, 0, false, 0, 0);
  EXPECT_FALSE(KeyKHeld());
  ProjektKeyDown(p, VK_K_KEY, 1, 0, false, 0, 0);
  ProjektKeyUp(p, 'B', 1, 0);
  EXPECT_FALSE(KeyKHeld());
  // Another key ends scrubbing too.
  ProjektKeyDown(p, VK_INSERT_KEY, 1, 0, false, 0, 0);
  ProjektKeyDown(p, 'A', 1, 0, false, 0, 0);
  EXPECT_FALSE(ScrubbingActive());
}

}  // namespace
