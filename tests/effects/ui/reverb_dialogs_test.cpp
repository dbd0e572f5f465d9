// The windows of Fast Reverb (117), Simple Filter (118), DSP 7 (1562) and
// Echo / Delay (111) offscreen, reached through their runners once
// installed: controls by id, what OK stores, the echo's BPM, diagram,
// range refusal and the records written on each change.
#include "effects/ui/reverb_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "edit/services/sample_dialogs.h"
#include "effects/services/dialogs.h"
#include "mixer/services/echo_dialog.h"
#include "mixer/strips.h"
#include "model/base/settings.h"
#include "model/store/mixrecords.h"
#include "platform/sys/folders.h"
#include "tests/effects/ui/dialog_steps.h"
#include "tests/engine/play_fixture.h"
#include "tests/support/core_fixture.h"

namespace {

using namespace dialog_steps;

void Type(QDialog* d, int id, const char* text) {
  if (auto* e = Child<QLineEdit>(d, id)) e->setText(text);
}

class ReverbDialogsTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
    InstallReverbDialogs();
  }
};

TEST_F(ReverbDialogsTest, ReverbPresetsAndFadersStoreOnOkOnly) {
  WhenUp("117", {[](QDialog* d) {
           EXPECT_FALSE(Child<QPushButton>(d, 3)->isEnabled());
           Press(d, 198);                              // amount 100
           Child<QScrollBar>(d, 184)->setValue(300 - 250);  // room 250 by the fader
           Press(d, 195);                              // early 50
           EXPECT_EQ(Child<QLineEdit>(d, 201)->text(), "250");
           Press(d, 1);
         }});
  EXPECT_TRUE(Service<EffectReverbDialogs>::Get().RunReverb());
  EXPECT_EQ(TheSettings.HallAnteil, 100);
  EXPECT_EQ(TheSettings.HallDecay, 250);
  EXPECT_EQ(TheSettings.HallRaum, 50);
  WhenUp("117", {[](QDialog* d) {
           Press(d, 200);
           Press(d, 2);
         }});
  EXPECT_FALSE(Service<EffectReverbDialogs>::Get().RunReverb());
  EXPECT_EQ(TheSettings.HallAnteil, 100);
}

TEST_F(ReverbDialogsTest, FilterBoxesAndHeldValues) {
  WhenUp("118", {[](QDialog* d) {
           EXPECT_FALSE(Child<QPushButton>(d, 3)->isEnabled());
           Type(d, 208, "20000");
           Type(d, 213, "1");  // values out of range are refused at OK: effects_sweep_drive_test
           Type(d, 210, "300");
           EXPECT_EQ(Child<QScrollBar>(d, 207)->value(), 20000 - 300);
           Child<QCheckBox>(d, 216)->setChecked(true);
           Child<QCheckBox>(d, 214)->setChecked(true);
           Press(d, 1);
         }});
  EXPECT_TRUE(Service<EffectReverbDialogs>::Get().RunFilter());
  EXPECT_EQ(TheSettings.LowPassCenter, 20000);
  EXPECT_EQ(TheSettings.BandPassWidth, 1);
  EXPECT_EQ(TheSettings.HighPassCenter, 300);
  EXPECT_EQ(TheSettings.PassSelect, 5);
}

TEST_F(ReverbDialogsTest, Dsp7StoresItsFields) {
  WhenUp("1562", {[](QDialog* d) {
           EXPECT_TRUE(Child<QRadioButton>(d, 376)->isChecked());
           EXPECT_EQ(Child<QLineEdit>(d, 380)->text(), "0.959500");
           Child<QRadioButton>(d, 377)->setChecked(true);
           Type(d, 379, "300");
           Type(d, 380, "-0.5");
           Type(d, 381, "2");
           Type(d, 382, "7");
           Press(d, 1);
         }});
  EXPECT_TRUE(Service<EffectReverbDialogs>::Get().RunDsp7(nullptr));
  const Dsp7Settings& s = TheDsp7Settings();
  EXPECT_EQ(s.dsp7_Algorithm, 2);
  EXPECT_EQ(s.dsp7_Delay, 300);
  EXPECT_FLOAT_EQ(s.dsp7_Feedback, -0.5f);
  EXPECT_EQ(s.dsp7_From, 2);
  EXPECT_EQ(s.dsp7_To, 7);
}

// Effects > Echo: only "Feedback"; BPM 120 gives 500 ms; 0.5 gives 60000,
// which OK refuses; the diagram's echoes in the back buffer.
TEST_F(ReverbDialogsTest, EchoFromTheMenu) {
  int32_t delay = 300, decay = 80;
  WhenUp("111", {[&](QDialog* d) {
                   EXPECT_TRUE(Child<QRadioButton>(d, 430)->isChecked());
                   for (int id : {429, 431, 432}) EXPECT_FALSE(Child<QRadioButton>(d, id)->isEnabled());
                   auto* bpm = Child<QLineEdit>(d, 188);
                   bpm->setText("120");
                   emit bpm->editingFinished();
                   EXPECT_EQ(Child<QLineEdit>(d, 177)->text(), "500");
                   Press(d, 179);  // 1000 ms
                   Type(d, 183, "100");
                   const QImage& img = static_cast<CEchoDelayDlg*>(d)->Diagram();
                   for (int x : {80, 120, 400}) EXPECT_EQ(img.pixelColor(x, 310), QColor(0, 255, 0)) << x;
                   EXPECT_EQ(img.pixelColor(80, 295), QColor(0, 128, 0));  // the 0 dB line, not an echo
                   bpm->setText("0.5");
                   emit bpm->editingFinished();
                   EXPECT_EQ(Child<QLineEdit>(d, 177)->text(), "60000");
                   ui->shown.clear();
                   Press(d, 1);  // refused: still open
                 },
                 [&](QDialog* d) {
                   EXPECT_TRUE(d->isVisible());
                   ASSERT_EQ(ui->shown.size(), 1u);
                   EXPECT_EQ(ui->shown[0].text, "Please enter an integer between 0 and 10000.");
                   Press(d, 180);
                   Press(d, 1);
                 }});
  EXPECT_TRUE(Service<EditEchoDialog>::Get().RunEchoDialog(delay, decay));
  EXPECT_EQ(delay, 500);
  EXPECT_EQ(decay, 100);
  EXPECT_EQ(TheSettings.EchoDelay, 500);
  EXPECT_EQ(TheSettings.EchoDecay, 100);
}

// The mixer's strips reach it through their service: it opens at the first
// record's delay, decay and mode, and writes both records on each change.
TEST_F(ReverbDialogsTest, EchoRecordsWrittenOnEachChange) {
  EchoRecord a{}, b{};
  a.echo_Mode = 2;
  a.echo_Delay = 700;
  a.echo_Decay = 12288;  // 75 %
  WhenUp("111", {[&](QDialog* d) {
           EXPECT_TRUE(Child<QRadioButton>(d, 431)->isChecked());
           EXPECT_EQ(Child<QLineEdit>(d, 177)->text(), "700");
           EXPECT_EQ(Child<QLineEdit>(d, 183)->text(), "75");
           EXPECT_EQ(b.echo_Delay, 700);
           Type(d, 177, "250");
           EXPECT_EQ(a.echo_Delay, 250);
           EXPECT_EQ(b.echo_Delay, 250);
           Type(d, 183, "50");
           EXPECT_EQ(a.echo_Decay, 8192);
           Child<QRadioButton>(d, 432)->click();  // Track Delay: decay 100
           EXPECT_EQ(a.echo_Mode, 3);
           EXPECT_EQ(b.echo_Decay, 16384);
           Press(d, 2);
         }});
  EXPECT_FALSE(RunMixerEchoDialog(&a, &b));
  EXPECT_EQ(a.echo_Delay, 250);
  SetEchoDelay(&a, 0);
  SetEchoDelay(&b, 0);
}

// A strip's record from a project file of any content: its decay shown held
// to the fader's range.
TEST_F(ReverbDialogsTest, EchoOpensOnARecordOfAnyDecay) {
  struct Case {
    int32_t gain;
    const char* shown;
  };
  for (const Case c : {Case{INT32_MAX, "200"}, Case{INT32_MIN, "0"}, Case{-16384, "0"}}) {
    SCOPED_TRACE(c.gain);
    const char* shown = c.shown;
    EchoRecord a{}, b{};
    a.echo_Mode = 1;
    a.echo_Delay = 300;
    a.echo_Decay = c.gain;
    WhenUp("111", {[&](QDialog* d) {
             EXPECT_EQ(Child<QLineEdit>(d, 183)->text(), shown);
             Press(d, 2);
           }});
    EXPECT_FALSE(RunMixerEchoDialog(&a, &b));
    SetEchoDelay(&a, 0);
    SetEchoDelay(&b, 0);
  }
}

// Load and Save Setup go through the program's file dialog in the data
// folder; the name saved gets ".ech"; a loaded setup is shown and written
// into the records; Cancel keeps what is shown; from Effects > Echo the
// mode of a file stays "Feedback".
TEST_F(ReverbDialogsTest, EchoSetupFilesThroughTheProgramsFileDialog) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tess-echo-dlg-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "hall").string();
  EchoRecord a{};
  WhenUp("111", {[&](QDialog* d) {
           Type(d, 177, "1234");
           Type(d, 183, "95");
           Child<QRadioButton>(d, 431)->click();
           ui->AnswerFile(FileDialogResult{file});
           Press(d, 191);
           Type(d, 177, "300");
           Type(d, 183, "20");
           Child<QRadioButton>(d, 429)->click();
           ui->AnswerFile(std::nullopt);
           Press(d, 190);  // cancelled: nothing read
           EXPECT_EQ(Child<QLineEdit>(d, 177)->text(), "300");
           ui->AnswerFile(FileDialogResult{file + ".ech"});
           Press(d, 190);
           EXPECT_EQ(Child<QLineEdit>(d, 177)->text(), "1234");
           EXPECT_EQ(Child<QLineEdit>(d, 183)->text(), "95");
           EXPECT_TRUE(Child<QRadioButton>(d, 431)->isChecked());
           EXPECT_EQ(a.echo_Delay, 1234);
           EXPECT_EQ(a.echo_Mode, 2);
           Press(d, 2);
         }});
  EXPECT_FALSE(RunEchoDelayDialog(&a, nullptr));
  ASSERT_TRUE(std::filesystem::exists(file + ".ech"));
  ASSERT_EQ(ui->fileRequests.size(), 3u);
  EXPECT_EQ(ui->fileRequests[0].title, "Name for Effect Setup File...");
  const std::string data = DataDirectory();
  EXPECT_EQ(ui->fileRequests[0].initialPath.rfind(data.substr(0, data.size() - 1), 0), 0u)
      << ui->fileRequests[0].initialPath;
  EXPECT_NE(ui->fileRequests[0].filter.find("*.ech"), std::string::npos);

  int32_t delay = 300, decay = 80;
  WhenUp("111", {[&](QDialog* d) {
           ui->AnswerFile(FileDialogResult{file + ".ech"});
           Press(d, 190);
           EXPECT_TRUE(Child<QRadioButton>(d, 430)->isChecked());
           EXPECT_EQ(d->findChild<QAction*>("3"), nullptr);  // no mixer echo to hear
           Press(d, 1);
         }});
  EXPECT_TRUE(Service<EditEchoDialog>::Get().RunEchoDialog(delay, decay));
  EXPECT_EQ(delay, 1234);
  EXPECT_EQ(decay, 95);
  SetEchoDelay(&a, 0);
  std::filesystem::remove_all(dir);
}

class EchoPlayTest : public PlayTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    PlayTest::SetUp();
    InstallReverbDialogs();
  }
};

// Opened for a mixer echo, command 3 plays and stops the current project.
TEST_F(EchoPlayTest, MixerEchoDialogTogglesPlayback) {
  CurrentProjekt = MakeRamp(1, 44100);
  ASSERT_NE(CurrentProjekt, nullptr);
  EchoRecord a{};
  int started = -1, stopped = -1;
  WhenUp("111", {[&](QDialog* d) {
           auto* play = d->findChild<QAction*>("3");
           ASSERT_NE(play, nullptr);
           play->trigger();
           started = IsPlaying;
           play->trigger();
           stopped = IsPlaying;
           Press(d, 2);
         }});
  RunEchoDelayDialog(&a, nullptr);
  RunUntilClosed();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(stopped, 0);
  SetEchoDelay(&a, 0);
}

}  // namespace
