// Whole-project commands as a user gives them on the real main window: an HD
// project of two tracks made mono and stereo again through Special > Mono and
// Special > Stereo, and renamed through File > Rename Project... with its
// files following; Mono is greyed for a project of one track.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/store/sample.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

class ProjektOpsDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("projekt_ops_drive");
    StartProgramRun();
    fs::create_directories(fs::path(ProgramProfilePath()).parent_path());
    WritePrivateProfileString("Factors", "Flags", std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD),
                              ProgramProfilePath());
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance({}));
  }
  void TearDown() override {
    if (app) {
      for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
      app->Frame()->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }
  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
  User user;
};

TEST_F(ProjektOpsDriveTest, MonoStereoAndRenameThroughTheMenus) {
  NewProjekt request{};
  request.np_Length = 5000;
  request.np_Bits = 16;
  request.np_Mode = MEM_HD;
  request.np_Tracks = 2;
  request.np_Name = "DUO.HDP";
  request.np_Directory = home->Work();
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = 1;
  request.np_Rate = 44100;
  ProjektInfo* p = MakeProjekt(&request);
  ASSERT_NE(p, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  app->Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();

  EXPECT_FALSE(app->Frame()->QueryCommandState(32916).Enabled());  // Stereo needs one track
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32915));  // Special > Mono
  EXPECT_EQ(TrackCount(p), 1);
  EXPECT_FALSE(fs::exists(home->Work() + "DUO.S1"));
  EXPECT_FALSE(app->Frame()->QueryCommandState(32915).Enabled());
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32916));  // Special > Stereo
  EXPECT_EQ(TrackCount(p), 2);

  user.names.push_back("RENAMED");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32908));  // File > Rename Project...
  EXPECT_EQ(p->pi_Name, "RENAMED.HDP");
  for (const char* f : {"RENAMED.HDP", "RENAMED.S0", "RENAMED.S1", "RENAMED.H0", "RENAMED.H1"})
    EXPECT_TRUE(fs::exists(home->Work() + f)) << f;
  EXPECT_FALSE(fs::exists(home->Work() + "DUO.HDP"));
  ASSERT_EQ(user.dialogs.size(), 1u);
  EXPECT_EQ(user.dialogs[0].title, "Rename project...");
}

TEST_F(ProjektOpsDriveTest, ExternalProgramGetsTheWaveOfAClosedProject) {
  NewProjekt request{};
  request.np_Length = 3000;
  request.np_Bits = 16;
  request.np_Mode = MEM_HD | MEM_WAVE;
  request.np_Tracks = 1;
  request.np_Name = "SEND.HDP";
  request.np_Directory = home->Work();
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = 1;
  request.np_Rate = 44100;
  ProjektInfo* p = MakeProjekt(&request);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(SaveProjekt(p), 1);
  p->pi_Changes = 0;
  app->Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();

  const fs::path script = fs::path(home->Work()) / "editor.sh";
  const fs::path out = fs::path(home->Work()) / "got";
  std::ofstream(script) << "#!/bin/sh\necho \"$1\" > \"" << out.string() << ".part\"\nmv \"" << out.string()
                        << ".part\" \"" << out.string() << "\"\n";
  fs::permissions(script, fs::perms::owner_all);
  TheSettings.ExternalProgramName1 = script.string();
  user.presses.push_back("OK");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(33195));  // Special > External Program 1...
  for (int i = 0; i < 500 && !fs::exists(out); i++) QTest::qWait(10);
  std::ifstream in(out);
  std::string got;
  std::getline(in, got);
  EXPECT_EQ(got, home->Work() + "SEND.WAV");
  EXPECT_TRUE(app->Frame()->ProjektWindows().empty());
  EXPECT_FALSE(fs::exists(home->Work() + "SEND.HDP"));
  EXPECT_TRUE(fs::exists(home->Work() + "SEND.WAV"));
}

}  // namespace
