// The mixer's files and dialogs as a user meets them on the real main
// window with its Qt services, on the null device: Tools > Track Bouncing...
// against sox's mix, the setup files through the mixer's buttons, the
// automation settings from the Track Info dialog and the track header, Mix to
// File's target.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMdiSubWindow>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QAction>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/ui/transport_windows.h"
#include "engine/vip/bounce.h"
#include "mixer/automation.h"
#include "mixer/automation_play.h"
#include "mixer/console.h"
#include "mixer/fader_law.h"
#include "mixer/controller_map.h"
#include "mixer/strips.h"
#include "mixer/ui/mixer_window.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/projfile/projfile.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/file/file.h"
#include "platform/file/instrument_modes.h"
#include "platform/msg/msg.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/services/automation_dialog.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"
#include "tests/support/small_disk.h"
#include "view/services/track_headers.h"
#include "view/ui/draw/draw.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMixer = 33271;
constexpr int kBounce = 32960;

template <typename T>
T* Child(QWidget* w, const char* name) {
  return w->findChild<T*>(QString::fromUtf8(name));
}

void PressOk(QDialog* d) {
  for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
    if (b->text() == "OK" || b->text() == "&OK") {
      b->click();
      return;
    }
  d->accept();
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

class MixerFilesDriveTest : public FrameDriveTest {
 protected:
  MixerFilesDriveTest() : FrameDriveTest("mixer_files_drive") {}
  void SetUp() override {
    setenv("LV2_PATH", TESS_TEST_LV2_PATH, 1);
    setenv("TESSAROVEN_LV2_PROBE", TESS_LV2_PROBE, 1);
    FrameDriveTest::SetUp();
  }
  void Configure() override {
    TheSettings.PlayDevice = 0;
    TheSettings.BufferNumber = 4;
    dir = home->Dir();
    TheSettings.StudioBuffer = 1000;
    TheSettings.HDDirectory = dir.string() + "/";
  }
  void CloseWindows() override {
    CloseMixerWindow();
    QApplication::processEvents();
  }

  std::string Wave(const char* name, int32_t frames, int step, int offset) {
    return WriteStereoWave16((dir / name).string(), frames, [=](int32_t i) {
      return std::pair{static_cast<int16_t>((i * step + offset) % 14000 - 7000),
                       static_cast<int16_t>(6000 - (i * (step + 3) + offset) % 12000)};
    });
  }
  // A VIP of the type with one object per source, each over its whole length.
  ProjektInfo* MakeVip(int type, const std::vector<ProjektInfo*>& sources, int32_t frames) {
    vip = CreateNewVIP(type, static_cast<int>(std::max<size_t>(sources.size(), 1)));
    if (!vip) return nullptr;
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
    for (size_t k = 0; k < sources.size(); k++) {
      PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
      o->ple_Projekt = sources[k];
      o->ple_Sample = LockSample(GetTrack(sources[k], 0));
      o->ple_StartSample = 0;
      o->ple_EndSample = frames;
      o->ple_Position = 0;
      o->ple_EndPosition = frames;
      InsertObjectSorted(o, GetTrack(vip, static_cast<int>(k)));
    }
    vip->pi_Size = frames;
    vip->pi_MixHeadroom = 0;
    Activate();
    return vip;
  }
  void Activate() {
    CurrentProjekt = vip;
    if (CMainFrame::WindowOf(vip)) frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
    QApplication::processEvents();
    MixerSetMixerProjekt(vip);
  }
  // Tools > Track Bouncing... with the dialog answered by the test; the file
  // chosen is name (none: the dialog is expected to end without one).
  ProjektInfo* Bounce(std::function<void(QDialog*)> set, const std::string& name) {
    bool seen = false;
    const std::string file = name.empty() ? std::string() : (dir / name).string();
    user.answer = [&](QDialog* d) {
      // The bounce's own file dialog saves: its button says so.
      if (auto* f = qobject_cast<QFileDialog*>(d)) {
        if (file.empty()) return false;
        f->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file));
        for (QAbstractButton* b : f->findChild<QDialogButtonBox*>("buttonBox")->buttons())
          if (f->findChild<QDialogButtonBox*>("buttonBox")->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            b->click();
            return true;
          }
        return false;
      }
      if (d->objectName() != "129") return false;
      seen = true;
      set(d);
      PressOk(d);
      return true;
    };
    LastBounceFilePath.clear();
    Activate();
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->QueryCommandState(kBounce).Enabled());
    // The item of the Tools menu, as the user picks it.
    QAction* item = nullptr;
    for (QAction* top : frame->menuBar()->actions())
      if (top->menu() && top->text().remove('&') == "Tools")
        for (QAction* a : top->menu()->actions())
          if (a->data().toInt() == kBounce) item = a;
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    EXPECT_EQ(item->text().remove('&').section('\t', 0, 0), "Track Bouncing...");
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(seen);
    user.answer = nullptr;
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
      if (!name.empty() && p->pi_Name == name) return p;
    return nullptr;
  }
  // The VIP's window active, the work bar's Play Once clicked, the clock run
  // until playback ended.
  void PlayOnce() {
    ASSERT_NO_FATAL_FAILURE(ClickPlayOnce());
    for (int ms = 0; ms < 10000 && IsPlaying; ms += 10) AdvanceSimulatedClockMs(10);
    ASSERT_EQ(IsPlaying, 0);
  }
  void ClickPlayOnce() {
    Activate();
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
    ASSERT_NO_FATAL_FAILURE(ClickWorkBar(102));
    ASSERT_EQ(IsPlaying, 1);
  }
  // The work bar's button of the command, clicked.
  void ClickWorkBar(int id) {
    frame->UpdateCommandUI();
    QWidget* button = nullptr;
    for (QAction* a : frame->Bar(59392)->actions())
      if (a->data().toInt() == id) button = frame->Bar(59392)->widgetForAction(a);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  static std::vector<int16_t> Samples(ProjektInfo* p, int track) {
    SampleInfo* t = GetTrack(p, track);
    std::vector<int16_t> s(static_cast<size_t>(t->si_Length));  // samples, both channels
    EXPECT_EQ(ReadPosition(t, s.data(), static_cast<int64_t>(s.size()) * 2, 0), 1);
    return s;
  }
  static std::vector<int16_t> WavFile(const std::string& path) {
    WavContents wav;
    std::string error;
    EXPECT_TRUE(ReadWavFile(path, &wav, &error)) << error;
    return WavSamples16(wav);
  }
  // What sox mixes of the sources at unit volume, without dither.
  std::vector<int16_t> SoxMix(const std::vector<std::string>& files) {
    std::string command = "sox -D -m";
    for (const std::string& f : files) command += " -v 1 '" + f + "'";
    const std::string out = (dir / "sox.wav").string();
    command += " '" + out + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return WavFile(out);
  }

  // The mix's window, once shown, under its own name and length, its first
  // picture the mix: View > Graphic Refresh draws the same again.
  void ShowsTheMixAtOnce(ProjektInfo* mix) {
    QApplication::processEvents();
    CTevMDIChildWnd* w = CMainFrame::WindowOf(mix);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().indexOf("L: 0"), -1) << w->windowTitle().toStdString();
    const std::string title = w->windowTitle().toStdString();
    ViewCanvas* c = CanvasOf(mix);
    ASSERT_NE(c, nullptr);
    const QImage first = c->Image().copy();
    frame->MdiArea()->setActiveSubWindow(w);
    QApplication::processEvents();
    ASSERT_TRUE(frame->ExecuteCommand(32934));  // View > Graphic Refresh
    QApplication::processEvents();
    EXPECT_TRUE(c->Image() == first) << "the first picture is not the mix";
    EXPECT_EQ(w->windowTitle().toStdString(), title);
  }

  // A VIP of one track playing `frames` frames at 8000 on both sides, the
  // mixer open on it and strip 1's "Auto" box ticked; its track.
  SampleInfo* LevelVipWithAutomationRead(int32_t frames) {
    const std::string wave = WriteStereoWave16((dir / "level.wav").string(), frames, [](int32_t) {
      return std::pair{int16_t{8000}, int16_t{8000}};
    });
    ProjektInfo* src = OpenDocumentFile(wave);
    if (!src || !MakeVip(4, {src}, frames)) return nullptr;
    frame->ExecuteCommand(kMixer);
    QApplication::processEvents();
    if (!MixerWindow()) return nullptr;
    MixerWindow()->Button(kStripIds[0].autoRead)->click();
    SampleInfo* t = GetTrack(vip, 0);
    EXPECT_TRUE(t->si_Mix.mt_Flags & MT_AUTOREAD);
    EXPECT_TRUE(t->si_TrackFlags & TRK_SHOWVOLUME);
    return t;
  }
  // The simulated clock run in steps of 5 ms until the play position heard
  // reaches `at` or play ends; the position heard then.
  static int32_t RunUntilHeard(int32_t at) {
    int32_t heard = -1;
    for (int ms = 0; ms < 20000 && IsPlaying && heard < at; ms += 5) {
      AdvanceSimulatedClockMs(5);
      heard = PlayUnits[0].pu_PlayPos;
    }
    return heard;
  }
  // The mouse on strip 1's fader in the mixer window: pressed, pulled and let
  // go through the widget.
  struct FaderHand {
    CMixerControl* widget = nullptr;
    int y = 2;
  };
  static void SendMouse(QWidget* w, QEvent::Type type, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPoint at(10, y);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static FaderHand PressFader() {
    FaderHand hand;
    hand.widget = MixerWindow()->ControlWidget(kStripIds[0].fader);
    SendMouse(hand.widget, QEvent::MouseButtonPress, hand.y, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(HeldStripFader, hand.widget->Control());
    return hand;
  }
  static void PullFader(FaderHand* hand, int value) {
    hand->y += hand->widget->Control()->m_Value - value;
    SendMouse(hand->widget, QEvent::MouseMove, hand->y, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(hand->widget->Control()->m_Value, value);
  }
  static void ReleaseFader(FaderHand* hand) {
    SendMouse(hand->widget, QEvent::MouseButtonRelease, hand->y, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(HeldStripFader, nullptr);
  }

  fs::path dir;
  User user;
};

TEST_F(MixerFilesDriveTest, TrackBouncingOfANeutralTwoTrackVipEqualsSoxsMix) {
  const int32_t frames = 9000;
  const std::string a = Wave("a.wav", frames, 7, 0), b = Wave("b.wav", frames, 13, 500);
  ProjektInfo* pa = OpenDocumentFile(a);
  ProjektInfo* pb = OpenDocumentFile(b);
  ASSERT_TRUE(pa && pb);
  ASSERT_NE(MakeVip(5, {pa, pb}, frames), nullptr);
  TheSettings.Flags &= ~(FLAGS_BOUNCE_COMPLETE | FLAGS_BOUNCE_MAXAMP);
  ProjektInfo* out = Bounce([](QDialog* d) {
    Child<QRadioButton>(d, "tb_Range1")->setChecked(true);
    EXPECT_FALSE(Child<QCheckBox>(d, "tb_TwoMono")->isEnabled());  // one stereo pair of tracks: no
  }, "mix.hdp");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(TheSettings.Flags & FLAGS_BOUNCE_COMPLETE);
  EXPECT_EQ(TrackCount(out), 1);
  EXPECT_EQ(Samples(out, 0), SoxMix({a, b}));
  EXPECT_TRUE(user.unexpected.empty());
}

// The result's window opens before the mix is in it, and may be painted
// meanwhile (the event loop runs while the bounce shows its progress): once
// the bounce is done it shows the mix and its length, as a refresh does.
TEST_F(MixerFilesDriveTest, TheBouncesWindowShowsTheMixOnceItIsDone) {
  const int32_t frames = 30000;
  const std::string a = Wave("a.wav", frames, 7, 0);
  ProjektInfo* pa = OpenDocumentFile(a);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(MakeVip(4, {pa}, frames), nullptr);
  TheSettings.Flags |= FLAGS_BOUNCE_COMPLETE;
  TheSettings.Flags &= ~FLAGS_BOUNCE_MAXAMP;
  struct PaintWhileBouncing : QObject {
    int painted = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::Paint || painted) return false;
      for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
        if (p->pi_Name == "out.hdp")
          if (CTevMDIChildWnd* w = CMainFrame::WindowOf(p)) {
            ++painted;
            w->View()->repaint();
          }
      return false;
    }
  } hook;
  for (QWidget* pane : frame->StatusBar()->findChildren<QWidget*>()) pane->installEventFilter(&hook);
  ProjektInfo* out = Bounce([](QDialog*) {}, "out.hdp");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(hook.painted, 1);
  ASSERT_NO_FATAL_FAILURE(ShowsTheMixAtOnce(out));
}

// The sources far larger than the page cache: the bounce reads them page
// after page and still mixes what sox mixes.
TEST_F(MixerFilesDriveTest, TrackBouncingOfSourcesLargerThanThePageCacheEqualsSoxsMix) {
  const int32_t frames = 60000;  // 240000 bytes each, the cache 4 pages of 32768
  TheSampleBase->sb_PageLimit = 4;
  const std::string a = Wave("a.wav", frames, 7, 0), b = Wave("b.wav", frames, 13, 500);
  ProjektInfo* pa = OpenDocumentFile(a);
  ProjektInfo* pb = OpenDocumentFile(b);
  ASSERT_TRUE(pa && pb);
  ASSERT_NE(MakeVip(5, {pa, pb}, frames), nullptr);
  ProjektInfo* out = Bounce([](QDialog* d) {
    Child<QRadioButton>(d, "tb_Range1")->setChecked(true);
    Child<QCheckBox>(d, "tb_MaxAmplitude")->setChecked(false);
  }, "big.hdp");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Samples(out, 0), SoxMix({a, b}));
}

// Sources other programs made in other forms, all at 48 kHz: 16-bit stereo
// and 8-bit mono by sox, 16-bit mono with an INFO list chunk by ffmpeg under
// a name with blanks and non-ASCII letters. The stereo bounce is sox's mix of
// them, the mono ones heard on both sides; a pair VIP's two mono files are
// its sources as 16 bits.
TEST_F(MixerFilesDriveTest, TrackBouncingOfSourcesOtherProgramsMadeInOtherFormsEqualsSoxsMix) {
  const int32_t frames = 12000;
  auto run = [&](const std::string& command) {
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
  };
  auto sox = [&](const std::string& args) { run("sox -D " + args); };
  const std::string wide = (dir / "wide 48k.wav").string(), mono = (dir / "Mönch mono.wav").string();
  const std::string bytes = (dir / "eight.wav").string();
  ASSERT_NO_FATAL_FAILURE(sox("-n -r 48000 -b 16 -c 2 '" + wide + "' synth 12000s sine 440 sine 1250 gain -7"));
  ASSERT_NO_FATAL_FAILURE(run("ffmpeg -v error -y -f lavfi -i sine=frequency=300:sample_rate=48000:duration=0.25 "
                              "-ac 1 -c:a pcm_s16le '" + mono + "'"));
  ASSERT_NO_FATAL_FAILURE(sox("-n -r 48000 -b 8 -c 1 '" + bytes + "' synth 12000s triangle 97 gain -10"));
  // What the bounce must give, made by sox alone.
  const std::string mono1 = (dir / "mono1.wav").string(), mono2 = (dir / "mono2.wav").string();
  const std::string bytes1 = (dir / "bytes1.wav").string(), bytes2 = (dir / "bytes2.wav").string();
  ASSERT_NO_FATAL_FAILURE(sox("'" + mono + "' '" + mono1 + "'"));
  ASSERT_NO_FATAL_FAILURE(sox("'" + mono + "' '" + mono2 + "' remix 1 1"));
  ASSERT_NO_FATAL_FAILURE(sox("'" + bytes + "' -b 16 '" + bytes1 + "'"));
  ASSERT_NO_FATAL_FAILURE(sox("'" + bytes + "' -b 16 '" + bytes2 + "' remix 1 1"));

  ProjektInfo* pw = OpenDocumentFile(wide);
  ProjektInfo* pm = OpenDocumentFile(mono);
  ProjektInfo* pb = OpenDocumentFile(bytes);
  ASSERT_TRUE(pw && pm && pb) << ::testing::PrintToString(user.seen);
  ASSERT_NE(MakeVip(5, {pw, pm, pb}, frames), nullptr);
  vip->pi_Rate = 48000;
  ProjektInfo* out = Bounce([](QDialog* d) {
    Child<QRadioButton>(d, "tb_Range1")->setChecked(true);
    Child<QCheckBox>(d, "tb_MaxAmplitude")->setChecked(false);
  }, "mixed.hdp");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->pi_Rate, 48000);
  ASSERT_EQ(TrackCount(out), 1);
  EXPECT_EQ(Samples(out, 0), SoxMix({wide, mono2, bytes2}));

  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
    while (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) DeleteObject(t, o);
  ASSERT_NE(MakeVip(1, {pb, pm}, frames), nullptr);
  vip->pi_Rate = 48000;
  ProjektInfo* pair = Bounce([](QDialog* d) {
    Child<QRadioButton>(d, "tb_Range1")->setChecked(true);
    Child<QCheckBox>(d, "tb_TwoMono")->setChecked(true);
  }, "Paar über L R.hdp");  // a name with blanks and non-ASCII letters
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->pi_Rate, 48000);
  ASSERT_EQ(TrackCount(pair), 2);
  EXPECT_EQ(Samples(pair, 0), WavFile(bytes1));
  EXPECT_EQ(Samples(pair, 1), WavFile(mono1));
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(MixerFilesDriveTest, APairVipsTwoMonoFilesAreTheStereoBouncesChannelsAndItsPeakIsSoxs) {
  const int32_t frames = 6000;
  const std::string a = Wave("l.wav", frames, 5, 0), b = Wave("r.wav", frames, 11, 900);
  ProjektInfo* pa = OpenDocumentFile(a);
  ProjektInfo* pb = OpenDocumentFile(b);
  ASSERT_TRUE(pa && pb);
  ASSERT_NE(MakeVip(1, {pa, pb}, frames), nullptr);
  ProjektInfo* stereo = Bounce([](QDialog* d) {
    Child<QRadioButton>(d, "tb_Range1")->setChecked(true);
    EXPECT_TRUE(Child<QCheckBox>(d, "tb_TwoMono")->isEnabled());
    Child<QCheckBox>(d, "tb_TwoMono")->setChecked(false);
    Child<QCheckBox>(d, "tb_MaxAmplitude")->setChecked(true);
  }, "stereo.hdp");
  ASSERT_NE(stereo, nullptr);
  ASSERT_EQ(TrackCount(stereo), 1);
  const std::vector<int16_t> mix = Samples(stereo, 0);
  // The peak said in the box is the one sox measures.
  ASSERT_FALSE(user.messages.empty());
  double said = 0;
  ASSERT_EQ(std::sscanf(user.messages.back().c_str(), "Maximum amplitude is %lf dB.", &said), 1) << user.messages.back();
  const std::string wav = (dir / "stereo_copy.wav").string();
  ASSERT_FALSE(WriteStereoWave16(wav, static_cast<int32_t>(mix.size() / 2), [&](int32_t i) {
    return std::pair{mix[2 * i], mix[2 * i + 1]};
  }).empty());
  const std::string stats = Shell("sox '" + wav + "' -n stats 2>&1");
  const size_t at = stats.find("Pk lev dB");
  ASSERT_NE(at, std::string::npos) << stats;
  double peak = 0;
  ASSERT_EQ(std::sscanf(stats.c_str() + at + 9, "%lf", &peak), 1);
  EXPECT_NEAR(said, peak, 0.01);

  ProjektInfo* mono = Bounce([](QDialog* d) {
    EXPECT_TRUE(Child<QCheckBox>(d, "tb_MaxAmplitude")->isChecked());  // kept from the last OK
    Child<QCheckBox>(d, "tb_MaxAmplitude")->setChecked(false);
    Child<QCheckBox>(d, "tb_TwoMono")->setChecked(true);
  }, "mono.hdp");
  ASSERT_NE(mono, nullptr);
  ASSERT_EQ(TrackCount(mono), 2);
  const std::vector<int16_t> left = Samples(mono, 0), right = Samples(mono, 1);
  ASSERT_EQ(left.size() * 2, mix.size());
  for (size_t i = 0; i < left.size(); i++) {
    ASSERT_EQ(left[i], mix[2 * i]) << i;
    ASSERT_EQ(right[i], mix[2 * i + 1]) << i;
  }
  EXPECT_TRUE(TheSettings.Flags & FLAGS_BOUNCE_TWOMONO);
}

TEST_F(MixerFilesDriveTest, AnEmptyRangeIsSaidAMonoVipKeepsItsBitAndAFullDiskIsNeverSilent) {
  const int32_t frames = 3000;
  const std::string a = Wave("m.wav", frames, 3, 0);
  ProjektInfo* pa = OpenDocumentFile(a);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(MakeVip(4, {pa}, frames), nullptr);
  TheSettings.Flags |= FLAGS_BOUNCE_TWOMONO | FLAGS_BOUNCE_COMPLETE;
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 100;
  const size_t before = user.messages.size();
  EXPECT_EQ(Bounce([](QDialog* d) {
    EXPECT_FALSE(Child<QCheckBox>(d, "tb_TwoMono")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(d, "tb_TwoMono")->isChecked());
    Child<QRadioButton>(d, "tb_Range0")->setChecked(true);
    Child<QCheckBox>(d, "tb_MaxAmplitude")->setChecked(true);
  }, ""), nullptr);
  ASSERT_EQ(user.messages.size(), before + 1);
  EXPECT_EQ(user.messages.back(), "No range marked!");
  EXPECT_FALSE(TheSettings.Flags & FLAGS_BOUNCE_COMPLETE);
  EXPECT_TRUE(TheSettings.Flags & FLAGS_BOUNCE_MAXAMP);
  EXPECT_TRUE(TheSettings.Flags & FLAGS_BOUNCE_TWOMONO);  // not this type's to change
  EXPECT_TRUE(LastBounceFilePath.empty());

  // A disk that takes nothing more: a message, no silent end.
  FileInstrumentation full;
  full.failWritesAfterBytes = 2048;
  SetFileInstrumentation(&full);
  const size_t said = user.messages.size();
  Bounce([](QDialog* d) {
    Child<QRadioButton>(d, "tb_Range1")->setChecked(true);
    Child<QCheckBox>(d, "tb_MaxAmplitude")->setChecked(false);
  }, "full.hdp");
  SetFileInstrumentation(nullptr);
  EXPECT_GT(user.messages.size(), said);
}

TEST_F(MixerFilesDriveTest, SaveSetupAndLoadSetupGiveTheMixBack) {
  vip = CreateNewVIP(3);
  ASSERT_NE(vip, nullptr);
  Activate();
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  for (int id : {190, 191, 467, 469}) EXPECT_TRUE(MixerWindow()->Button(id)->isEnabled()) << id;
  SetValue(TheMixerDlg->Control(kStripIds[2].fader), 57);
  SetValue(TheMixerDlg->Control(kStripIds[2].pan), 57);
  SetValue(TheMixerDlg->Control(kIdWidth), 140);
  const std::string path = (dir / "desk").string();
  user.names.push_back(path);
  MixerWindow()->Button(191)->click();
  QApplication::processEvents();
  ASSERT_TRUE(fs::exists(path + ".mix"));
  ASSERT_FALSE(user.dialogs.empty());
  EXPECT_EQ(user.dialogs.back().title, "Name for Effect Setup File...");

  SetValue(TheMixerDlg->Control(kStripIds[2].fader), 90);
  SetValue(TheMixerDlg->Control(kStripIds[2].pan), 100);
  SetValue(TheMixerDlg->Control(kIdWidth), 100);
  user.names.push_back(path + ".mix");
  MixerWindow()->Button(190)->click();
  QApplication::processEvents();
  ASSERT_NE(TheMixerDlg, nullptr);
  EXPECT_EQ(GetTrack(vip, 2)->si_Mix.mt_FaderPos, 57.0f);
  EXPECT_EQ(TheMixerDlg->Control(kStripIds[2].fader)->m_Value, 57);
  EXPECT_EQ(TheMixerDlg->Control(kStripIds[2].pan)->m_Value, 57);
  EXPECT_EQ(CurrentMixMaster->mm_Width, 140);

  // A setup another editor wrote: a byte order mark, CR LF, other case,
  // blanks; what it leaves out takes the defaults.
  const std::string edited = (dir / "edited by hand.mix").string();
  {
    std::ofstream(edited, std::ios::binary) << "\xEF\xBB\xBF; by hand\r\n[mix_track_3]\r\n  vol = 70 \r\n";
  }
  user.names.push_back(edited);
  MixerWindow()->Button(190)->click();
  QApplication::processEvents();
  ASSERT_NE(TheMixerDlg, nullptr);
  EXPECT_EQ(TheMixerDlg->Control(kStripIds[2].fader)->m_Value, 70);
  EXPECT_EQ(TheMixerDlg->Control(kStripIds[2].pan)->m_Value, 100);
  EXPECT_EQ(CurrentMixMaster->mm_Width, 100);
  EXPECT_TRUE(user.unexpected.empty());
  EXPECT_TRUE(user.messages.empty());
}

// What the window shows of the records: every Mute, Solo and Auto box, and
// the value labels between the knobs of each pair (its first strip's).
void ExpectWindowShowsTheMix(const char* secondPairsEcho) {
  CMixerDlg* w = MixerWindow();
  ASSERT_NE(w, nullptr);
  for (int s = 0; s < 8; s++) {
    SCOPED_TRACE(s);
    const uint32_t f = MixStrips[s]->mt_Flags;
    EXPECT_EQ(w->Button(kStripIds[s].mute)->isChecked(), (f & MT_MUTE) != 0);
    EXPECT_EQ(w->Button(kStripIds[s].solo)->isChecked(), (f & MT_SOLO) != 0);
    EXPECT_EQ(w->Button(kStripIds[s].autoRead)->isChecked(), (f & MT_AUTOREAD) != 0);
  }
  for (int pair = 0; pair < 4; pair++) {
    SCOPED_TRACE(pair);
    const PairIds& ids = kPairIds[pair];
    for (int id : {ids.aux1Label, ids.aux2Label, ids.echoLabel, ids.compLabel, ids.highLabel, ids.midLabel,
                   ids.lowLabel, ids.panLabel})
      EXPECT_EQ(w->Label(id)->text().toStdString(), TheMixerDlg->Text(id)) << id;
    EXPECT_EQ(w->Label(ids.echoLabel)->text(), pair == 1 ? secondPairsEcho : "Echo");
    EXPECT_EQ(w->Label(ids.compLabel)->text(), "Comp");
    EXPECT_EQ(w->Label(ids.midLabel)->text(), "Mid");
    EXPECT_FALSE(w->Label(ids.panLabel)->text().isEmpty());
  }
}

// Mute, solo, auto read and an echo set, saved in a setup and in the VIP:
// after Load Setup and after the VIP is opened again the window shows them
// at once, as they act.
TEST_F(MixerFilesDriveTest, TheWindowShowsALoadedSetupAndAReopenedVipsMixAtOnce) {
  vip = CreateNewVIP(3, 8);
  ASSERT_NE(vip, nullptr);
  Activate();
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  ExpectWindowShowsTheMix("Echo");  // a first opening shows the labels too
  const struct {
    int strip;
    int StripIds::*box;
  } clicks[] = {{1, &StripIds::mute}, {2, &StripIds::solo}, {3, &StripIds::solo}, {5, &StripIds::autoRead}};
  for (const auto& c : clicks) MixerWindow()->Button(kStripIds[c.strip].*c.box)->click();
  SetValue(TheMixerDlg->Control(kStripIds[2].echo), 50);
  ASSERT_TRUE(MixStrips[1]->mt_Flags & MT_MUTE);
  ASSERT_FALSE(MixStrips[1]->mt_Flags & MT_AUDIBLE);  // the solo wins
  // The setup file's dialogs answered with the name put into their box.
  std::string name;
  user.answer = [&name](QDialog* d) {
    auto* f = qobject_cast<QFileDialog*>(d);
    if (!f) return false;
    f->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(name));
    auto* box = f->findChild<QDialogButtonBox*>("buttonBox");
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->click();
    return true;
  };
  const std::string path = (dir / "desk").string();
  name = path;
  MixerWindow()->Button(191)->click();
  QApplication::processEvents();
  ASSERT_TRUE(fs::exists(path + ".mix"));

  for (const auto& c : clicks) MixerWindow()->Button(kStripIds[c.strip].*c.box)->click();
  ASSERT_FALSE(MixStrips[1]->mt_Flags & MT_MUTE);
  name = path + ".mix";
  MixerWindow()->Button(190)->click();
  QApplication::processEvents();
  ASSERT_TRUE(MixStrips[1]->mt_Flags & MT_MUTE);
  ASSERT_TRUE(MixStrips[3]->mt_Flags & MT_SOLO);
  user.answer = nullptr;
  ExpectWindowShowsTheMix("-6.0");

  // The VIP saved, closed and opened again while the mixer stays open.
  const std::string file = (dir / "mixed.VIP").string();
  ASSERT_EQ(SaveProjektFile(vip, file, 1), 1);
  vip->pi_Changes = 0;
  CMainFrame::WindowOf(vip)->close();
  QApplication::processEvents();
  vip = OpenDocumentFile(file);
  ASSERT_NE(vip, nullptr);
  Activate();
  ASSERT_EQ(MixerProjekt(), vip);
  ASSERT_TRUE(MixStrips[1]->mt_Flags & MT_MUTE);
  ASSERT_TRUE(MixStrips[5]->mt_Flags & MT_AUTOREAD);
  ExpectWindowShowsTheMix("-6.0");
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(MixerFilesDriveTest, TrackInfoAndTheTrackHeaderOpenTheAutomationSettings) {
  vip = CreateNewVIP(3);
  ASSERT_NE(vip, nullptr);
  Activate();
  SampleInfo* t = GetTrack(vip, 1);
  int opened = 0;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "291") return false;
    opened++;
    auto* combo = Child<QComboBox>(d, "611");
    EXPECT_EQ(combo->count(), 50);
    EXPECT_EQ(combo->currentIndex(), ControllerPosition(opened == 1 ? 4000 : 20000));
    combo->setCurrentIndex(ControllerPosition(20000));
    emit combo->activated(ControllerPosition(20000));
    Child<QCheckBox>(d, "613")->setChecked(true);
    PressOk(d);
    return true;
  };
  // The mixer's strip caption opens Track Info, whose automation button
  // opens the settings.
  DialogSteps steps;
  auto answer291 = user.answer;
  user.answer = [&](QDialog* d) {
    if (d->windowTitle() != "Track Info") return answer291(d);
    steps.dialog = d;
    return true;
  };
  // The track renamed there too: the strip's caption shows its label's
  // first seven characters.
  steps.steps.push_back([](QDialog* d) { Child<QLineEdit>(d, "id243")->setText("Bass DI long"); });
  steps.steps.push_back([](QDialog* d) { Child<QAbstractButton>(d, "id610")->click(); });
  steps.steps.push_back([](QDialog* d) { Child<QAbstractButton>(d, "id1")->click(); });
  vip->pi_MixerStartTrack = 0;
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  MixerWindow()->Button(kStripIds[1].name)->click();
  QApplication::processEvents();
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_EQ(opened, 1);
  EXPECT_STREQ(t->si_Label, "Bass DI long");
  EXPECT_EQ(MixerWindow()->Button(kStripIds[1].name)->text(), "Bass DI");
  EXPECT_EQ(t->si_Automation[3].as_ParamId, 20000);
  EXPECT_TRUE(t->si_Automation[3].as_Flags & AS_ACTIVE);
  RunTrackAutomationDialog(vip, t);  // the track header's
  QApplication::processEvents();
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(user.unexpected.empty());
}

// A name typed over "CompRatio" in the first combo shows at its place in
// all six; Cancel gives the old name back, OK keeps it under Ctrl100.
TEST_F(MixerFilesDriveTest, ANameTypedInTheAutomationSettingsShowsInEveryComboAndOnlyOkKeepsIt) {
  vip = CreateNewVIP(3);
  ASSERT_NE(vip, nullptr);
  Activate();
  SampleInfo* t = GetTrack(vip, 0);
  const int ratio = ControllerPosition(16002);
  ASSERT_GE(ratio, 0);
  bool ok = false;
  int opened = 0;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "291") return false;
    opened++;
    auto* combo = Child<QComboBox>(d, "608");
    combo->setCurrentIndex(ratio);
    emit combo->activated(ratio);
    d->activateWindow();
    combo->lineEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(combo->lineEdit()->hasFocus());
    combo->lineEdit()->selectAll();
    const QString name = ok ? "Ratio Vocals" : "Ratio Typed";
    QTest::keyClicks(combo->lineEdit(), name);
    for (const char* other : {"611", "614", "617", "620", "623"})
      EXPECT_EQ(Child<QComboBox>(d, other)->itemText(ratio), name) << other;
    EXPECT_EQ(Child<QComboBox>(d, "611")->currentIndex(), ControllerPosition(4000));  // its own choice kept
    if (ok)
      PressOk(d);
    else
      d->reject();
    return true;
  };
  const int32_t before = t->si_Automation[2].as_ParamId;
  RunTrackAutomationDialog(vip, t);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(std::string(ControllerTable[100].ctl_Name).rfind("CompRatio", 0), 0u);
  EXPECT_EQ(t->si_Automation[2].as_ParamId, before);
  ok = true;
  RunTrackAutomationDialog(vip, t);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(std::string(ControllerTable[100].ctl_Name).rfind("Ratio Vocals", 0), 0u);
  EXPECT_EQ(t->si_Automation[2].as_ParamId, 16002);
  std::ifstream in(ProgramProfilePath());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(IniFile(text.str()).Get("Controllers", "Ctrl100").value_or("").rfind("Ratio Vocals", 0), 0u);
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(MixerFilesDriveTest, MixToFilesTargetIsWhatWasPlayed) {
  const int32_t frames = 5300;  // the last buffer of 1000 frames only partly played
  const std::string a = Wave("src.wav", frames, 9, 0);
  ProjektInfo* pa = OpenDocumentFile(a);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(MakeVip(4, {pa}, frames), nullptr);
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  // The user's own wave of the name typed, and one where the target's audio
  // would go: the first is never touched, the second given up only when
  // the user says so.
  const std::string own = (dir / "take.wav").string(), wave = (dir / "take.WAV").string();
  std::ofstream(own, std::ios::binary) << "the user's own take";
  std::ofstream(wave, std::ios::binary) << "another take";
  user.names.push_back(own);
  user.presses.push_back("Cancel");
  MixerWindow()->Button(467)->click();
  QApplication::processEvents();
  ASSERT_FALSE(user.dialogs.empty());
  EXPECT_EQ(user.dialogs.back().title, "Name for recording project...");
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_NE(user.questions[0].find(wave), std::string::npos) << user.questions[0];
  EXPECT_NE(TheSettings.OutputProjectName, "take.wav");
  user.names.push_back(own);
  user.presses.push_back("Overwrite");
  MixerWindow()->Button(467)->click();
  QApplication::processEvents();
  EXPECT_EQ(TheSettings.OutputProjectName, "take.wav");
  // The static shows the files the target gets: a project file and the
  // wave of its audio, neither under the user's name.
  EXPECT_EQ(MixerWindow()->Label(kIdStatus)->text().toStdString(), (dir / "take.HDP").string() + " + take.WAV");
  MixerWindow()->Button(469)->click();
  QApplication::processEvents();
  EXPECT_TRUE(vip->pi_Flags & PIF_MIXTOFILE);
  // The "?" below the master faders opens the play parameters.
  ASSERT_EQ(PlayParameterWindow(), nullptr);
  MixerWindow()->Button(458)->click();
  QApplication::processEvents();
  ASSERT_NE(PlayParameterWindow(), nullptr);
  EXPECT_TRUE(PlayParameterWindow()->isVisible());
  PlayParameterWindow()->close();
  QApplication::processEvents();

  ASSERT_NO_FATAL_FAILURE(PlayOnce());
  ProjektInfo* got = nullptr;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p->pi_Name == "take.HDP") got = p;
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(GetTrack(got, 0)->si_Extension->se_Path, wave);
  std::ifstream mine(own, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "the user's own take");
  const std::vector<int16_t> capture = WavFile(NullAudioCapturePath(0));
  const std::vector<int16_t> mixed = Samples(got, 0);
  ASSERT_FALSE(mixed.empty());
  ASSERT_LE(mixed.size(), capture.size());
  EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), capture.begin()));
  // It ends where the play did: no silence of the last buffer behind it.
  EXPECT_EQ(got->pi_Size, frames);
  // Its window shows the mix at once, under its own name and length.
  ASSERT_NO_FATAL_FAILURE(ShowsTheMixAtOnce(got));
}

// A disk that takes nothing more while the mix is written: playback ends
// and the user is told, never a silent file.
TEST_F(MixerFilesDriveTest, MixToFileOnAFullDiskSaysSoAndStops) {
  const int32_t frames = 20000;
  ProjektInfo* pa = OpenDocumentFile(Wave("src.wav", frames, 9, 0));
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(MakeVip(4, {pa}, frames), nullptr);
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  user.names.push_back((dir / "take.wav").string());
  MixerWindow()->Button(467)->click();
  MixerWindow()->Button(469)->click();
  QApplication::processEvents();
  ASSERT_TRUE(vip->pi_Flags & PIF_MIXTOFILE);
  FileInstrumentation full;
  full.failWritesAfterBytes = 4096;
  SetFileInstrumentation(&full);
  const size_t said = user.messages.size();
  ASSERT_NO_FATAL_FAILURE(ClickPlayOnce());
  for (int ms = 0; ms < 10000 && IsPlaying; ms += 10) AdvanceSimulatedClockMs(10);
  QApplication::processEvents();
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(IsPlaying, 0);
  ASSERT_EQ(user.messages.size(), said + 1);
  EXPECT_EQ(user.messages.back().rfind("Write error in File ", 0), 0u) << user.messages.back();
}

// A target whose disk filled while the mix was written, closed while the
// disk is still full: its close cannot write what it holds, so it stays open
// and says which file and why each time, without claiming an operation was
// taken back. Once the disk has room the close keeps what the target held.
TEST_F(MixerFilesDriveTest, ATargetClosedOnAFullDiskStaysOpenAndSaysWhy) {
  const int32_t frames = 20000;
  ProjektInfo* pa = OpenDocumentFile(Wave("src.wav", frames, 9, 0));
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(MakeVip(4, {pa}, frames), nullptr);
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  user.names.push_back((dir / "take.wav").string());
  MixerWindow()->Button(467)->click();
  MixerWindow()->Button(469)->click();
  QApplication::processEvents();
  ASSERT_TRUE(vip->pi_Flags & PIF_MIXTOFILE);
  FileInstrumentation full;
  full.failWritesAfterBytes = 3 * 4096;
  SetFullDiskTakesOverwrites(true);
  SetFileInstrumentation(&full);
  struct Room {
    ~Room() {
      SetFileInstrumentation(nullptr);
      SetFullDiskTakesOverwrites(false);
    }
  } room;
  ASSERT_NO_FATAL_FAILURE(PlayOnce());
  ProjektInfo* target = nullptr;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p->pi_Name == "take.HDP") target = p;
  ASSERT_NE(target, nullptr);
  const std::vector<int16_t> mix = Samples(target, 0);
  ASSERT_FALSE(mix.empty());
  // Each try says so, the second as the first.
  for (int attempt = 0; attempt < 2; attempt++) {
    const size_t before = user.messages.size();
    CMainFrame::WindowOf(target)->close();
    QApplication::processEvents();
    ASSERT_EQ(user.messages.size(), before + 1) << ::testing::PrintToString(user.messages);
    const std::string& told = user.messages.back();
    EXPECT_NE(told.find((dir / "take.").string()), std::string::npos) << told;
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
    EXPECT_EQ(told.find("taken back"), std::string::npos) << told;
    EXPECT_NE(told.find("stays open"), std::string::npos) << told;
    ASSERT_TRUE(IsProjektListed(target));
    ASSERT_NE(CMainFrame::WindowOf(target), nullptr);
  }
  EXPECT_EQ(IsPlaying, 0);

  // Room again: the close goes through without a word, and the files hold
  // the mix the open target held.
  SetFileInstrumentation(nullptr);
  const size_t said = user.messages.size();
  CMainFrame::WindowOf(target)->close();
  QApplication::processEvents();
  EXPECT_EQ(user.messages.size(), said) << ::testing::PrintToString(user.messages);
  ASSERT_FALSE(IsProjektListed(target));
  ProjektInfo* reopened = OpenDocumentFile((dir / "take.HDP").string());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Samples(reopened, 0), mix);
}

// A full disk ends Mix to File while the VIP plays: with the message about
// the disk the box is unticked, as nothing is recorded any more. Ticked
// again while the stopped target is still open, the next play gives that
// target up before it makes the target anew: while the disk is still full
// the target cannot be written, stays open and the user is told that this
// play is not recorded; with room it closes and the play is recorded. The
// program never refuses to open the target twice.
TEST_F(MixerFilesDriveTest, AFullDiskUnticksMixToFileAndTheNextPlayGivesTheStoppedTargetUp) {
  const int32_t frames = 20000;
  ProjektInfo* pa = OpenDocumentFile(Wave("src.wav", frames, 9, 0));
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(MakeVip(4, {pa}, frames), nullptr);
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  QAbstractButton* box = MixerWindow()->Button(469);
  const auto said = [&](size_t from) {
    std::string all;
    for (size_t i = from; i < user.messages.size(); i++) all += user.messages[i] + "\n";
    return all;
  };
  std::string noRealDisk;  // why the real disk's case was left out
  for (const bool real : {false, true}) {
    SCOPED_TRACE(real ? "tmpfs filled up" : "simulated full disk");
    SmallDisk disk(home->Work() + "small", 1 << 20);
    if (real && !disk.Mounted()) {
      noRealDisk = disk.Why();
      continue;
    }
    const std::string folder = real ? disk.Dir() : home->Work() + "full/";
    fs::create_directories(folder);
    const auto targets = [&] {
      std::vector<ProjektInfo*> found;
      for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
        if (p->pi_Directory == folder && p->pi_Name == "take.HDP") found.push_back(p);
      return found;
    };
    user.names.push_back(folder + "take.wav");
    MixerWindow()->Button(467)->click();
    QApplication::processEvents();
    ASSERT_FALSE(box->isChecked());
    box->click();
    QApplication::processEvents();
    ASSERT_TRUE(vip->pi_Flags & PIF_MIXTOFILE);

    // Room for the target's files and a few buffers of the mix.
    FileInstrumentation full;
    full.failWritesAfterBytes = 8 * 4096;
    struct Room {
      ~Room() {
        SetFileInstrumentation(nullptr);
        SetFullDiskTakesOverwrites(false);
      }
    } room;
    if (real) {
      ASSERT_TRUE(disk.FillLeaving(8 * 4096));
    } else {
      SetFullDiskTakesOverwrites(true);
      SetFileInstrumentation(&full);
    }
    size_t before = user.messages.size();
    ASSERT_NO_FATAL_FAILURE(PlayOnce());
    QApplication::processEvents();
    EXPECT_NE(said(before).find("Write error in File " + folder + "take."), std::string::npos) << said(before);
    EXPECT_FALSE(vip->pi_Flags & PIF_MIXTOFILE);
    EXPECT_FALSE(box->isChecked()) << "the box still says the mix is recorded";
    ASSERT_EQ(targets().size(), 1u);
    ProjektInfo* stopped = targets()[0];
    const std::vector<int16_t> kept = Samples(stopped, 0);
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), static_cast<size_t>(frames) * 2);

    // Ticked again, the disk still full: the target's close cannot write it.
    if (real) {
      // What the failed buffer had taken is free again: another file takes it.
      std::ofstream more(folder + "more", std::ios::binary);
      const std::vector<char> block(4096, 'y');
      while (more.write(block.data(), static_cast<std::streamsize>(block.size())) && more.flush()) {
      }
    } else {
      full.failWritesAfterBytes = 0;
    }
    box->click();
    QApplication::processEvents();
    ASSERT_TRUE(box->isChecked());
    before = user.messages.size();
    ASSERT_NO_FATAL_FAILURE(PlayOnce());
    QApplication::processEvents();
    const std::string told = said(before);
    EXPECT_EQ(told.find("twice"), std::string::npos) << told;
    EXPECT_NE(told.find("stays open"), std::string::npos) << told;
    EXPECT_NE(told.find("not recorded"), std::string::npos) << told;
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(targets(), std::vector<ProjektInfo*>{stopped});
    EXPECT_EQ(Samples(stopped, 0), kept);

    // Room again and ticked again: the stopped target closes, and the new one
    // holds what this play played.
    if (real) {
      fs::remove(folder + "filler");
      fs::remove(folder + "more");
    } else {
      SetFileInstrumentation(nullptr);
      SetFullDiskTakesOverwrites(false);
    }
    box->click();
    QApplication::processEvents();
    before = user.messages.size();
    ASSERT_NO_FATAL_FAILURE(PlayOnce());
    QApplication::processEvents();
    EXPECT_EQ(said(before), "");
    EXPECT_TRUE(box->isChecked());
    ASSERT_EQ(targets().size(), 1u);
    ProjektInfo* made = targets()[0];
    EXPECT_EQ(made->pi_Size, frames);
    const std::vector<int16_t> capture = WavFile(NullAudioCapturePath(0));
    const std::vector<int16_t> mixed = Samples(made, 0);
    ASSERT_LE(mixed.size(), capture.size());
    EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), capture.begin()));
    // The target goes while its disk is there.
    CMainFrame::WindowOf(made)->close();
    QApplication::processEvents();
    EXPECT_TRUE(targets().empty());
    box->click();
    QApplication::processEvents();
  }
  EXPECT_TRUE(user.unexpected.empty());
  // The simulated disk's case ran; the skip names what the real one lacks.
  if (!noRealDisk.empty()) GTEST_SKIP() << "the real small disk: " << noRealDisk;
}

// A fader move written by ear while the VIP plays: pulled to the bottom,
// held, brought up to -24 dB and let go. What was heard meanwhile is what the
// next pass plays and what Track Bouncing stores, frame for frame; the move is
// heard as soon as the device can play it, and the fader follows the curve
// where it is heard on the next pass.
TEST_F(MixerFilesDriveTest, AFaderMoveIsHeardWhileWrittenAsItPlaysBackAndBounces) {
  const int32_t frames = 60000, b = TheSettings.StudioBuffer, ring = b * TheSettings.BufferNumber;
  SampleInfo* t = LevelVipWithAutomationRead(frames);
  ASSERT_NE(t, nullptr);

  ASSERT_NO_FATAL_FAILURE(ClickPlayOnce());
  const int32_t pressed = RunUntilHeard(10000);
  ASSERT_GE(pressed, 10000);
  FaderHand hand = PressFader();
  for (int v = 80; v >= 0; v -= 10) {
    PullFader(&hand, v);
    AdvanceSimulatedClockMs(5);
  }
  RunUntilHeard(25000);
  PullFader(&hand, 46);  // -24 dB
  RunUntilHeard(40000);
  ReleaseFader(&hand);
  for (int ms = 0; ms < 10000 && IsPlaying; ms += 10) AdvanceSimulatedClockMs(10);
  ASSERT_EQ(IsPlaying, 0);
  ClosePlayUnits();  // the capture of this pass complete
  const std::vector<int16_t> written = WavFile(NullAudioCapturePath(0));

  ASSERT_NO_FATAL_FAILURE(ClickPlayOnce());
  MixerControl* fader = MixerWindow()->ControlWidget(kStripIds[0].fader)->Control();
  int followed = 0;
  for (int ms = 0; ms < 10000 && IsPlaying; ms += 10) {
    AdvanceSimulatedClockMs(10);
    const int32_t at = PlayUnits[0].pu_PlayPos;
    if (IsPlaying && at > 0 && LastWritePos == at) {
      EXPECT_EQ(fader->m_Value, VolumeToFader(EvalVolumeCurve(vip, t, at))) << at;
      followed++;
    }
  }
  EXPECT_GT(followed, 3);
  ASSERT_EQ(IsPlaying, 0);
  ClosePlayUnits();
  const std::vector<int16_t> played = WavFile(NullAudioCapturePath(0));

  TheSettings.Flags &= ~FLAGS_BOUNCE_MAXAMP;
  ProjektInfo* out = Bounce([](QDialog* d) { Child<QRadioButton>(d, "tb_Range1")->setChecked(true); }, "moved.hdp");
  ASSERT_NE(out, nullptr) << ::testing::PrintToString(user.seen);
  const std::vector<int16_t> bounced = Samples(out, 0);

  const size_t n = 2 * static_cast<size_t>(frames);
  ASSERT_GE(written.size(), n);
  ASSERT_GE(played.size(), n);
  ASSERT_GE(bounced.size(), n);
  auto differing = [](const std::vector<int16_t>& x, const std::vector<int16_t>& y) {
    int count = 0;
    for (size_t i = 0; i < n; ++i) count += x[i] != y[i];
    return count;
  };
  EXPECT_EQ(differing(written, played), 0);
  EXPECT_EQ(differing(bounced, played), 0);
  // Held, what sounds is the fader's value: the bottom (-70 dB), then -24 dB.
  EXPECT_LE(std::abs(written[2 * 20000]), 4);
  EXPECT_NEAR(written[2 * 35000], 8000 * std::pow(10.0, -24 / 20.0), 8);
  int32_t moved = 0;
  while (moved < frames && written[2 * static_cast<size_t>(moved)] > 7900) moved++;
  EXPECT_GE(moved, pressed);
  EXPECT_LE(moved, pressed + ring + 2 * b);
}

// A buffer the device hands back late while the user holds a fader shows an
// earlier position for a moment; the loop did not restart, so nothing of the
// curve goes: every point before the hold stays as it was.
TEST_F(MixerFilesDriveTest, ALateBufferWhileAFaderIsHeldLeavesTheCurveBeforeTheHold) {
  const int32_t frames = 60000;
  SampleInfo* t = LevelVipWithAutomationRead(frames);
  ASSERT_NE(t, nullptr);
  const std::vector<std::pair<int32_t, int32_t>> before = {
      {1000, FaderToVolume(80)}, {2000, FaderToVolume(70)}, {3000, FaderToVolume(75)}};
  for (int64_t lateMs : {28, 48, 68, 69}) {
    SCOPED_TRACE(lateMs);
    DeleteAutomationSpan(vip, t, 0, frames + 1, 0);
    for (const auto& [x, v] : before) ASSERT_NE(MixerInsertAutomationPoint(t, x, v, 0, 0, 1), nullptr);
    NullAudioFaults late;
    late.lateBuffer = 12;
    late.lateByMs = lateMs;
    SetNullAudioFaults(late);
    ASSERT_NO_FATAL_FAILURE(ClickPlayOnce());
    ASSERT_GE(RunUntilHeard(5000), 5000);
    FaderHand hand = PressFader();
    PullFader(&hand, 60);
    ASSERT_GE(RunUntilHeard(30000), 30000);
    ReleaseFader(&hand);
    for (int ms = 0; ms < 10000 && IsPlaying; ms += 10) AdvanceSimulatedClockMs(10);
    ASSERT_EQ(IsPlaying, 0);
    SetNullAudioFaults(NullAudioFaults{});
    EXPECT_GE(GetNullAudioStats().buffersPlayed, 12);

    std::vector<std::pair<int32_t, int32_t>> points;
    for (auto* e = FirstEntry<PlayListEntry>(&t->si_Automation[0].as_Points.list); e; e = NextEntry(e))
      points.emplace_back(e->ple_Position, e->ple_LevelHigh);
    ASSERT_GT(points.size(), before.size());
    EXPECT_EQ(std::vector(points.begin(), points.begin() + 3), before);
    int held = 0;
    for (size_t k = 3; k < points.size(); ++k) {
      EXPECT_GE(points[k].first, 5000) << points[k].second;
      held += points[k].second == FaderToVolume(60);
    }
    EXPECT_GT(held, 0);
  }
}

// A fader held while Play Loop restarts the range: the second pass writes
// the held value from the range's start on, where it is heard, in place of
// what the curve had there; what lies between the passes' writes stays.
TEST_F(MixerFilesDriveTest, AFaderHeldOverALoopsRestartWritesItFromTheRangesStart) {
  SampleInfo* t = LevelVipWithAutomationRead(20000);
  ASSERT_NE(t, nullptr);
  const int32_t held = FaderToVolume(60);
  // A pass that ends on a buffer's last frame, and one that ends inside one.
  for (int32_t end : {12000, 12500}) {
    SCOPED_TRACE(end);
    DeleteAutomationSpan(vip, t, 0, 20001, 0);
    for (int32_t x : {2000, 7000, 15000})
      ASSERT_NE(MixerInsertAutomationPoint(t, x, FaderToVolume(x / 500), 0, 0, 1), nullptr);
    Activate();
    vip->pi_RangeInfo.ri_Left = 0;
    vip->pi_RangeInfo.ri_Right = end;
    ASSERT_NO_FATAL_FAILURE(ClickWorkBar(32956));  // Play Loop
    ASSERT_EQ(IsPlaying, 1);
    ASSERT_GE(RunUntilHeard(5000), 5000);
    FaderHand hand = PressFader();
    PullFader(&hand, 60);
    // Held until the render is well into the second pass.
    bool restarted = false;
    for (int ms = 0, last = PlayUnits[0].pu_RenderPos; ms < 5000 && !(restarted && last >= 4000); ms += 5) {
      AdvanceSimulatedClockMs(5);
      restarted = restarted || PlayUnits[0].pu_RenderPos < last;
      last = PlayUnits[0].pu_RenderPos;
    }
    ASSERT_TRUE(restarted);
    ReleaseFader(&hand);
    ASSERT_NO_FATAL_FAILURE(ClickWorkBar(32958));  // Stop
    for (int ms = 0; ms < 2000 && IsPlaying; ms += 10) AdvanceSimulatedClockMs(10);
    ASSERT_EQ(IsPlaying, 0);

    std::vector<std::pair<int32_t, int32_t>> points;
    for (auto* e = FirstEntry<PlayListEntry>(&t->si_Automation[0].as_Points.list); e; e = NextEntry(e))
      points.emplace_back(e->ple_Position, e->ple_LevelHigh);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front(), std::pair(0, held));
    bool kept7000 = false, kept15000 = false;
    for (const auto& [x, v] : points) {
      if (x < 7000) EXPECT_EQ(v, held) << x;
      kept7000 = kept7000 || (x == 7000 && v == FaderToVolume(14));
      kept15000 = kept15000 || (x == 15000 && v == FaderToVolume(30));
    }
    EXPECT_TRUE(kept7000);
    EXPECT_TRUE(kept15000);
    EXPECT_EQ(EvalVolumeCurve(vip, t, end), held);
  }
}

// A volume curve sloping over the end of the selection, played once and
// bounced: the bounce (which renders on past the selection for effect tails)
// holds what was heard, every frame.
TEST_F(MixerFilesDriveTest, ABounceOfASlopingVolumeCurveEqualsItsPlayEveryFrame) {
  const int32_t frames = 6000, selection = 4321;  // the end inside a buffer of 1000
  const std::string wave = Wave("curve.wav", frames, 11, 300);
  ProjektInfo* src = OpenDocumentFile(wave);
  ASSERT_NE(src, nullptr);
  ASSERT_NE(MakeVip(4, {src}, frames), nullptr);
  SampleInfo* t = GetTrack(vip, 0);
  t->si_TrackFlags |= TRK_SHOWVOLUME;
  // Down to -6 dB at 700, then back up to the anchor at the project's end.
  ASSERT_NE(MixerInsertAutomationPoint(t, 700, 0, 0, 0, 1), nullptr);
  TheSettings.Flags &= ~FLAGS_BOUNCE_MAXAMP;

  Activate();
  vip->pi_RangeInfo.ri_Left = 0;
  vip->pi_RangeInfo.ri_Right = selection;
  vip->pi_PlayOptions = PLAYOPT_ONCE;
  TogglePlay(vip, 0);
  ASSERT_EQ(IsPlaying, 1);
  for (int ms = 0; ms < 10000 && IsPlaying; ms += 10) AdvanceSimulatedClockMs(10);
  ASSERT_EQ(IsPlaying, 0);
  ClosePlayUnits();
  const std::vector<int16_t> capture = WavFile(NullAudioCapturePath(0));
  ASSERT_GE(capture.size(), 2u * selection);

  ProjektInfo* out = Bounce([](QDialog* d) { Child<QRadioButton>(d, "tb_Range0")->setChecked(true); }, "bounced.hdp");
  ASSERT_NE(out, nullptr) << ::testing::PrintToString(user.seen);
  const std::vector<int16_t> bounced = Samples(out, 0);
  ASSERT_EQ(bounced.size(), 2u * selection);
  int differ = 0;
  for (size_t i = 0; i < bounced.size(); ++i) differ += bounced[i] != capture[i];
  EXPECT_EQ(differ, 0);
}

TEST_F(MixerFilesDriveTest, FButtonsSwitchAndOpenThePlugInChainsAndTheAuxReturnExcludesItsOutput) {
  vip = CreateNewVIP(5, 2);
  ASSERT_NE(vip, nullptr);
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
  Activate();
  frame->ExecuteCommand(kMixer);
  QApplication::processEvents();
  ASSERT_NE(MixerWindow(), nullptr);
  auto rightClick = [&](int id) {
    QAbstractButton* b = MixerWindow()->Button(id);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), b->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(b, &e);
    QApplication::processEvents();
  };
  // Every F button, of the strips, the master and the AUX returns, has its
  // "LV2" label right above or below it.
  std::vector<int> fs = {kIdMasterF, kIdAux1F, kIdAux2F};
  for (const StripIds& ids : kStripIds) fs.push_back(ids.plugIns);
  for (int id : fs) {
    QAbstractButton* b = MixerWindow()->Button(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(b->text(), "F") << id;
    const QRect at(b->mapTo(MixerWindow(), QPoint(0, 0)), b->size());
    int labelled = 0;
    for (QLabel* l : MixerWindow()->findChildren<QLabel*>()) {
      const QRect r(l->mapTo(MixerWindow(), QPoint(0, 0)), l->size());
      const bool near = std::abs(r.center().y() - at.center().y()) <= at.height() * 5 / 2;
      if (l->isVisible() && l->text().startsWith("LV2") && near && r.left() <= at.center().x() &&
          r.right() >= at.center().x())
        labelled++;
    }
    EXPECT_EQ(labelled, 1) << id;
  }

  const int f1 = kStripIds[0].plugIns;
  MixTrack& m = GetTrack(vip, 0)->si_Mix;
  ASSERT_TRUE(MixerWindow()->Button(f1)->isEnabled());
  // No chain yet: the button stays up.
  MixerWindow()->Button(f1)->click();
  EXPECT_FALSE(MixerWindow()->Button(f1)->isChecked());
  EXPECT_FALSE(m.mt_Flags & MT_PLUGINS);
  // A right click makes the chain and opens it; the button is down.
  rightClick(f1);
  ASSERT_NE(m.mt_PlugInChain, nullptr);
  EXPECT_TRUE(m.mt_Flags & MT_PLUGINS);
  EXPECT_TRUE(MixerWindow()->Button(f1)->isChecked());
  MixerWindow()->Button(f1)->click();  // up again: the chain stays, unused
  EXPECT_FALSE(m.mt_Flags & MT_PLUGINS);
  EXPECT_NE(m.mt_PlugInChain, nullptr);

  rightClick(kIdMasterF);
  EXPECT_TRUE(CurrentMixMaster->mm_Flags & MM_PLUGINS);

  // AUX 1: its return through plug-ins and its external output exclude
  // each other.
  uint32_t& mm = CurrentMixMaster->mm_Flags;
  rightClick(kIdAux1F);
  ASSERT_NE(CurrentMixMaster->mm_Aux1Chain, nullptr);
  EXPECT_EQ(mm & (MM_AUX1RETURN | MM_AUX1SEND), MM_AUX1RETURN | MM_AUX1SEND);
  MixerWindow()->Button(kIdAux1F)->click();
  EXPECT_EQ(mm & (MM_AUX1RETURN | MM_AUX1SEND), 0u);
  MixerWindow()->Button(kIdAux1Out)->click();
  ASSERT_TRUE(mm & MM_AUX1OUT);
  MixerWindow()->Button(kIdAux1F)->click();
  EXPECT_FALSE(mm & MM_AUX1OUT);
  EXPECT_FALSE(MixerWindow()->Button(kIdAux1Out)->isChecked());
  EXPECT_EQ(mm & (MM_AUX1RETURN | MM_AUX1SEND), MM_AUX1RETURN | MM_AUX1SEND);
  EXPECT_TRUE(MixerWindow()->Button(kIdAux1F)->isChecked());
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
