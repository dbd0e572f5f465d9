#include <QApplication>
#include <QMdiArea>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <thread>

#include "model/project/projekt.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "platform/msg/msg.h"
#include "platform/profile/profile.h"
#include "shell/document.h"
#include "shell/frame.h"
#include "shell/ui/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/ui_fixture.h"

namespace {

using MainWindowTest = FrameTest;

TEST_F(MainWindowTest, FiveBarsWithRangeHidden) {
  const struct {
    int id;
    const char* title;
    bool visible;
  } bars[] = {{59392, "Work", true}, {59394, "Position", true}, {59398, "Range", false},
              {59397, "Play", true}, {59399, "CD", true}};
  for (const auto& b : bars) {
    QToolBar* bar = frame->Bar(b.id);
    ASSERT_NE(bar, nullptr) << b.title;
    EXPECT_EQ(bar->windowTitle(), b.title);
    EXPECT_EQ(bar->isVisible(), b.visible) << b.title;
  }
  EXPECT_EQ(frame->Bar(59392)->actions().size(), 34);
  // The bar commands toggle their bar and check the item while it shows;
  // Realtimebar and ADAT Bar have no bar behind them.
  EXPECT_EQ(frame->QueryCommandState(59398).Check(), 0);
  EXPECT_TRUE(frame->ExecuteCommand(59398));
  EXPECT_TRUE(frame->Bar(59398)->isVisible());
  EXPECT_EQ(frame->QueryCommandState(59398).Check(), 1);
  EXPECT_FALSE(frame->ExecuteCommand(59396));
  EXPECT_FALSE(frame->ExecuteCommand(33342));
}

TEST_F(MainWindowTest, EnterTilesAndShiftEnterUntiles) {
  ProjektInfo* a = MakeTestProjekt("A.RAP");
  ProjektInfo* b = MakeTestProjekt("B.RAP");
  ASSERT_TRUE(a && b);
  CTevMDIChildWnd* wa = CMainFrame::WindowOf(a);
  CTevMDIChildWnd* wb = CMainFrame::WindowOf(b);
  // Untile without a Tile is greyed and does nothing.
  wa->setGeometry(10, 10, 300, 150);
  wb->setGeometry(40, 60, 310, 160);
  EXPECT_FALSE(frame->QueryCommandState(33021).Enabled());
  QTest::keyClick(frame, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(wa->geometry(), QRect(10, 10, 300, 150));
  EXPECT_EQ(TheSampleBase->sb_PlacementsSaved, 0);
  // Enter is bound to Tile and to View > Sections > 3: the first entry wins.
  QTest::keyClick(frame->ActiveChild()->View(), Qt::Key_Return);
  EXPECT_EQ(TheSampleBase->sb_PlacementsSaved, 1);
  EXPECT_TRUE(frame->QueryCommandState(33021).Enabled());
  const int areaWidth = frame->MdiArea()->viewport()->width();
  EXPECT_EQ(wa->width(), areaWidth);
  EXPECT_EQ(wb->width(), areaWidth);
  EXPECT_NE(wa->y(), wb->y());
  QTest::keyClick(frame, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(wa->geometry(), QRect(10, 10, 300, 150));
  EXPECT_EQ(wb->geometry(), QRect(40, 60, 310, 160));
  // Untile may be repeated.
  wa->move(200, 200);
  frame->ExecuteCommand(33021);
  EXPECT_EQ(wa->geometry(), QRect(10, 10, 300, 150));
}

TEST_F(MainWindowTest, IconiseAndHideTakeOnlyThePhysicalProjectsWindows) {
  ProjektInfo* a = MakeTestProjekt("A.RAP");
  ProjektInfo* b = MakeTestProjekt("B.RAP");
  ProjektInfo* v = MakeTestProjekt("C.VIP", false, true, true);
  ASSERT_TRUE(a && b && v);
  ASSERT_TRUE(frame->ExecuteCommand(33040));
  EXPECT_TRUE(CMainFrame::WindowOf(a)->isMinimized());
  EXPECT_TRUE(CMainFrame::WindowOf(b)->isMinimized());
  EXPECT_FALSE(CMainFrame::WindowOf(v)->isMinimized());
  ASSERT_TRUE(frame->ExecuteCommand(33237));
  EXPECT_TRUE(CMainFrame::WindowOf(a)->isHidden());
  EXPECT_TRUE(CMainFrame::WindowOf(b)->isHidden());
  EXPECT_FALSE(CMainFrame::WindowOf(v)->isHidden());
  // Activated again, a hidden window shows.
  QtUiServices services(frame);
  EXPECT_TRUE(services.ActivateProjektWindow(a));
  EXPECT_FALSE(CMainFrame::WindowOf(a)->isHidden());
}

TEST_F(MainWindowTest, TheViewTakesItsCommandsBeforeTheDocument) {
  ProjektInfo* a = MakeTestProjekt("A.RAP");
  CTevMDIChildWnd* w = CMainFrame::WindowOf(a);
  int viewRan = 0;
  w->View()->Commands().On(32787, [&](int) { ++viewRan; });
  a->pi_Displays = 1;
  // The document checks Sections > 1; the view carries it out.
  EXPECT_EQ(frame->QueryCommandState(32787).Check(), 1);
  EXPECT_EQ(frame->QueryCommandState(32788).Check(), 0);
  QTest::keyClick(w->View(), Qt::Key_B, Qt::ShiftModifier);
  EXPECT_EQ(viewRan, 1);
  EXPECT_EQ(CommandOwner(frame->Chain(), 32787), &w->View()->Commands());
}

TEST_F(MainWindowTest, ADisabledCommandSentByKeyDoesNotRun) {
  ProjektInfo* a = MakeTestProjekt("A.RAP");
  CTevMDIChildWnd* w = CMainFrame::WindowOf(a);
  int ran = 0;
  bool enabled = false;
  // "A" is Range all (32781).
  w->View()->Commands().On(32781, [&](int) { ++ran; }, [&](CmdUI& ui) { ui.Enable(enabled); });
  QTest::keyClick(w->View(), Qt::Key_A);
  EXPECT_EQ(ran, 0);
  enabled = true;
  QTest::keyClick(w->View(), Qt::Key_A);
  EXPECT_EQ(ran, 1);
  // The tool-bar button follows the same rule.
  enabled = false;
  frame->UpdateCommandUI();
  QAction* button = nullptr;
  for (QAction* act : frame->Bar(59392)->actions())
    if (act->data().toInt() == 32781) button = act;
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(MainWindowTest, WithoutAProjectWindowOnlyFrameAndApplicationAnswer) {
  // Save (57603) is the document's: no project window, nothing handles it.
  EXPECT_FALSE(frame->QueryCommandState(57603).Enabled());
  EXPECT_FALSE(frame->ExecuteCommand(57603));
  // The managers are the view's; without a window the frame accepts them.
  EXPECT_TRUE(frame->ExecuteCommand(32923));
  TheSettings.V8OnCardD = 0;
  EXPECT_TRUE(frame->ExecuteCommand(33230));
  EXPECT_EQ(TheSettings.V8OnCardD, 1);
  EXPECT_EQ(frame->QueryCommandState(33230).Check(), 1);
  EXPECT_EQ(frame->QueryCommandState(33231).Check(), 0);
}

TEST_F(MainWindowTest, DeleteHDProjectOfAnOpenProjectIsRefused) {
  ProjektInfo* a = MakeTestProjekt("OPEN.HDP", true);
  ASSERT_NE(a, nullptr);
  FileDialogResult chosen;
  chosen.path = a->pi_Directory + a->pi_Name;
  ui->AnswerFile(chosen);
  EXPECT_TRUE(frame->ExecuteCommand(32909));
  EXPECT_EQ(ui->Ids(), std::vector<int>{61384});
  ui->AnswerFile(std::nullopt);  // cancelled: nothing
  frame->ExecuteCommand(32909);
  EXPECT_EQ(ui->Ids().size(), 1u);
}

// The status bar shows no word of the program's insides after a drop.
TEST_F(MainWindowTest, DroppedFilesOpen) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/a.vip"), QUrl::fromLocalFile("/tmp/b.hdp")});
  // A drop reaches the window that accepted the drag when it entered.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &drop);
  EXPECT_EQ(fakes.Count("open /tmp/a.vip"), 1);
  EXPECT_EQ(fakes.Count("open /tmp/b.hdp"), 1);
  EXPECT_NE(frame->StatusBar()->PaneText(0), "DropFiles");
}

TEST_F(MainWindowTest, WheelOutsideTheActiveViewIsDropped) {
  ProjektInfo* a = MakeTestProjekt("A.RAP");
  CTevMDIChildWnd* w = CMainFrame::WindowOf(a);
  w->setGeometry(0, 0, 300, 200);
  struct Counter : QObject {
    int wheels = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Wheel) ++wheels;
      return false;
    }
  } counter;
  w->View()->installEventFilter(&counter);
  auto send = [&](QWidget* target, QPoint local) {
    QWheelEvent e(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, 120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
  };
  // Over the status bar, outside the view: dropped.
  send(frame->StatusBar(), QPoint(5, 5));
  EXPECT_EQ(counter.wheels, 0);
  // A point inside the view's rectangle reaching the frame goes to the view.
  const QPoint inView = frame->mapFromGlobal(w->View()->mapToGlobal(QPoint(10, 10)));
  send(frame, inView);
  EXPECT_EQ(counter.wheels, 1);
}

TEST_F(MainWindowTest, FrameTimerRunsThroughTheQueueAndSwitchesForWinding) {
  UseSimulatedClock(true);
  StopFrameMessages();
  StartFrameMessages(nullptr);
  fakes.timerTicks = 0;
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(fakes.timerTicks, 5);
  SetFrameTimerFast(true);
  EXPECT_EQ(FrameTimerPeriodMs(), 10u);
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(fakes.timerTicks, 15);
  SetFrameTimerFast(false);
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(fakes.timerTicks, 20);
  // Device completions reach their handler through the frame's queue window.
  PostMsg(FrameMsgWindow, MM_WOM_DONE, 0, 0);
  PumpMessages();
  EXPECT_EQ(fakes.Count("WomData"), 1);
  UseSimulatedClock(false);
}

TEST_F(MainWindowTest, EscapeAndTheRightButtonPressedBetweenTwoPollsAreSeenOnce) {
  QtUiServices services(frame);
  SetUiServices(&services);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  QTest::keyClick(frame, Qt::Key_Escape);  // pressed and released before the poll
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0x1);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  QTest::keyPress(frame, Qt::Key_Escape);  // held down
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0x8001);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0x8000);
  QTest::keyRelease(frame, Qt::Key_Escape);
  QTest::mouseClick(frame, Qt::RightButton);
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0x1);
  EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
  SetUiServices(ui.get());
}

TEST_F(MainWindowTest, LongOperationStopsOnEscapeAndNothingElseRuns) {
  QtUiServices services(frame);
  SetUiServices(&services);
  int otherCommand = 0;
  frame->Commands().On(4711, [&](int) { ++otherCommand; });
  frame->Accelerators().push_back({0x01, 'K', 4711});
  // The core's queue runs in the event loop as in the program.
  ConnectMessageQueueToEventLoop(frame);
  // The frame timer runs while the program idles (however slow the machine).
  ASSERT_TRUE(QTest::qWaitFor([&] { return fakes.timerTicks > 0; }, 10000));
  QTimer::singleShot(30, [this] { QTest::keyClick(frame, Qt::Key_K); });
  QTimer::singleShot(60, [this] { QTest::keyClick(frame, Qt::Key_Escape); });
  // A device completion posted by another thread during the operation.
  std::thread([] { PostMsg(FrameMsgWindow, MM_WOM_DONE, 0, 0); }).join();
  fakes.timerTicks = 0;
  int steps = 0;
  const QTime until = QTime::currentTime().addSecs(5);
  bool stopped = false;
  while (QTime::currentTime() < until) {
    ++steps;
    services.SetProgress(steps % 100, 100);
    if (Ui().IsKeyDown(VK_ESCAPE)) {
      stopped = true;
      break;
    }
    QTest::qSleep(2);
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(otherCommand, 0);
  EXPECT_EQ(fakes.timerTicks, 0);  // the frame timer waited
  EXPECT_EQ(fakes.Count("WomData"), 0);  // and so did the queue
  EXPECT_FALSE(Ui().IsKeyDown(VK_ESCAPE));  // the press was taken once
  SetUiServices(ui.get());
  // After the operation the key works again, and the queue catches up.
  QTest::keyClick(frame, Qt::Key_K);
  EXPECT_EQ(otherCommand, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fakes.Count("WomData") > 0 && fakes.timerTicks > 0; }, 10000));
  EXPECT_EQ(fakes.Count("WomData"), 1);
  EXPECT_GT(fakes.timerTicks, 0);
  SetMsgWakeHook({});
}

TEST_F(MainWindowTest, AReadOnlyRamProjectsCommandIsEnabledButRefused) {
  TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
  ProjektInfo* p = MakeTestProjekt("RO.RAP");
  p->pi_Flags |= PIF_READONLY;
  CTevMDIChildWnd* w = CMainFrame::WindowOf(p);
  int deleted = 0;
  // Edit > Delete (Del) with its rule and guard, as the document's table has it.
  w->View()->Commands().On(
      32804, [&](int) { if (CheckPhysicalWritable(p)) ++deleted; },
      [p](CmdUI& ui) { UpdatePhysicalWritable(p, ui); });
  EXPECT_TRUE(frame->QueryCommandState(32804).Enabled());
  QTest::keyClick(w->View(), Qt::Key_Delete);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61369});
  p->pi_Flags &= ~PIF_READONLY;
}

TEST_F(MainWindowTest, ClosingStoresBarsToolWindowsAndPlacementBeforeTheProjectsAreAsked) {
  ProjektInfo* p = MakeTestProjekt("SONG.RAP");
  p->pi_Changes = 1;
  fakes.log.clear();
  ui->Answer(UiAnswer::Button2);  // Cancel on the save question
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->ProjektWindows().size(), 1u);
  EXPECT_EQ(fakes.log, (std::vector<std::string>{"StoreTimeDisplayPos 1", "IsTransportOpen 1",
                                                 "IsMixerOpen 1"}));
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].kind, ScriptedUi::Shown::Question);
  EXPECT_NE(ui->shown[0].text.find("SONG.RAP"), std::string::npos);
  // Stored although the close was refused afterwards.
  EXPECT_FALSE(GetPrivateProfileString("General", "BarState", "", ProgramProfilePath()).empty());
  EXPECT_EQ(GetPrivateProfileInt("Windows", "MainShowCmd", -5, ProgramProfilePath()), 1);

  // A log-out asks the same questions: Cancel stops it, Don't save lets it go.
  ui->Answer(UiAnswer::Button2);
  EXPECT_FALSE(frame->OnQueryEndSession());
  EXPECT_EQ(frame->ProjektWindows().size(), 1u);
  ui->Answer(UiAnswer::Button3);
  EXPECT_TRUE(frame->OnQueryEndSession());
  EXPECT_TRUE(frame->ProjektWindows().empty());
}

TEST_F(MainWindowTest, TheNewDocumentCommandWithoutARequestMakesNothing) {
  CTev4App app;
  frame->SetApplicationCommands(&app.Commands());
  EXPECT_TRUE(frame->ExecuteCommand(57600));
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().text, "No GlobalNewProjekt in OnNewDocument");
  EXPECT_TRUE(frame->ProjektWindows().empty());
  frame->SetApplicationCommands(nullptr);
}

}  // namespace

namespace {

// The space bar is the view's (play/stop); only its shifted and the
// backspace keys are accelerators of the playback commands.
TEST_F(MainWindowTest, SpaceIsLeftToTheViewAndThePlaybackKeysAreAccelerators) {
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    int command;
  } keys[] = {{Qt::Key_Space, Qt::NoModifier, " ", 0},
              {Qt::Key_Space, Qt::ShiftModifier, " ", 33014},
              {Qt::Key_Backspace, Qt::NoModifier, "\b", 33037}};
  for (const auto& k : keys) {
    QKeyEvent e(QEvent::KeyPress, k.key, k.modifiers, k.text);
    EXPECT_EQ(frame->AcceleratorOf(&e), k.command) << k.key << " " << k.modifiers;
  }
}

}  // namespace
