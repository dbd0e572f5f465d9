/*
 * Checks the shared state the fixture has ready in TheSampleBase and TheSettings: its start
 * values, and that FreeSampleBase clears the pointer and brings the memory totals back to zero.
 */
#include "model/project/corestate.h"

#include <gtest/gtest.h>

#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/store/pagecache.h"
#include "tests/support/core_fixture.h"

namespace {

class SampleBaseTest : public CoreTest {};

TEST_F(SampleBaseTest, StartValues) {
  SampleBase* sb = TheSampleBase;
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(sb->sb_Pages.count, 2);
  for (auto* p = FirstEntry<PageEntry>(&sb->sb_Pages.list); p; p = NextEntry(p)) {
    EXPECT_EQ(p->pe_Owner, nullptr);
    EXPECT_EQ(p->pe_Users, 0);
  }
  EXPECT_EQ(sb->sb_PageLimit, 8);
  EXPECT_EQ(sb->sb_GridLineHeight, 15);
  EXPECT_EQ(sb->sb_Projekts.count, 0);
  EXPECT_TRUE(IsListEmpty(&sb->sb_PLProjekts.list));
  EXPECT_EQ(TheSettings.ObjectDef1, 5747u);
  EXPECT_EQ(TheSettings.NewVipFlags, 0x1088u);
  // Folders in their Linux forms.
  EXPECT_NE(TheSettings.HDDirectory.find("/Tessaroven/HDP/"), std::string::npos);
  EXPECT_EQ(TheSettings.HDDirectory.find('\\'), std::string::npos);
}

TEST_F(SampleBaseTest, FreeReturnsEveryByte) {
  FreeSampleBase();
  EXPECT_EQ(TheSampleBase, nullptr);
  // Each type is checked by itself, because a block freed under the wrong type leaves one total
  // too high and another too low, though their sum is right.
  for (int t = 0; t < kMemTypeCount; ++t) EXPECT_EQ(MemoryTotals[t], 0) << MemTypeLabel(t);
}

}  // namespace
