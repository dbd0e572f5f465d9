// The start-up session as a new user makes it on the real main window: a
// fresh home on the null audio device, File > Save Session... with
// "STARTUP.TEV" typed into the session folder, and the next start of the
// program in that home opening what the session holds.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/projfile/session.h"
#include "platform/sys/folders.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaveSession = 32986;

// One start of the program as a user starts it from the desktop, without an
// argument: the box that greets the user is closed with Escape and the
// record dialog of the new VIP is cancelled as they show.
std::unique_ptr<CTev4App> StartFromTheDesktop() {
  StartProgramRun();
  auto app = std::make_unique<CTev4App>();
  const auto starting = AnswerStartWindows();
  EXPECT_TRUE(app->InitInstance({}));
  return app;
}

std::vector<std::string> WindowTitles(CTev4App& app) {
  std::vector<std::string> titles;
  for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows()) titles.push_back(w->Doc()->Projekt()->pi_Name);
  return titles;
}

TEST(SessionDriveTest, AStartupSessionSavedInAFreshHomeOpensAtTheNextStart) {
  ProgramHome home("startup_session", true);
  std::unique_ptr<CTev4App> app = StartFromTheDesktop();
  // The session folder is there from the first start, whatever plays the sound.
  const std::string folder = DataDirectory();
  EXPECT_TRUE(fs::is_directory(folder)) << folder;

  // NEW.VIP goes unsaved; a wave of the user's is open.
  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->close();
  QApplication::processEvents();
  const std::string wave = WriteStereoWave16(home.Work() + "song.wav", 4410, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 200 - 100), static_cast<int16_t>(100 - i % 200)};
  });
  ASSERT_NE(OpenProjektByName(wave, 0, 1), nullptr);
  QApplication::processEvents();
  const std::vector<std::string> open = WindowTitles(*app);
  ASSERT_EQ(open.size(), 1u);

  {
    User user;
    user.names = {"STARTUP.TEV"};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
    EXPECT_TRUE(user.unexpected.empty());
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    ASSERT_EQ(user.dialogs.size(), 1u);
    EXPECT_EQ(user.dialogs[0].folder + "/", folder);
  }
  std::vector<std::string> sessions;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().stem() == "STARTUP") sessions.push_back(e.path().filename().string());
  EXPECT_EQ(sessions, std::vector<std::string>{"STARTUP.TEV"});
  QuitProgram(app);

  app = StartFromTheDesktop();
  const std::vector<std::string> reopened = WindowTitles(*app);
  EXPECT_NE(std::find(reopened.begin(), reopened.end(), open.front()), reopened.end());
  QuitProgram(app);
}

}  // namespace
