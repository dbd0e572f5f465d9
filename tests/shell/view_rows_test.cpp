// The Range menu's moves of the selection with their check marks, and the
// snap switches, through a project window's document commands.
#include "shell/view_rows.h"

#include <gtest/gtest.h>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "shell/commands.h"
#include "shell/install.h"
#include "tests/model/projekt_fixture.h"

namespace {

class ViewRowsTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallShell();
    p = MakePhysical("rows", 1, 1000);
    ASSERT_NE(p, nullptr);
    FillViewRangeCommands(p, table);
  }
  int Check(int id) { return QueryCommand({&table}, id).Check(); }
  ProjektInfo* p = nullptr;
  CommandTable table{"document"};
};

TEST_F(ViewRowsTest, TheSelectionMovesAndTheItemsThatDescribeItAreChecked) {
  const struct {
    int id;
    int32_t left, right;  // the selection after it, from 300-400
  } rows[] = {
      {32781, 0, 1000},  // Range all
      {32782, 0, 0},     // cursor to the beginning
      {32783, 1000, 1000},
      {33024, 300, 300},  // cursor to the range start
      {33025, 400, 400},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    p->pi_RangeInfo.ri_Left = 300;
    p->pi_RangeInfo.ri_Right = 400;
    ASSERT_TRUE(RouteCommand({&table}, r.id));
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, r.left);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, r.right);
    for (int id : {32781, 32782, 32783}) {
      const bool describes = (id == 32781 && r.left == 0 && r.right == 1000) ||
                             (id == 32782 && r.right == 0) || (id == 32783 && r.left == 1000);
      EXPECT_EQ(Check(id), describes ? 1 : 0) << id;
    }
  }
}

TEST_F(ViewRowsTest, TheSnapSwitches) {
  p->pi_SnapOn = 0;
  ASSERT_TRUE(RouteCommand({&table}, 33048));
  EXPECT_EQ(p->pi_SnapOn, 1);
  EXPECT_EQ(Check(33047), 1);
  EXPECT_EQ(Check(32944), 0);
  EXPECT_EQ(Check(32945), 1);
  ASSERT_TRUE(RouteCommand({&table}, 32944));
  EXPECT_EQ(p->pi_SnapOn, 0);
  EXPECT_EQ(Check(33048), 0);
  EXPECT_EQ(Check(32944), 1);
  // 32945 only shows the switch; nothing carries it out.
  EXPECT_FALSE(RouteCommand({&table}, 32945));
  ASSERT_TRUE(RouteCommand({&table}, 33047));
  EXPECT_EQ(p->pi_SnapOn, 1);
}

}  // namespace
