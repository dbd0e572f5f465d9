// The real program, its real install list: the Help and Setup commands of the
// main window reach the shell's dialogs, which show the machine's facts and
// write the settings back.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "model/base/settings.h"
#include "shell/services/dialogs.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell_dialogs.h"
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
    if (auto* about = dynamic_cast<CAboutBoxDlg*>(&d)) EXPECT_TRUE(about->Logo()->isVisible());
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

}  // namespace
