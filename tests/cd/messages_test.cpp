/*
 * Checks where CD messages end up: in a log file while one is open, otherwise in a message box.
 * The fixture points XDG_DATA_HOME at a fresh temporary folder, and the tests compare the whole
 * log file or the boxes gathered in ui->shown. MsgPrint reaches the shell through the callback
 * registered first, while the box test calls HandleMsgCallback directly.
 */
#include "cd/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cd/install.h"
#include "platform/textkit/textkit.h"
#include "shell/services/cd_messages.h"
#include "tests/support/core_fixture.h"

namespace {

class CdMessages : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "tess_cdlog_XXXXXX").string();
    // mkdtemp replaces the X's in place, so the template has to be a writable string.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv below may invalidate the pointer getenv returned.
    if (old) oldData_ = old;
    hadData_ = old != nullptr;
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    // Asked for only after the variable is switched, so the folder is made under dir_ and not in
    // the user's own data.
    std::filesystem::create_directories(std::filesystem::path(cd::CdLogPath()).parent_path());
    InstallCd();
  }
  void TearDown() override {
    // The 1 drops all nested openings at once, so a test that stopped halfway leaves no log open
    // when the folder is removed.
    cd::CloseCDLog(1);
    if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(dir_);
    CoreTest::TearDown();
  }
  static std::string Log() {
    std::ifstream f(cd::CdLogPath(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // tm counts months from 0 and years from 1900, so 11 and 126 give 12.2026. Minute 5 and second 9
  // show that the log does not pad with zeros.
  static std::tm At(int day, int hour) {
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = 11;
    t.tm_year = 126;
    t.tm_hour = hour;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
  }
  std::string dir_, oldData_;
  bool hadData_ = false;
};

// The library's callback as the write registers it.
void ToShell(int type, const std::string& text) { HandleMsgCallback(type, text); }

TEST_F(CdMessages, ARunWrittenToTheLogByteForByte) {
  ASSERT_EQ(RegisterMsgCallback(&ToShell, "Tessaroven"), 1);
  ASSERT_EQ(cd::OpenCDLogAt("/home/user/cd/disc.tcx", At(13, 6)), 1);
  MsgPrint(kMsgNotice, 8952, 1, {"1"});
  MsgPrint(kMsgError, 3022, 1, {"/x.wav"});
  MsgPrint(kMsgWarning, 8730, 1, {});
  MsgPrint(7, 8730, 1, {});  // no such type: nothing
  EXPECT_EQ(cd::CloseCDLog(0), 1);
  const std::string hashes(60, '#'), dashes(60, '-');
  const std::string first = "\r\n" + hashes + "\r\nDate 13.12.2026, Time 6:5:9, File /home/user/cd/disc.tcx:\r\n"
                            "Starting to record CDs\r\n" +
                            "\r\n" + dashes + "\r\nLoading disc 1\r\n" +
                            "ERROR:\r\nCannot open file /x.wav\r\n" + "Warning:\r\nChecking TOC\r\n";
  EXPECT_EQ(Log(), first);
  EXPECT_TRUE(ui->shown.empty());
  // A second run is appended.
  ASSERT_EQ(cd::OpenCDLogAt("b", At(14, 23)), 1);
  MsgPrint(kMsgFatal, 8004, 1, {});
  cd::CloseCDLog(0);
  EXPECT_EQ(Log(), first + "\r\n" + hashes + "\r\nDate 14.12.2026, Time 23:5:9, File b:\r\nStarting to record CDs\r\n" +
                       "FATAL ERROR:\r\nOut of memory.\r\n");
  // Repeated until it returns 0, so the callback does not stay registered for the tests that
  // follow.
  while (RegisterMsgCallback(nullptr, "")) {
  }
}

TEST_F(CdMessages, NestedOpeningsCloseAtTheLast) {
  ASSERT_EQ(cd::OpenCDLogAt("a", At(1, 1)), 1);
  ASSERT_EQ(cd::OpenCDLogAt("a", At(1, 1)), 1);  // counted, no second header
  EXPECT_EQ(cd::CloseCDLog(0), 1);
  EXPECT_TRUE(cd::CDLogOpen());
  EXPECT_EQ(cd::CloseCDLog(0), 1);
  EXPECT_FALSE(cd::CDLogOpen());
  EXPECT_EQ(cd::CloseCDLog(0), 0);
  ASSERT_EQ(cd::OpenCDLogAt("a", At(1, 1)), 1);
  ASSERT_EQ(cd::OpenCDLogAt("a", At(1, 1)), 1);
  EXPECT_EQ(cd::CloseCDLog(1), 1);  // all at once
  EXPECT_FALSE(cd::CDLogOpen());
  const std::string log = Log();
  // Each header has one line of 60 signs. The two pairs of openings wrote one header each, hence
  // 120 and not 240.
  EXPECT_EQ(std::count(log.begin(), log.end(), '#'), 120);
}

TEST_F(CdMessages, WithoutALogEachMessageIsABox) {
  const struct { int type; unsigned box; const char* caption; } rows[] = {
      {0, 0x2040, "Notice"}, {1, 0x2030, "Warning"}, {2, 0x2010, "ERROR"}, {3, 0x2010, "FATAL ERROR"}};
  for (const auto& r : rows) {
    HandleMsgCallback(r.type, "text %0 100%");
    ASSERT_FALSE(ui->shown.empty());
    EXPECT_EQ(ui->shown.back().text, "text %0 100%");  // a ready text is never formatted again
    EXPECT_EQ(ui->shown.back().style, r.box);
    EXPECT_EQ(ui->shown.back().caption, r.caption);
  }
  HandleMsgCallback(4, "x");
  // Type 4 is past the last known one, so the count stays at the four boxes of the loop.
  EXPECT_EQ(ui->shown.size(), 4u);
}

TEST_F(CdMessages, ALogThatCannotBeOpened) {
  std::filesystem::create_directories(cd::CdLogPath());  // a folder where the file would be
  EXPECT_EQ(cd::OpenCDLogAt("a", At(1, 1)), 0);
  EXPECT_FALSE(cd::CDLogOpen());
}

}  // namespace
