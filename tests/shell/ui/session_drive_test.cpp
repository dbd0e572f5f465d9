// The start-up session as a new user makes it on the real main window: a
// fresh home on the null audio device, File > Save Session... with
// "STARTUP.TEV" typed into the session folder, and the next start of the
// program in that home opening what the session holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/projfile/save_batch.h"
#include "model/projfile/session.h"
#include "platform/sys/folders.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaveSession = 32986;
constexpr int kLoadSession = 32985;
constexpr int kOpenWave = 32983;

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

// Project > Save Session over the user's session file of mode 0444, holding
// a VIP that opened read-only (its own file is of mode 0444) and was changed
// since: the session is replaced only on the answer that names the
// protection; its VIP then asks for Save As, and when that is cancelled the
// session is not written without it: the file stays as it was, still
// protected, and a box says which project kept it.
TEST(SessionDriveTest, AProtectedSessionIsAskedForAndNeverLosesAProjectWhoseSaveAsWasCancelled) {
  ProgramHome home("protected_session", true);
  std::unique_ptr<CTev4App> app = StartFromTheDesktop();
  CMainFrame* f = app->Frame();
  const std::string vipPath = home.Work() + "A.VIP";
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {vipPath};
    ASSERT_TRUE(f->ExecuteCommand(57604));  // File > Save Project As... of the new VIP
  }
  ASSERT_TRUE(fs::exists(vipPath));
  for (CTevMDIChildWnd* w : f->ProjektWindows()) w->close();
  QApplication::processEvents();
  ASSERT_EQ(::chmod(vipPath.c_str(), 0444), 0);
  ProjektInfo* vip = nullptr;
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {vipPath};
    ASSERT_TRUE(f->ExecuteCommand(32899));  // File > Open Project > Virtual
    ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
    EXPECT_NE(user.messages[0].find("read-only"), std::string::npos) << user.messages[0];
  }
  for (CTevMDIChildWnd* w : f->ProjektWindows()) vip = w->Doc()->Projekt();
  ASSERT_NE(vip, nullptr);
  ASSERT_TRUE(vip->pi_Flags & PIF_READONLY);

  const std::string session = DataDirectory() + "S.TEV";
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {"S.TEV"};
    ASSERT_TRUE(f->ExecuteCommand(kSaveSession));
    // Read-only and unchanged, the VIP is on the disk as it is: nothing asked.
    EXPECT_TRUE(user.questions.empty()) << user.questions.front();
    EXPECT_EQ(user.dialogs.size(), 1u);
  }
  ASSERT_TRUE(fs::exists(session));
  ASSERT_EQ(::chmod(session.c_str(), 0444), 0);
  std::ifstream in(session, std::ios::binary);
  const std::string before{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_NE(before.find(vipPath), std::string::npos);

  vip->pi_Changes = 1;  // as moving one of its objects does
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {"S.TEV"};  // the session's name; the VIP's Save As then gets none and is cancelled
    user.presses = {"Replace protected file"};
    ASSERT_TRUE(f->ExecuteCommand(kSaveSession));
    ASSERT_EQ(user.questions.size(), 1u) << ::testing::PrintToString(user.seen);
    EXPECT_NE(user.questions[0].find("write-protected"), std::string::npos) << user.questions[0];
    ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.seen);
    EXPECT_NE(user.messages[0].find(session), std::string::npos) << user.messages[0];
    EXPECT_NE(user.messages[0].find(vipPath), std::string::npos) << user.messages[0];
  }
  std::ifstream again(session, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), before);
  struct stat st {};
  ASSERT_EQ(::stat(session.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  QuitProgram(app);
}

// A new user's first Save Session: the untouched NEW.VIP holds nothing to
// bring back, so no Save As is asked for it and the session leaves it out;
// the dialog offers a name, not a bare ".TEV". A VIP saved under the name
// NEW.VIP comes back with the start-up session, and the start's own new VIP
// beside it gets a name of its own.
TEST(SessionDriveTest, AnUntouchedNewVipIsLeftOutAndAStartupSessionsNewVipKeepsItsOwnName) {
  ProgramHome home("untouched_session", true);
  std::unique_ptr<CTev4App> app = StartFromTheDesktop();
  ASSERT_EQ(WindowTitles(*app), std::vector<std::string>{"NEW.VIP"});
  const std::string session = DataDirectory() + "evening.TEV";
  {
    User user;
    user.names = {"evening.TEV"};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
    EXPECT_TRUE(user.questions.empty()) << user.questions.front();
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    ASSERT_EQ(user.dialogs.size(), 1u) << "no Save As for NEW.VIP";
    const std::string offered = user.dialogs[0].startName;
    EXPECT_TRUE(offered.size() > 4 && offered.substr(offered.size() - 4) == ".TEV" && offered[0] != '.') << offered;
  }
  std::ifstream in(session, std::ios::binary);
  const std::string lines{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(lines.empty()) << session;
  EXPECT_EQ(lines.find("NEW.VIP"), std::string::npos) << lines;

  // NEW.VIP, touched and saved under its own name, in the start-up session.
  const std::string vip = home.Work() + "NEW.VIP";
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {"STARTUP.TEV", vip};
    app->Frame()->ProjektWindows().front()->Doc()->Projekt()->pi_Changes = 1;
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
    ASSERT_TRUE(fs::exists(vip)) << ::testing::PrintToString(user.seen);
  }
  QuitProgram(app);
  app = StartFromTheDesktop();
  std::vector<std::string> titles = WindowTitles(*app);
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"NEW.VIP", "NEW2.VIP"}));
  QuitProgram(app);
}

// A VIP that plays a wave of the user's, saved with its session through the
// real main window (the VIP's Save As asked on the way) and the session loaded
// at the next start: the VIP finds its wave as it saved it, no box says it
// changed, and no note or temporary of the save is left.
TEST(SessionDriveTest, ASessionSavedWithItsVipLoadsAtTheNextStartWithoutABox) {
  ProgramHome home("session_generation", true);
  std::unique_ptr<CTev4App> app = StartFromTheDesktop();
  CMainFrame* f = app->Frame();
  ProjektInfo* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  ASSERT_NE(vip, nullptr);
  const std::string wave = WriteStereoWave16(home.Work() + "take.wav", 8820, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 300 - 150), static_cast<int16_t>(150 - i % 300)};
  });
  const std::string vipPath = home.Work() + "A.VIP";
  {
    User user;
    user.acceptOpenButton = true;
    user.names = {wave};
    CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
    ASSERT_NE(window, nullptr);
    window->mdiArea()->setActiveSubWindow(window);
    QApplication::processEvents();
    ASSERT_TRUE(f->ExecuteCommand(kOpenWave));  // into the VIP
    QApplication::processEvents();
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  }
  ASSERT_EQ(GetTrack(vip, 0)->si_Objects.count + GetTrack(vip, 1)->si_Objects.count, 1);
  const std::string session = DataDirectory() + "S.TEV";
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    User user;
    user.failOnUnexpected = false;
    user.names = {"S.TEV"};
    if (save == 0) user.names.push_back(vipPath);  // the VIP's Save As
    ASSERT_TRUE(f->ExecuteCommand(kSaveSession));
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    vip->pi_Changes = 1;  // as moving one of its objects does
  }
  ASSERT_TRUE(fs::exists(session));
  std::ifstream in(session, std::ios::binary);
  const std::string lines{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(lines.find(vipPath), std::string::npos) << lines;
  const std::string notes = SaveCommitFolder();
  EXPECT_TRUE(!fs::exists(notes) || fs::is_empty(notes));
  for (const std::string& folder : {home.Work(), DataDirectory()})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find("saving~"), std::string::npos) << e.path();
  QuitProgram(app);

  app = StartFromTheDesktop();
  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->close();
  QApplication::processEvents();
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {"S.TEV"};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kLoadSession));
    QApplication::processEvents();
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  }
  const std::vector<std::string> titles = WindowTitles(*app);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "A.VIP"), titles.end()) << ::testing::PrintToString(titles);
  QuitProgram(app);
}

}  // namespace
