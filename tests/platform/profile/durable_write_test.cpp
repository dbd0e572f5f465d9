// The INI writer against crashes and full disks: a writer killed at a random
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
#include "tests/support/kill_loop.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Value v of the key: its length and its letter tell it apart.
std::string ValueOf(int v) { return std::string(100 * (v % 7 + 1), static_cast<char>('a' + v % 26)); }

class IniDurability : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "tess-ini-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl + "/";
    path = dir + "test.ini";
    std::ofstream(path) << "; kept\n[Other]\nA=1\n";
    ASSERT_EQ(WritePrivateProfileString("S", "K", ValueOf(0), path), 1);
  }
  void TearDown() override { fs::remove_all(dir); }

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

  std::string dir, path;
};

TEST_F(IniDurability, AWriterKilledAtAnyPointLeavesTheOldOrTheNewFileWhole) {
  std::vector<std::string> texts;
  for (int v = 0; v < 26; ++v) texts.push_back(TextWith(v));
  int changed = 0;
  killtest::RunKilled(
      100, std::chrono::microseconds(5000), [] {},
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
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is missing";
  const std::string log = dir + "trace.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The leak checker cannot run under ptrace.
  const std::string command = "TESS_TRACED_INI='" + path + "' ASAN_OPTIONS='" +
                              (asan ? std::string(asan) + ":" : std::string()) +
                              "detect_leaks=0' strace -f -y -o '" + log +
                              "' -e trace=fsync,fdatasync,rename,renameat,renameat2 '" + self +
                              "' --gtest_filter=IniDurability.TracedWrite >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::regex renamed(R"re(rename(at2?)?\(.*"([^"]+)",.*"([^"]+)")re");
  const std::regex synced(R"re(f(data)?sync\(\d+<([^>]+)>\)\s*=\s*0)re");
  const std::string folder = dir.substr(0, dir.size() - 1);
  int renames = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_search(lines[i], m, renamed) || m[3] != path) continue;
    ++renames;
    const std::string temp = m[2];
    bool fileSynced = false, folderSynced = false;
    for (size_t j = 0; j < i; ++j)
      if (std::regex_search(lines[j], m, synced) && m[2] == temp) fileSynced = true;
    for (size_t j = i + 1; j < lines.size(); ++j)
      if (std::regex_search(lines[j], m, synced) && m[2] == folder) folderSynced = true;
    EXPECT_TRUE(fileSynced) << lines[i];
    EXPECT_TRUE(folderSynced) << lines[i];
  }
  EXPECT_EQ(renames, 1);
}

}  // namespace
