/*
 * Runs the shell's profile, language, recent-file and command code against a fresh temporary
 * folder for each test. The fixture points the configuration and data locations there through
 * environment variables, so a test has to run its file and profile calls after SetUp. The recent
 * file list and the loaded language outlive a single test, which is why the fixture resets them
 * around each one.
 */
#include "shell/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/profile/profile.h"
#include "res/strings.h"
#include "shell/install.h"
#include "shell/recent_files.h"
#include "tests/support/core_fixture.h"

namespace fs = std::filesystem;

namespace {

class AppTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
    std::string pattern = (std::filesystem::temp_directory_path() / "tess_shell_app_XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string's own buffer, so pattern holds the
    // real folder name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("TESSAROVEN_DATA_DIR", (dir + "/data").c_str(), 1);
    fs::create_directories(dir + "/data");
    ClearRecentFileList();
  }
  void TearDown() override {
    FreeResourceLibrary();
    unsetenv("TESSAROVEN_DATA_DIR");
    ClearRecentFileList();
    fs::remove_all(dir);
    CoreTest::TearDown();
  }
  std::string dir;
};

TEST_F(AppTest, ProfileNumbersAsText) {
  WriteProfileLong("Factors", "Hall", -42);
  EXPECT_EQ(GetPrivateProfileString("Factors", "Hall", "", ProgramProfilePath()), "-42");
  EXPECT_EQ(GetProfileLong("Factors", "Hall", 7), -42);
  EXPECT_EQ(GetProfileLong("Factors", "Missing", 7), 7);
  WriteProfileDouble("Factors", "Tempo", 120.5);
  EXPECT_EQ(GetPrivateProfileString("Factors", "Tempo", "", ProgramProfilePath()), "120.500000");
  EXPECT_DOUBLE_EQ(GetProfileDouble("Factors", "Tempo", 1.0), 120.5);
  EXPECT_DOUBLE_EQ(GetProfileDouble("Factors", "Nothing", 2.5), 2.5);
}

TEST_F(AppTest, LanguageSwitch) {
  // Kept as a separate string because the switches below replace the text that the id yields.
  const std::string own(ResText(61281));
  // No English file: the message, the program's own texts, failure.
  EXPECT_EQ(SwitchResourceLibrary(1), 0);
  EXPECT_EQ(ui->CountText("Language.dll kann nicht geladen werden"), 1);
  EXPECT_EQ(std::string(ResText(61281)), own);
  // The temporary stream is destroyed at the end of the statement, which closes the file before
  // the switch reads it.
  std::ofstream(EnglishLanguageFile()) << "61281\tSave it\n";
  EXPECT_EQ(SwitchResourceLibrary(1), 1);
  EXPECT_TRUE(ResourceLibraryLoaded());
  EXPECT_EQ(std::string(ResText(61281)), "Save it");
  EXPECT_EQ(SwitchResourceLibrary(0), 1);
  EXPECT_FALSE(ResourceLibraryLoaded());
  EXPECT_EQ(std::string(ResText(61281)), own);
  // The start-up file replaces the texts when it is there, silently otherwise.
  EXPECT_EQ(LoadStartupLanguage(), 0);
  std::ofstream(StartupLanguageFile()) << "61281\tSichern\n";
  EXPECT_EQ(LoadStartupLanguage(), 1);
  EXPECT_EQ(std::string(ResText(61281)), "Sichern");
}

TEST_F(AppTest, RecentFilesKeepEightNewestFirst) {
  // Ten additions leave 10 down to 3. Adding 5 again moves it to the front, giving 5, 10, 9, 8, 7,
  // 6, 4, 3. If it were inserted as a duplicate, 3 would drop out and the last entry would be 4.
  for (int i = 1; i <= 10; ++i) AddToRecentFileList("/p/" + std::to_string(i) + ".vip");
  AddToRecentFileList("/p/5.vip");
  const auto& list = RecentFileList();
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0], "/p/5.vip");
  EXPECT_EQ(list[1], "/p/10.vip");
  EXPECT_EQ(list[7], "/p/3.vip");
  SaveRecentFileList();
  // Emptying the list between saving and loading proves that the entries come back from the
  // profile and not from memory.
  ClearRecentFileList();
  LoadRecentFileList();
  EXPECT_EQ(RecentFileList().size(), 8u);
  EXPECT_EQ(RecentFileList()[0], "/p/5.vip");
  EXPECT_EQ(GetPrivateProfileString("Recent File List", "File1", "", ProgramProfilePath()),
            "/p/5.vip");
}

TEST_F(AppTest, RecentFileCommandsOpenTheirEntry) {
  // Static storage lets the captureless lambda reach the vector. It also keeps its contents
  // between runs, hence the clear.
  static std::vector<std::string> opened;
  opened.clear();
  CommandTable app;
  FillApplicationCommands(app, [](const std::string& p) { opened.push_back(p); });
  AddToRecentFileList("/p/a.vip");
  AddToRecentFileList("/p/b.hdp");
  // The newest entry, b.hdp, comes first, so this id opens the second one, a.vip.
  EXPECT_TRUE(RouteCommand({&app}, 57617));
  EXPECT_TRUE(RouteCommand({&app}, 57620));  // no entry: nothing opens
  EXPECT_EQ(opened, std::vector<std::string>{"/p/a.vip"});
  // The language commands leave their items alone.
  CmdUI state = QueryCommand({&app}, 32988);
  EXPECT_TRUE(state.Enabled());
  EXPECT_EQ(state.Check(), -1);
}

}  // namespace
