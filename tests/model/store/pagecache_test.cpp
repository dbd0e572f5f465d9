#include "model/store/pagecache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "model/store/pageindex.h"
#include "platform/file/file.h"
#include "tests/model/store_support.h"

namespace {

using namespace store_test;

using PageCacheTest = StoreTest;

constexpr int32_t kShorts = kBlockSize / 2;  // 16-bit samples per block

int CountPages() { return TheSampleBase->sb_Pages.count; }

PageEntry* PageOf(SampleInfo* s, int32_t firstSample) {
  for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p))
    if (p->pe_Owner == s && p->pe_FirstSample == firstSample) return p;
  return nullptr;
}

int OwnedPages(SampleInfo* s) {
  int n = 0;
  for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p))
    n += p->pe_Owner == s;
  return n;
}

// Writes value into every sample of block k through a pointer that is then
// freed; the pointer never steps onto the next block.
void FillBlock(SampleInfo* s, int k, float value) {
  VPointer* vp = CreateSamplePointer(s, k * kShorts, VP_WRITE, "TEST", __LINE__, 0);
  ASSERT_NE(vp, nullptr);
  for (int i = 0; i < kShorts - 1; ++i) WriteSample(vp, value);
  PokeSample(vp, value);
  FreeSamplePointer(vp, "TEST", __LINE__);
}

struct Instrument {
  FileInstrumentation in;
  Instrument() { SetFileInstrumentation(&in); }
  ~Instrument() { SetFileInstrumentation(nullptr); }
};

TEST_F(PageCacheTest, APageOverTheLimitWhenEveryPageIsHeld) {
  TheSampleBase->sb_PageLimit = 15;
  SampleInfo* s = Make(16 * kShorts, 16, MEM_HD | MEM_MONO, "held.S0");
  ASSERT_NE(s, nullptr);
  std::vector<VPointer*> held;
  for (int k = 0; k < 16; ++k) {
    held.push_back(CreateSamplePointer(s, k * kShorts, VP_READ, "TEST", __LINE__, 0));
    ASSERT_NE(held.back(), nullptr);
    EXPECT_EQ(CountPages(), std::max(2, std::min(k + 1, 15)) + (k == 15 ? 1 : 0));
  }
  for (VPointer* vp : held) FreeSamplePointer(vp, "TEST", __LINE__);
  EXPECT_EQ(CountPages(), 16);
}

TEST_F(PageCacheTest, PointersOnOneBlockShareAPageStampedWhenTheLastLeaves) {
  SampleInfo* s = Make(2 * kShorts, 16, MEM_HD | MEM_MONO, "share.S0");
  VPointer* a = CreateSamplePointer(s, 10, VP_READ, "TEST", __LINE__, 0);
  VPointer* b = CreateSamplePointer(s, 20, VP_WRITE, "TEST", __LINE__, 0);
  PageEntry* p = PageOf(s, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(OwnedPages(s), 1);
  EXPECT_EQ(p->pe_Users, 2);
  EXPECT_TRUE(p->pe_Flags & PAGE_DIRTY);  // a write pointer marks the page at once
  const int32_t clock = TheSampleBase->sb_LRUClock;
  FreeSamplePointer(a, "TEST", __LINE__);
  EXPECT_EQ(p->pe_Users, 1);
  EXPECT_EQ(TheSampleBase->sb_LRUClock, clock);
  FreeSamplePointer(b, "TEST", __LINE__);
  EXPECT_EQ(p->pe_Users, 0);
  EXPECT_EQ(p->pe_LRUStamp, clock);
  EXPECT_EQ(TheSampleBase->sb_LRUClock, clock + 1);
}

TEST_F(PageCacheTest, EvictionWritesTheDirtyRunLowestOffsetFirst) {
  TheSampleBase->sb_PageLimit = 4;
  SampleInfo* s = Make(8 * kShorts, 16, MEM_HD | MEM_MONO, "run.S0");
  ASSERT_NE(s, nullptr);
  // Blocks 2, 0 and 1 become dirty in that order (block 2 least recently
  // used), block 5 is only read.
  FillBlock(s, 2, 2.0f);
  FillBlock(s, 0, 0.0f);
  FillBlock(s, 1, 1.0f);
  VPointer* r = CreateSamplePointer(s, 5 * kShorts, VP_READ, "TEST", __LINE__, 0);
  FreeSamplePointer(r, "TEST", __LINE__);
  ASSERT_EQ(CountPages(), 4);
  Instrument inst;
  inst.in.recordWrites = true;
  r = CreateSamplePointer(s, 6 * kShorts, VP_READ, "TEST", __LINE__, 0);
  FreeSamplePointer(r, "TEST", __LINE__);
  std::vector<int64_t> offsets;
  for (const FileWriteEvent& w : inst.in.writes) {
    EXPECT_EQ(w.path, Path("run.S0"));
    EXPECT_EQ(w.size, kBlockSize);
    offsets.push_back(w.offset);
  }
  EXPECT_EQ(offsets, (std::vector<int64_t>{0, kBlockSize, 2 * kBlockSize}));
  EXPECT_EQ(CountPages(), 4);
  // Block 2's page now holds block 6; its neighbours stay cached, clean.
  EXPECT_EQ(PageOf(s, 2 * kShorts), nullptr);
  ASSERT_NE(PageOf(s, 6 * kShorts), nullptr);
  for (int k = 0; k < 2; ++k) {
    ASSERT_NE(PageOf(s, k * kShorts), nullptr);
    EXPECT_FALSE(PageOf(s, k * kShorts)->pe_Flags & PAGE_DIRTY);
  }
}

TEST_F(PageCacheTest, EightBitDataIsSignedInMemoryAndUnsignedInTheFile) {
  {
    std::ofstream out(Path("b.S0"), std::ios::binary);
    const unsigned char bytes[] = {0x00, 0x80, 0xFF, 0x7F};
    out.write(reinterpret_cast<const char*>(bytes), 4);
  }
  SampleInfo* s = Make(4, 8, MEM_HD | MEM_EXISTING | MEM_MONO, "b.S0");
  ASSERT_NE(s, nullptr);
  VPointer* vp = CreateSamplePointer(s, 0, VP_READ | VP_WRITE, "TEST", __LINE__, 0);
  EXPECT_EQ(ReadSample(vp), -128.0f);
  EXPECT_EQ(ReadSample(vp), 0.0f);
  EXPECT_EQ(ReadSample(vp), 127.0f);
  PokeSample(vp, -1.0f);
  FreeSamplePointer(vp, "TEST", __LINE__);
  uint8_t raw[4];
  ASSERT_EQ(ReadPosition(s, raw, 4, 0), 1);  // the engine sees file form
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 4), (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x7F}));
  ASSERT_EQ(WriteAllPagesForSI(s), 1);
  EXPECT_EQ(FileBytes(Path("b.S0")), (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x7F}));
}

TEST_F(PageCacheTest, ABlockMarkedNoReadIsNotReadUntilWritten) {
  SampleInfo* x = Make(kShorts, 16, MEM_HD | MEM_MONO, "x.S0");
  SampleInfo* y = Make(kShorts, 16, MEM_HD | MEM_MONO, "y.S0");
  FillBlock(x, 0, 1111.0f);
  FillBlock(y, 0, 2222.0f);
  ASSERT_EQ(WriteAllPagesForSI(x), 1);
  ASSERT_EQ(WriteAllPagesForSI(y), 1);
  ASSERT_EQ(FreeAllPagesForSI(x), 1);
  ASSERT_EQ(FreeAllPagesForSI(y), 1);
  // x's page is the first free page again; y's block now pages in without a read.
  VPointer* r = CreateSamplePointer(x, 0, VP_READ, "TEST", __LINE__, 0);
  FreeSamplePointer(r, "TEST", __LINE__);
  ASSERT_EQ(FreeAllPagesForSI(x), 1);
  InvalidateBlocks(y, 0, kShorts);
  r = CreateSamplePointer(y, 0, VP_READ, "TEST", __LINE__, 0);
  EXPECT_EQ(PeekSample(r), 1111.0f);
  FreeSamplePointer(r, "TEST", __LINE__);
  // Writing the page clears the mark: the next page-in reads the file.
  FillBlock(y, 0, 3333.0f);
  ASSERT_EQ(WriteAllPagesForSI(y), 1);
  EXPECT_FALSE(FindBlockEntry(y, 0)->be_Flags & BLOCK_NOREAD);
  ASSERT_EQ(FreeAllPagesForSI(y), 1);
  FillBlock(x, 0, 4444.0f);
  ASSERT_EQ(FreeAllPagesForSI(x), 0);  // dirty: reported, kept
  EXPECT_EQ(ui->CountText("Page not written in FreeAllPagesForSI"), 1);
  r = CreateSamplePointer(y, 0, VP_READ, "TEST", __LINE__, 0);
  EXPECT_EQ(PeekSample(r), 3333.0f);
  FreeSamplePointer(r, "TEST", __LINE__);
}

TEST_F(PageCacheTest, AFailingReadGivesSilenceAndAMessageNeverOldBytes) {
  SampleInfo* x = Make(kShorts, 16, MEM_HD | MEM_MONO, "old.S0");
  FillBlock(x, 0, 777.0f);
  ASSERT_EQ(WriteAllPagesForSI(x), 1);
  ASSERT_EQ(FreeAllPagesForSI(x), 1);
  SampleInfo* s = Make(kShorts, 16, MEM_HD | MEM_MONO, "cut.S0");
  FillBlock(s, 0, 5.0f);
  ASSERT_EQ(WriteAllPagesForSI(s), 1);
  ASSERT_EQ(FreeAllPagesForSI(s), 1);
  // Make x's page the first free one, then cut s's file behind the store's back.
  VPointer* r = CreateSamplePointer(x, 0, VP_READ, "TEST", __LINE__, 0);
  FreeSamplePointer(r, "TEST", __LINE__);
  ASSERT_EQ(FreeAllPagesForSI(x), 1);
  std::filesystem::resize_file(Path("cut.S0"), 1000);
  ui->shown.clear();
  r = CreateSamplePointer(s, 0, VP_READ, "TEST", __LINE__, 0);
  ASSERT_NE(r, nullptr);
  std::vector<int16_t> got(kShorts);
  ReadSamples(r, got.data(), kShorts);
  FreeSamplePointer(r, "TEST", __LINE__);
  EXPECT_EQ(got[0], 5);
  EXPECT_EQ(got[499], 5);
  EXPECT_EQ(got[500], 0);
  EXPECT_EQ(got[kShorts - 1], 0);
  EXPECT_EQ(ui->CountText("could not be read"), 1);
}

TEST_F(PageCacheTest, ADirtyPageThatCannotBeWrittenIsReportedLostAndDropped) {
  SampleInfo* s = Make(2 * kShorts, 16, MEM_HD | MEM_MONO, "full.S0");
  FillBlock(s, 1, 9.0f);
  Instrument inst;
  inst.in.failWritesAfterBytes = 0;
  inst.in.failPathSuffix = "full.S0";
  Forget(s);
  DeleteSample(nullptr, s);
  EXPECT_EQ(ui->CountText("could not be written: No space left on device"), 1);
  EXPECT_EQ(ui->CountText("Page not written, its changes are lost"), 1);
  for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p)) {
    EXPECT_EQ(p->pe_Owner, nullptr);
    EXPECT_EQ(p->pe_Block, nullptr);
  }
}

TEST_F(PageCacheTest, AFailedWriteBackTakesANewPageAndKeepsTheDirtyOne) {
  TheSampleBase->sb_PageLimit = 2;
  SampleInfo* s = Make(3 * kShorts, 16, MEM_HD | MEM_MONO, "keep.S0");
  FillBlock(s, 0, 10.0f);
  FillBlock(s, 1, 11.0f);
  Instrument inst;
  inst.in.failWritesAfterBytes = 0;
  FillBlock(s, 2, 12.0f);
  EXPECT_EQ(CountPages(), 3);
  ASSERT_NE(PageOf(s, 0), nullptr);
  EXPECT_TRUE(PageOf(s, 0)->pe_Flags & PAGE_DIRTY);
  SetFileInstrumentation(nullptr);
  ASSERT_EQ(WriteAllPagesForSI(s), 1);
  std::vector<uint8_t> all = FileBytes(Path("keep.S0"));
  ASSERT_EQ(all.size(), 3u * kBlockSize);
  int16_t v[3];
  for (int k = 0; k < 3; ++k) std::memcpy(&v[k], &all[static_cast<size_t>(k) * kBlockSize + 100], 2);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 11);
  EXPECT_EQ(v[2], 12);
}

TEST_F(PageCacheTest, ShrinkingDetachesThePagesOfRemovedBlocks) {
  SampleInfo* s = Make(3 * kShorts, 16, MEM_HD | MEM_MONO, "cut2.S0");
  FillBlock(s, 1, 21.0f);
  FillBlock(s, 2, 22.0f);
  ASSERT_EQ(SetSampleSize(s, kShorts + 100), 1);
  EXPECT_EQ(OwnedPages(s), 1);  // only the cut block keeps its page
  EXPECT_EQ(PageOf(s, kShorts)->pe_EndSample, kShorts + 100);
  ASSERT_EQ(SetSampleSize(s, 3 * kShorts), 1);
  std::vector<uint8_t> all = ReadAll(s);
  int16_t kept, regrown, last;
  std::memcpy(&kept, &all[static_cast<size_t>(kBlockSize) + 198], 2);
  std::memcpy(&regrown, &all[static_cast<size_t>(kBlockSize) + 200], 2);
  std::memcpy(&last, &all[static_cast<size_t>(2) * kBlockSize + 2], 2);
  EXPECT_EQ(kept, 21);
  EXPECT_EQ(regrown, 0);
  EXPECT_EQ(last, 0);
}

TEST_F(PageCacheTest, EngineTransfersSeeTheCacheAndGrowTheTrack) {
  SampleInfo* s = Make(kShorts, 16, MEM_HD | MEM_MONO, "eng.S0");
  FillBlock(s, 0, 42.0f);  // dirty in the cache, not in the file
  int16_t v = 0;
  ASSERT_EQ(ReadPosition(s, &v, 2, 100), 1);
  EXPECT_EQ(v, 42);
  // A pointer open on the block sees what the engine writes.
  VPointer* r = CreateSamplePointer(s, 60, VP_READ, "TEST", __LINE__, 0);
  const int16_t w = -7;
  ASSERT_EQ(WritePosition(s, &w, 2, 120), 1);
  EXPECT_EQ(PeekSample(r), -7.0f);
  FreeSamplePointer(r, "TEST", __LINE__);
  // Past the end the track grows, across blocks without pages.
  std::vector<int16_t> tail(kShorts + 10);
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<int16_t>(i);
  ASSERT_EQ(WritePosition(s, tail.data(), static_cast<int64_t>(tail.size()) * 2, kBlockSize - 20), 1);
  EXPECT_EQ(s->si_Length, kShorts - 10 + static_cast<int32_t>(tail.size()));
  std::vector<int16_t> back(tail.size());
  ASSERT_EQ(ReadPosition(s, back.data(), static_cast<int64_t>(back.size()) * 2, kBlockSize - 20), 1);
  EXPECT_EQ(back, tail);
  EXPECT_EQ(ReadPosition(s, back.data(), 4, static_cast<int64_t>(s->si_Length) * 2 - 2), 0);
  SampleInfo* ram = Make(10, 16, MEM_RAM);
  EXPECT_EQ(ReadPosition(ram, &v, 2, 0), 0);
  EXPECT_EQ(WritePosition(ram, &v, 2, 0), 0);
}

TEST_F(PageCacheTest, TrimLeavesTwoPagesWhenNoProjectIsOpen) {
  TheSampleBase->sb_PageLimit = 10;
  SampleInfo* s = Make(8 * kShorts, 16, MEM_HD | MEM_MONO, "trim.S0");
  std::vector<VPointer*> held;
  for (int k = 0; k < 8; ++k) held.push_back(CreateSamplePointer(s, k * kShorts, VP_READ, "T", 1, 0));
  for (VPointer* vp : held) FreeSamplePointer(vp, "T", 1);
  ASSERT_EQ(CountPages(), 8);
  ASSERT_EQ(FreeAllPagesForSI(s), 1);
  TrimPageCache();
  EXPECT_EQ(CountPages(), 2);
  // The blocks do not remember the deleted pages.
  EXPECT_EQ(ReadAll(s).size(), static_cast<size_t>(8) * kBlockSize);
}

// Offsets past 4 GiB: a float track whose last blocks lie beyond 2^32 bytes
// (a sparse file, so it costs no disk) is read and written there through a
// pointer, the cache and the engine's transfers, and reopened; nothing lands
// at the offsets cut to 32 bits.
TEST_F(PageCacheTest, BlocksPastFourGiBAreReadAndWrittenAtTheirOwnOffsets) {
  constexpr int32_t kFloats = kBlockSize / 4;
  constexpr int64_t k4G = int64_t{1} << 32;
  const int32_t length = static_cast<int32_t>(k4G / 4) + 3 * kFloats;
  SampleInfo* s = Make(length, 24, MEM_HD | MEM_MONO, "far.S0");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(Path("far.S0"))), k4G + 3 * kBlockSize);
  BlockEntry* last = FindLastBlockEntry(s);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->be_PhysStart, k4G + 2 * kBlockSize);
  EXPECT_EQ(last->be_PhysEnd, k4G + 3 * kBlockSize);
  EXPECT_EQ(last->be_FirstSample, length - kFloats);
  EXPECT_EQ(last->be_EndSample, length);

  const int fd = ::open(Path("far.S0").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto fileFloats = [&](int64_t at, int n) {
    std::vector<float> v(static_cast<size_t>(n));
    EXPECT_EQ(::pread(fd, v.data(), v.size() * 4, at), static_cast<ssize_t>(v.size() * 4));
    return v;
  };
  // A value put into the file behind the cache is read from its own place.
  const float mark = 1234.5f;
  ASSERT_EQ(::pwrite(fd, &mark, 4, k4G + kBlockSize + 12), 4);
  const int32_t markAddress = static_cast<int32_t>((k4G + kBlockSize) / 4) + 3;
  VPointer* r = CreateSamplePointer(s, markAddress, VP_READ, "TEST", __LINE__, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ReadSample(r), mark);
  FreeSamplePointer(r, "TEST", __LINE__);
  PageEntry* page = PageOf(s, markAddress - 3);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pe_PhysStart, k4G + kBlockSize);

  // Written across the boundary into the last block, then back to the file.
  const int32_t edge = static_cast<int32_t>((k4G + 2 * kBlockSize) / 4);
  VPointer* w = CreateSamplePointer(s, edge - 2, VP_WRITE, "TEST", __LINE__, 0);
  ASSERT_NE(w, nullptr);
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) WriteSample(w, v);
  FreeSamplePointer(w, "TEST", __LINE__);
  const float tail[2] = {-5.5f, 6.25f};
  ASSERT_EQ(WritePosition(s, tail, 8, k4G + 3 * kBlockSize - 8), 1);
  float back[4] = {};
  ASSERT_EQ(ReadPosition(s, back, 16, k4G + 2 * kBlockSize - 8), 1);
  EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{1, 2, 3, 4}));
  ASSERT_EQ(WriteAllPagesForSI(s), 1);
  EXPECT_EQ(fileFloats(k4G + 2 * kBlockSize - 8, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(fileFloats(k4G + 3 * kBlockSize - 8, 2), (std::vector<float>{-5.5f, 6.25f}));
  for (int64_t cut : {int64_t{kBlockSize + 12}, int64_t{2 * kBlockSize - 8}, int64_t{3 * kBlockSize - 8}})
    EXPECT_EQ(fileFloats(cut, 2), (std::vector<float>{0, 0})) << cut;
  ::close(fd);

  // The file opened again holds all of it where it was written.
  Forget(s);
  DeleteOneSample(nullptr, s);
  s = Make(length, 24, MEM_HD | MEM_EXISTING | MEM_MONO, "far.S0");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->si_Length, length);
  r = CreateSamplePointer(s, edge - 2, VP_READ, "TEST", __LINE__, 0);
  ASSERT_NE(r, nullptr);
  std::vector<float> read(4);
  ReadSamples(r, read.data(), 4);
  EXPECT_EQ(read, (std::vector<float>{1, 2, 3, 4}));
  ASSERT_EQ(MovePointer(r, length - 1), 1);
  EXPECT_EQ(PeekSample(r), 6.25f);
  ASSERT_EQ(MovePointer(r, markAddress), 1);
  EXPECT_EQ(PeekSample(r), mark);
  FreeSamplePointer(r, "TEST", __LINE__);
}

}  // namespace

namespace {

// A large cache keeps what was written: reading it back is served from the
// pages, and the write-back went out as one run in file order.
TEST_F(PageCacheTest, ASpanThatFitsTheCacheIsReadBackWithoutTheFile) {
  TheSampleBase->sb_PageLimit = 300;
  SampleInfo* s = Make(256 * kShorts, 16, MEM_HD | MEM_MONO, "big.S0");
  ASSERT_NE(s, nullptr);
  FileInstrumentation in;
  in.recordReads = in.recordWrites = true;
  SetFileInstrumentation(&in);
  std::vector<uint8_t> data(256 * size_t{kBlockSize});
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 >> 3);
  WriteAll(s, data);
  ASSERT_EQ(WriteAllPagesForSI(s), 1);
  in.reads.clear();
  EXPECT_EQ(ReadAll(s), data);
  SetFileInstrumentation(nullptr);
  EXPECT_TRUE(in.reads.empty());
  ASSERT_EQ(in.writes.size(), 256u);
  for (size_t k = 0; k < in.writes.size(); ++k) EXPECT_EQ(in.writes[k].offset, int64_t(k) * kBlockSize);
  EXPECT_EQ(FileBytes(Path("big.S0")), data);
}

}  // namespace

namespace {

// The pages of a long sample spread over the lookup tables: block keys are
// multiples of the block size in every sample format, and the slots from a
// key's home on are probed on every page-in and write-back, so a cache of
// thousands of pages must not crowd their homes into a few slots (where
// linear probing piles them into long runs). A table holds twice as many
// slots as pages.
TEST(PageIndexTest, TheBlocksOfALongSampleSpreadOverTheBuckets) {
  constexpr size_t kSlots = 4096;
  for (uintptr_t owner : {uintptr_t{0x5a1e00001230}, uintptr_t{0x7f3c9b2e4f80}, uintptr_t{0x602000000010}}) {
    // First samples of 8-bit, 16-bit and float blocks, and physical ends.
    for (int64_t step : {int64_t{kBlockSize}, int64_t{kBlockSize / 2}, int64_t{kBlockSize / 4}}) {
      for (int64_t first : {int64_t{0}, int64_t{5000} * step}) {
        std::vector<int> chain(kSlots, 0);
        for (int64_t k = 0; k < 2048; ++k)
          ++chain[PageBucket(kSlots, reinterpret_cast<const SampleInfo*>(owner), first + k * step)];
        // Thrown at random, 2048 keys have about 1610 of 4096 homes, at
        // most 5 or 6 keys sharing one.
        const auto used = std::count_if(chain.begin(), chain.end(), [](int c) { return c > 0; });
        EXPECT_GE(used, 1500) << std::hex << owner << std::dec << " step " << step;
        EXPECT_LE(*std::max_element(chain.begin(), chain.end()), 8) << "step " << step;
      }
    }
  }
}

}  // namespace
