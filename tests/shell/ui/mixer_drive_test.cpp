// The mixer window as a user meets it on the real main window with its Qt
// services, on the null device: Window > Tessaroven Mixer and M, the two
// sizes with their places, a fader dragged and the header slider following,
// mute and solo heard, the knobs' dialogs, its buttons and keys.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/eq.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "mixer/console.h"
#include "mixer/fader_law.h"
#include "mixer/strips.h"
#include "mixer/ui/mixer_window.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/ui/app.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"
#include "view/header_clicks.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"
#include <cstdio>

namespace {

constexpr int kMixer = 33271;

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class MixerDriveTest : public FrameDriveTest {
 protected:
  MixerDriveTest() : FrameDriveTest("mixer_drive") {}
  void Configure() override {
    TheSettings.PlayDevice = 0;
    TheSettings.BufferNumber = 4;
    TheSettings.StudioBuffer = 1000;
    TheSettings.ObjectDef1 |= WINFLAG_HEADERS | WINFLAG_METERS;
  }
  void CloseWindows() override {
    CloseMixerWindow();
    QApplication::processEvents();
  }

  int Check(int id) {
    frame->UpdateCommandUI();
    return frame->QueryCommandState(id).Check();
  }
  // A VIP of the type, its window active and the mixer's project.
  ProjektInfo* MakeVip(int type, int tracks = -1) {
    vip = CreateNewVIP(type, tracks);
    if (!vip) return nullptr;
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
    CurrentProjekt = vip;
    if (CMainFrame::WindowOf(vip)) CMainFrame::WindowOf(vip)->activateWindow();
    QApplication::processEvents();
    MixerSetMixerProjekt(vip);
    if (CMainFrame::WindowOf(vip)) CMainFrame::WindowOf(vip)->View()->grab();  // headers laid out
    return vip;
  }
  CMixerDlg* OpenMixer() {
    frame->ExecuteCommand(kMixer);
    QApplication::processEvents();
    return MixerWindow();
  }
  QAbstractButton* Button(int id) { return MixerWindow() ? MixerWindow()->Button(id) : nullptr; }
  // A source of frames i -> (i * step) % 20000 on the left, the negative on
  // the right.
  ProjektInfo* Source(const std::string& name, int step) {
    const std::string wave = WriteStereoWave16((home->Dir() / name).string(), 6000, [step](int32_t i) {
      return std::pair{static_cast<int16_t>((i * step) % 20000), static_cast<int16_t>(-((i * step) % 20000))};
    });
    return OpenDocumentFile(wave);
  }
  void AddObject(ProjektInfo* src, int track) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(GetTrack(src, 0));
    o->ple_StartSample = 0;
    o->ple_EndSample = 3000;
    o->ple_Position = 0;
    o->ple_EndPosition = 3000;
    InsertObjectSorted(o, GetTrack(vip, track));
  }
  std::vector<int16_t> PlayOnce() {
    CurrentProjekt = vip;
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
    vip->pi_PlayOptions = PLAYOPT_ONCE;
    TogglePlay(vip, 0);
    for (int t = 0; t < 3000 && (IsPlaying || PlayUnits[0].pu_State != 0); t += 10) AdvanceSimulatedClockMs(10);
    WavContents wav;
    std::string error;
    if (!ReadWavFile(NullAudioCapturePath(0), &wav, &error)) return {};
    return WavSamples16(wav);
  }

};

TEST_F(MixerDriveTest, WindowItemAndMOpenTheMixerInBothSizesAtTheirPlaces) {
  ASSERT_NE(MakeVip(3), nullptr);
  TheSettings.MixerWindowLeft = 120, TheSettings.MixerWindowTop = 80;
  TheSettings.SmallMixerWindowLeft = 40, TheSettings.SmallMixerWindowTop = 60;
  ASSERT_TRUE(frame->QueryCommandState(kMixer).Enabled());
  EXPECT_EQ(Check(kMixer), 0);
  CMixerDlg* w = OpenMixer();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Check(kMixer), 1);
  EXPECT_EQ(w->windowTitle(), "Mixer (Large Window)");
  EXPECT_EQ(w->size(), QSize(693, 500));
  EXPECT_EQ(w->pos(), QPoint(120, 80));
  EXPECT_EQ(w->ControlCount(), 82);
  // The plug-in chains, the setup files, Mix to File and the play
  // parameters are there; there is no help.
  for (int id : {346, 354, 345, 633, 190, 191, 458, 467, 469}) EXPECT_TRUE(Button(id)->isEnabled()) << id;
  EXPECT_FALSE(Button(9)->isEnabled());
  EXPECT_TRUE(Button(kIdResetStereo)->isEnabled());
  // Escape leaves it open.
  QTest::keyClick(w, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(MixerWindow(), w);

  // The size button stores this place and opens the other size at its own.
  w->move(150, 90);
  QTest::mouseClick(Button(kIdWindowSize), Qt::LeftButton);
  QApplication::processEvents();
  CMixerDlg* small = MixerWindow();
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small, w);
  EXPECT_EQ(small->windowTitle(), "Mixer (Small Window)");
  EXPECT_EQ(TheSettings.MixerWindowLeft, 150);
  EXPECT_EQ(TheSettings.MixerWindowTop, 90);
  EXPECT_EQ(small->pos(), QPoint(40, 60));
  EXPECT_EQ(small->ControlCount(), 19);
  EXPECT_EQ(Button(kIdWindowSize)->text(), "Large Window");
  QTest::mouseClick(Button(kIdWindowSize), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  EXPECT_EQ(MixerWindow()->windowTitle(), "Mixer (Large Window)");
  EXPECT_EQ(MixerWindow()->pos(), QPoint(150, 90));

  // The item closes it, M opens it again; a place off every screen opens
  // at the top left of the screen.
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  EXPECT_EQ(MixerWindow(), nullptr);
  EXPECT_EQ(Check(kMixer), 0);
  TheSettings.MixerWindowLeft = -20000;
  frame->activateWindow();
  QTest::keyClick(frame, Qt::Key_M);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  EXPECT_TRUE(MixerWindow()->isVisible());
  EXPECT_GE(MixerWindow()->pos().x(), 0);
}

TEST_F(MixerDriveTest, AFaderDraggedSetsTheTracksVolumeAndTheHeaderSliderMovesItBack) {
  ASSERT_NE(MakeVip(2), nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);
  window->resize(900, 600);
  QApplication::processEvents();
  window->View()->grab();
  CMixerDlg* w = OpenMixer();
  ASSERT_NE(w, nullptr);
  CMixerControl* fader = w->ControlWidget(424);
  ASSERT_NE(fader, nullptr);
  SetValue(fader->Control(), 50);
  const int before = fader->Control()->m_Value;
  const QImage faceBefore = (fader->Render(), fader->Buffer());
  SendMouse(fader, QEvent::MouseButtonPress, QPoint(10, 2), Qt::LeftButton, Qt::LeftButton);
  SendMouse(fader, QEvent::MouseMove, QPoint(10, -17), Qt::NoButton, Qt::LeftButton);
  SendMouse(fader, QEvent::MouseButtonRelease, QPoint(10, -17), Qt::LeftButton, Qt::NoButton);
  const int now = fader->Control()->m_Value;
  EXPECT_EQ(now, before + 20);
  SampleInfo* t = GetTrack(vip, 0);
  EXPECT_EQ(t->si_Volume, FaderToVolume(now));
  EXPECT_EQ(t->si_VolumeSlider.hs_Value, t->si_Volume);
  EXPECT_EQ(w->Label(386)->text().toStdString(), ShowFaderLevelText(now));
  fader->Render();
  EXPECT_NE(fader->Buffer(), faceBefore) << "the cap moved and left its default face";

  // A click on the header slider left of its knob steps the volume down; the
  // fader follows without a report of its own.
  HeaderSlider& s = t->si_VolumeSlider;
  ASSERT_GT(s.hs_Height, 0);
  const int32_t word = t->si_Volume;
  QTest::mouseClick(window->View(), Qt::LeftButton, Qt::NoModifier, QPoint(s.hs_X + 1, s.hs_Y + s.hs_Height / 2));
  EXPECT_LT(t->si_Volume, word);
  EXPECT_EQ(fader->Control()->m_Value, VolumeToFader(t->si_Volume));
}

TEST_F(MixerDriveTest, MuteAndSoloDecideWhatThePlayedVipSounds) {
  ProjektInfo* a = Source("a.wav", 3);
  ProjektInfo* b = Source("b.wav", 7);
  ProjektInfo* c = Source("c.wav", 11);
  ASSERT_TRUE(a && b && c);
  ASSERT_NE(MakeVip(6, 3), nullptr);
  vip->pi_Size = 3000;
  AddObject(a, 0);
  AddObject(b, 1);
  AddObject(c, 2);
  CMixerDlg* w = OpenMixer();
  ASSERT_NE(w, nullptr);
  // Track 2 muted, then track 1 soloed with track 0 beside it.
  QTest::mouseClick(Button(kStripIds[2].mute), Qt::LeftButton);
  const std::vector<int16_t> muted = PlayOnce();
  // The window's meters followed what played.
  EXPECT_GT(MixerMeters[0].lm_PeakHold, 0);
  EXPECT_GT(MixerMeters[8].lm_PeakHold, 0);
  QTest::mouseClick(Button(kStripIds[1].solo), Qt::LeftButton);
  QTest::mouseClick(Button(kStripIds[0].solo), Qt::LeftButton);
  EXPECT_TRUE(GetTrack(vip, 2)->si_Mix.mt_Flags & MT_MUTE);
  EXPECT_FALSE(GetTrack(vip, 2)->si_Mix.mt_Flags & MT_AUDIBLE);
  const std::vector<int16_t> soloed = PlayOnce();
  EXPECT_EQ(soloed, muted);
  // The same sound from a VIP without the third track's object.
  CloseMixerWindow();
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_Mix.mt_Flags = (t->si_Mix.mt_Flags & ~(MT_MUTE | MT_SOLO)) | MT_AUDIBLE;
  while (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 2)->si_Objects.list)) DeleteObject(GetTrack(vip, 2), o);
  const std::vector<int16_t> without = PlayOnce();
  ASSERT_FALSE(without.empty());
  EXPECT_EQ(muted, without);
  bool silent = true;
  for (int16_t v : without) silent &= v == 0;
  EXPECT_FALSE(silent);
}

// The mixer's Mute and Solo are the strips' own, apart from the mute and
// solo of the track headers: the header's "M" and "S" show both, pressed for
// the track's own and marked for the mixer's, as soon as a box is clicked.
TEST_F(MixerDriveTest, TheHeadersShowTheMixersMuteAndSoloBesideTheirOwn) {
  ASSERT_NE(MakeVip(6, 3), nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);
  window->resize(900, 600);
  QApplication::processEvents();
  window->View()->grab();
  CMixerDlg* w = OpenMixer();
  ASSERT_NE(w, nullptr);
  ViewCanvas* canvas = CanvasOf(vip);
  ASSERT_NE(canvas, nullptr);
  auto marked = [&](int track, int slot) {
    const HeaderButton& b = GetTrack(vip, track)->si_Buttons[slot];
    return QColor(canvas->Image().pixel(b.hb_X + b.hb_Width - 3, b.hb_Y + 4)) == QColor(255, 128, 0);
  };
  ASSERT_GT(GetTrack(vip, 2)->si_Buttons[HB_MUTE].hb_Height, 6);
  EXPECT_FALSE(marked(2, HB_MUTE));
  QTest::mouseClick(Button(kStripIds[2].mute), Qt::LeftButton);
  QTest::mouseClick(Button(kStripIds[1].solo), Qt::LeftButton);
  EXPECT_TRUE(marked(2, HB_MUTE));
  EXPECT_TRUE(marked(1, HB_SOLO));
  EXPECT_FALSE(marked(1, HB_MUTE));
  EXPECT_FALSE(marked(2, HB_SOLO));
  // The track's own mute and solo stay as they were, and the picture drawn
  // anew shows the same.
  EXPECT_FALSE(GetTrack(vip, 2)->si_TrackFlags & TRK_MUTE);
  EXPECT_FALSE(GetTrack(vip, 2)->si_Buttons[HB_MUTE].hb_Flags & HB_PRESSED);
  EXPECT_FALSE(GetTrack(vip, 1)->si_TrackFlags & TRK_SOLO);
  RedrawProjekt(vip);
  QApplication::processEvents();
  EXPECT_TRUE(marked(2, HB_MUTE));
  EXPECT_TRUE(marked(1, HB_SOLO));
  // Off in the mixer, off in the header.
  QTest::mouseClick(Button(kStripIds[2].mute), Qt::LeftButton);
  QTest::mouseClick(Button(kStripIds[1].solo), Qt::LeftButton);
  EXPECT_FALSE(marked(2, HB_MUTE));
  EXPECT_FALSE(marked(1, HB_SOLO));
}

TEST_F(MixerDriveTest, AStripsHighKnobPlaysItsBandsLevel) {
  ProjektInfo* a = Source("a.wav", 13);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(MakeVip(6, 1), nullptr);
  vip->pi_Size = 3000;
  AddObject(a, 0);
  const std::vector<int16_t> flat = PlayOnce();
  CMixerDlg* w = OpenMixer();
  ASSERT_NE(w, nullptr);
  // The knob turned to 150 with the mouse: +10 dB on band 3.
  CMixerControl* high = w->ControlWidget(1033);
  SetValue(high->Control(), 149);
  SendMouse(high, QEvent::MouseButtonPress, QPoint(25, 15), Qt::LeftButton, Qt::LeftButton);
  SendMouse(high, QEvent::MouseButtonRelease, QPoint(25, 15), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(high->Control()->m_Value, 150);
  EXPECT_EQ(w->Label(395)->text(), "10.0");
  const std::vector<int16_t> turned = PlayOnce();
  ASSERT_FALSE(turned.empty());
  EXPECT_NE(turned, flat);
  // The same band set on the record without the window plays the same.
  CloseMixerWindow();
  MixTrack& m = GetTrack(vip, 0)->si_Mix;
  m.mt_EQ[2].eqb_Level = 0.0f;
  CalcStripEQ(&m, nullptr);
  EXPECT_EQ(PlayOnce(), flat);
  m.mt_EQ[2].eqb_Level = 10.0f;
  CalcStripEQ(&m, nullptr);
  EXPECT_EQ(PlayOnce(), turned);
}

// A pan knob turned left with the mouse: its pointer is drawn left of the
// middle, its label names the right side as the quieter one, the track pans
// left and the left channel plays louder.
TEST_F(MixerDriveTest, APanKnobTurnedLeftIsDrawnLeftSaidAndHeardLeft) {
  const std::string wave = WriteStereoWave16((home->Dir() / "even.wav").string(), 6000, [](int32_t) {
    return std::pair{static_cast<int16_t>(8000), static_cast<int16_t>(8000)};
  });
  ProjektInfo* a = OpenDocumentFile(wave);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(MakeVip(6, 1), nullptr);
  vip->pi_Size = 3000;
  AddObject(a, 0);
  CMixerDlg* w = OpenMixer();
  ASSERT_NE(w, nullptr);
  CMixerControl* knob = w->ControlWidget(kStripIds[0].pan);
  ASSERT_NE(knob, nullptr);
  ASSERT_EQ(knob->Control()->m_Value, 100);
  // Pressed right of the middle and dragged 94 pixels to the left.
  SendMouse(knob, QEvent::MouseButtonPress, QPoint(20, 15), Qt::LeftButton, Qt::LeftButton);
  SendMouse(knob, QEvent::MouseMove, QPoint(-74, 15), Qt::NoButton, Qt::LeftButton);
  SendMouse(knob, QEvent::MouseButtonRelease, QPoint(-74, 15), Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  ASSERT_EQ(knob->Control()->m_Value, 7);  // one step up for the click right of the middle
  EXPECT_EQ(w->Label(kPairIds[0].panLabel)->text().toStdString(), "r:-23");
  EXPECT_LT(GetTrack(vip, 0)->si_Pan, 0);
  knob->Render();
  const QImage face = knob->Buffer();
  int left = 0, right = 0;
  for (int y = 0; y < face.height(); y++)
    for (int x = 0; x < face.width(); x++)
      // The pen is 2 pixels wide from the middle (15, 15).
      if (QColor(face.pixel(x, y)) == QColor(255, 255, 255) && (x < 15 || x > 16)) (x < 15 ? left : right)++;
  EXPECT_GT(left, 0);
  EXPECT_EQ(right, 0) << "the pointer is drawn to the right";
  const std::vector<int16_t> played = PlayOnce();
  ASSERT_GE(played.size(), 2000u);
  EXPECT_GT(std::abs(played[1000]), 4 * std::abs(played[1001]));
}

TEST_F(MixerDriveTest, ButtonsKeysAndTheEchoDialog) {
  ASSERT_NE(MakeVip(3), nullptr);
  CMixerDlg* w = OpenMixer();
  ASSERT_NE(w, nullptr);
  // "?" beside the AUX sends opens the AUX devices.
  bool devices = false;
  WhenModal("AUX Playback Devices", [&](QWidget* d) {
    devices = true;
    static_cast<QDialog*>(d)->reject();
  });
  QTest::mouseClick(Button(kIdAuxDevices), Qt::LeftButton);
  EXPECT_TRUE(devices);
  // "Reset Peakm." clears the held peaks on the window's meters.
  w->repaint();
  FeedMixerMeterPeak(vip, 1, 20000, 20000);
  ASSERT_GT(MixerMeters[1].lm_PeakHold, 0);
  QTest::mouseClick(Button(kIdResetPeaks), Qt::LeftButton);
  EXPECT_EQ(MixerMeters[1].lm_PeakHold, 0);
  EXPECT_EQ(MixerMeters[1].lm_Decay, 0.8);
  const QRgb lit = w->MeterCanvas().pixel(MixerMeters[1].lm_Segments[0].ms_Left + 1,
                                          MixerMeters[1].lm_Segments[0].ms_Top + 1);
  EXPECT_EQ(QColor(lit), QColor(0, 255, 0)) << "segment 0 holds threshold 0";
  const QRgb dark = w->MeterCanvas().pixel(MixerMeters[1].lm_Segments[12].ms_Left + 1,
                                           MixerMeters[1].lm_Segments[12].ms_Top + 1);
  EXPECT_EQ(QColor(dark), QColor(128, 128, 128));

  // The space bar plays and stops the mixer's project; the frame's keys work.
  w->activateWindow();
  QApplication::processEvents();
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(IsPlaying, 1);
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(IsPlaying, 0);
  StopPlay();
  QTest::keyClick(w, Qt::Key_M);  // Window > Tessaroven Mixer from its own window
  QApplication::processEvents();
  EXPECT_EQ(MixerWindow(), nullptr);
  w = OpenMixer();
  ASSERT_NE(w, nullptr);

  // A right click on an echo knob opens the echo dialog on the strip's
  // echo; Cancel puts the ring back.
  MixerControl* echo = TheMixerDlg->Control(1047);
  SetValue(echo, 40);
  const EchoRecord before = MixStrips[0]->mt_Echo;
  ASSERT_NE(before.echo_Buffer, nullptr);
  bool dialog = false;
  WhenModal("Echo / Delay Effect", [&](QWidget* d) {
    dialog = true;
    static_cast<QDialog*>(d)->reject();
  });
  SendMouse(w->ControlWidget(1047), QEvent::MouseButtonPress, QPoint(15, 15), Qt::RightButton, Qt::RightButton);
  EXPECT_TRUE(dialog);
  EXPECT_EQ(echo->m_Value, 40);
  EXPECT_EQ(MixStrips[0]->mt_Echo.echo_Decay, before.echo_Decay);
  EXPECT_EQ(MixStrips[0]->mt_Echo.echo_BufferBytes, before.echo_BufferBytes);
  EXPECT_NE(MixStrips[0]->mt_Echo.echo_Buffer, nullptr);
  // A mixer change marks the VIP, so closing it asks first.
  EXPECT_GT(vip->pi_Changes, 0);
  User user;
  user.presses.push_back("Don\xC2\xB4t save");
  CMainFrame::WindowOf(vip)->close();
  QApplication::processEvents();
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_NE(user.questions[0].find("NEW.VIP"), std::string::npos) << user.questions[0];
  EXPECT_TRUE(frame->ProjektWindows().empty());
  vip = nullptr;
  // The strips show scratch records again; the window works on.
  EXPECT_EQ(MixerProjekt(), nullptr);
  SetValue(TheMixerDlg->Control(424), 30);
}

}  // namespace

namespace {

// The mixer open at the end of a run opens again at the next start.
class MixerStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("mixer_start");
    StartProgramRun();
  }
  void TearDown() override {
    EndProgramRun();
    home.reset();
  }
  std::unique_ptr<ProgramHome> home;
};

TEST_F(MixerStartTest, AMixerOpenAtTheEndOpensAtTheNextStart) {
  {
    CTev4App app;
    const auto recordDialogCloser = CancelStartRecordDialog();
    ASSERT_TRUE(app.InitInstance({"-e"}));
    EXPECT_EQ(MixerWindow(), nullptr);
    ASSERT_TRUE(app.Frame()->ExecuteCommand(kMixer));
    QApplication::processEvents();
    ASSERT_NE(MixerWindow(), nullptr);
    MixerWindow()->move(70, 50);
    EXPECT_TRUE(app.Frame()->close());
    app.ExitInstance();
  }
  QApplication::processEvents();
  EXPECT_TRUE(TheSettings.Flags & FLAGS_MIXER_OPEN);
  EndProgramRun();
  StartProgramRun();
  CTev4App again;
  const auto recordDialogCloser = CancelStartRecordDialog();
  ASSERT_TRUE(again.InitInstance({"-e"}));
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  EXPECT_EQ(MixerWindow()->pos(), QPoint(70, 50));
  EXPECT_TRUE(again.Frame()->close());
  again.ExitInstance();
}

}  // namespace
