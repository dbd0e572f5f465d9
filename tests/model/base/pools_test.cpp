/*
 * Checks that play list and block entries come from pools of fifty, that freed entries go back to
 * a free list for reuse, and that the user counts of samples decide whether a project is in use.
 * The results are read from the counters in TheSampleBase and MemoryTotals and from the messages
 * ui has recorded.
 */
#include "model/base/pools.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "tests/support/core_fixture.h"

namespace {

class Pools : public CoreTest {};

TEST_F(Pools, FiftyFirstEntryMakesSecondPool) {
  std::vector<PlayListEntry*> taken;
  for (int i = 0; i < 50; ++i) taken.push_back(CreatePlayListEntry(__FILE__, __LINE__));
  EXPECT_EQ(TheSampleBase->sb_PLPools.count, 1);
  EXPECT_EQ(TheSampleBase->sb_FreePLE.count, 0);
  taken.push_back(CreatePlayListEntry(__FILE__, __LINE__));
  ASSERT_NE(taken.back(), nullptr);
  EXPECT_EQ(TheSampleBase->sb_PLPools.count, 2);
  EXPECT_EQ(TheSampleBase->sb_FreePLE.count, 49);
  // Memory is counted by whole pools, not by entries in use: 51 taken entries cost two pools of 50
  // and their two PoolInfo records.
  EXPECT_EQ(MemoryTotals[MEMTYPE_PLE], 2 * 50 * int64_t(sizeof(PlayListEntry)));
  EXPECT_EQ(MemoryTotals[MEMTYPE_PLE_POOL], 2 * int64_t(sizeof(PoolInfo)));
  for (auto* e : taken) FreePlayListEntry(e);
  // Both pools stay after the last free, and all 100 entries wait on the free list.
  EXPECT_EQ(TheSampleBase->sb_FreePLE.count, 100);
}

TEST_F(Pools, BlockEntryPoolsGrowTheSameWay) {
  std::vector<BlockEntry*> taken;
  for (int i = 0; i < 51; ++i) taken.push_back(CreateBlockEntry());
  EXPECT_EQ(TheSampleBase->sb_BEPools.count, 2);
  EXPECT_EQ(TheSampleBase->sb_FreeBE.count, 49);
  CountedList list;
  InitList(&list);
  for (auto* b : taken) {
    // The count is kept by hand because AddTail is given only the bare list.
    AddTail(&list.list, b);
    list.count++;
  }
  FreeBlockList(&list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(TheSampleBase->sb_FreeBE.count, 100);
}

TEST_F(Pools, FreedEntryIsNextOutWithDefaultsButStaleFields) {
  PlayListEntry* a = CreatePlayListEntry(__FILE__, __LINE__);
  a->ple_LoopStart = 1234;
  a->ple_LoopEnd = 5678;
  a->ple_Flags = PLE_SELECTED | PLE_LOOP;
  a->ple_LevelLow = 5;
  a->ple_Volume = 7;
  std::strcpy(a->ple_Name, "old");
  FreePlayListEntry(a);
  PlayListEntry* b = CreatePlayListEntry(__FILE__, __LINE__);
  // The entry freed last is the first handed out, so b shows what creation resets and what it
  // leaves over from a.
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->ple_Flags, 0u);
  EXPECT_EQ(b->ple_LevelLow, -30000);
  EXPECT_EQ(b->ple_LevelHigh, 30000);
  EXPECT_EQ(b->ple_Volume, 0xFFFFu);
  EXPECT_EQ(b->ple_BackColor, 0xFFFFFFu);
  EXPECT_EQ(b->ple_OrgTrack, -1);
  EXPECT_STREQ(b->ple_Name, "");
  EXPECT_EQ(b->ple_LoopStart, 1234);  // stale on purpose: its maker sets it
  EXPECT_EQ(b->ple_LoopEnd, 5678);
  FreePlayListEntry(b);
}

TEST_F(Pools, NullFreesAreReported) {
  FreePlayListEntry(nullptr);
  FreeBlockEntry(nullptr);
  EXPECT_EQ(ui->CountText("No PlayListEntry in FreePlayListEntry"), 1);
  EXPECT_EQ(ui->CountText("No BlockEntry in FreeBlockEntry"), 1);
}

TEST_F(Pools, LockCountsAndUsedProjekt) {
  ProjektInfo* pi = NewRecord<ProjektInfo>(MEMTYPE_PI);
  InitList(&pi->pi_Tracks);
  SampleInfo t1{}, t2{};
  AddTail(&pi->pi_Tracks.list, &t1);
  AddTail(&pi->pi_Tracks.list, &t2);
  pi->pi_Tracks.count = 2;
  EXPECT_EQ(IsProjektUsed(pi), 0);

  CountedList objects;
  InitList(&objects);
  PlayListEntry* obj = CreatePlayListEntry(__FILE__, __LINE__);
  // LockSample returns the sample it has counted, so the lock and the reference are made in one
  // step.
  obj->ple_Sample = LockSample(&t2);
  AddTail(&objects.list, obj);
  objects.count = 1;
  EXPECT_EQ(t2.si_Users, 1);
  // One track with a user is enough to make the project used; t1 has none.
  EXPECT_EQ(IsProjektUsed(pi), 1);
  FreeEntryList(&objects);  // unlocks the source
  EXPECT_EQ(t2.si_Users, 0);
  EXPECT_EQ(IsProjektUsed(pi), 0);
  DeleteRecord(pi, MEMTYPE_PI);
}

TEST_F(Pools, UnlockBelowZeroIsReportedAndStaysAtZero) {
  SampleInfo s{};
  UnLockSample(&s);
  EXPECT_EQ(ui->CountText("Negative SI->si_Users in UnLockSample"), 1);
  EXPECT_EQ(s.si_Users, 0);
  // Later locks count from zero, so the sample is seen as used again.
  LockSample(&s);
  EXPECT_EQ(s.si_Users, 1);
  UnLockSample(nullptr);  // ignored
  // Still only the message from the first unlock: neither the lock nor the null unlock added one.
  EXPECT_EQ(ui->shown.size(), 1u);
}

}  // namespace
