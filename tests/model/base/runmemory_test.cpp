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

// Bringing runs in while their pieces are filled changes no byte: pieces
// written before, pieces written while it runs and pieces never written
// (zeros) read back as they should, and it stops when it goes out of scope
// with runs left to do.
TEST_F(RunMemory, PrefaultedRunsKeepEveryByteWrittenBeforeAndDuring) {
  std::vector<uint8_t*> taken;
  std::vector<const uint8_t*> pieces;
  for (int i = 0; i < 6 * 64; ++i) {
    bool zeroed = false;
    taken.push_back(TakeRunPiece(MEMTYPE_TEMP, &zeroed));
    ASSERT_NE(taken.back(), nullptr);
    if (!zeroed) std::memset(taken.back(), 0, kRunPieceBytes);
    pieces.push_back(taken.back());
  }
  auto fill = [](uint8_t* p, int i) {
    for (int64_t k = 0; k < kRunPieceBytes; k += 512) p[k] = static_cast<uint8_t>(i * 7 + k / 512 + 1);
  };
  for (int i = 0; i < 64; ++i) fill(taken[i], i);  // the first run, before
  {
    RunPrefault prefault(pieces);
    for (int i = 64; i < std::ssize(taken); i += 2) fill(taken[i], i);  // every other piece, during
  }
  { RunPrefault stopped(pieces); }  // gone at once
  for (int i = 0; i < std::ssize(taken); ++i) {
    const bool written = i < 64 || i % 2 == 0;
    for (int64_t k = 0; k < kRunPieceBytes; k += 512) {
      const uint8_t want = written ? static_cast<uint8_t>(i * 7 + k / 512 + 1) : 0;
      ASSERT_EQ(taken[i][k], want) << "piece " << i << " byte " << k;
      ASSERT_EQ(taken[i][k + 1], 0) << "piece " << i << " byte " << k + 1;
    }
  }
  for (uint8_t* p : taken) EXPECT_TRUE(ReturnRunPiece(p));
}

}  // namespace
