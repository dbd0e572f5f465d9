// The equalizers and the compressor as a user runs them on the real main
// window: a stereo wave opened, a range selected, the dialog changed (its
// setup saved and loaded back, its Test played and stopped) and confirmed;
// in place the range changes and Edit > Undo brings it back, into a copy
// the project grows by the range and keeps its data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/playunit.h"
#include "effects/dynamics.h"
#include "effects/source_files.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/soundfile/openfile.h"
#include "model/store/vpointer.h"
#include "platform/sys/service.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {


// A button of the dialog clicked once its modal loop runs again (a file
// dialog it opens is answered by the user meanwhile).
void ClickLater(QDialog* d, const QString& name) {
  QTimer::singleShot(0, d, [d, name] {
    if (auto* b = d->findChild<QAbstractButton*>(name)) b->click();
  });
}

void Set(QDialog* d, const char* id, const char* text) {
  auto* e = d->findChild<QLineEdit*>(id);
  ASSERT_NE(e, nullptr) << id;
  e->setText(text);
}

void SetCopy(QDialog* d, const char* id, bool on) {
  auto* c = d->findChild<QCheckBox*>(id);
  ASSERT_NE(c, nullptr) << id;
  c->setChecked(on);
}

// Test on: the project plays through the effect; and off.
void TestPlays(QDialog* d, const char* id) {
  auto* t = d->findChild<QPushButton*>(id);
  ASSERT_NE(t, nullptr);
  t->click();
  EXPECT_EQ(IsPlaying, 1);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  t->click();
  EXPECT_EQ(IsPlaying, 0);
}

struct Road {
  const char* name;
  int command;
  const char* dialog;
  bool copy;
  // One step per look at the dialog; the last presses OK.
  std::vector<std::function<void(QDialog*)>> steps;
};

TEST(EQDynamicsDriveTest, EachDialogThroughItsCommandThenUndoOrTheCopy) {
  RunningProgram program("eq_dynamics_drive");
  ASSERT_TRUE(program.Started());
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  CTev4App& app = program.App();
  if (!service::IsInstalled("equalizer dialogs")) GTEST_SKIP() << "the equalizer dialogs are not there";
  const int32_t frames = 40000;
  ProjektInfo* p = OpenStereoWave(program, "take.wav", frames, SawFrame);
  ASSERT_NE(p, nullptr);
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  CMainFrame* f = app.Frame();
  User user;
  const std::string setup = program.Home().Work() + "bands.peq";
  const std::vector<Road> roads = {
      {"Effects > Parametric Equalizer, setup saved and loaded", 32998, "153", false,
       {[&](QDialog* d) {
          Set(d, "1005", "6");
          SetCopy(d, "302", false);
          user.names.push_back(setup);
          ClickLater(d, "191");  // Save Setup...
        },
        [&](QDialog* d) {
          Set(d, "1005", "0");
          user.names.push_back(setup);
          ClickLater(d, "190");  // Load Setup...
        },
        [](QDialog* d) {
          EXPECT_EQ(d->findChild<QLineEdit*>("1005")->text().toDouble(), 6.0);
          TestPlays(d, "Test");
        }}},
      {"Effects > Graphic Equalizer into a copy", 33005, "1538", true,
       {[](QDialog* d) {
         Set(d, "1000", "6");
         SetCopy(d, "308", true);
         TestPlays(d, "Test");
       }}},
      {"Effects > Compressor / Expander", 33053, "169", false,
       {[](QDialog* d) {
         d->findChild<QRadioButton*>("265")->click();
         Set(d, "271", "-30");
         SetCopy(d, "302", false);
         TestPlays(d, "189");
       }}},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.name);
    p->pi_RangeInfo.ri_Left = 2000;
    p->pi_RangeInfo.ri_Right = 30000;
    size_t step = 0;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != r.dialog) return false;
      if (step < r.steps.size()) r.steps[step](d);
      if (++step >= r.steps.size()) ClickLater(d, "1");
      return true;
    };
    const std::vector<int16_t> before = StereoFrames(p, 0, frames);
    const int32_t size = p->pi_Size;
    ASSERT_TRUE(f->QueryCommandState(r.command).Enabled());
    ASSERT_TRUE(f->ExecuteCommand(r.command));
    EXPECT_GE(step, r.steps.size());
    const std::vector<int16_t> after = StereoFrames(p, 0, frames);
    if (r.copy) {
      EXPECT_EQ(p->pi_Size, size + 28000);
      EXPECT_EQ(after, before);
      EXPECT_NE(StereoFrames(p, size, size + 28000), std::vector<int16_t>(before.begin() + 4000, before.begin() + 60000));
      continue;
    }
    EXPECT_NE(after, before);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2 * 2000, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 2 * 30000, after.end(), before.begin() + 2 * 30000));
    ASSERT_TRUE(f->QueryCommandState(32968).Enabled());
    const std::string name = p->pi_Name;
    ASSERT_TRUE(f->ExecuteCommand(32968));  // Edit > Undo
    p = FindProjekt(name.c_str(), 1);
    ASSERT_NE(p, nullptr);
    if (CTevMDIChildWnd* w = CMainFrame::WindowOf(p)) app.Frame()->MdiArea()->setActiveSubWindow(w);
    QApplication::processEvents();
    EXPECT_EQ(StereoFrames(p, 0, frames), before);
  }
  EXPECT_TRUE(user.unexpected.empty());
}

// Values out of range are refused at OK with the range message (the dialog
// stays open, its Test does not start) and nothing is processed: a
// negative band frequency of the graphic equalizer, an attack of the
// compressor beyond its fader; Cancel then leaves the data as it was.
TEST(EQDynamicsDriveTest, OutOfRangeValuesAreRefusedWithTheirRange) {
  RunningProgram program("eq_dynamics_range_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  if (!service::IsInstalled("equalizer dialogs")) GTEST_SKIP() << "the equalizer dialogs are not there";
  const int32_t frames = 20000;
  ProjektInfo* p = OpenStereoWave(program, "take.wav", frames, SawFrame);
  ASSERT_NE(p, nullptr);
  CMainFrame* f = app.Frame();
  struct Case {
    const char* name;
    int command;
    const char* dialog;
    std::function<void(QDialog*)> type;
    const char* test;
    const char* said;  // the message, its range or that it is no number
  };
  const Case cases[] = {
      {"graphic equalizer, band 3 at -100 Hz", 33005, "1538",
       [](QDialog* d) {
         Set(d, "1000", "6");
         auto* e = d->findChild<QLineEdit*>("304");
         ASSERT_NE(e, nullptr);
         e->setText("-100");
         Q_EMIT e->editingFinished();
       },
       "Test", "between 10 and 26000"},
      {"graphic equalizer, Q of no number", 33005, "1538",
       [](QDialog* d) {
         Set(d, "1000", "6");
         auto* e = d->findChild<QLineEdit*>("1012");
         ASSERT_NE(e, nullptr);
         e->setText("nan");
         Q_EMIT e->editingFinished();
       },
       "Test", "Please enter a number."},
      {"compressor, attack 900 ms", 33053, "169",
       [](QDialog* d) {
         d->findChild<QRadioButton*>("265")->click();
         Set(d, "271", "-30");
         auto* attack = d->findChild<QLineEdit*>("283");
         ASSERT_NE(attack, nullptr);
         attack->setText("900");
       },
       nullptr, "between 1 and 500"},
  };
  const std::vector<int16_t> before = StereoFrames(p, 0, frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p->pi_RangeInfo.ri_Left = 2000;
    p->pi_RangeInfo.ri_Right = 15000;
    User user;
    DialogSteps script;
    script.Drive(user, c.dialog);
    bool stayed = false;
    script.steps.push_back([&](QDialog* d) {
      SetCopy(d, c.dialog == std::string("1538") ? "308" : "302", false);
      c.type(d);
      if (c.test) d->findChild<QPushButton*>(c.test)->click();
      EXPECT_EQ(IsPlaying, 0);
      d->findChild<QPushButton*>("1")->click();
    });
    script.steps.push_back([&](QDialog* d) {
      stayed = d->isVisible();
      d->findChild<QPushButton*>("2")->click();
    });
    ASSERT_TRUE(f->ExecuteCommand(c.command));
    EXPECT_TRUE(script.steps.empty());
    EXPECT_TRUE(stayed);
    const size_t said = std::count_if(user.messages.begin(), user.messages.end(), [&c](const std::string& m) {
      return m.find(c.said) != std::string::npos;
    });
    EXPECT_EQ(said, c.test ? 2u : 1u);
    EXPECT_EQ(StereoFrames(p, 0, frames), before);
    EXPECT_TRUE(user.unexpected.empty());
  }
}

// The fields a dynamics type does not use are greyed and never refused: the
// Limiter 100% shows its ratio of 100, out of the ratio field's own range,
// greyed; Gate and Distortion grey threshold and ratio; a setup loaded sets
// the fields of its type. OK takes the type, with no box.
TEST(EQDynamicsDriveTest, TheFieldsADynamicsTypeGreysAreNeverRefused) {
  RunningProgram program("eq_dynamics_greyed_drive");
  ASSERT_TRUE(program.Started());
  if (!service::IsInstalled("equalizer dialogs")) GTEST_SKIP() << "the equalizer dialogs are not there";
  const int32_t frames = 20000;
  ProjektInfo* p = OpenStereoWave(program, "take.wav", frames, SawFrame);
  ASSERT_NE(p, nullptr);
  const std::string limiter100 = program.Home().Work() + "limiter100.dyn";
  {
    std::ofstream f(limiter100);
    f << "[Dynamics]\nType=5\nThreshold=-6.000000\nRatio=100.000000\nAttack=20\nRelease=100\nGate=-100\n"
         "Distortion=0\nDistDB=-20\n";
  }
  struct Case {
    const char* name;
    std::function<void(QDialog*, User&)> choose;
    bool thresholdGreyed;
    int type;  // what OK took
  };
  const Case cases[] = {
      {"Limiter 100%", [](QDialog* d, User&) { d->findChild<QRadioButton*>("267")->click(); }, false, DYN_LIMITER100},
      {"Gate", [](QDialog* d, User&) { d->findChild<QRadioButton*>("446")->click(); }, true, DYN_GATE},
      {"Distortion", [](QDialog* d, User&) { d->findChild<QRadioButton*>("284")->click(); }, true, DYN_DISTORTION},
      {"a Limiter 100% setup loaded over the Compressor",
       [&limiter100](QDialog* d, User& user) {
         d->findChild<QRadioButton*>("265")->click();
         user.names.push_back(limiter100);
         d->findChild<QPushButton*>("190")->click();  // Load Setup...
         EXPECT_TRUE(d->findChild<QRadioButton*>("267")->isChecked());
       },
       false, DYN_LIMITER100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p->pi_RangeInfo.ri_Left = 2000;
    p->pi_RangeInfo.ri_Right = 15000;
    User user;
    DialogSteps script;
    script.Drive(user, "169");
    bool stayed = false;
    script.steps.push_back([&](QDialog* d) {
      SetCopy(d, "302", false);
      c.choose(d, user);
      EXPECT_FALSE(d->findChild<QLineEdit*>("274")->isEnabled()) << "the ratio";
      EXPECT_EQ(d->findChild<QLineEdit*>("271")->isEnabled(), !c.thresholdGreyed) << "the threshold";
      d->findChild<QPushButton*>("1")->click();
    });
    script.steps.push_back([&](QDialog* d) {
      stayed = true;
      d->findChild<QPushButton*>("2")->click();
    });
    ASSERT_TRUE(program.App().Frame()->ExecuteCommand(33053));
    EXPECT_FALSE(stayed) << ::testing::PrintToString(user.messages);
    EXPECT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);
    EXPECT_EQ(TheDynamicsParams().dp_Type, c.type);
    EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
  }
}

}  // namespace

// A setup that cannot be written is said with the file's name, whatever the
// dialog: here a name below a file (no file permission, so also refused when
// the tests run as root). The dialog stays open and Cancel leaves the data
// as it was.
TEST(EQDynamicsDriveTest, ASetupThatCannotBeWrittenIsSaid) {
  RunningProgram program("setup_not_written_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  if (!service::IsInstalled("equalizer dialogs")) GTEST_SKIP() << "the equalizer dialogs are not there";
  const std::string work = program.Home().Work();
  const std::string wave = WriteStereoWave16(work + "take.wav", 6000, SawFrame);
  ASSERT_FALSE(wave.empty());
  // The convolution takes its impulse from another open project.
  ASSERT_NE(OpenProjektByName(WriteStereoWave16(work + "impulse.wav", 300, [](int32_t i) {
              return std::pair{static_cast<int16_t>(20000 - i * 60), static_cast<int16_t>(i * 60)};
            }), 0, 1),
            nullptr);
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  CMainFrame* f = app.Frame();
  struct Dialog {
    const char* name;
    int command;
    const char* dialog;
    const char* save;  // its Save Setup button
    const char* ext;
  } dialogs[] = {
      {"parametric equalizer", 32998, "153", "191", ".peq"}, {"graphic equalizer", 33005, "1538", "Save", ".geq"},
      {"compressor / expander", 33053, "169", "191", ".dyn"}, {"convolution", 33276, "1558", "191", ".cvl"},
      {"room simulation", 33277, "1560", "191", ".rms"},
  };
  // The file dialog makes a folder that is not there; a file is in the way.
  const std::string target = wave + "/setup";
  const std::vector<int16_t> before = StereoFrames(p, 0, 6000);
  for (const Dialog& c : dialogs) {
      SCOPED_TRACE(c.name);
      f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
      QApplication::processEvents();
      p->pi_RangeInfo.ri_Left = 1000;
      p->pi_RangeInfo.ri_Right = 5000;
      User user;
      DialogSteps script;
      script.Drive(user, c.dialog);
      bool stayed = false;
      script.steps.push_back([&](QDialog* d) {
        user.names.push_back(target);
        d->findChild<QPushButton*>(c.save)->click();
      });
      script.steps.push_back([&](QDialog* d) {
        stayed = d->isVisible();
        d->findChild<QPushButton*>("2")->click();
      });
      ASSERT_TRUE(f->ExecuteCommand(c.command));
      EXPECT_TRUE(script.steps.empty());
      EXPECT_TRUE(stayed);
      EXPECT_EQ(user.messages, std::vector<std::string>{"Cannot open File\n " + target + c.ext + "\n"});
      EXPECT_FALSE(std::filesystem::exists(target + c.ext));
      EXPECT_EQ(StereoFrames(p, 0, 6000), before);
      EXPECT_TRUE(user.unexpected.empty());
    }
}
