// File > Preferences > Synchronization and Tools > MIDI Sample Dump as a
// user reaches them on the real main window, the null MIDI and audio
// devices underneath.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "engine/playunit.h"
#include "engine/sync/control.h"
#include "engine/sync/sync.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/projfile/session.h"
#include "model/soundfile/openfile.h"
#include "platform/ipc/ipc.h"
#include "platform/midi/midi.h"
#include "platform/midi/null_midi.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/projekt_builder.h"

namespace {

// The null MIDI driver is chosen through the environment, with 1 so that a value set outside is
// replaced. MIDI is shut down on both sides of a test, so that no open device is carried from one
// program run into the next.
class SyncDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSAROVEN_MIDI", "null", 1);
    ShutdownMidi();
  }
  void TearDown() override { ShutdownMidi(); }
};

// click() runs the connected slots before it returns, so a caller can look at the dialog right
// after this call. If OK brings up a message box, the call comes back only once that box is
// answered. The dialog must have a button box with an OK button; nothing here checks for null.
void ClickOk(QDialog* d) { d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }

TEST_F(SyncDriveTest, SynchronizationWithTimeCodeOutThenPlaybackSendsTimeCode) {
  RunningProgram program("sync_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  if (!service::IsInstalled("sync")) GTEST_SKIP() << "the sync area is not there";
  // The minus binds before the remainder, and the remainder takes the sign of its left side: frame
  // 1234 holds 234 on the left and -234 on the right.
  const std::string wave = WriteStereoWave16(program.Home().Work() + "take.wav", 44100,
                                             [](int32_t i) { return std::pair{int16_t(i % 1000), int16_t(-i % 1000)}; });
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  CMainFrame* f = app.Frame();
  // The command states, the key press and ActiveChild() below all go by the active child window,
  // so the project's window is made the active one first.
  f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();

  User user;
  bool stayedAfterZero = false;
  int shown = 0;
  QDialog* answered = nullptr;
  // Only the Synchronization dialog is handled here. The message box about the zero velocity gets
  // false and is found afterwards in user.messages.
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "Synchronization") return false;
    // The user looks again while the steps below are still to run: once.
    if (d == answered) return true;
    answered = d;
    ++shown;
    // From the dialog's own loop, so that the user can answer the message
    // box the refused velocity brings.
    QTimer::singleShot(0, d, [&stayedAfterZero, d] {
      auto* velocity = d->findChild<QLineEdit*>("SyncVelocity");
      EXPECT_EQ(velocity->text(), "100");
      velocity->setText("0");
      ClickOk(d);
      // ClickOk has returned by now, so the message box is already gone. A refused entry shows as
      // a dialog that is still open and not accepted; the result is kept in a variable of the test
      // and checked after the dialog has closed.
      stayedAfterZero = d->isVisible() && d->result() != QDialog::Accepted;
      velocity->setText("100");
      // click() toggles a box instead of setting it. The clock input is clicked first and the time
      // code output second, and after both the clock input has to be off.
      d->findChild<QCheckBox*>("ClockInActive")->click();
      d->findChild<QCheckBox*>("MtcOutActive")->click();
      EXPECT_FALSE(d->findChild<QCheckBox*>("ClockInActive")->isChecked());
      ClickOk(d);
    });
    return true;
  };
  ASSERT_TRUE(f->QueryCommandState(33007).Enabled());
  // Key G on the project, as the user opens it.
  QTest::keyClick(f->ActiveChild()->View(), Qt::Key_G);
  // No events are processed between the key press and this check, so the dialog has to open, be
  // answered and close inside the key press itself.
  ASSERT_EQ(shown, 1) << "G did not open the Synchronization dialog";
  EXPECT_TRUE(stayedAfterZero);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.messages[0], "Please enter an integer between 1 and 20000.");
  // The mask leaves other sync flags out of the comparison: time code output must be set and clock
  // input clear.
  EXPECT_EQ(TheSettings.SyncFlags & (SYNC_MTC_OUT | SYNC_CLOCK_IN), SYNC_MTC_OUT);
  EXPECT_EQ(p->pi_Unit, UNIT_SMPTE);
  EXPECT_EQ(f->QueryCommandState(33140).Check(), 1) << "the Time Display is not open";

  // Playing sends the time code from the selection's whole second.
  ClearNullMidiSends();
  // An empty selection at frame 0 makes the time code start at zero, which the bytes expected
  // below rely on.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  ASSERT_TRUE(f->ExecuteCommand(102));  // Play Once
  // A simulated clock stands still unless it is moved by hand. Time code sends four quarter frames
  // per frame, so at 24 frames a second 200 ms hold about 19 of them, more than the ten waited
  // for. With a real clock the loop below waits up to five seconds instead.
  if (IsSimulatedClock()) AdvanceSimulatedClockMs(200);
  QElapsedTimer waited;
  waited.start();
  while (NullMidiSends().size() <= 10 && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // This has to be an ASSERT, since the next lines index the first two messages.
  ASSERT_GT(NullMidiSends().size(), 10u);
  EXPECT_EQ(NullMidiSends()[0].bytes.front(), 0xF0);
  // After the system exclusive message comes the first quarter frame: piece 0 in the upper four
  // bits and the value 0 in the lower four, as the position is zero.
  EXPECT_EQ(NullMidiSends()[1].bytes, (std::vector<uint8_t>{0xF1, 0x00}));
}

TEST_F(SyncDriveTest, MidiSampleDumpOnlyForPhysicalProjectsKeepsItsChannelForTheRun) {
  RunningProgram program("dump_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  if (!service::IsInstalled("midi")) GTEST_SKIP() << "the MIDI area is not there";
  CMainFrame* f = app.Frame();
  ProjektInfo* vip = ProjektBuilder("DUMP.VIP").Vip(9).Tracks(2).Length(1000).Rate(44100)
                         .Folder(program.Home().Work()).Make();
  ASSERT_NE(vip, nullptr);
  f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  User user;
  int dialogs = 0;
  std::vector<QString> channels;
  // Each showing gets the same answers. The channel is noted before it is overwritten, so the list
  // holds what the dialog opened with, not what was typed.
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "134") return false;
    ++dialogs;
    auto* channel = d->findChild<QLineEdit*>("180");
    channels.push_back(channel->text());
    for (const char* id : {"8", "4", "3"}) EXPECT_FALSE(d->findChild<QPushButton*>(id)->isEnabled()) << id;
    EXPECT_EQ(d->findChild<QComboBox*>("178")->count(), midiInGetNumDevs());
    EXPECT_EQ(d->findChild<QComboBox*>("179")->itemText(1), "Null MIDI Out 2");
    // Without the selection the typed 7 would be added to the text already there instead of
    // replacing it.
    channel->selectAll();
    QTest::keyClicks(channel, "7");
    d->findChild<QComboBox*>("179")->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the signal is sent by hand.
    emit d->findChild<QComboBox*>("179")->activated(1);
    ClickOk(d);
    return true;
  };
  // The command returns true even though the operation is refused; the refusal shows only in the
  // message and in the dialog count staying at 0.
  ASSERT_TRUE(f->ExecuteCommand(32971));
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.messages[0], "This operation is only available with physical projects (RAM und HD)!");

  const std::string wave = WriteStereoWave16(program.Home().Work() + "dump.wav", 1000,
                                             [](int32_t i) { return std::pair{int16_t(i), int16_t(-i)}; });
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  ASSERT_TRUE(f->ExecuteCommand(32971));
  ASSERT_TRUE(f->ExecuteCommand(32971));
  ASSERT_EQ(dialogs, 2);
  // The second showing opens with the 7 typed in the first, so the channel outlives the dialog.
  EXPECT_EQ(channels, (std::vector<QString>{"0", "7"}));
  EXPECT_EQ(TheSettings.MidiOutDevice, 1);
}

}  // namespace

namespace {

TEST(ControlDriveTest, HalfHeightPutsTheFrameInTheUpperHalfOfTheScreen) {
  RunningProgram program("half_height");
  ASSERT_TRUE(program.Started());
  if (!service::IsInstalled("control")) GTEST_SKIP() << "the control area is not there";
  CMainFrame* f = program.App().Frame();
  const std::string wave = WriteStereoWave16(program.Home().Work() + "half.wav", 1000,
                                             [](int32_t i) { return std::pair{int16_t(i), int16_t(-i)}; });
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  QApplication::processEvents();
  ASSERT_TRUE(f->QueryCommandState(33060).Enabled());
  ASSERT_TRUE(f->ExecuteCommand(33060));
  QApplication::processEvents();
  const QRect screen = f->screen()->availableGeometry();
  // Within what the platform's frame decoration takes.
  EXPECT_NEAR(f->geometry().top(), screen.top(), 4);
  EXPECT_NEAR(f->geometry().width(), screen.width(), 4);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. On a screen 800 high that
  // starts at 0, the frame's lower edge is expected at 400.
  EXPECT_NEAR(f->geometry().bottom() + 1, screen.top() + screen.height() / 2, 4);

  // A peer's top edge: taken within the screen, the frame always in reach.
  const int least = std::max(120, f->minimumSizeHint().height());
  // Here want is counted from the top of the available screen area. A top inside the range is
  // taken as it is, a negative one becomes 0, and one too far down stops where the least height
  // still fits: with 800 rows and a least height of 120, at 680.
  struct Case {
    int32_t top, want;
  } cases[] = {{300, 300}, {-500, 0}, {100000, screen.height() - least}};
  for (const Case& c : cases) {
    IpcPacket packet;
    packet.kind = IPC_SYNC;
    packet.wParam = CM_WINDOW_TOP;
    packet.lParam = c.top;
    EXPECT_EQ(control::OnCmMessage(packet), 1);
    QApplication::processEvents();
    EXPECT_NEAR(f->geometry().top(), screen.top() + c.want, 4) << c.top;
    // The lower edge stays at the bottom of the screen in each case, so moving the top changes the
    // frame's height rather than shifting the frame.
    EXPECT_NEAR(f->geometry().bottom() + 1, screen.top() + screen.height(), 4) << c.top;
  }
}

}  // namespace
