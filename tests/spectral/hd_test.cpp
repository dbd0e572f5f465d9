// Filtering an HD project through a page cache that holds only a few of its
// pages gives what filtering a RAM copy gives, and a stopped pass leaves
// the file as it was.
#include <gtest/gtest.h>

#include "model/base/samplebase.h"
#include "model/store/pagecache.h"
#include "tests/model/soundfile_tools.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

class HdFilterTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    PrepareStore(2048);
    FFTSettings.Filter_Precision = 3;
    SetCurve(1, [](int32_t k) { return k < 186 ? 1.0f : 0.0f; });
    TheSampleBase->sb_PageLimit = 4;
  }
  soundfile_test::TempDir dir;
};

TEST_F(HdFilterTest, HdEqualsRamAndAStopLeavesTheFile) {
  // 30 pages of 8192 stereo frames: far more than the cache holds.
  constexpr int32_t kFrames = 30 * 8192, kStart = 5000, kLength = kFrames - 9000;
  std::vector<float> in = Noise(2 * kFrames, 12000.0f);
  ProjektInfo* ram = MakeProject(Interleaved, kFrames);
  ProjektInfo* hd = MakeProject(Interleaved, kFrames, 16, true, dir.path().string() + "/");
  ASSERT_NE(ram, nullptr);
  ASSERT_NE(hd, nullptr);
  Fill(GetTrack(ram, 0), in);
  Fill(GetTrack(hd, 0), in);
  WriteAllPagesForPI(hd);
  FreeAllPagesForSI(GetTrack(hd, 0));

  // Stopped half way (Escape, Cancel): the file reads as before.
  StoppingUi* s = UseStoppingUi();
  s->escapeAt = 200;
  s->Answer(UiAnswer::Button2);
  EXPECT_EQ(FilterPass(hd, kStart, kLength), 0);
  EXPECT_EQ(Read(GetTrack(hd, 0)), in);

  ASSERT_EQ(FilterPass(ram, kStart, kLength), 1);
  ASSERT_EQ(FilterPass(hd, kStart, kLength), 1);
  WriteAllPagesForPI(hd);
  FreeAllPagesForSI(GetTrack(hd, 0));
  const std::vector<float> want = Read(GetTrack(ram, 0));
  EXPECT_NE(want, in);
  EXPECT_EQ(Read(GetTrack(hd, 0)), want);
}

}  // namespace
