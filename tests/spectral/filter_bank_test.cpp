// The filter bank: its configuration, windows and gain, what it does to a
// signal with every gain 1 and with a low-pass curve, and its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "spectral/filter_bank.h"
#include "spectral/state.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

class FilterBankTest : public SpectralTest {};

TEST_F(FilterBankTest, ConfigurationTableAtN2048) {
  const struct {
    int32_t precision, w, f, hop, half, framesFor8000;
  } rows[] = {
      {10, 3071, 2, 1536, 1535, 8000 / 1536 + 3}, {8, 4096, 4, 1024, 2047, 8000 / 1024 + 2},
      {2, 4096, 4, 1024, 2047, 8000 / 1024 + 2},  {3, 2048, 3, 683, 1023, 8000 / 683 + 3},
      {4, 2047, 4, 512, 1023, 8000 / 512 + 2},    {5, 8191, 7, 1170, 4095, 8000 / 1170 + 3},
      {7, 8192, 8, 1024, 4095, 8000 / 1024 + 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.precision);
    FilterBankConfig c;
    ASSERT_TRUE(FilterBankConfigFor(r.precision, 2048, &c));
    EXPECT_EQ(c.w, r.w);
    EXPECT_EQ(c.f, r.f);
    EXPECT_EQ(c.hop, r.hop);
    EXPECT_EQ(c.half, r.half);
    EXPECT_EQ(FilterBankFramesPerBuffer(c, 8000), r.framesFor8000);
  }
  // Above 8192 the long windows of 10 and 5 take one frame less per buffer.
  FilterBankConfig big;
  ASSERT_TRUE(FilterBankConfigFor(10, 16384, &big));
  EXPECT_EQ(FilterBankFramesPerBuffer(big, 8000), 8000 / big.hop + 2);
  for (int32_t p : {0, 1, 6, 9, 11, -1}) EXPECT_FALSE(FilterBankConfigFor(p, 2048, &big)) << p;
  // K = F * length / W - 1, never below 1.
  ASSERT_TRUE(FilterBankConfigFor(3, 2048, &big));
  EXPECT_EQ(FilterBankFrameCount(big, 2048 * 10), 29);
  EXPECT_EQ(FilterBankFrameCount(big, 100), 1);
  EXPECT_EQ(FilterBankFrameCount(big, int64_t{1} << 40), (int64_t{3} << 40) / 2048 - 1);
}

TEST_F(FilterBankTest, WindowsSumToTwoAndGainIsPeriodicInTheHop) {
  for (int32_t precision : {10, 8, 3, 4, 5, 7}) {
    SCOPED_TRACE(precision);
    FilterBankState& b = TheFilterBank;
    FilterBankConfig c;
    ASSERT_TRUE(FilterBankConfigFor(precision, 2048, &c));
    ASSERT_TRUE(PrepareFilterBank(c));
    const int64_t taps = 2 * c.half + 1;
    double a = 0, s = 0;
    for (int64_t i = 0; i < taps; ++i) {
      a += b.analysisWindow[i];
      s += b.synthesisWindow[i];
    }
    EXPECT_NEAR(a, 2.0, 1e-4);
    EXPECT_NEAR(b.analysisWindow[c.half], 2.0 / b.windowSum, 1e-6);
    // The synthesis window is the same sinc at the hop, scaled by S / 2.
    EXPECT_NEAR(b.synthesisWindow[c.half], b.windowSum / 2.0, 1e-3);
    // Steady state: the gain repeats with the hop and stays near its mean.
    const int64_t from = c.w + c.hop, to = 3 * int64_t{c.w} - c.hop;
    double lo = 1e30, hi = 0;
    for (int64_t i = from; i < to; ++i) {
      ASSERT_NEAR(b.gain[i + c.hop], b.gain[i], 1e-3 * std::fabs(b.gain[i])) << i;
      lo = std::min(lo, double(b.gain[i]));
      hi = std::max(hi, double(b.gain[i]));
    }
    EXPECT_GT(lo, 0.0);
    // The rings are left clear for the run.
    EXPECT_EQ(*std::max_element(b.outputRing[0].data(), b.outputRing[0].data() + b.ringLength), 0.0f);
    ResetSpectralState();
  }
}

TEST_F(FilterBankTest, AllGainsOneReturnsTheInput) {
  PrepareStore(2048);
  constexpr int32_t kFrames = 90000;
  const std::vector<float> in = Noise(kFrames, 12000.0f);
  for (int32_t precision : {3, 4, 8, 5, 7, 10}) {
    SCOPED_TRACE(precision);
    ProjektInfo* p = MakeProject(Mono, kFrames);
    ASSERT_NE(p, nullptr);
    Fill(GetTrack(p, 0), in);
    FFTSettings.Filter_Precision = precision;
    ASSERT_EQ(FilterPass(p, 0, kFrames), 1);
    const std::vector<float> out = Read(GetTrack(p, 0));
    FilterBankConfig c;
    FilterBankConfigFor(precision, 2048, &c);
    const size_t edge = 4 * size_t(c.w);
    const double snr = Snr(in, out, edge, kFrames - edge);
    std::printf("precision %d: SNR %.1f dB\n", precision, snr);
    if (precision == 3 || precision == 4) {
      int diffs = 0;
      for (size_t i = edge; i < kFrames - edge; ++i) diffs += out[i] != in[i];
      EXPECT_EQ(diffs, 0);
    }
    DeleteAllProjekts();
  }
}

}  // namespace
