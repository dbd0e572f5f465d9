#include "model/base/runmemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/base/prim.h"
#include "model/store/sample.h"
#include "tests/support/core_fixture.h"

namespace {

class RunMemory : public CoreTest {};

TEST_F(RunMemory, PiecesAreCountedLimitedAndTheirRunsUnmappedWhenAllAreBack) {
  const int runsBefore = MappedRuns();
  const int64_t before = MemoryTotals[MEMTYPE_TEMP];
  std::vector<uint8_t*> taken;
  for (int i = 0; i < 65; ++i) {
    taken.push_back(TakeRunPiece(MEMTYPE_TEMP));
    ASSERT_NE(taken.back(), nullptr);
    taken.back()[kRunPieceBytes - 1] = 1;  // the whole piece is usable
  }
  EXPECT_EQ(MappedRuns(), runsBefore + 2);  // 64 pieces a run
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], before + 65 * kRunPieceBytes);

  MemoryLimits[MEMTYPE_TEMP] = MemoryTotals[MEMTYPE_TEMP] + kRunPieceBytes;
  uint8_t* last = TakeRunPiece(MEMTYPE_TEMP);
  EXPECT_NE(last, nullptr);
  EXPECT_EQ(TakeRunPiece(MEMTYPE_TEMP), nullptr);  // over the limit
  EXPECT_EQ(ui->CountText("No global memory in MyAllocGlobalPtr"), 1);
  MemoryLimits[MEMTYPE_TEMP] = 0;
  taken.push_back(last);

  uint8_t other = 0;
  EXPECT_FALSE(ReturnRunPiece(&other));  // not from a run: the caller frees it
  for (uint8_t* p : taken) EXPECT_TRUE(ReturnRunPiece(p));
  EXPECT_EQ(MappedRuns(), runsBefore);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], before);
}

TEST_F(RunMemory, RamSamplesTakeTheirFullBlocksFromRunsAndGiveThemBack) {
  const int runsBefore = MappedRuns();
  constexpr int32_t kShorts = kBlockSize / 2;
  SampleInfo* s = CreateSampleOf(130 * kShorts + 3, 16, MEM_RAM | MEM_MONO, "", 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->si_Blocks.count, 131);
  EXPECT_EQ(MappedRuns(), runsBefore + 3);
  EXPECT_EQ(MemoryTotals[MEMTYPE_BLOCKS], 130 * int64_t{kBlockSize} + 6);
  ASSERT_EQ(SetSampleSize(s, 10 * kShorts), 1);
  EXPECT_EQ(MemoryTotals[MEMTYPE_BLOCKS], 10 * int64_t{kBlockSize});
  EXPECT_EQ(MappedRuns(), runsBefore + 1);
  DeleteSampleOf(s, false);
  EXPECT_EQ(MappedRuns(), runsBefore);
  EXPECT_EQ(MemoryTotals[MEMTYPE_BLOCKS], 0);
}

// A piece of a run just mapped is the system's zeros and is not cleared
// again; a piece handed back and taken again holds old bytes, and a RAM block
// made of it is cleared to silence.
TEST_F(RunMemory, OnlyPiecesTakenBeforeAreClearedForNewBlocks) {
  bool zeroed = false;
  uint8_t* keep = TakeRunPiece(MEMTYPE_TEMP, &zeroed);  // keeps the run mapped
  ASSERT_NE(keep, nullptr);
  EXPECT_TRUE(zeroed);
  uint8_t* p = TakeRunPiece(MEMTYPE_TEMP, &zeroed);
  EXPECT_TRUE(zeroed);
  EXPECT_EQ(p[100], 0);
  p[100] = 7;
  EXPECT_TRUE(ReturnRunPiece(p));
  EXPECT_EQ(TakeRunPiece(MEMTYPE_TEMP, &zeroed), p);
  EXPECT_FALSE(zeroed);
  EXPECT_TRUE(ReturnRunPiece(p));
  EXPECT_TRUE(ReturnRunPiece(keep));

  constexpr int32_t kShorts = kBlockSize / 2;
  SampleInfo* a = CreateSampleOf(4 * kShorts, 16, MEM_RAM | MEM_MONO, "", 1);
  SampleInfo* b = CreateSampleOf(4 * kShorts, 16, MEM_RAM | MEM_MONO, "", 1);
  ASSERT_TRUE(a && b);
  for (BlockEntry* e = FirstEntry<BlockEntry>(&a->si_Blocks.list); e; e = NextEntry(e))
    std::memset(e->be_Memory, 0x5A, static_cast<size_t>(e->be_Size));
  DeleteSampleOf(a, false);  // b keeps the run, a's pieces come back to it
  SampleInfo* c = CreateSampleOf(4 * kShorts, 16, MEM_RAM | MEM_MONO, "", 1);
  ASSERT_NE(c, nullptr);
  for (BlockEntry* e = FirstEntry<BlockEntry>(&c->si_Blocks.list); e; e = NextEntry(e))
    EXPECT_EQ(std::count(e->be_Memory, e->be_Memory + e->be_Size, 0), e->be_Size);
  DeleteSampleOf(c, false);
  DeleteSampleOf(b, false);
}

// A run whose pieces all came back is kept mapped and handed out again: its
// pieces hold old bytes, so a RAM block made of one is still cleared.
TEST_F(RunMemory, AKeptRunIsReusedAndItsBlocksAreClearedAgain) {
  constexpr int32_t kShorts = kBlockSize / 2;
  constexpr int32_t kRunBlocks = 64;
  const int runsBefore = MappedRuns();
  SampleInfo* a = CreateSampleOf(kRunBlocks * kShorts, 16, MEM_RAM | MEM_MONO, "", 1);
  ASSERT_NE(a, nullptr);
  std::vector<uint8_t*> memory;
  for (BlockEntry* e = FirstEntry<BlockEntry>(&a->si_Blocks.list); e; e = NextEntry(e)) {
    std::memset(e->be_Memory, 0x5A, static_cast<size_t>(e->be_Size));
    memory.push_back(e->be_Memory);
  }
  DeleteSampleOf(a, false);
  EXPECT_EQ(MappedRuns(), runsBefore);

  SampleInfo* b = CreateSampleOf(kRunBlocks * kShorts, 16, MEM_RAM | MEM_MONO, "", 1);
  ASSERT_NE(b, nullptr);
  for (BlockEntry* e = FirstEntry<BlockEntry>(&b->si_Blocks.list); e; e = NextEntry(e)) {
    EXPECT_NE(std::find(memory.begin(), memory.end(), e->be_Memory), memory.end());
    EXPECT_EQ(std::count(e->be_Memory, e->be_Memory + e->be_Size, 0), e->be_Size);
  }
  DeleteSampleOf(b, false);
  EXPECT_EQ(MappedRuns(), runsBefore);
  EXPECT_EQ(MemoryTotals[MEMTYPE_BLOCKS], 0);
}

}  // namespace
