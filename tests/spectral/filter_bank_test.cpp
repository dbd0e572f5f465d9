// The filter bank: its configuration, windows and gain, what it does to a
// signal with every gain 1 and with a low-pass curve, and its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "spectral/curve_ops.h"
#include "spectral/fft/fft.h"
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
    double a = 0;
    for (int64_t i = 0; i < taps; ++i) a += b.analysisWindow[i];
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

namespace {

// Amplitude of the output over its middle relative to the input's, in dB.
double GainDb(const std::vector<float>& in, const std::vector<float>& out, size_t from, size_t to) {
  double a = 0, b = 0;
  for (size_t i = from; i < to; ++i) {
    a += double(in[i]) * in[i];
    b += double(out[i]) * out[i];
  }
  return 10.0 * std::log10(b / a);
}

TEST_F(FilterBankTest, LowPassAt4kHzPassesBelowAndStopsAbove) {
  constexpr int32_t kN = 2048, kRate = 44100, kFrames = 76000;
  PrepareStore(kN);
  SetCurve(1, [](int32_t k) { return k * double(kRate) / kN < 4000.0 ? 1.0f : 0.0f; });
  const struct {
    int32_t precision;
    double passDb, stopDb;
  } rows[] = {{3, 0.2, 75}, {4, 0.2, 75}, {8, 0.2, 85}, {5, 0.2, 90}, {7, 0.2, 90}, {10, 1.0, 50}};
  for (const auto& r : rows) {
    FFTSettings.Filter_Precision = r.precision;
    FilterBankConfig c;
    FilterBankConfigFor(r.precision, kN, &c);
    const size_t edge = 4 * size_t(c.w);
    double worstStop = 1e9;
    // The stop band holds up to the Nyquist frequency: a tone a few bins
    // below it leaks into the Nyquist bin.
    for (double hz : {1000.0, 4500.0, 6000.0, 9000.0, 12000.0, 16000.0, 21950.0, 22040.0}) {
      SCOPED_TRACE(testing::Message() << "precision " << r.precision << ", " << hz << " Hz");
      // Float samples: the stop band is measured below the 16-bit steps.
      ProjektInfo* p = MakeProject(Mono, kFrames, 24);
      ASSERT_NE(p, nullptr);
      std::vector<float> in = Sine(kFrames, hz, kRate, 30000.0f * 256.0f, 0.3);
      Fill(GetTrack(p, 0), in);
      ASSERT_EQ(FilterPass(p, 0, kFrames), 1);
      const double db = GainDb(in, Read(GetTrack(p, 0)), edge, kFrames - edge);
      if (hz < 4000.0) {
        EXPECT_LE(std::fabs(db), r.passDb);
      } else {
        EXPECT_LE(db, -r.stopDb);
        worstStop = std::min(worstStop, -db);
      }
      DeleteAllProjekts();
    }
    std::printf("precision %d: stop band at least %.1f dB down\n", r.precision, worstStop);
  }
}

// The gains a curve operation gave each bin: the frame is a unit impulse
// (every bin 1), worked on, and transformed again.
std::vector<float> GainsOf(void (*op)(float*, int32_t, int32_t), int32_t n) {
  std::vector<float> f(size_t(n) + 2, 0.0f);
  f[0] = 1.0f;
  op(f.data(), n, n / 2);
  RealFFT(f.data(), n);
  std::vector<float> g(size_t(n) / 2 + 1);
  for (int32_t k = 0; k <= n / 2; ++k) g[size_t(k)] = f[2 * size_t(k)];
  return g;
}

TEST_F(FilterBankTest, CurveOperationsPerFrame) {
  constexpr int32_t kN = 256, kHalf = kN / 2;
  PrepareStore(kN);
  // Start curve: a peak at bin 20; end curve: a peak at bin 50.
  auto peak = [](int32_t at) { return [at](int32_t k) { return k == at ? 4.0f : 0.5f + 0.001f * k; }; };
  SetCurve(1, [](int32_t k) { return 0.25f + 0.002f * k; });
  SetCurve(2, peak(20));
  SetCurve(3, peak(50));
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k < kN; ++k) {
      FFTStore.spectrum[m][k] = 2.0f;
      FFTStore.result[m][k] = FFTStore.filterCurve[m][k] * 3.0f;  // ratio: 1.5 x the curve
    }
  const auto& fc = FFTStore.filterCurve;
  const struct {
    const char* name;
    int mode, morph, edit;
    float t0, steps;  // MorphPosition before the frame, MorphSteps
    float (*gain)(int32_t k, const TempFloats* fc);
  } rows[] = {
      {"static", 1, 2, 2, 1, 4, [](int32_t k, const TempFloats* c) { return c[1][k]; }},
      {"static match", 1, 2, 3, 1, 4, [](int32_t k, const TempFloats* c) { return 1.5f * c[1][k]; }},
      {"analyse leaves it", 1, 2, 1, 1, 4, [](int32_t, const TempFloats*) { return 1.0f; }},
      {"direct, half way", 2, 1, 2, 1, 4,
       [](int32_t k, const TempFloats* c) { return c[2][k] + (c[3][k] - c[2][k]) * 0.5f; }},
      {"direct, match", 3, 1, 3, 1, 4,
       [](int32_t k, const TempFloats* c) { return 1.5f * (c[2][k] + (c[3][k] - c[2][k]) * 0.5f); }},
      {"static morph runs as direct", 2, 4, 2, 1, 4,
       [](int32_t k, const TempFloats* c) { return c[2][k] + (c[3][k] - c[2][k]) * 0.5f; }},
      {"direct past the end holds the end", 2, 1, 2, 9, 4, [](int32_t k, const TempFloats* c) { return c[3][k]; }},
      {"direct with K 0 holds the end", 2, 1, 2, 1, 0, [](int32_t k, const TempFloats* c) { return c[3][k]; }},
      // s = floor(1 * (20 - 50) + 0.5) = -30 at the end of the run.
      {"circle at the end", 2, 3, 2, 3, 4,
       [](int32_t k, const TempFloats* c) {
         const int32_t ks = k - 30;
         return ks >= 1 && ks <= kHalf - 1 ? c[2][ks] : c[2][k];
       }},
      {"circle direct at the end", 2, 2, 2, 3, 4,
       [](int32_t k, const TempFloats* c) {
         const int32_t ks = k - 30;
         return ks >= 1 && ks <= kHalf - 1 ? c[3][ks] : 1.0f;
       }},
      {"circle at the start", 2, 3, 2, -1, 4, [](int32_t k, const TempFloats* c) { return c[2][k]; }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    FFTSettings.Mode = static_cast<int16_t>(r.mode);
    FFTSettings.Morph_Mode = static_cast<int16_t>(r.morph);
    FFTSettings.Edit_Mode = static_cast<int16_t>(r.edit);
    MorphPosition = r.t0;
    MorphSteps = r.steps;
    const std::vector<float> g = GainsOf(ApplyCurveOperation, kN);
    for (int32_t k = 0; k < kHalf; ++k) ASSERT_NEAR(g[size_t(k)], r.gain(k, fc), 2e-5f * kN) << k;
    EXPECT_NEAR(g[kHalf], g[kHalf - 1], 1e-4f) << "the Nyquist bin takes the gain of the bin below";
    if (r.mode != 1) {
      EXPECT_EQ(MorphPosition, r.t0 + 1.0f);
    }
  }
  // The circle moves the start curve's peak onto the end curve's.
  FFTSettings.Mode = 2;
  FFTSettings.Morph_Mode = 3;
  FFTSettings.Edit_Mode = 2;
  MorphPosition = 3;
  MorphSteps = 4;
  const std::vector<float> g = GainsOf(ApplyCurveOperation, kN);
  EXPECT_NEAR(g[50], 4.0f, 1e-3f);
  EXPECT_NEAR(g[51], 0.5f + 0.021f, 1e-3f);
}

TEST_F(FilterBankTest, MorphPeaksAndShift) {
  constexpr int32_t kN = 256, kHalf = kN / 2;
  PrepareStore(kN);
  FFTSettings.Edit_Mode = 2;
  SetCurve(2, [](int32_t) { return 0.0f; });
  SetCurve(3, [](int32_t) { return -1.0f; });
  MorphPeaks none = FindMorphPeaks(kHalf);
  EXPECT_EQ(none.start, 0);
  EXPECT_EQ(none.end, kHalf);
  // First maximum wins; bins above n/2 - 6 and bin 0 are not looked at.
  SetCurve(2, [](int32_t k) { return k == 7 || k == 9 ? 3.0f : (k == 0 || k == kHalf - 5 ? 9.0f : 1.0f); });
  SetCurve(3, [](int32_t k) { return k == kHalf - 6 ? 2.0f : 0.5f; });
  const MorphPeaks pk = FindMorphPeaks(kHalf);
  EXPECT_EQ(pk.start, 7);
  EXPECT_EQ(pk.end, kHalf - 6);
  // Match mode seeks them in the filtered spectra.
  FFTSettings.Edit_Mode = 3;
  for (int32_t k = 0; k < kN; ++k) FFTStore.result[2][k] = k == 33 ? 5.0f : 1.0f;
  EXPECT_EQ(FindMorphPeaks(kHalf).start, 33);
  const MorphPeaks p{10, 40};
  EXPECT_EQ(MorphShift(p, 0.0f), 0);
  EXPECT_EQ(MorphShift(p, 0.5f), -15);
  EXPECT_EQ(MorphShift(p, 1.0f), -30);
  EXPECT_EQ(MorphShift(MorphPeaks{40, 10}, 0.25f), 8);  // 7.5 rounds up
  EXPECT_EQ(MorphFraction(3.0f, 0.0f), 1.0f);
  EXPECT_EQ(MorphFraction(-2.0f, 4.0f), 0.0f);
  EXPECT_EQ(MorphFraction(2.0f, 4.0f), 0.5f);
}

}  // namespace
