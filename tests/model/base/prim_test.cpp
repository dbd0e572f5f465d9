#include "model/base/prim.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/core_fixture.h"

namespace {

class Prim : public CoreTest {};

TEST_F(Prim, AllocationBalancesTotals) {
  int64_t before[kMemTypeCount];
  std::memcpy(before, MemoryTotals, sizeof before);
  void* p = MyAllocGlobalPtr(1000, MEMTYPE_TEMP);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], before[MEMTYPE_TEMP] + 1000);
  MyFreeGlobalPtr(p, 1000, MEMTYPE_TEMP);
  EXPECT_EQ(0, std::memcmp(before, MemoryTotals, sizeof before));
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(Prim, ZeroSizeIsValidAndCountsNothing) {
  const int64_t before = MemoryTotals[MEMTYPE_BUFFER];
  void* p = MyAllocGlobalPtr(0, MEMTYPE_BUFFER);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MemoryTotals[MEMTYPE_BUFFER], before);
  MyFreeGlobalPtr(p, 0, MEMTYPE_BUFFER);
}

TEST_F(Prim, ZeroFilledTypesComeBackCleared) {
  // A dirty block freed and reallocated tends to come back at the same place,
  // so a cleared type really shows the clearing.
  for (int type = 0; type < kMemTypeCount; ++type) {
    auto* dirty = static_cast<unsigned char*>(MyAllocGlobalPtr(4096, MEMTYPE_BLOCKS));
    std::memset(dirty, 0xAB, 4096);
    MyFreeGlobalPtr(dirty, 4096, MEMTYPE_BLOCKS);
    auto* p = static_cast<unsigned char*>(MyAllocGlobalPtr(4096, type));
    ASSERT_NE(p, nullptr);
    if (IsZeroFilledMemType(type)) {
      for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << "type " << type;
    }
    MyFreeGlobalPtr(p, 4096, type);
  }
  EXPECT_TRUE(IsZeroFilledMemType(MEMTYPE_TEMP));
  EXPECT_FALSE(IsZeroFilledMemType(MEMTYPE_BLOCKS));
}

TEST_F(Prim, ErrorOrder) {
  const int64_t temp = MemoryTotals[MEMTYPE_TEMP];
  // A negative size: null, reported, nothing counted.
  EXPECT_EQ(MyAllocGlobalPtr(-1, MEMTYPE_TEMP), nullptr);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], temp);
  EXPECT_EQ(ui->CountText("Negative memory allocation!"), 1);

  // A type above 16 is served and reported but counted nowhere.
  int64_t before[kMemTypeCount];
  std::memcpy(before, MemoryTotals, sizeof before);
  void* p = MyAllocGlobalPtr(64, 17);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ui->CountText("Bad MemType"), 1);
  EXPECT_EQ(0, std::memcmp(before, MemoryTotals, sizeof before));
  MyFreeGlobalPtr(p, 64, 17);
  EXPECT_EQ(ui->CountText("Bad MemType"), 2);
  EXPECT_EQ(0, std::memcmp(before, MemoryTotals, sizeof before));

  // A negative free frees nothing and subtracts nothing.
  void* q = MyAllocGlobalPtr(32, MEMTYPE_TEMP);
  MyFreeGlobalPtr(q, -32, MEMTYPE_TEMP);
  EXPECT_EQ(ui->CountText("Negative memory free!"), 1);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], temp + 32);
  MyFreeGlobalPtr(q, 32, MEMTYPE_TEMP);

  // A null pointer is reported, and its size still subtracted.
  MyFreeGlobalPtr(nullptr, 10, MEMTYPE_TEMP);
  EXPECT_EQ(ui->CountText("Negative memory deallocation!"), 1);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], temp - 10);
  // The report names the area and the line.
  EXPECT_NE(ui->shown.front().text.find("Sorry, Internal Error!\n Negative memory allocation!\nFile: PRIM\nLine: "),
            std::string::npos);
}

TEST_F(Prim, BytesPerSample) {
  const struct {
    int bits, bytes;
  } rows[] = {{0, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 4}, {24, 4}, {25, 0}, {-1, 0}};
  for (const auto& r : rows) EXPECT_EQ(BytesPerSample(r.bits), r.bytes) << r.bits;
  EXPECT_EQ(ui->CountText("Bad bit resolution"), 2);
}

TEST_F(Prim, ExtensionSetters) {
  const struct {
    const char* in;
    bool force;
    const char* out;
  } rows[] = {
      {"/home/u/song", false, "/home/u/song.HDP"},
      {"/home/u/song.WAV", false, "/home/u/song.WAV"},
      {"/home/u/song.WAV", true, "/home/u/song.HDP"},
      {"song", true, "song.HDP"},
      {"/home/u.v/song", false, "/home/u.v/song.HDP"},   // a dot in a folder is no extension
      {"C:\\AUDIO\\TAKE1.WAV", true, "C:\\AUDIO\\TAKE1.HDP"},  // a path from an old file
  };
  for (const auto& r : rows) {
    std::string p = r.in;
    EXPECT_EQ(SetExtHDP(p, r.force), r.out) << r.in;
  }
  std::string v = "/x/a.b.c";
  EXPECT_EQ(SetExtVIP(v, true), "/x/a.b.VIP");
  std::string e = "/x/list";
  EXPECT_EQ(SetExtension(e, "edl", true), "/x/list.edl");
}

TEST_F(Prim, SplitDirectoryPath) {
  SplitPath a = SplitDirectoryPath("/home/user/Music");
  EXPECT_EQ(a.drive, "");
  EXPECT_EQ(a.directory, "/home/user/Music/");
  EXPECT_EQ(a.name, "");
  EXPECT_EQ(a.extension, "");
  SplitPath b = SplitDirectoryPath("/home/user/Music/");
  EXPECT_EQ(b.directory, "/home/user/Music/");
  // A folder read from an old file keeps its own separator.
  SplitPath c = SplitDirectoryPath("C:\\HDP");
  EXPECT_EQ(c.directory, "C:\\HDP\\");
  EXPECT_EQ(c.name, "");
  SplitPath d = SplitDirectoryPath("/data/proj.v2");
  EXPECT_EQ(d.directory, "/data/proj.v2/");
  EXPECT_EQ(d.extension, "");
}

}  // namespace
