// A file replaced whole: the temporary beside it, the rename over it, what a
// failure leaves, and the temporary a killed save left behind.
#include <sys/stat.h>

#include "tests/platform/file/file_test_support.h"
#include "tests/support/copy_lock.h"
#include "tests/support/other_user.h"

namespace {

class FileReplacementTest : public FileLayerTest {
 protected:
  // Replaces name with contents; the result of EndFileReplacement.
  int Replace(const std::string& name, const std::string& contents, TempNaming naming,
              bool ok = true) {
    FileReplacement r;
    HMMIO f = BeginFileReplacement(Path(name), naming, &r, 1);
    if (!f) return -1;
    const bool written = mmioWrite(f, contents.data(), static_cast<int64_t>(contents.size())) ==
                         static_cast<int64_t>(contents.size());
    return EndFileReplacement(&r, ok && written);
  }
};

TEST_F(FileReplacementTest, TheNewFileTakesTheNameAndNoTemporaryStays) {
  for (TempNaming naming : {TempNaming::Suffix, TempNaming::HiddenPart}) {
    Make("song.vip", "old");
    ASSERT_EQ(Replace("song.vip", "new contents", naming), 1);
    EXPECT_EQ(Contents("song.vip"), "new contents");
    EXPECT_FALSE(Has("song.vip.saving~"));
    EXPECT_FALSE(Has(".song.vip.part"));
    // A target that did not exist is made.
    ASSERT_EQ(Replace("fresh.vip", "made", naming), 1);
    EXPECT_EQ(Contents("fresh.vip"), "made");
    std::filesystem::remove(Path("fresh.vip"));
  }
  EXPECT_EQ(OpenFileCount.load(), 0);
}

TEST_F(FileReplacementTest, AFailureLeavesTheOldFileAndNoTemporary) {
  Make("song.vip", "old");
  // The writer failed (a full disk, a damaged project).
  EXPECT_EQ(Replace("song.vip", "half", TempNaming::Suffix, false), 0);
  EXPECT_EQ(Contents("song.vip"), "old");
  EXPECT_FALSE(Has("song.vip.saving~"));
  // The rename failed.
  FileInstrumentation instrumentation;
  instrumentation.failRenames = true;
  SetFileInstrumentation(&instrumentation);
  EXPECT_EQ(Replace("song.vip", "new", TempNaming::HiddenPart), 0);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(Contents("song.vip"), "old");
  EXPECT_FALSE(Has(".song.vip.part"));
  EXPECT_FALSE(ui->shown.empty());
}

// The save of a read-only file writes a read-only temporary, which its owner
// may not open for writing: the superuser may, so the steps run as an
// ordinary user.
TEST_F(FileReplacementTest, TheTemporaryOfASaveThatDiedIsTakenOver) {
  RUN_AS_UNPRIVILEGED_USER([&] {
    Make("song.vip", "old");
    Make("song.vip.saving~", "the longer leftover of a killed save");
    ASSERT_EQ(::chmod(Path("song.vip.saving~").c_str(), 0444), 0);
    ASSERT_EQ(Replace("song.vip", "new", TempNaming::Suffix), 1);
    EXPECT_EQ(Contents("song.vip"), "new");
    EXPECT_FALSE(Has("song.vip.saving~"));
    // One that a running copy still writes, made read-only after it opened
    // it, stays.
    Make("song.vip.saving~", "another copy's save");
    const int theirs = LockAsAnotherCopy(Path("song.vip.saving~").c_str());
    ASSERT_GE(theirs, 0);
    ASSERT_EQ(::chmod(Path("song.vip.saving~").c_str(), 0444), 0);
    EXPECT_EQ(Replace("song.vip", "newer", TempNaming::Suffix), 1);
    EXPECT_EQ(Contents("song.vip"), "newer");
    EXPECT_EQ(Contents("song.vip.saving~"), "another copy's save");
    ::close(theirs);
  });
}

}  // namespace
