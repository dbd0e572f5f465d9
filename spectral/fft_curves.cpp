/*
 * Keeps each mode's spectrum, filter curve and result in FFTStore in step while the resolution,
 * the volume or a curve changes. AllocFFTFilterBuffers has to succeed first, since the edits
 * return at once while buffersReady is 0. An edit writes the curve or the result and derives the
 * other through the spectrum. Inverting a curve or taking the spectrum as one can raise the level,
 * so both end in PreventFFTClipping, which reads the result and so must come last.
 */
#include "spectral/fft_curves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "spectral/curve_store.h"
#include "spectral/fft_filter_words.h"
#include "spectral/state.h"

namespace {

// Bins of the live Resolution and of the one the plot shows.
int32_t LiveBins() { return std::max<int32_t>(FFTStore.allocatedResolution, 0) / 2; }
// The smaller of the two sizes, so that an edit stays inside the arrays while the plot still names
// a larger one: 8192 shown over 4096 allocated gives 2048 bins.
int32_t DisplayBins() {
  return std::min(std::max<int32_t>(FFTWords.displayResolution, 0), FFTStore.allocatedResolution) / 2;
}

// Clamped because it indexes the store, where slot 0 never gets memory.
int CurrentMode() { return std::clamp<int>(FFTSettings.Mode, 1, 3); }

// Clearing buffersReady tells the edits that the arrays are gone. allocatedResolution is left as
// it was, so the caller has to set it.
void FreeCurves() {
  for (int m = 0; m < 4; ++m) {
    FFTStore.spectrum[m].Free();
    FFTStore.filterCurve[m].Free();
    FFTStore.result[m].Free();
  }
  FFTTwiddleTables& t = FFTStore.twiddle;
  t.forwardSine.Free();
  t.forwardCosine.Free();
  t.inverseSine.Free();
  t.inverseCosine.Free();
  FFTStore.buffersReady = 0;
}

// A finite gain held off zero and infinity.
float Held(float v) {
  if (!std::isfinite(v)) return 1.0f;
  return v;
}

}  // namespace

// The finite test covers what the zero test lets through: a result of 1 over a spectrum of 1e-40
// overflows a float and also gives 1.
float CurveRatio(float result, float spectrum) {
  if (spectrum == 0.0f) return 1.0f;
  const float r = result / spectrum;
  return std::isfinite(r) ? r : 1.0f;
}

bool FFTAnalysisReady() {
  if (FFTSettings.Edit_Mode != 3) return true;
  if (!FFTStore.buffersReady) return false;
  const int32_t half = LiveBins();
  // One bin above 0 is proof enough of an analysis.
  const auto analysed = [half](int m) {
    const float* s = FFTStore.spectrum[m].data();
    for (int32_t k = 0; k < half; ++k)
      if (s[k] > 0.0f) return true;
    return false;
  };
  if (FFTSettings.Mode == 1) return analysed(1);
  return analysed(2) && analysed(3);
}

void ResampleFFTCurves(const float* oldCurve, const float* oldResult, int32_t oldResolution,
                       float* newResult, float* newCurve, int32_t newResolution) {
  if (oldResolution == newResolution || oldResolution <= 0 || newResolution <= 0) return;
  const int32_t newHalf = newResolution / 2, oldHalf = oldResolution / 2;
  if (newResolution > oldResolution) {
    // Whole-number ratio: from 2048 to 8192 r is 4, new bins 0 to 3 take old bin 0 and bin 4095
    // takes old bin 1023. The min only matters when the sizes are no multiples of each other.
    const int32_t r = newResolution / oldResolution;
    for (int32_t k = 0; k < newHalf; ++k) {
      newCurve[k] = oldCurve[std::min(k / r, oldHalf - 1)];
      newResult[k] = oldResult[std::min(k / r, oldHalf - 1)];
    }
    return;
  }
  // From 8192 to 2048 g is 4: new bin 0 is the mean of old bins 0 to 3, and the last one, 1023,
  // reads 4092 to 4095, still inside the old half.
  const int32_t g = oldResolution / newResolution;
  for (int32_t k = 0; k < newHalf; ++k) {
    double c = 0, s = 0;
    for (int32_t j = 0; j < g; ++j) {
      c += oldCurve[k * g + j];
      s += oldResult[k * g + j];
    }
    newCurve[k] = static_cast<float>(c / g);
    newResult[k] = static_cast<float>(s / g);
  }
}

void AllocFFTFilterBuffers() {
  const int32_t n = FFTSettings.Resolution;
  const bool first = FFTWords.firstAllocation != 0 || !FFTStore.buffersReady;
  // Set on every call, also on one that then returns without allocating.
  FFTWords.resolutionChanged = FFTStore.allocatedResolution != n ? 1 : 0;
  if (!first && !FFTWords.resolutionChanged) return;
  if (n < 2) return;
  // The old curves, kept to be resampled into the new size.
  std::vector<float> oldCurve[4], oldResult[4];
  const int32_t oldResolution = FFTStore.allocatedResolution;
  if (!first) {
    for (int m = 1; m <= 3; ++m) {
      oldCurve[m].assign(FFTStore.filterCurve[m].data(), FFTStore.filterCurve[m].data() + oldResolution / 2);
      oldResult[m].assign(FFTStore.result[m].data(), FFTStore.result[m].data() + oldResolution / 2);
    }
  }
  // The old arrays go before the new ones are requested, so from here on only the copies above
  // hold the curves. If the allocation is refused they are lost with the function's return.
  FreeCurves();
  bool ok = true;
  FFTTwiddleTables& t = FFTStore.twiddle;
  for (int m = 1; m <= 3 && ok; ++m)
    ok = FFTStore.spectrum[m].Allocate(n) && FFTStore.filterCurve[m].Allocate(n) &&
         FFTStore.result[m].Allocate(n);
  ok = ok && t.forwardSine.Allocate(n) && t.forwardCosine.Allocate(n) &&
       t.inverseSine.Allocate(n) && t.inverseCosine.Allocate(n);
  if (!ok) {
    // Nothing half made stays: the next allocation starts as a first one.
    FreeCurves();
    FFTStore.allocatedResolution = 0;
    FFTWords.firstAllocation = 1;
    return;
  }
  FFTStore.buffersReady = 1;
  // The tables are new memory after each allocation, so both fill flags are raised again.
  t.forwardFill = t.inverseFill = 1;
  const int32_t half = n / 2;
  // The spectrum is not carried over in either case. After a change of size the result therefore
  // matches curve times spectrum only once the spectrum has been refilled and the result
  // recomputed.
  if (first) {
    for (int m = 1; m <= 3; ++m)
      std::fill(FFTStore.filterCurve[m].data(), FFTStore.filterCurve[m].data() + half, 1.0f);
  } else {
    for (int m = 1; m <= 3; ++m)
      ResampleFFTCurves(oldCurve[m].data(), oldResult[m].data(), oldResolution,
                        FFTStore.result[m].data(), FFTStore.filterCurve[m].data(), n);
  }
  FFTStore.allocatedResolution = n;
  FFTWords.firstAllocation = 0;
}

void RecomputeFFTResults() {
  if (!FFTStore.buffersReady) return;
  const int32_t half = LiveBins();
  for (int m = 1; m <= 3; ++m) {
    float* r = FFTStore.result[m].data();
    const float* c = FFTStore.filterCurve[m].data();
    const float* s = FFTStore.spectrum[m].data();
    for (int32_t k = 0; k < half; ++k) r[k] = c[k] * s[k];
  }
}

void ApplyFFTVolume() {
  if (!FFTStore.buffersReady) return;
  const float a = static_cast<float>(std::pow(10.0, FFTSettings.Vol * 0.05));
  // Volold is the gain already contained in the curves. An unusable one is replaced by the new
  // gain, which leaves the curves as they are.
  if (!(std::isfinite(Volold) && Volold > 0.0f)) Volold = a;
  if (a != Volold) {
    const int32_t half = DisplayBins();
    // Going from 0 to 6 dB turns a gain of 1 into about 1.995; going back to 0 divides that out
    // again.
    const float undo = 1.0f / Volold;
    for (int m = 1; m <= 3; ++m) {
      float* c = FFTStore.filterCurve[m].data();
      for (int32_t k = 0; k < half; ++k) c[k] = c[k] * undo * a;
    }
    Volold = a;
  }
  RecomputeFFTResults();
}

void PreventFFTClipping() {
  if (!FFTStore.buffersReady) return;
  const int m = CurrentMode();
  const int32_t half = DisplayBins();
  const double v = std::pow(10.0, FFTSettings.Vol * 0.05);
  double a = 0, s1 = 0, s3 = 0;
  for (int32_t k = 0; k < half; ++k) {
    // The volume's own gain is taken out of the sum, so a level raised through Vol alone is not
    // scaled back here.
    a += FFTStore.result[m][k] / v;
    s1 += FFTStore.spectrum[1][k];
    s3 += FFTStore.spectrum[3][k];
  }
  if (!(a > 0)) return;
  // With spectrum sums of 100 and 80 and a result sum of 200, w is 0.5 and each result bin is
  // halved. The negated tests around it also return on a NaN.
  const double w = std::max(s1, s3) / a;
  if (!(w < 1.0)) return;
  for (int32_t k = 0; k < half; ++k) {
    float& r = FFTStore.result[m][k];
    r = static_cast<float>(r * w);
    FFTStore.filterCurve[m][k] = CurveRatio(r, FFTStore.spectrum[m][k]);
  }
}

namespace {

void UpdateModes(int last) {
  if (!FFTStore.buffersReady) return;
  const int32_t half = LiveBins();
  // Under Edit_Mode 2 the curve leads and the result follows; under 3 the result leads. Any other
  // value changes nothing.
  if (FFTSettings.Edit_Mode == 2) {
    for (int m = 1; m <= last; ++m)
      for (int32_t k = 0; k < half; ++k)
        FFTStore.result[m][k] = FFTStore.filterCurve[m][k] * FFTStore.spectrum[m][k];
  } else if (FFTSettings.Edit_Mode == 3) {
    for (int32_t k = 0; k < half; ++k) {
      // Mode 1's curve alone tells whether anything was drawn at the bin.
      const bool flat = FFTStore.filterCurve[1][k] == 1.0f;
      // The modes are the inner loop because mode 1 may rewrite its own curve here. With the loops
      // swapped, modes 2 and 3 would test the new ratio instead of the old gain.
      for (int m = 1; m <= last; ++m) {
        if (flat)
          FFTStore.result[m][k] = FFTStore.spectrum[m][k];
        else
          FFTStore.filterCurve[m][k] = CurveRatio(FFTStore.result[m][k], FFTStore.spectrum[m][k]);
      }
    }
  }
}

}  // namespace

void UpdateFFTResult() { UpdateModes(3); }
void UpdateFFTResultStatic() { UpdateModes(1); }

void InvertFFTFilter() {
  if (!FFTStore.buffersReady) return;
  const int m = CurrentMode();
  const int32_t half = DisplayBins();
  // A bin filtered out entirely comes back at the top of the filter scale.
  const float top = static_cast<float>(std::pow(10.0, FFTSettings.Max_Range / 20.0));
  for (int32_t k = 0; k < half; ++k) {
    float& c = FFTStore.filterCurve[m][k];
    // A gain of 2 becomes 0.5, and a gain of 0 under a Max_Range of 20 becomes 10. A gain so small
    // that its reciprocal overflows comes back as 1.
    c = c == 0.0f ? top : Held(1.0f / c);
    FFTStore.result[m][k] = c * FFTStore.spectrum[m][k];
  }
  PreventFFTClipping();
}

void ResetFFTFilterCurve() {
  if (!FFTStore.buffersReady) return;
  const int m = CurrentMode();
  const int32_t half = DisplayBins();
  // Both arrays are written, so the bins agree whichever of the two the Edit_Mode treats as
  // leading.
  for (int32_t k = 0; k < half; ++k) {
    FFTStore.result[m][k] = FFTStore.spectrum[m][k];
    FFTStore.filterCurve[m][k] = 1.0f;
  }
}

void AnalysisToFilter() {
  if (!FFTStore.buffersReady) return;
  const int m = CurrentMode();
  const int32_t half = DisplayBins();
  // The result becomes the square of the spectrum, a bin of 3 giving 9, which is why the clipping
  // step has to follow.
  std::copy(FFTStore.spectrum[m].data(), FFTStore.spectrum[m].data() + half, FFTStore.filterCurve[m].data());
  RecomputeFFTResults();
  PreventFFTClipping();
}
