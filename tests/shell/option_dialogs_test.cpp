/*
 * Exercises the settings dialogs as plain records: a Fill function copies TheSettings into a
 * record, the test edits it, and the matching Apply function writes it back. Two paths bypass
 * Apply, since the step buttons and the folder browser change the live setting at once. The
 * scripted ui collects the messages and hands out the file dialog answers, which must be queued
 * before the call that uses them.
 */
#include "shell/option_dialogs.h"

#include <gtest/gtest.h>

#include "model/base/settings.h"
#include "platform/file/file.h"
#include "shell/dialog_exchange.h"
#include "tests/support/core_fixture.h"

namespace {

using OptionDialogsTest = CoreTest;

TEST_F(OptionDialogsTest, IntegerEditsRefuseBadTextAndOutOfRangeWithTheirMessages) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
    // 0 stands for no message. Text that is no integer gives 61712, and so does 99999999999, which
    // does not fit 32 bits. A number that parses but lies outside 2 to 9, such as -7 or 10, gives
    // 61714.
    int message;
  } cases[] = {{" 7 ", true, 7, 0},       {"-7", false, 0, 61714},   {"4x", false, 0, 61712},
               {"", false, 0, 61712},        {"+", false, 0, 61712},
               {"99999999999", false, 0, 61712}, {"10", false, 0, 61714}, {"1", false, 0, 61714},
               {"9", true, 9, 0}};
  for (const auto& c : cases) {
    ui->shown.clear();
    int32_t v = 0;
    EXPECT_EQ(ExchangeIntInRange(c.text, 2, 9, &v), c.ok) << c.text;
    if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
    ASSERT_EQ(ui->shown.size(), c.message ? 1u : 0u) << c.text;
    if (c.message == 61714) { EXPECT_EQ(ui->shown[0].text, "Please enter an integer between 2 and 9."); }
    if (c.message == 61712) { EXPECT_EQ(ui->shown[0].id, 61712); }
  }
}

TEST_F(OptionDialogsTest, SystemRecordMapsTheFlagBitsAndWritesBackOnlyWhenApplied) {
  TheSettings.Flags = FLAGS_DISABLE_UNAVAILABLE;  // space bit clear: box 265 ticked
  TheSettings.BufferNumber = 6;
  SystemDlgRecord r = FillSystemDlg();
  EXPECT_EQ(r.disableUnavailable, 1);
  EXPECT_EQ(r.openVipAtStart, 0);
  EXPECT_EQ(r.spaceStopsInBackground, 1);
  // This member is the inverse of its bit: clearing it makes Apply set FLAGS_NO_SPACE_POLL, while
  // the other two members follow their bits directly.
  r.spaceStopsInBackground = 0;
  r.openVipAtStart = 1;
  r.disableUnavailable = 0;
  r.bufferNumber = 3;
  r.hdDirectory = "/rec/hd/";
  EXPECT_EQ(TheSettings.BufferNumber, 6);  // nothing live before OK
  ApplySystemDlg(r);
  EXPECT_EQ(TheSettings.Flags, FLAGS_NO_SPACE_POLL | FLAGS_START_VIP_RECORD);
  EXPECT_EQ(TheSettings.BufferNumber, 3);
  EXPECT_EQ(TheSettings.HDDirectory, "/rec/hd/");
  int n = 0;
  const IntEdit* edits = SystemDlgIntEdits(&n);
  ASSERT_EQ(n, 7);
  EXPECT_EQ(edits[4].id, 122);
  EXPECT_EQ(edits[4].lo, 2);
  EXPECT_EQ(edits[4].hi, 9);
  EXPECT_FALSE(edits[5].ranged);  // the real-time buffer takes any integer
}

// Buffer sizes double or halve, and a value past the limit stays as it is instead of being
// clamped: 32768 becomes 65536 but 40000 stays. Halving drops the remainder, so 513 gives 256. The
// buffer number moves by one between 2 and 9.
TEST_F(OptionDialogsTest, StepButtonsChangeMemberAndLiveSettingWithinTheirLimits) {
  const struct {
    int button;
    int32_t SystemDlgRecord::*member;
    int32_t before, after;
  } cases[] = {
      {124, &SystemDlgRecord::ramBuffer, 40000, 40000}, {124, &SystemDlgRecord::ramBuffer, 32768, 65536},
      {123, &SystemDlgRecord::ramBuffer, 511, 511},     {123, &SystemDlgRecord::ramBuffer, 513, 256},
      {126, &SystemDlgRecord::hdBuffer, 131072, 262144}, {128, &SystemDlgRecord::vipBuffer, 131073, 131073},
      {134, &SystemDlgRecord::recordBuffer, 1000, 2000}, {137, &SystemDlgRecord::bufferNumber, 8, 9},
      {137, &SystemDlgRecord::bufferNumber, 9, 9},       {136, &SystemDlgRecord::bufferNumber, 2, 2},
      {136, &SystemDlgRecord::bufferNumber, 3, 2},       {143, &SystemDlgRecord::realtimeBuffer, 16738, 33476},
      {143, &SystemDlgRecord::realtimeBuffer, 16739, 16739}, {142, &SystemDlgRecord::realtimeBuffer, 4095, 4095},
      {142, &SystemDlgRecord::realtimeBuffer, 4096, 2048},
  };
  for (const auto& c : cases) {
    SystemDlgRecord r = FillSystemDlg();
    r.*c.member = c.before;
    // A known button returns nonzero even when the limit keeps the value; 0 is for an unknown
    // button.
    EXPECT_NE(SystemDlgStep(r, c.button), 0);
    EXPECT_EQ(r.*c.member, c.after) << c.button << " " << c.before;
    // The live setting follows at once, so Cancel keeps it.
    EXPECT_EQ(FillSystemDlg().*c.member, c.after) << c.button;
  }
  SystemDlgRecord r;
  EXPECT_EQ(SystemDlgStep(r, 999), 0);
}

TEST_F(OptionDialogsTest, BrowseTakesTheFolderOfTheChosenFileIntoTheLiveSetting) {
  TheSettings.HDDirectory = "/rec/old/";
  // Just the folder of the answer is used; the file name is a placeholder that the request also
  // appends to the old folder.
  ui->AnswerFile(FileDialogResult{"/rec/new/DUMMY.XXX", 1});
  std::string shown;
  EXPECT_EQ(SystemDlgBrowse(130, &shown), 104);
  EXPECT_EQ(TheSettings.HDDirectory, "/rec/new/");
  EXPECT_EQ(shown, "/rec/new/");
  ASSERT_EQ(ui->fileRequests.size(), 1u);
  EXPECT_EQ(ui->fileRequests[0].initialPath, "/rec/old/DUMMY.XXX");
  EXPECT_EQ(ui->fileRequests[0].title, "Path for HD-Projects...");
  // Cancel: the setting keeps its start, one trailing "/" dropped; "/" stays.
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(SystemDlgBrowse(130, &shown), 0);
  EXPECT_EQ(TheSettings.HDDirectory, "/rec/new");
  std::string root = "/";
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(ChooseSystemDirectory(61372, root, 61354), 0);
  EXPECT_EQ(root, "/");
}

TEST_F(OptionDialogsTest, UndoOptionsCarryTheHiddenBitsThrough) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_RAM | UNDO_HD;
  TheSettings.UndoLevels = 10;
  UndoDlgRecord r = FillUndoDlg();
  EXPECT_EQ(r.vipUndo, 1);
  r.vipUndo = 0;
  r.levels = 50;
  ApplyUndoDlg(r);
  // The RAM and HD bits must survive Apply although the test touches neither, so the flags cannot
  // be rebuilt from the VIP switch alone.
  EXPECT_EQ(TheSettings.UndoFlags, UNDO_RAM | UNDO_HD);
  EXPECT_EQ(TheSettings.UndoLevels, 50);
}

}  // namespace
