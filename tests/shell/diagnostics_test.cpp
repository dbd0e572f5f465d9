#include "shell/diagnostics.h"

#include <gtest/gtest.h>

#include <map>

#include "model/base/prim.h"
#include "tests/support/core_fixture.h"

namespace {

using DiagnosticsTest = CoreTest;

// Returns -1 for a path it does not know, which marks the drive as unreadable. Zero is a valid
// answer, so a full disc stays in the list.
int64_t FakeFree(const std::string& path) {
  static const std::map<std::string, int64_t> free = {
      {"/", 1234567}, {"/media/cd 1", 0}, {"/mnt/net", 5}};
  auto it = free.find(path);
  return it == free.end() ? -1 : it->second;
}

// In the mount table \040 is an octal escape for a space, so the name reads "/media/cd 1". The
// repeated line adds no second entry, and the nfs mount is left out although its free space is
// known.
TEST_F(DiagnosticsTest, DriveListHasRootThenBlockDevicesSkippingUnreadableOnes) {
  const std::string mounts =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /mnt/gone ext4 rw 0 0\n"
      "/dev/sr0 /media/cd\\0401 iso9660 ro 0 0\n"
      "server:/x /mnt/net nfs rw 0 0\n"
      "/dev/sr0 /media/cd\\0401 iso9660 ro 0 0\n";
  const std::vector<std::string> lines = DriveListLines(mounts, &FakeFree);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "/: 1.234.567");
  EXPECT_EQ(lines[1], "/media/cd 1: 0 (CD-ROM)");
}

TEST_F(DiagnosticsTest, AtMostTwelveDrivesAndRootEvenWhenTheTableLacksIt) {
  std::string mounts;
  for (int i = 0; i < 20; ++i) mounts += "/dev/sd" + std::to_string(i) + " /m" + std::to_string(i) + " ext4 rw 0 0\n";
  const std::vector<DriveEntry> drives = MountedDrives(mounts);
  ASSERT_EQ(drives.size(), 12u);
  EXPECT_EQ(drives[0].mountPoint, "/");
  // Root takes the first of the twelve places, so /m0 to /m10 fill the other eleven.
  EXPECT_EQ(drives[11].mountPoint, "/m10");
}

TEST_F(DiagnosticsTest, SurveySumsAllSeventeenTypesInSixtyFourBits) {
  int64_t saved[kMemTypeCount];
  // Saves and clears each total in one step, so only the values set below enter the sum.
  for (int t = 0; t < kMemTypeCount; ++t) saved[t] = MemoryTotals[t], MemoryTotals[t] = 0;
  MemoryTotals[0] = 1234567;
  MemoryTotals[15] = 3000000000;  // no field of its own, but in the sum
  MemoryTotals[16] = 3000000000;
  std::map<int, std::string> shown;
  for (const DialogField& f : MemorySurveyFields()) shown[f.id] = f.text;
  EXPECT_EQ(shown[206], "1.234.567");
  // 3000000000 + 3000000000 + 1234567 = 6001234567, more than 32 bits can hold.
  EXPECT_EQ(shown[217], "6.001.234.567");
  EXPECT_EQ(shown.size(), 18u);
  std::map<int, std::string> info;
  for (const DialogField& f : SystemInfoFields(0)) info[f.id] = f.text;
  EXPECT_EQ(info[217], "6.001.234.567");
  EXPECT_EQ(info[223].size(), 24u);
  EXPECT_FALSE(info[322].empty());
  for (int t = 0; t < kMemTypeCount; ++t) MemoryTotals[t] = saved[t];
}

}  // namespace
