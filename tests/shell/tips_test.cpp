/*
 * Checks a reader that hands out a tips file line by line and keeps its place, the file's time
 * stamp and the start-up choice under Tip in the program's profile. The fixture turns
 * XDG_CONFIG_HOME to a fresh temporary directory, so the readers of one test pass their position
 * on through that profile and the next test starts without it. The tests write a file, build one
 * reader after another and compare the tip each one holds.
 */
#include "shell/tips.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/profile/profile.h"
#include "tests/support/core_fixture.h"

namespace {

class TipsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "tess_tips_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    if (const char* old = getenv("XDG_CONFIG_HOME")) savedConfig = old;
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    path = dir + "/tips.txt";
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    if (savedConfig.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    }
    CoreTest::TearDown();
  }
  void WriteTips(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  int32_t FilePos() { return GetPrivateProfileInt("Tip", "FilePos", -1, ProgramProfilePath()); }
  std::string dir, path, savedConfig;
};

TEST_F(TipsTest, EachReaderMovesOneTipOnSkippingCommentsAndWrapsAtTheEnd) {
  // Lines that are empty or begin with a semicolon, a space or a tab are passed over, which leaves
  // two tips.
  WriteTips("; comment\nfirst\n\n second is skipped\n\tso is this\nsecond\n");
  const char* expected[] = {"first\n", "second\n", "first\n"};
  for (const char* want : expected) {
    TipReader r(path);  // built and never shown still moves on
    EXPECT_EQ(r.tip, want);
  }
  TipReader r(path);
  EXPECT_EQ(r.tip, "second\n");
  r.NextTip();
  EXPECT_EQ(r.tip, "first\n");
  EXPECT_TRUE(r.CanGoOn());
}

TEST_F(TipsTest, ANewFileOrAnOffsetPastTheEndStartsAtTheFirstTip) {
  WriteTips("first\nsecond\n");
  { TipReader r(path); }
  // The file is 13 bytes long, so an offset of 5000 cannot be a place in it; without this write
  // the next reader would give the second tip.
  WritePrivateProfileInt("Tip", "FilePos", 5000, ProgramProfilePath());
  {
    TipReader r(path);
    EXPECT_EQ(r.tip, "first\n");
  }
  { TipReader r(path); }
  // Another time stamp: the position no longer counts.
  WritePrivateProfileString("Tip", "TimeStamp", "Thu Jan  1 00:00:00 1970", ProgramProfilePath());
  TipReader r(path);
  EXPECT_EQ(r.tip, "first\n");
}

TEST_F(TipsTest, ALongLineGivesItsRestAsAFurtherTip) {
  std::string line(1500, 'x');
  line[999] = 'L';  // the start of the second piece is a letter: a tip of its own
  WriteTips(line + "\n");
  TipReader r(path);
  // One read takes at most 999 characters, and the next goes on at index 999: the L, 500 more x
  // and the newline.
  EXPECT_EQ(r.tip, std::string(999, 'x'));
  r.NextTip();
  EXPECT_EQ(r.tip, "L" + std::string(500, 'x') + "\n");
}

TEST_F(TipsTest, MissingFileEmptyFileAndReadErrorsEndQuietlyOrWithOneMessage) {
  {
    TipReader r(dir + "/none.txt");
    EXPECT_EQ(r.tip, "Tips file does not exist in the prescribed directory");
    EXPECT_FALSE(r.CanGoOn());
  }
  EXPECT_EQ(FilePos(), -1);  // not written without a file
  WriteTips("; only comments\n\n");
  {
    TipReader r(path);
    EXPECT_EQ(r.tip, "");
    EXPECT_FALSE(r.CanGoOn());
    EXPECT_TRUE(ui->shown.empty());
  }
  WriteTips("tip\n");
  TipReader::SetReadForTest([](char*, int, std::FILE* f) -> char* {
    // A device that fails every read: the error flag set, as a failed read leaves it.
    // A write to this read-only stream fails and sets it.
    const char byte = 'x';
    EXPECT_EQ(std::fwrite(&byte, 1, 1, f), 0u);
    EXPECT_NE(std::ferror(f), 0);
    return nullptr;
  });
  {
    TipReader r(path);
    EXPECT_EQ(r.tip, "");
    EXPECT_FALSE(r.CanGoOn());
  }
  // The replaced read is held by the class, not by one reader, so it has to be taken out again
  // before other tests read.
  TipReader::SetReadForTest(nullptr);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].id, 108);
}

TEST_F(TipsTest, CloseWritesTheOppositeOfTheBox) {
  WriteTips("tip\n");
  TipReader r(path);
  EXPECT_TRUE(r.showAtStartup);
  r.Close(false);
  // A box left off stores StartUp 1, and the next reader takes 1 as do not show; with no key
  // stored, as for r, it shows.
  EXPECT_EQ(GetPrivateProfileInt("Tip", "StartUp", -1, ProgramProfilePath()), 1);
  TipReader again(path);
  EXPECT_FALSE(again.showAtStartup);
}

}  // namespace
