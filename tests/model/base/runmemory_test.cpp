#include "model/base/runmemory.h"

#include <gtest/gtest.h>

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

}  // namespace
