// The FFT filter's curve store: allocation and resampling, and the edits
// the dialogs make on the curves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/base/prim.h"
#include "spectral/curve_store.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_filter_words.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

// Checks the three filter curves, one per mode, that live in the global curve store beside a
// spectrum and a result for the same mode. A test allocates the store, fills it with known values,
// calls one edit and reads the arrays back, since the edits work on globals and return nothing
// that is tested here. Through most edits runs one relation, result = curve x spectrum, and the
// tests watch which of the three gives way. Allocation has to come first, because an empty store
// leaves the edits nothing to change.
class FFTCurvesTest : public SpectralTest {
 protected:
  // Raising firstAllocation makes the store start flat instead of resampling what an earlier test
  // left. A failed ASSERT here ends only this helper, and the calling test would run on.
  void Allocate(int32_t n) {
    FFTSettings.Resolution = n;
    FFTWords.displayResolution = n;
    FFTWords.firstAllocation = 1;
    AllocFFTFilterBuffers();
    ASSERT_EQ(FFTStore.buffersReady, 1);
  }
  // Spectra and curves with a shape per mode.
  void Shape() {
    const int32_t half = FFTSettings.Resolution / 2;
    for (int m = 1; m <= 3; ++m)
      for (int32_t k = 0; k < half; ++k) {
        // Neither array holds a 0, so reciprocals and quotients stay finite: in mode 1 the
        // spectrum runs from 1 to 7 and the curve from 0.25 to 2.25.
        FFTStore.spectrum[m][k] = 1.0f + (k % 7) * m;
        FFTStore.filterCurve[m][k] = 0.25f + 0.5f * float(k % 5) / m;
      }
    RecomputeFFTResults();
  }
};

TEST_F(FFTCurvesTest, FirstAllocationIsFlatAndAResolutionChangeResamplesTheCurves) {
  Allocate(2048);
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(FFTStore.filterCurve[m][0], 1.0f);
    EXPECT_EQ(FFTStore.filterCurve[m][1023], 1.0f);
    EXPECT_EQ(FFTStore.spectrum[m][5], 0.0f);
    EXPECT_EQ(FFTStore.result[m][5], 0.0f);
  }
  for (int32_t k = 0; k < 1024; ++k) {
    // A ramp makes the source of a resampled bin readable from its value; the result gets twice
    // the ramp so that a mix-up of the two arrays would show.
    FFTStore.filterCurve[2][k] = float(k);
    FFTStore.result[2][k] = float(2 * k);
  }
  FFTSettings.Resolution = 4096;
  AllocFFTFilterBuffers();
  EXPECT_EQ(FFTWords.resolutionChanged, 1);
  ASSERT_EQ(FFTStore.allocatedResolution, 4096);
  // Growing repeats every bin...
  for (int32_t k : {0, 1, 2, 3, 1000, 2047}) {
    EXPECT_EQ(FFTStore.filterCurve[2][k], float(k / 2)) << k;
    EXPECT_EQ(FFTStore.result[2][k], float(2 * (k / 2))) << k;
  }
  // ...and shrinking back averages the pairs it made: the curve returns.
  FFTSettings.Resolution = 2048;
  AllocFFTFilterBuffers();
  // Bins 2k and 2k + 1 both held k, so their mean is exactly k and the comparison needs no
  // tolerance.
  for (int32_t k : {0, 1, 511, 1023}) EXPECT_EQ(FFTStore.filterCurve[2][k], float(k)) << k;
  // Shrinking a curve that varies inside a pair takes the mean.
  FFTStore.filterCurve[1][0] = 1.0f;
  FFTStore.filterCurve[1][1] = 3.0f;
  FFTSettings.Resolution = 1024;
  AllocFFTFilterBuffers();
  EXPECT_EQ(FFTStore.filterCurve[1][0], 2.0f);
  // The same resolution changes nothing.
  FFTStore.filterCurve[1][3] = 7.0f;
  AllocFFTFilterBuffers();
  EXPECT_EQ(FFTWords.resolutionChanged, 0);
  EXPECT_EQ(FFTStore.filterCurve[1][3], 7.0f);
}

TEST_F(FFTCurvesTest, ARefusedAllocationLeavesTheStoreEmptyAndTheNextStartsAfresh) {
  Allocate(2048);
  FFTStore.filterCurve[1][10] = 0.5f;
  FFTSettings.Resolution = 8192;
  // The limit leaves 98304 bytes beyond what is in use, too little for resolution 8192. It is put
  // back to 0 straight after the call, otherwise the later retry would be refused as well.
  MemoryLimits[MEMTYPE_TEMP] = MemoryTotals[MEMTYPE_TEMP] + 8192 * 4 * 3;
  AllocFFTFilterBuffers();
  MemoryLimits[MEMTYPE_TEMP] = 0;
  EXPECT_EQ(FFTStore.buffersReady, 0);
  EXPECT_TRUE(FFTStore.filterCurve[1].empty());
  EXPECT_TRUE(FFTStore.spectrum[1].empty());
  EXPECT_TRUE(FFTStore.twiddle.forwardSine.empty());
  // The edits find nothing to work on.
  ApplyFFTVolume();
  InvertFFTFilter();
  UpdateFFTResult();
  AllocFFTFilterBuffers();
  ASSERT_EQ(FFTStore.buffersReady, 1);
  // The 0.5 drawn before the refusal is gone: there was no old curve left to resample, so the
  // retry starts flat up to bin 4095, the last of 8192 / 2.
  EXPECT_EQ(FFTStore.filterCurve[1][10], 1.0f);
  EXPECT_EQ(FFTStore.filterCurve[3][4095], 1.0f);
}

TEST_F(FFTCurvesTest, VolumeUpAndBackRestoresTheCurves) {
  Allocate(2048);
  Shape();
  const std::vector<float> before(FFTStore.filterCurve[3].data(), FFTStore.filterCurve[3].data() + 1024);
  FFTSettings.Vol = 6.0f;
  ApplyFFTVolume();
  // Volold keeps the linear gain now contained in the curves, 10^(6/20) = 1.995 for 6 dB. The next
  // call scales by new gain over old, which is how going back to 0 dB undoes the first change.
  EXPECT_NEAR(Volold, std::pow(10.0, 0.3), 1e-6);
  EXPECT_NEAR(FFTStore.filterCurve[3][1], before[1] * std::pow(10.0, 0.3), 1e-5);
  EXPECT_NEAR(FFTStore.result[3][1], FFTStore.filterCurve[3][1] * FFTStore.spectrum[3][1], 1e-5);
  FFTSettings.Vol = 0.0f;
  ApplyFFTVolume();
  for (int32_t k = 0; k < 1024; ++k) ASSERT_NEAR(FFTStore.filterCurve[3][k], before[k], 1e-6) << k;
  // A gain the file could not give (0) is taken as the current one, never divided by.
  Volold = 0.0f;
  FFTSettings.Vol = -6.0f;
  ApplyFFTVolume();
  EXPECT_TRUE(std::isfinite(FFTStore.filterCurve[3][1]));
}

TEST_F(FFTCurvesTest, PreventClippingOnlyLowersAndKeepsTheRatio) {
  Allocate(2048);
  Shape();
  struct {
    float gain;
    bool lowered;
  } rows[] = {{0.5f, false}, {1.0f, false}, {4.0f, true}};
  // With gain 4 the result sums to four times the spectrum and is brought down to the spectrum's
  // own sum. Gains 0.5 and 1 do not exceed it, so those results must stay exactly as they were.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.gain);
    FFTSettings.Mode = 1;
    for (int32_t k = 0; k < 1024; ++k) FFTStore.filterCurve[1][k] = r.gain;
    for (int32_t k = 0; k < 1024; ++k) FFTStore.spectrum[3][k] = 0.5f;
    RecomputeFFTResults();
    std::vector<float> before(FFTStore.result[1].data(), FFTStore.result[1].data() + 1024);
    PreventFFTClipping();
    double sumR = 0, sumS = 0;
    for (int32_t k = 0; k < 1024; ++k) {
      ASSERT_LE(FFTStore.result[1][k], before[size_t(k)]);
      sumR += FFTStore.result[1][k];
      sumS += FFTStore.spectrum[1][k];
      // Curve and result have to be lowered together; scaling just one would break their relation
      // to the spectrum.
      ASSERT_NEAR(FFTStore.filterCurve[1][k] * FFTStore.spectrum[1][k], FFTStore.result[1][k], 1e-4);
    }
    if (r.lowered)
      EXPECT_NEAR(sumR, sumS, sumS * 1e-4);
    else
      EXPECT_EQ(FFTStore.result[1][7], before[7]);
  }
}

TEST_F(FFTCurvesTest, InvertTwiceRestoresAndAZeroGainBecomesTheTopOfTheScale) {
  Allocate(2048);
  Shape();
  FFTSettings.Mode = 2;
  // A flat spectrum in mode 3 so clipping cannot touch the comparison.
  for (int32_t k = 0; k < 1024; ++k) FFTStore.spectrum[3][k] = 1e6f;
  const std::vector<float> before(FFTStore.filterCurve[2].data(), FFTStore.filterCurve[2].data() + 1024);
  InvertFFTFilter();
  // Inversion takes the reciprocal bin by bin: Shape gives mode 2 a gain of 0.25 + 0.5 x 1 / 2 =
  // 0.5 at bin 1, which turns into 2 and then back into 0.5.
  EXPECT_NEAR(FFTStore.filterCurve[2][1], 1.0f / before[1], 1e-6);
  InvertFFTFilter();
  for (int32_t k = 0; k < 1024; ++k) ASSERT_NEAR(FFTStore.filterCurve[2][k], before[k], 1e-6) << k;
  FFTStore.filterCurve[2][9] = 0.0f;
  FFTSettings.Max_Range = 30;
  InvertFFTFilter();
  // A gain of 0 has no reciprocal, so the top of the range stands in: 30 dB is 10^(30/20) = 31.6.
  EXPECT_NEAR(FFTStore.filterCurve[2][9], std::pow(10.0, 1.5), 1e-3);
  ResetFFTFilterCurve();
  EXPECT_EQ(FFTStore.filterCurve[2][9], 1.0f);
  EXPECT_EQ(FFTStore.result[2][9], FFTStore.spectrum[2][9]);
}

TEST_F(FFTCurvesTest, UpdateResultKeepsTheInvariantOfEachEditMode) {
  Allocate(2048);
  Shape();
  // Edit_Mode 2: the results follow the curves.
  FFTSettings.Edit_Mode = 2;
  FFTStore.filterCurve[2][3] = 3.0f;
  UpdateFFTResult();
  EXPECT_EQ(FFTStore.result[2][3], 3.0f * FFTStore.spectrum[2][3]);
  // Edit_Mode 3: the curves follow the results where mode 1 was drawn,
  // the results the spectra where it is flat.
  FFTSettings.Edit_Mode = 3;
  // Bin 3 counts as drawn because mode 1's gain differs from 1. Its spectra are 4 and 7, so the
  // gains become 2 / 4 = 0.5 in mode 1 and 6 / 7 in mode 2. Bin 4 is flat, so the 99 gives way to
  // the spectrum's 9.
  FFTStore.filterCurve[1][3] = 0.5f;
  FFTStore.result[1][3] = 2.0f;
  FFTStore.result[2][3] = 6.0f;
  FFTStore.filterCurve[1][4] = 1.0f;
  FFTStore.result[2][4] = 99.0f;
  // A spectrum bin of 0 (nothing analysed) gives gain 1, never a NaN.
  FFTStore.filterCurve[1][5] = 0.5f;
  FFTStore.spectrum[3][5] = 0.0f;
  FFTStore.result[3][5] = 0.0f;
  UpdateFFTResult();
  EXPECT_NEAR(FFTStore.filterCurve[1][3], 2.0f / FFTStore.spectrum[1][3], 1e-6);
  EXPECT_NEAR(FFTStore.filterCurve[2][3], 6.0f / FFTStore.spectrum[2][3], 1e-6);
  EXPECT_EQ(FFTStore.result[2][4], FFTStore.spectrum[2][4]);
  EXPECT_EQ(FFTStore.filterCurve[3][5], 1.0f);
  // The Static form touches mode 1 only.
  FFTStore.filterCurve[1][6] = 0.5f;
  FFTStore.result[1][6] = 8.0f;
  FFTStore.result[2][6] = 8.0f;
  // Mode 2 has a changed result at this bin too, so an update that reached past mode 1 would alter
  // the gain kept here.
  const float keep = FFTStore.filterCurve[2][6];
  UpdateFFTResultStatic();
  EXPECT_NEAR(FFTStore.filterCurve[1][6], 8.0f / FFTStore.spectrum[1][6], 1e-6);
  EXPECT_EQ(FFTStore.filterCurve[2][6], keep);
  EXPECT_EQ(CurveRatio(1.0f, 0.0f), 1.0f);
}

TEST_F(FFTCurvesTest, AnalysisToFilterCopiesTheCurrentSpectrum) {
  Allocate(2048);
  Shape();
  for (int32_t k = 0; k < 1024; ++k) FFTStore.spectrum[3][k] = 1e6f;
  FFTSettings.Mode = 2;
  AnalysisToFilter();
  EXPECT_EQ(FFTStore.filterCurve[2][6], FFTStore.spectrum[2][6]);
  // The spectrum serves as the gain and is then applied to itself: 1 + 6 x 2 = 13 at bin 6, so the
  // result is 169.
  EXPECT_EQ(FFTStore.result[2][6], FFTStore.spectrum[2][6] * FFTStore.spectrum[2][6]);
}

}  // namespace
