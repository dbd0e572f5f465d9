// The transport area as a user meets it on the real main window with its Qt
// services, on the null device and the simulated clock: Window > Transport
// Control and its buttons and keys, the Play Parameter window that P opens
// (varipitch, rate, "?", Play Loop, Stop), and Window > Osci / Correlation
// and the record dialog's "Osci/Corel".
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/playcontrol.h"
#include "platform/ui/messages.h"
#include "engine/playunit.h"
#include "engine/record/recordunit.h"
#include "engine/transport/oscillograph.h"
#include "engine/transport/playback_caps.h"
#include "engine/transport/play_parameters.h"
#include "engine/transport/state.h"
#include "engine/transport/transport.h"
#include "engine/ui/transport_windows.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/services/transport.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"

namespace {

// Serves as the RamBuffer setting and also as the tolerance, in frames, when the length of a
// capture is checked.
constexpr int32_t kBuffer = 1000;

class TransportDriveTest : public FrameDriveTest {
 protected:
  TransportDriveTest() : FrameDriveTest("transport_drive") {}
  // Sets the devices and buffers and clears the flags the tests depend on, so that varipitch, for
  // one, starts switched off.
  void Configure() override {
    TheSettings.PlayDevice = 0;
    TheSettings.BufferNumber = 4;
    TheSettings.RecordDevice = 0;
    TheSettings.RamBuffer = kBuffer;
    TheSettings.Flags &= ~(FLAGS_CPU_LOAD | FLAGS_VARIPITCH | FLAGS_VIP_RECORD_MODES);
  }
  // Deletes the windows a test has left open. The ones already closed are null and are skipped.
  void CloseWindows() override {
    for (QWidget* w : {TransportWindow(), PlayParameterWindow(), OscillographWindow()})
      if (w) delete w;
  }

  // A ramp (left i, right -i, modulo 20000) of the given frames, opened and current.
  ProjektInfo* OpenRamp(int32_t frames) {
    // The ramp lets a captured sample tell its position modulo 20000: frame 45000 holds 5000 on
    // the left and -5000 on the right. The modulo also keeps the values within 16 bits.
    const std::string wave = WriteStereoWave16((home->Dir() / "ramp.wav").string(), frames, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 20000), static_cast<int16_t>(-(i % 20000))};
    });
    ProjektInfo* p = OpenDocumentFile(wave);
    if (!p) return nullptr;
    CurrentProjekt = p;
    QApplication::processEvents();
    return p;
  }
  // Moves the clock in steps of 10 ms, so Run(200) takes 20 steps. The windows get their events
  // only once, after the last step.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) AdvanceSimulatedClockMs(10);
    QApplication::processEvents();
  }
  // Returns left and right samples in turn, so the size is twice the number of frames. A capture
  // that cannot be read gives an empty list, which callers must check before they index it.
  std::vector<int16_t> Captured() {
    WavContents wav;
    std::string error;
    if (!ReadWavFile(NullAudioCapturePath(0), &wav, &error)) return {};
    return WavSamples16(wav);
  }
  // The command states are refreshed first, so that the check mark read here reflects the present
  // state.
  int Check(int id) {
    frame->UpdateCommandUI();
    return frame->QueryCommandState(id).Check();
  }
  // Takes the place of a button from the window's own rules, so the clicks follow the layout and
  // no positions are repeated in the tests.
  QPoint Centre(int button) {
    const HeaderButton& b = TransportWindowRules()->Button(button);
    return QPoint(b.hb_X + b.hb_Width / 2, b.hb_Y + b.hb_Height / 2);
  }
  void Click(int button) { QTest::mouseClick(TransportWindow(), Qt::LeftButton, {}, Centre(button)); }
  // Controls are found by their id with a c in front, c151 for 151. The result is null if the
  // window or the control is missing.
  template <typename T>
  T* Control(QWidget* w, int id) {
    return w ? w->findChild<T*>(QString("c%1").arg(id)) : nullptr;
  }

};

TEST_F(TransportDriveTest, TransportControlPlaysStopsWindsAndRecords) {
  ProjektInfo* p = OpenRamp(88200);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(frame->QueryCommandState(33158).Enabled());
  EXPECT_EQ(Check(33158), 0);
  ASSERT_TRUE(frame->ExecuteCommand(33158));  // Window > Transport Control
  ASSERT_NE(TransportWindow(), nullptr);
  EXPECT_EQ(Check(33158), 1);
  QApplication::processEvents();
  // Play and stop.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  Click(TB_PLAY);
  ASSERT_TRUE(IsPlaying);
  EXPECT_TRUE(TransportWindowRules()->IsPressed(TB_PLAY));
  Run(200);
  Click(TB_STOP);
  EXPECT_FALSE(IsPlaying);
  EXPECT_TRUE(TransportWindowRules()->IsPressed(TB_STOP));
  EXPECT_GT(p->pi_RangeInfo.ri_Left, 0) << "the cursor stays where play stopped";
  Run(100);
  // Rewind held while playing: stop, wind back, play on from the new cursor.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 60000;
  Click(TB_PLAY);
  Run(300);
  // Press and release are separate events here, so that simulated time can pass while the button
  // is held.
  QTest::mousePress(TransportWindow(), Qt::LeftButton, {}, Centre(TB_REWIND));
  EXPECT_FALSE(IsPlaying);
  Run(200);
  // Read before the button is released, because the release starts playback and the position has
  // to be the one it starts from.
  const int32_t wound = p->pi_RangeInfo.ri_Left;
  EXPECT_LT(wound, 60000);
  QTest::mouseRelease(TransportWindow(), Qt::LeftButton, {}, Centre(TB_REWIND));
  ASSERT_TRUE(IsPlaying);
  Run(100);
  StopPlay();
  Run(100);
  const std::vector<int16_t> heard = Captured();
  ASSERT_GE(heard.size(), 2u);
  // The first captured value is the left sample of the first frame played. Had playback wound back
  // to 45000, it would be 5000.
  EXPECT_EQ(heard[0], wound % 20000) << "the capture restarts at the new cursor";
  // Space typed in the window toggles play.
  TransportWindow()->activateWindow();
  QTest::keyClick(TransportWindow(), Qt::Key_Space);
  Run(50);
  EXPECT_TRUE(IsPlaying);
  QTest::keyClick(TransportWindow(), Qt::Key_Space);
  Run(50);
  EXPECT_FALSE(IsPlaying);
  // Record opens the Record Parameter dialog.
  bool recordDialog = false;
  // The answer is set up before the click, because the click does not return until the modal
  // dialog has been closed.
  WhenModal("Record Parameter", [&](QWidget* d) {
    recordDialog = true;
    static_cast<QDialog*>(d)->reject();
  });
  Click(TB_RECORD);
  EXPECT_TRUE(recordDialog);
  // Closed, its place is kept; the flag at exit reopens it there.
  TransportWindow()->move(123, 45);
  // The place is read back after the move instead of being taken as 123, 45, so the comparison
  // holds even if the window system puts the window somewhere else.
  const QRect place = TransportWindow()->geometry();
  TransportWindow()->close();
  QApplication::processEvents();
  EXPECT_EQ(TransportWindow(), nullptr);
  EXPECT_EQ(Check(33158), 0);
  EXPECT_EQ(TheSettings.TransportWindowLeft, place.left());
  ASSERT_TRUE(frame->ExecuteCommand(33158));
  ASSERT_NE(TransportWindow(), nullptr);
  EXPECT_EQ(TransportWindow()->geometry().topLeft(), place.topLeft());
}

TEST_F(TransportDriveTest, TheFlagReopensTheTransportAtItsStoredPlace) {
  TheSettings.TransportWindowLeft = 300;
  TheSettings.TransportWindowTop = 200;
  TheSettings.TransportWindowRight = 550;
  TheSettings.TransportWindowBottom = 260;
  TheSettings.Flags |= FLAGS_TRANSPORT_OPEN;
  if (TheSettings.Flags & FLAGS_TRANSPORT_OPEN) OpenTransportWindow();
  ASSERT_NE(TransportWindow(), nullptr);
  // The stored right and bottom edges are not part of the window: 550 - 300 gives the width 250
  // and 260 - 200 the height 60.
  EXPECT_EQ(TransportWindow()->geometry(), QRect(300, 200, 250, 60));
  EXPECT_EQ(IsTransportOpen(0), 1);
}

// Played backwards from the Transport: Play Parameter opened afterwards shows
// the varipitch factor 1, not the direction as a pitch of -1; a factor typed
// there keeps the direction.
TEST_F(TransportDriveTest, PlayingBackwardsIsNoPitchOfMinusOne) {
  ProjektInfo* p = OpenRamp(8820);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(frame->ExecuteCommand(33158));  // Window > Transport Control
  ASSERT_NE(TransportWindow(), nullptr);
  QApplication::processEvents();
  // The cursor goes to the middle of the 8820 frames, so that there is something before it to play
  // backwards.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 4410;
  Click(TB_BACKWARDS);
  ASSERT_TRUE(IsPlaying);
  Run(200);
  Click(TB_STOP);
  ASSERT_FALSE(IsPlaying);
  ASSERT_TRUE(frame->ExecuteCommand(32954));  // Window > Playback Control
  QWidget* w = PlayParameterWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Control<QLineEdit>(w, PP_PITCH)->text().toDouble(), 1.0);
  // The click toggles the box. Configure has cleared the varipitch flag, so this switches
  // varipitch on.
  QTest::mouseClick(Control<QCheckBox>(w, PP_VARIPITCH), Qt::LeftButton);
  QLineEdit* pitch = Control<QLineEdit>(w, PP_PITCH);
  pitch->setText("1.5");
  // setText() does not emit editingFinished(), which Qt sends on Enter or loss of focus, so the
  // test sends it to have the value taken over.
  emit pitch->editingFinished();
  // PlaySpeed carries both the direction, as its sign, and the factor, as its size. The typed 1.5
  // replaces only the size.
  EXPECT_EQ(PlaySpeed, -1.5) << "still backwards";
}

TEST_F(TransportDriveTest, PlayParameterVaripitchRateCapabilitiesAndButtons) {
  ProjektInfo* p = OpenRamp(441000);  // ten seconds
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(CMainFrame::WindowOf(p));
  // P in the project window.
  QWidget* view = CMainFrame::WindowOf(p)->widget();
  // The key is meant for the project window, so its view gets the focus, and the command states
  // are refreshed before P is pressed.
  view->setFocus();
  frame->UpdateCommandUI();
  QTest::keyClick(view, Qt::Key_P);
  QApplication::processEvents();
  QWidget* w = PlayParameterWindow();
  ASSERT_NE(w, nullptr) << "P opens Play Parameter";
  EXPECT_EQ(Check(32954), 1);
  EXPECT_EQ(Control<QSlider>(w, PP_VARI_SLIDER)->value(), 750);
  // Varipitch 1.5: ten seconds play in 6.67.
  QTest::mouseClick(Control<QCheckBox>(w, PP_VARIPITCH), Qt::LeftButton);
  QLineEdit* pitch = Control<QLineEdit>(w, PP_PITCH);
  ASSERT_TRUE(pitch->isEnabled());
  pitch->setText("1.5");
  emit pitch->editingFinished();
  EXPECT_EQ(PlaySpeed, 1.5);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Size;
  QTest::mouseClick(Control<QPushButton>(w, PP_PLAY), Qt::LeftButton);
  ASSERT_TRUE(IsPlaying);
  // Counts simulated milliseconds. 441000 frames at 1.5 are heard as 294000 frames, which take
  // 6667 ms at 44100; the limit of 12000 ends the loop if playback does not stop by itself.
  int ms = 0;
  while (IsPlaying && ms < 12000) Run(10), ms += 10;
  // What was heard of the ramp: up to its last frame that is not silence.
  const std::vector<int16_t> heard = Captured();
  // Each frame has two samples. Silent frames at the end are taken off first, so that padding
  // after the end of the file does not count as played.
  int64_t frames = static_cast<int64_t>(heard.size() / 2);
  while (frames > 0 && heard[2 * (frames - 1)] == 0 && heard[2 * (frames - 1) + 1] == 0) --frames;
  EXPECT_NEAR(frames, 294000, kBuffer) << "10 s at 1.5";
  EXPECT_NEAR(ms, 6667, 60);
  // "44100" typed: the project's rate, its title.
  QLineEdit* rate = Control<QLineEdit>(w, PP_RATE_FIELD);
  rate->setText("32000");
  emit rate->editingFinished();
  EXPECT_EQ(p->pi_Rate, 32000);
  // The radio buttons follow the typed rate: 151 is the one ticked for 32000.
  EXPECT_TRUE(Control<QRadioButton>(w, 151)->isChecked());
  rate->setText("44100");
  emit rate->editingFinished();
  EXPECT_EQ(p->pi_Rate, 44100);
  EXPECT_TRUE(CMainFrame::WindowOf(p)->windowTitle().contains("44100")) << CMainFrame::WindowOf(p)->windowTitle().toStdString();
  // A rate of 0 is refused and the project keeps the 44100 set just before.
  rate->setText("0");
  emit rate->editingFinished();
  EXPECT_EQ(p->pi_Rate, 44100);
  // "?" opens Playback Capabilities.
  bool caps = false;
  WhenModal("Playback Capabilities", [&](QWidget* d) {
    WAVEOUTCAPS want;
    ASSERT_EQ(waveOutGetDevCapsA(0, &want), MMSYSERR_NOERROR);
    EXPECT_EQ(d->findChild<QLabel*>("c209")->text().toStdString(), want.szPname);
    // The boxes are in the order of the format bits: box 0 shows bit 0 of dwFormats, box 1 shows
    // bit 1, and so on. Boxes whose bit is clear must be unticked.
    for (size_t bit = 0; bit < kPlaybackFormatBoxes.size(); ++bit)
      EXPECT_EQ(d->findChild<QCheckBox*>(QString("c%1").arg(kPlaybackFormatBoxes[bit]))->isChecked(),
                ((want.dwFormats >> bit) & 1) != 0);
    caps = true;
    static_cast<QDialog*>(d)->accept();
  });
  QTest::mouseClick(Control<QPushButton>(w, PP_CAPS), Qt::LeftButton);
  EXPECT_TRUE(caps);
  // Play Loop plays until Stop.
  p->pi_RangeInfo.ri_Left = 0;
  // 20000 frames last about 454 ms at 44100, and about 302 ms at the speed 1.5, so 1500 ms goes
  // well past one round.
  p->pi_RangeInfo.ri_Right = 20000;
  QTest::mouseClick(Control<QPushButton>(w, PP_PLAY_LOOP), Qt::LeftButton);
  ASSERT_TRUE(IsPlaying);
  Run(1500);
  EXPECT_TRUE(IsPlaying) << "the loop goes on past the selection's length";
  QTest::mouseClick(Control<QPushButton>(w, PP_STOP), Qt::LeftButton);
  EXPECT_FALSE(IsPlaying);
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(PlayParameterWindow(), nullptr);
  EXPECT_EQ(Check(32954), 0);
}

// The oscillograph stays on top of the program's windows, but a question
// asked while it is open comes in front of it; once answered, the
// oscillograph is on top again.
TEST_F(TransportDriveTest, AQuestionComesInFrontOfTheOscillograph) {
  ASSERT_NE(OpenRamp(4410), nullptr);
  ASSERT_TRUE(frame->ExecuteCommand(33275));  // Window > Osci / Correlation
  QWidget* osci = OscillographWindow();
  ASSERT_NE(osci, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(osci));
  // Reads the flag from the native window at each call, so the same check serves before, during
  // and after the question.
  auto onTop = [osci] { return osci->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
  EXPECT_TRUE(onTop());
  // The second value starts as true, the failing case, so the test cannot pass if the code inside
  // the question never runs.
  bool asked = false, osciOnTopWhileAsked = true;
  const ModalAnswerer answering;
  // AskQuestion blocks until it is answered. The timer is set before it and fires in the
  // question's own event loop, where it looks at the state and rejects the box.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    asked = box != nullptr;
    osciOnTopWhileAsked = onTop();
    if (auto* d = qobject_cast<QDialog*>(box)) d->reject();
  });
  AskQuestion("Save changes?", 61419, 61368);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(osciOnTopWhileAsked);
  QApplication::processEvents();
  EXPECT_TRUE(onTop());
}

TEST_F(TransportDriveTest, OscillographShowsAnInPhaseSineAsAVerticalLine) {
  const std::string wave = WriteStereoWave16((home->Dir() / "sine.wav").string(), 44100, [](int32_t i) {
    // One period is 40 frames, so a second holds 1102.5 of them. Both channels get the same value,
    // which leaves no difference between them to move a dot sideways.
    const auto s = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * i / 40.0)));
    return std::pair{s, s};
  });
  ProjektInfo* p = OpenDocumentFile(wave);
  ASSERT_NE(p, nullptr);
  CurrentProjekt = p;
  // Set to 0 so that the 1 found after the command can only come from opening the window through
  // the menu.
  Osci.phase = 0;
  ASSERT_TRUE(frame->QueryCommandState(33275).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(33275));  // Window > Osci / Correlation
  QWidget* w = OscillographWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Check(33275), 1);
  EXPECT_EQ(Osci.phase, 1) << "the menu opens the phase picture";
  EXPECT_TRUE(w->findChild<QCheckBox*>("c238")->isChecked());
  EXPECT_FALSE(w->findChild<QCheckBox*>("c239")->isVisible());
  w->resize(400, 300);
  QApplication::processEvents();
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Size;
  TogglePlay(p, 0);
  ASSERT_TRUE(IsPlaying);
  Run(300);
  const QImage picture = *OscillographPicture();
  // Red dots on the centre column only.
  int red = 0, redOff = 0;
  // Only the inner part of the 400 by 300 window is scanned, 241 rows of 380 columns. Red on the
  // centre column and red beside it are counted apart, as a single dot off the line is already
  // wrong.
  for (int y = 50; y <= 290; ++y)
    for (int x = 10; x < 390; ++x)
      if (picture.pixel(x, y) == qRgb(255, 0, 0)) (x == Osci.xCentre ? red : redOff)++;
  EXPECT_GT(red, 20);
  EXPECT_EQ(redOff, 0);
  StopPlay();
  // Waveform: the trace in the wave colour.
  QTest::mouseClick(w->findChild<QCheckBox*>("c238"), Qt::LeftButton);
  EXPECT_EQ(Osci.phase, 0);
  TogglePlay(p, 0);
  Run(200);
  const QImage trace = *OscillographPicture();
  // The waveform runs across the whole width, so far more coloured dots are expected than on the
  // vertical line before.
  int green = 0;
  for (int y = 50; y <= 290; ++y)
    for (int x = 10; x < 390; ++x) green += trace.pixel(x, y) == qRgb(0, 255, 0);
  EXPECT_GT(green, 300);
  StopPlay();
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(OscillographWindow(), nullptr);
}

TEST_F(TransportDriveTest, TheRecordDialogsOscilloscopeShowsTheInputAndLeavesUnit0Closed) {
  ProjektInfo* p = OpenRamp(4410);
  ASSERT_NE(p, nullptr);
  Osci.phase = 0;  // the modal form keeps the last mode
  bool sawOsci = false, sawInput = false;
  bool unitOpenInside = false;
  // Two modal dialogs are nested here. The handler for the inner one is set up inside the outer
  // one, before the click that opens it and blocks until it is closed.
  WhenModal("Record Parameter", [&](QWidget* d) {
    WhenModal("Oscillograph / Phase Correlator", [&](QWidget* o) {
      sawOsci = true;
      EXPECT_EQ(Osci.phase, 0);
      EXPECT_FALSE(o->findChild<QCheckBox*>("c238")->isChecked());
      // Noted while the oscilloscope is open, because the unit has to be closed again by the time
      // the command returns.
      unitOpenInside = RecordUnits[0].ru_Handle != nullptr && RecordUnits[0].ru_Callback != 0;
      // Half a second of simulated input passes while the dialog is open, and traceState must have
      // become non-zero by the end of it.
      for (int t = 0; t < 500; t += 10) AdvanceSimulatedClockMs(10);
      sawInput = Osci.traceState != 0;
      static_cast<QDialog*>(o)->accept();
    });
    QPushButton* osci = d->findChild<QPushButton*>("c235");
    ASSERT_NE(osci, nullptr);
    QTest::mouseClick(osci, Qt::LeftButton);
    // Rejecting the record dialog ends its loop and lets the command below return without a
    // recording being started.
    static_cast<QDialog*>(d)->reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(32903));  // File > Record...
  EXPECT_TRUE(sawOsci);
  EXPECT_TRUE(unitOpenInside);
  EXPECT_TRUE(sawInput) << "the null input was drawn";
  EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr) << "unit 0 closed afterwards";
}

}  // namespace
