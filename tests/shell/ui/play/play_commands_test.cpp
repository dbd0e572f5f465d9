// The play commands of a project window on the null device: the Work bar's
// buttons and the Special > Playback commands reach the engine through the
// window's command chain, and what they play is what the device captured.
#include "shell/ui/play/play_commands.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "shell/install.h"
#include "shell/ui/main_window.h"
#include "shell/ui/play/preload_note.h"
#include "tests/engine/play_fixture.h"
#include "view/ui/draw/draw.h"
#include "tests/support/modal_guard.h"

namespace {

constexpr int kWorkBar = 59392;
// The buttons carry these numbers in their QAction data, and the frame takes the same ones in
// ExecuteCommand and QueryCommandState, so they have to match the program's own ids.
constexpr int kPlayOnce = 102, kPlayLoop = 32956, kStop = 32958, kChangeDirection = 33022;
constexpr int kCloseAudioDevices = 33205, kPlayFromCutStart = 33214, kPlayWithPreload = 33014;

// Project windows made by the main frame, as in the program.
class WindowUi : public ScriptedUi {
 public:
  // Not owned: the fixture creates and deletes the frame. While this is null, opening a project
  // window answers false.
  CMainFrame* frame = nullptr;
  bool OpenProjektWindow(ProjektInfo* projekt, bool minimised) override {
    return frame && frame->CreateProjektWindow(projekt, minimised);
  }
};

// Expected sound is written as frame positions: a stretch of the ramp from 1000 to 1600 is
// expected as the values 1000, 1001 and so on. A comparison with the capture therefore shows which
// part of the project was played, and in which direction.
class PlayCommandsTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    // The frame runs the queue window and the timer of its own.
    StopFrameMessages();
    ui.reset();
    auto windows = std::make_unique<WindowUi>();
    InstallShell();
    InstallViewDrawing();
    InstallPlayCommands();
    InstallPreloadNote();
    frame = new CMainFrame;
    windows->frame = frame;
    ui = std::move(windows);
    TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
    frame->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // Play has to end first, because deleting the frame also deletes the projects that would still
    // be playing.
    StopPlay();
    delete frame;  // the windows take their projects with them
    // The hooks and the play speed outlive the frame, so they are put back here. A test that
    // turned the direction around would otherwise hand a negative speed to the next one.
    SetProjektWindowCommandsHook(nullptr);
    SetPreloadDialogHook(nullptr);
    PlaySpeed = 1.0;
    PlayTest::TearDown();
  }

  QAction* WorkButton(int id) {
    for (QAction* a : frame->Bar(kWorkBar)->actions())
      if (a->data().toInt() == id) return a;
    // A fatal ASSERT only compiles in a function returning void, so a missing button is recorded
    // as a failure and null is returned.
    ADD_FAILURE() << "no button " << id;
    return nullptr;
  }
  // Asks the command chain itself, so the answer does not depend on the toolbar having been
  // refreshed.
  bool Enabled(int id) { return frame->QueryCommandState(id).Enabled(); }
  int Check(int id) { return frame->QueryCommandState(id).Check(); }

  CMainFrame* frame = nullptr;
};

TEST_F(PlayCommandsTest, PlayButtonPlaysTheWindowsProjectOnce) {
  ProjektInfo* p = MakeRamp(2, 2000);
  ASSERT_NE(CMainFrame::WindowOf(p), nullptr);
  // An empty selection at 0 plays the whole project, hence all 2000 frames in the capture, filled
  // up to whole buffers.
  Select(p, 0, 0);
  WorkButton(kPlayOnce)->trigger();
  EXPECT_EQ(IsPlaying, 1);
  EXPECT_TRUE(IsProjektPlaying(p));
  EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_PLAYING);
  EXPECT_EQ(p->pi_PlayOptions, PLAYOPT_ONCE);
  RunUntilClosed();
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(0, 2000))));
}

TEST_F(PlayCommandsTest, StopEndsALoopAndTheDevicesCloseOnlyWhileNothingPlays) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 1000, 1600);
  EXPECT_TRUE(Enabled(kCloseAudioDevices));
  ASSERT_TRUE(frame->ExecuteCommand(kPlayLoop));
  // Looping has no bit of its own: it is the option word without PLAYOPT_ONCE.
  EXPECT_EQ(p->pi_PlayOptions, 0u);
  AdvanceSimulatedClockMs(300);  // several turns of the loop
  EXPECT_EQ(IsPlaying, 1);
  EXPECT_FALSE(Enabled(kCloseAudioDevices));
  // The command is refused as well as shown disabled, and the unit goes on playing.
  EXPECT_FALSE(frame->ExecuteCommand(kCloseAudioDevices));
  EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_PLAYING);
  ASSERT_TRUE(frame->ExecuteCommand(kStop));
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_TRUE(Enabled(kCloseAudioDevices));
  // Stopped, the unit still holds its device until the command closes it.
  ASSERT_NE(PlayUnits[0].pu_State, 0);
  ASSERT_TRUE(frame->ExecuteCommand(kCloseAudioDevices));
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
  // What was heard is the loop over and over, from its start.
  const std::vector<int16_t> heard = Captured();
  std::vector<int32_t> loop;
  // The capture holds two samples per frame. Whole passes of 600 frames are added until they cover
  // it, then the surplus is cut: 2000 heard frames would take four passes, 2400, trimmed to 2000.
  while (loop.size() < heard.size() / 2)
    for (int32_t i = 1000; i < 1600; ++i) loop.push_back(i);
  loop.resize(heard.size() / 2);
  const std::vector<int16_t> expected = Frames(loop);
  // Strictly more than the compared stretch must have been captured, which also keeps the
  // comparison below within both vectors.
  ASSERT_GT(heard.size(), 4u * kN);
  // The last buffer may have been cut short by the stop.
  EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 4 * kN, expected.begin()));
}

TEST_F(PlayCommandsTest, ChangePlayDirectionIsCheckedAndPlaysBackwards) {
  ProjektInfo* p = MakeRamp(2, 3000);
  Select(p, 500, 2700);
  EXPECT_EQ(Check(kChangeDirection), 0);
  ASSERT_TRUE(WorkButton(kChangeDirection)->isEnabled());
  WorkButton(kChangeDirection)->trigger();
  EXPECT_EQ(Check(kChangeDirection), 1);
  EXPECT_TRUE(WorkButton(kChangeDirection)->isChecked());
  EXPECT_LT(PlaySpeed, 0);
  ASSERT_TRUE(frame->ExecuteCommand(kPlayOnce));
  RunUntilClosed();
  // With a negative speed the range is played from its right end to its left, so the span counts
  // down from 2700 to 500.
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(2700, 500))));
  // Turned back, the speed follows.
  ASSERT_TRUE(frame->ExecuteCommand(kChangeDirection));
  EXPECT_EQ(Check(kChangeDirection), 0);
  EXPECT_GT(PlaySpeed, 0);
}

TEST_F(PlayCommandsTest, TurningAroundWhilePlayingPinsAnEmptySelectionToWhatIsHeard) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 0, 0);
  ASSERT_TRUE(frame->ExecuteCommand(kPlayOnce));
  AdvanceSimulatedClockMs(200);
  // The simulated clock stands still between this reading and the command, so the position can be
  // compared exactly.
  const int32_t heard = PlayUnits[0].pu_PlayPos;
  // The selection already lies at 0, so a position of 0 would let the checks below pass without
  // the command having moved anything.
  ASSERT_GT(heard, 0);
  ASSERT_TRUE(frame->ExecuteCommand(kChangeDirection));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, heard);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, heard);
  EXPECT_EQ(IsPlaying, 1);
}

TEST_F(PlayCommandsTest, CutButtonsSetTheWholeOptionWordAndStopWhilePlaying) {
  ProjektInfo* p = MakeRamp(2, 10000);
  TheSettings.PreRollSamples = 1500;
  Select(p, 2000, 5000);
  // Leftover bits that must vanish. If the command only added its own bit, the exact comparison
  // further down would fail.
  p->pi_PlayOptions = PLAYOPT_REVERSE | PLAYOPT_ONCE;
  ASSERT_TRUE(frame->ExecuteCommand(kPlayFromCutStart));
  EXPECT_EQ(IsPlaying, 1);
  // The same command stops what it started. No clock time passes in between, so this first start
  // adds nothing to the capture compared at the end.
  ASSERT_TRUE(frame->ExecuteCommand(kPlayFromCutStart));
  EXPECT_EQ(IsPlaying, 0);
  RunUntilClosed();
  ASSERT_TRUE(frame->ExecuteCommand(kPlayFromCutStart));
  EXPECT_EQ(p->pi_PlayOptions, PLAYOPT_FROM_CUT_START);
  RunUntilClosed();
  // The pre-roll from the cut start, forwards.
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(2000, 3500))));
}

TEST_F(PlayCommandsTest, PlayWithPreloadWaitsWithItsBuffersQueuedUntilTheNoteCloses) {
  ProjektInfo* p = MakeRamp(2, 2200);
  Select(p, 0, 0);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  bool noteShown = false;
  QTimer closer;  // goes with the test, fired or not
  closer.setSingleShot(true);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* note = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A failed ASSERT leaves only this lambda, not the test. noteShown then stays false and is
    // caught after the command returns.
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->objectName(), "PreloadNote");
    noteShown = true;
    // Waiting: every buffer queued on the paused device, nothing heard yet.
    EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_PRELOADED);
    EXPECT_EQ(IsPlaying, 0);
    AdvanceSimulatedClockMs(100);
    EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_PRELOADED);
    note->accept();
  });
  AnswersWhileRunning(&closer, [](const QWidget* w) { return w->objectName() == "PreloadNote"; });
  // The command blocks in the note's own event loop, so the timer must be running beforehand. It
  // fires inside that loop, and accepting the note lets the command go on to play.
  closer.start(0);
  ASSERT_TRUE(frame->ExecuteCommand(kPlayWithPreload));
  EXPECT_TRUE(noteShown);
  EXPECT_EQ(IsPlaying, 1);
  RunUntilClosed();
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(0, 2200))));
}

TEST_F(PlayCommandsTest, WithoutAProjectWindowThePlayButtonsAreOff) {
  frame->UpdateCommandUI();
  EXPECT_FALSE(WorkButton(kPlayOnce)->isEnabled());
  EXPECT_FALSE(Enabled(kStop));
  // Making a project also opens its window through WindowUi, which is what turns the buttons on.
  MakeRamp(2, 1000);
  frame->UpdateCommandUI();
  EXPECT_TRUE(WorkButton(kPlayOnce)->isEnabled());
  // Stop depends on there being a project window, not on something playing.
  EXPECT_TRUE(Enabled(kStop));
}

TEST_F(PlayCommandsTest, AWindowShowsItsProjectAndAClickMakesItCurrentUnlessAnotherPlays) {
  ProjektInfo* a = MakeRamp(2, 60000);
  ProjektInfo* b = MakeRamp(2, 60000);
  CTev4View* viewA = CMainFrame::WindowOf(a)->View();
  CTev4View* viewB = CMainFrame::WindowOf(b)->View();
  // The view draws the project: more than the one colour of an empty window.
  const QImage shown = viewA->grab().toImage();
  ASSERT_FALSE(shown.isNull());
  bool drawn = false;
  for (int y = 0; y < shown.height() && !drawn; y += 3)
    for (int x = 0; x < shown.width() && !drawn; x += 3) drawn = shown.pixel(x, y) != shown.pixel(0, 0);
  EXPECT_TRUE(drawn);
  QTest::mouseClick(viewA, Qt::LeftButton);
  EXPECT_EQ(CurrentProjekt, a);
  // A loop does not run out, so the first project is still playing during all the attempts to
  // switch.
  ASSERT_TRUE(frame->ExecuteCommand(kPlayLoop));
  ASSERT_TRUE(IsProjektPlaying(a));
  // Click, keyboard focus and subwindow activation are each tried, since any of them could change
  // the current project.
  QTest::mouseClick(viewB, Qt::LeftButton);
  viewB->setFocus();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(b));
  QApplication::processEvents();
  EXPECT_EQ(CurrentProjekt, a) << "the display follows the project that plays";
  ASSERT_TRUE(frame->ExecuteCommand(kStop));
  QTest::mouseClick(viewB, Qt::LeftButton);
  // The second window may still be the active one from the attempt during play, so the first is
  // activated in between to make the next activation a real change.
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(a));
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(b));
  EXPECT_EQ(CurrentProjekt, b);
}

}  // namespace
