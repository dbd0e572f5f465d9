// Echo, Fast Reverb, Simple Filter and Tools > DSP > Fast Reverb (DSP 7) as
// a user runs them on the real main window: a stereo wave opened, a range
// selected, the dialog changed and confirmed, the range's data changed,
// Edit > Undo bringing it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "model/soundfile/openfile.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "platform/sys/folders.h"
#include "platform/sys/service.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {


// Buttons carry their number as object name, so 180 is looked up as "180". The assertion returns
// from Press alone: after a missing button the test is marked failed, but the caller goes on.
void Press(QDialog* d, int id) {
  auto* b = d->findChild<QPushButton*>(QString::number(id));
  ASSERT_NE(b, nullptr) << id;
  b->click();
}

// One row of the table below: the command to execute, the object name its dialog must have, and
// the input made in that dialog before it is confirmed.
struct Road {
  const char* name;
  int command;
  const char* dialog;
  std::function<void(QDialog*)> change;
};

TEST(ReverbDriveTest, EachEffectThroughItsDialogThenEditUndo) {
  RunningProgram program("reverb_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  if (!service::IsInstalled("reverb dialogs")) GTEST_SKIP() << "the reverb dialogs are not there";
  const int32_t frames = 60000;
  ProjektInfo* p = OpenStereoWave(program, "take.wav", frames, SawFrame);
  ASSERT_NE(p, nullptr);
  // The flags are or-ed in so that the other bits keep their values. Each round needs an undo
  // copy, because it ends with Edit > Undo.
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  CMainFrame* f = app.Frame();
  User user;
  const std::vector<Road> roads = {
      {"Effects > Echo", 32919, "111",
       [](QDialog* d) {
         Press(d, 180);  // 500 ms
         Press(d, 186);  // 80 %
       }},
      {"Effects > Fast Reverb", 32920, "117", [](QDialog* d) { Press(d, 198); }},
      {"Effects > Simple Filter", 32936, "118",
       [](QDialog* d) {
         d->findChild<QLineEdit*>("208")->setText("1000");
         d->findChild<QCheckBox*>("216")->setChecked(true);
       }},
      {"Tools > DSP > Fast Reverb", 1562, "1562",
       [](QDialog* d) {
         d->findChild<QLineEdit*>("379")->setText("300");
         Press(d, 383);  // TEST on: the project plays through the lines
         EXPECT_EQ(IsPlaying, 1);
         // Lets waiting events run while the project plays, so that the test passes through the
         // event loop between switching on and off.
         for (int i = 0; i < 5; ++i) QApplication::processEvents();
         Press(d, 383);  // and off
         EXPECT_EQ(IsPlaying, 0);
       }},
  };
  for (const Road& r : roads) {
    // Set anew in each round, because p may point to another project after the undo of the round
    // before.
    p->pi_RangeInfo.ri_Left = 2000;
    p->pi_RangeInfo.ri_Right = 50000;
    bool shown = false;
    // Called for a dialog while ExecuteCommand is still running. Returning false leaves a dialog
    // of another name unanswered here; shown proves that the expected one came up.
    user.answer = [&](QDialog* d) {
      if (d->objectName() != r.dialog) return false;
      shown = true;
      r.change(d);
      Press(d, 1);
      return true;
    };
    // The values are interleaved, left then right, so frame n starts at index 2 * n and the 60000
    // frames give 120000 values.
    const std::vector<int16_t> before = StereoFrames(p, 0, frames);
    ASSERT_TRUE(f->QueryCommandState(r.command).Enabled()) << r.name;
    ASSERT_TRUE(f->ExecuteCommand(r.command)) << r.name;
    EXPECT_TRUE(shown) << r.name;
    const std::vector<int16_t> after = StereoFrames(p, 0, frames);
    EXPECT_NE(after, before) << r.name;
    // Nothing before the range may change: 2 * 2000 = 4000 values. The next check covers the tail
    // from index 100000, the last 20000 values.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2 * 2000, before.begin())) << r.name;
    EXPECT_TRUE(std::equal(after.begin() + 2 * 50000, after.end(), before.begin() + 2 * 50000)) << r.name;
    ASSERT_TRUE(f->QueryCommandState(32968).Enabled()) << r.name;
    // Copied before the undo, since the project is looked up by this name afterwards and p is
    // replaced by what is found.
    const std::string name = p->pi_Name;
    ASSERT_TRUE(f->ExecuteCommand(32968));  // Edit > Undo
    // The project and its undo copy swap names: the name shows the data as
    // it was.
    p = FindProjekt(name.c_str(), 1);
    ASSERT_NE(p, nullptr) << r.name;
    // The next round's command acts on the active window, so the window of the project just found
    // has to be in front.
    if (CTevMDIChildWnd* w = CMainFrame::WindowOf(p)) app.Frame()->MdiArea()->setActiveSubWindow(w);
    QApplication::processEvents();
    EXPECT_EQ(StereoFrames(p, 0, frames), before) << r.name;
  }
}

// DSP 7 with a feedback of no number: OK says so and the dialog stays open;
// Cancel leaves the data as it was.
TEST(ReverbDriveTest, Dsp7RefusesAFeedbackThatIsNoNumber) {
  RunningProgram program("dsp7_nan_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  if (!service::IsInstalled("reverb dialogs")) GTEST_SKIP() << "the reverb dialogs are not there";
  const int32_t frames = 20000;
  ProjektInfo* p = OpenStereoWave(program, "take.wav", frames, SawFrame);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 2000;
  p->pi_RangeInfo.ri_Right = 15000;
  User user;
  DialogSteps script;
  // The steps run in order against the dialog named "1562". Each one is taken off the list, so an
  // empty list at the end shows that both ran.
  script.Drive(user, "1562");
  bool stayed = false;
  script.steps.push_back([](QDialog* d) {
    d->findChild<QLineEdit*>("380")->setText("nan");
    Press(d, 1);
  });
  // Reached only if the refused OK left the dialog open. It has to press Cancel, or ExecuteCommand
  // would not return.
  script.steps.push_back([&stayed](QDialog* d) {
    stayed = d->isVisible();
    Press(d, 2);
  });
  const std::vector<int16_t> before = StereoFrames(p, 0, frames);
  ASSERT_TRUE(app.Frame()->ExecuteCommand(1562));
  EXPECT_TRUE(script.steps.empty());
  EXPECT_TRUE(stayed);
  // Counts the message instead of just finding it, so a refusal reported twice fails as well.
  EXPECT_EQ(std::count_if(user.messages.begin(), user.messages.end(),
                          [](const std::string& m) { return m.find("Please enter a number.") != std::string::npos; }),
            1);
  EXPECT_EQ(StereoFrames(p, 0, frames), before);
  EXPECT_TRUE(user.unexpected.empty());
}

// Effects > Echo's setup files: Save Setup names a file in the data folder
// (".ech" added), Load Setup shows it again after a change, and OK echoes
// with what it shows.
TEST(ReverbDriveTest, EchoSetupSavedAndLoadedThroughTheFileDialog) {
  RunningProgram program("echo_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  const int32_t frames = 30000;
  const std::string wave = WriteStereoWave16(program.Home().Work() + "take.wav", frames, SawFrame);
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  ActivateWindowOf(program, p);
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 20000;
  const std::vector<int16_t> before = StereoFrames(p, 0, frames);
  User user;
  DialogSteps steps;
  steps.Drive(user, "111");
  const auto type = [](QDialog* d, int id, const char* text) { d->findChild<QLineEdit*>(QString::number(id))->setText(text); };
  // Queued before the dialog opens, because the click on 191 brings up the file dialog and takes
  // the name from here. It has no extension, while the file read back below is hall.ech.
  user.names.push_back("hall");
  steps.steps.push_back([&](QDialog* d) {
    Press(d, 181);  // 200 ms
    type(d, 183, "50");
    Press(d, 191);
  });
  // Moves both fields away from the saved 200 and 50, so that finding those values again in the
  // next step can only come from the load.
  steps.steps.push_back([&](QDialog* d) {
    Press(d, 179);  // 1000 ms
    type(d, 183, "95");
    user.names.push_back("hall.ech");
    Press(d, 190);
  });
  QString delayShown, decayShown;
  // Copies the texts out while the dialog exists; they are compared after the command has
  // returned. OK then runs the echo with the loaded values.
  steps.steps.push_back([&](QDialog* d) {
    delayShown = d->findChild<QLineEdit*>("177")->text();
    decayShown = d->findChild<QLineEdit*>("183")->text();
    Press(d, 1);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(32919));
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_EQ(delayShown, "200");
  EXPECT_EQ(decayShown, "50");
  // One file dialog for the save and one for the load.
  ASSERT_EQ(user.dialogs.size(), 2u);
  const std::string data = DataDirectory();
  // The folder is reported without a trailing slash, whereas the data directory ends in one.
  EXPECT_EQ(user.dialogs[0].folder + "/", data);
  EXPECT_EQ(user.dialogs[0].title, "Name for Effect Setup File...");
  std::ifstream in(data + "hall.ech");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Delay=200"), std::string::npos) << text;
  EXPECT_NE(text.find("Decay=50"), std::string::npos) << text;
  // OK also leaves the delay in the settings: the loaded 200, not the 1000 set in between.
  EXPECT_EQ(TheSettings.EchoDelay, 200);
  EXPECT_NE(StereoFrames(p, 0, frames), before);
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
