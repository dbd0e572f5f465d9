// The INI writer against crashes and full disks: a writer killed at any
// point leaves the old file or the new one, a full disk leaves the old file
// and no temporary, the temporaries of dead writers go at the next write, and
// the file is synced before its rename and the folder after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/profile/profile.h"
#include "tests/platform/profile/profile_test_support.h"
#include "tests/support/kill_loop.h"
#include "tests/support/sync_trace.h"

namespace {

namespace fs = std::filesystem;

// Value v of the key: its length and its letter tell it apart.
std::string ValueOf(int v) { return std::string(100 * (v % 7 + 1), static_cast<char>('a' + v % 26)); }

class IniDurability : public ProfileFileTest {
 protected:
  void SetUp() override {
    ProfileFileTest::SetUp();
    path = dir + "test.ini";
    std::ofstream(path) << "; kept\n[Other]\nA=1\n";
    ASSERT_EQ(WritePrivateProfileString("S", "K", ValueOf(0), path), 1);
  }

  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "test.ini") names.push_back(e.path().filename().string());
    return names;
  }

  // The text of the file with value v, as the writer makes it.
  std::string TextWith(int v) const {
    IniFile ini(ReadAll(path));
    ini.Set("S", "K", ValueOf(v));
    return ini.Text();
  }

  std::string path;
};

TEST_F(IniDurability, AWriterKilledAtAnyPointLeavesTheOldOrTheNewFileWhole) {
  std::vector<std::string> texts;
  for (int v = 0; v < 26; ++v) texts.push_back(TextWith(v));
  int changed = 0;
  killtest::RunKilledAtPoints(
      100, 3, [] {},
      [&] {
        static int v = 0;
        WritePrivateProfileString("S", "K", ValueOf(++v % 26), path);
      },
      [&](int) {
        const std::string now = ReadAll(path);
        EXPECT_NE(std::find(texts.begin(), texts.end(), now), texts.end()) << now.size();
        if (now != texts[0]) ++changed;
      });
  EXPECT_GT(changed, 0);
  // The killed writers' temporaries go with the next write, and only they.
  const std::string foreign = dir + ".test.ini.tmpnotours";
  std::ofstream(foreign) << "x";
  ASSERT_EQ(WritePrivateProfileString("S", "K", "last", path), 1);
  const std::string ours = ".test.ini.tmp";
  for (const std::string& name : Temporaries()) {
    if (name == ".test.ini.tmpnotours") continue;
    // Only a temporary whose process id a running process has taken since stays.
    const long pid = std::stol(name.substr(ours.size()));
    EXPECT_TRUE(::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) << name;
  }
  EXPECT_TRUE(fs::exists(foreign));
}

TEST_F(IniDurability, OnlyTheTemporariesOfWritersThatDiedGo) {
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = dir + ".test.ini.tmp" + std::to_string(gone) + "-4";
  const std::string running = dir + ".test.ini.tmp" + std::to_string(::getppid()) + "-0";
  const std::string other = dir + ".other.ini.tmp" + std::to_string(gone) + "-4";
  for (const std::string& name : {dead, running, other}) std::ofstream(name) << "x";
  ASSERT_EQ(WritePrivateProfileString("S", "K", ValueOf(1), path), 1);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(IniDurability, AFullDiskLeavesTheOldFileAndNoTemporary) {
  const std::string before = ReadAll(path);
  EXPECT_EQ(killtest::RunWithFileLimit(
                64, [&] { return WritePrivateProfileString("S", "K", ValueOf(5), path); }),
            0);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(Temporaries().empty());
}

// Run by the strace test below in a process of its own; skipped otherwise.
TEST_F(IniDurability, TracedWrite) {
  const char* target = std::getenv("TESS_TRACED_INI");
  if (!target) GTEST_SKIP() << "run by TheFileIsSyncedBeforeItsRenameAndTheFolderAfter";
  ASSERT_EQ(WritePrivateProfileString("S", "K", "traced", target), 1);
}

TEST_F(IniDurability, TheFileIsSyncedBeforeItsRenameAndTheFolderAfter) {
  if (!synctrace::HaveStrace()) GTEST_SKIP() << "strace is missing";
  const std::vector<std::string> lines = synctrace::TraceOwnTest(
      "IniDurability.TracedWrite", "TESS_TRACED_INI='" + path + "'", dir + "trace.txt");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(synctrace::CheckSyncsAroundRenames(lines, path, dir.substr(0, dir.size() - 1)), 1);
}

}  // namespace
