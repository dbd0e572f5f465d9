// Filtering an HD project through a page cache that holds only a few of its
// pages gives what filtering a RAM copy gives, and a stopped pass leaves
// the file as it was.
#include <gtest/gtest.h>

#include "model/base/samplebase.h"
#include "model/store/pagecache.h"
#include "tests/model/soundfile_tools.h"
#include "effects/dispatcher.h"
#include "effects/effect_types.h"
#include "effects/install.h"
#include "model/base/settings.h"
#include "spectral/denoise.h"
#include "spectral/denoise_dialog.h"
#include "spectral/install.h"
#include "spectral/nr_dialog.h"
#include "spectral/services/dialogs.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"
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

namespace {

// The dialogs answered as a user pressing OK at once.
struct OkWindows final : SpectralDialogs {
  bool RunDeclipDialog(spectral::DeclipDialog&) override { return false; }
  bool RunFFTFilterDialog(spectral::FFTFilterDialog&) override { return false; }
  bool RunSubtractionDialog(spectral::SubtractionDialog& rules) override { return rules.Ok(); }
  bool RunNoiseReductionDialog(spectral::NoiseReductionDialog& rules) override {
    rules.Open(40, 250, 0);
    NRSettings.Resolution = FFTSettings.Resolution = 2048;
    NRParams.nf_Resolution = 1;
    return rules.Ok();
  }
};

// Both noise reductions in place over a stereo HD project through a cache
// of four pages: what a RAM copy gives; Escape with Cancel or the abort
// command on the way leaves the file byte-equal. 30 pages of 8192 frames,
// every one cycled through the cache by every pass; a whole pass looks at
// the keys 62 times (spectral noise reduction) or 122 times (spectral
// subtraction), so the stops come within both.
class HdNoiseReductionTest : public SpectralTest {
 protected:
  static constexpr int32_t kRate = 8000, kFrames = 30 * 8192, kStopAt = 30;
  void SetUp() override {
    SpectralTest::SetUp();
    InstallEffects();
    InstallSpectral();
    Service<SpectralDialogs>::Install(&windows_);
    TheSampleBase->sb_PageLimit = 4;
    TheSettings.UndoFlags |= UNDO_RAM | UNDO_HD;
    SetCreateCopyBit(FX_NOISERED_DSP1, false);
    SetCreateCopyBit(FX_NOISERED_DSP2, false);
  }
  void Check(int type);
  OkWindows windows_;
  soundfile_test::TempDir dir;
};

void HdNoiseReductionTest::Check(int type) {
  constexpr int32_t kStart = 5000, kEnd = kFrames - 4000;
  std::vector<float> in = Noise(2 * kFrames, 3000.0f);
  // A 500 Hz tone in the noise: one period is 32 interleaved values.
  const std::vector<float> tone = Sine(32, 1.0, 32.0, 8000.0f);
  for (size_t i = 0; i < in.size(); ++i) in[i] += tone[i % 32];
  ProjektInfo* noise = MakeProject(Mono, 40000);
  noise->pi_Name = "NoiseSample";
  Fill(GetTrack(noise, 0), Noise(40000, 3000.0f, 77));
  auto make = [&](bool hd) {
    ProjektBuilder b(hd ? "FILTER.HDP" : "FILTER.RAP");
    b.Length(kFrames).Bits(16).Rate(kRate).Folder(hd ? dir.path().string() + "/" : "/tmp/");
    if (hd) b.Hd();
    return b.Stereo().Make();
  };
  ProjektInfo* ram = make(false);
  ProjektInfo* hd = make(true);
  ASSERT_NE(ram, nullptr);
  ASSERT_NE(hd, nullptr);
  auto reset = [&](ProjektInfo* p) {
    Fill(GetTrack(p, 0), in);
    p->pi_RangeInfo.ri_Left = kStart;
    p->pi_RangeInfo.ri_Right = kEnd;
    if (p == hd) {
      WriteAllPagesForPI(hd);
      FreeAllPagesForSI(GetTrack(hd, 0));
    }
  };
  auto contents = [&](ProjektInfo* p) {
    if (p == hd) {
      WriteAllPagesForPI(hd);
      FreeAllPagesForSI(GetTrack(hd, 0));
    }
    return Read(GetTrack(p, 0));
  };
  TheNRState.noiseSampleName = "NoiseSample";
  TheDenoiseState.sampleName = "NoiseSample";
  reset(hd);
  // Stopped on the way by Escape and Cancel, then by the abort command.
  StoppingUi* s = UseStoppingUi();
  s->escapeAt = kStopAt;
  s->Answer(UiAnswer::Button2);
  EXPECT_EQ(ApplyEffect(hd, type), 0);
  EXPECT_EQ(contents(hd), in);
  s = UseStoppingUi();
  s->abortAt = kStopAt;
  EXPECT_EQ(ApplyEffect(hd, type), 0);
  EXPECT_EQ(contents(hd), in);

  UseStoppingUi();
  reset(ram);
  ASSERT_EQ(ApplyEffect(ram, type), 1);
  ASSERT_EQ(ApplyEffect(hd, type), 1);
  const std::vector<float> want = contents(ram);
  EXPECT_NE(want, in);
  EXPECT_EQ(contents(hd), want);
}

TEST_F(HdNoiseReductionTest, SpectralNoiseReductionHdEqualsRamAndAStopLeavesTheFile) {
  Check(FX_NOISERED_DSP1);
}

TEST_F(HdNoiseReductionTest, SpectralSubtractionHdEqualsRamAndAStopLeavesTheFile) {
  Check(FX_NOISERED_DSP2);
}

}  // namespace
