// The real program, its real install list: the Help and Setup commands of the
// main window reach the shell's dialogs, which show the machine's facts and
// write the settings back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/services/info_dialogs.h"
#include "shell/services/time_display.h"
#include "shell/services/dialogs.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell_dialogs.h"
#include "shell/ui/time_display.h"
#include "tests/shell/ui/drive_support.h"

namespace {

class DialogsDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("dialogs_drive");
    StartProgramRun();
  }
  void TearDown() override {
    SetModalScript(nullptr);
    EndProgramRun();
    home.reset();
  }
  std::unique_ptr<ProgramHome> home;
};

TEST_F(DialogsDriveTest, HelpAndSetupCommandsOpenTheirDialogsOnTheRealWindow) {
  CTev4App app;
  const auto recordDialogCloser = CancelStartRecordDialog();
  ASSERT_TRUE(app.InitInstance({"-e"}));
  std::vector<std::string> titles;
  SetModalScript([&titles](QDialog& d) {
    titles.push_back(d.windowTitle().toStdString());
    if (auto* info = dynamic_cast<CSystemInfoDlg*>(&d)) {
      ASSERT_GE(info->Ctl<QListWidget>(226)->count(), 1);
      EXPECT_FALSE(info->Ctl<QLabel>(322)->text().isEmpty());
    }
    if (auto* system = dynamic_cast<CSystemDlg*>(&d)) {
      system->Ctl<QLineEdit>(146)->setText("12");
    }
    if (auto* about = dynamic_cast<CAboutBoxDlg*>(&d)) { EXPECT_TRUE(about->Logo()->isVisible()); }
    static_cast<SmallDialog&>(d).Press(kIdOk);
  });
  EXPECT_TRUE(app.Frame()->ExecuteCommand(33057));  // Help > System Information
  EXPECT_TRUE(app.Frame()->ExecuteCommand(32808));  // Setup > System
  EXPECT_TRUE(app.Frame()->ExecuteCommand(57664));  // Help > About
  EXPECT_EQ(titles, (std::vector<std::string>{"System Information", "System", "About Tessaroven..."}));
  EXPECT_EQ(TheSettings.PreViewTime, 12);
  EXPECT_TRUE(app.Frame()->close());
  app.ExitInstance();
}

// The record device list names the audio inputs; a choice reaches the track
// (and stays after Cancel). Undo Options writes in the font of section "Font".
TEST_F(DialogsDriveTest, TrackInfoListsTheInputsAndUndoOptionsTakesTheUserFont) {
  const std::string profile = ProgramProfilePath();
  WritePrivateProfileInt("Font", "Height", -17, profile);
  WritePrivateProfileInt("Font", "Weight", 700, profile);
  WritePrivateProfileString("Font", "FontName", "DejaVu Sans Mono", profile);
  const std::string wave = WriteStereoWave16(home->Work() + "take.wav", 4410, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i), static_cast<int16_t>(-i)};
  });
  ASSERT_FALSE(wave.empty());
  CTev4App app;
  const auto recordDialogCloser = CancelStartRecordDialog();
  ASSERT_TRUE(app.InitInstance({wave}));
  ProjektInfo* p = CurrentProjekt;
  ASSERT_NE(p, nullptr);
  SampleInfo* track = GetTrack(p, 0);

  QStringList inputs;
  SetModalScript([&inputs](QDialog& d) {
    auto& info = dynamic_cast<CTrackInfoDlg&>(d);
    auto* rec = info.Ctl<QComboBox>(447);
    for (int i = 0; i < rec->count(); ++i) inputs << rec->itemText(i);
    rec->setCurrentIndex(1);
    emit rec->activated(1);
    info.reject();
  });
  EditTrackInfo(p, track);
  EXPECT_EQ(inputs, (QStringList{"Null Input 1", "Null Input 2"}));
  EXPECT_EQ(track->si_InputDevice, 1);

  QFont shown;
  SetModalScript([&shown](QDialog& d) {
    shown = dynamic_cast<CUndoOptionsDlg&>(d).Ctl<QLineEdit>(177)->font();
    static_cast<SmallDialog&>(d).Press(kIdCancel);
  });
  RunUndoOptionsDialog();  // as Undo Definitions runs it
  EXPECT_EQ(QFontInfo(shown).family(), "DejaVu Sans Mono");
  EXPECT_EQ(shown.pixelSize(), 17);
  EXPECT_EQ(shown.weight(), QFont::Bold);
  EXPECT_TRUE(app.Frame()->close());
  app.ExitInstance();
}

// With the focus in the time display the program's keys act as in the
// project window: a key of the table runs its command for the active project,
// the others (Space plays) go to the project's keys.
TEST_F(DialogsDriveTest, KeysTypedIntoTheTimeDisplayReachTheActiveProject) {
  TheSettings.TestBuffer = 1000;
  const std::string wave = WriteStereoWave16(home->Work() + "keys.wav", 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 3000))};
  });
  ASSERT_FALSE(wave.empty());
  CTev4App app;
  const auto recordDialogCloser = CancelStartRecordDialog();
  ASSERT_TRUE(app.InitInstance({wave}));
  ProjektInfo* p = CurrentProjekt;
  ASSERT_NE(p, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  OpenTimeDisplay();  // as Window > Time Display opens it
  CTimeDisplayDlg* display = TimeDisplayWindow();
  ASSERT_NE(display, nullptr);
  display->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(display));
  display->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), display);
  EXPECT_EQ(app.Frame()->ActiveChild(), window) << "the project window stays the active one";

  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 1000;
  QTest::keyClick(display, Qt::Key_A);  // "A": the whole project
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, p->pi_Size);
  QTest::keyClick(display, Qt::Key_Home);  // Home: the cursor to the start
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 0);

  QTest::keyClick(display, Qt::Key_Space);  // not in the table: the project's keys play
  EXPECT_EQ(IsPlaying, 1);
  QTest::keyClick(display, Qt::Key_Space);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(TimeDisplayWindow(), display);
  StopPlay();
  ClosePlayUnits();
  EXPECT_TRUE(app.Frame()->close());
  app.ExitInstance();
}

}  // namespace
