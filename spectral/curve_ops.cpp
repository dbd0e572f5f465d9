#include "spectral/curve_ops.h"

#include <cmath>

#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_curves.h"
#include "spectral/fft/fft.h"

namespace {

// The gain of bin k under Edit_Mode 2 or 3 for curve set m.
inline float CurveGain(int m, int32_t k) {
  if (FFTSettings.Edit_Mode == 2) return FFTStore.filterCurve[m][k];
  // A bin nothing was analysed in passes as it is, never as silence or an
  // infinity.
  return CurveRatio(FFTStore.result[m][k], FFTStore.spectrum[m][k]);
}

inline bool EditModeFilters() { return FFTSettings.Edit_Mode == 2 || FFTSettings.Edit_Mode == 3; }

inline void ScaleBin(float* frame, int32_t k, float g) {
  frame[2 * k] *= g;
  frame[2 * k + 1] *= g;
}

// The Nyquist bin takes the gain of the bin below it: left as it was, it
// passes what the curve stops at the top of the band (a tone a few bins
// below it leaks into it through the bank's window).
inline void ScaleNyquist(float* frame, int32_t half, float below) {
  if (half > 0) ScaleBin(frame, half, below);
}

// The start and end curves' values that the peaks are sought in.
inline float PeakCurve(int m, int32_t k) {
  return FFTSettings.Edit_Mode == 3 ? FFTStore.result[m][k] : FFTStore.filterCurve[m][k];
}

int32_t FirstPeak(int m, int32_t half, int32_t none) {
  int32_t at = none;
  float best = 0.0f;
  for (int32_t k = 1; k <= half - 6; ++k) {
    const float v = PeakCurve(m, k);
    if (v > best) {
      best = v;
      at = k;
    }
  }
  return at;
}

// t after this frame's step, as a fraction of the run.
float NextMorphFraction() {
  MorphPosition += 1.0f;
  return MorphFraction(MorphPosition, MorphSteps);
}

}  // namespace

float MorphFraction(float t, float k) {
  if (!(k >= 1.0f)) k = 1.0f;
  const float u = t / k;
  if (!(u > 0.0f)) return 0.0f;
  return u < 1.0f ? u : 1.0f;
}

MorphPeaks FindMorphPeaks(int32_t half) {
  return MorphPeaks{FirstPeak(2, half, 0), FirstPeak(3, half, half)};
}

int32_t MorphShift(const MorphPeaks& peaks, float fraction) {
  return static_cast<int32_t>(
      std::floor(static_cast<double>(fraction) * (peaks.start - peaks.end) + 0.5));
}

void EngineForwardFFT(float* frame, int32_t n) {
  FFTTwiddleTables& t = FFTStore.twiddle;
  RealFFTEx(frame, n, t.forwardSine.data(), t.forwardCosine.data(), t.forwardFill);
  t.forwardFill = 0;
}

void EngineInverseFFT(float* frame, int32_t n) {
  FFTTwiddleTables& t = FFTStore.twiddle;
  InverseRealFFTEx(frame, n, t.inverseSine.data(), t.inverseCosine.data(), t.inverseFill);
  t.inverseFill = 0;
}

void ApplyStaticCurve(float* frame, int32_t n, int32_t half) {
  if (!EditModeFilters()) return;
  EngineForwardFFT(frame, n);
  float g = 1.0f;
  if (FFTSettings.Edit_Mode == 2) {
    const float* c = FFTStore.filterCurve[1].data();
    for (int32_t k = 0; k < half; ++k) ScaleBin(frame, k, g = c[k]);
  } else {
    const float* r = FFTStore.result[1].data();
    const float* s = FFTStore.spectrum[1].data();
    for (int32_t k = 0; k < half; ++k) ScaleBin(frame, k, g = CurveRatio(r[k], s[k]));
  }
  ScaleNyquist(frame, half, g);
  EngineInverseFFT(frame, n);
}

void MorphCurveDirect(float* frame, int32_t n, int32_t half) {
  if (!EditModeFilters()) return;
  const float u = NextMorphFraction();
  EngineForwardFFT(frame, n);
  float g = 1.0f;
  for (int32_t k = 0; k < half; ++k) {
    const float a = CurveGain(2, k);
    const float b = CurveGain(3, k);
    ScaleBin(frame, k, g = a + (b - a) * u);
  }
  ScaleNyquist(frame, half, g);
  EngineInverseFFT(frame, n);
}

void MorphCurveCircleDirect(float* frame, int32_t n, int32_t half) {
  if (!EditModeFilters()) return;
  const float u = NextMorphFraction();
  const int32_t s = MorphShift(FindMorphPeaks(half), u);
  EngineForwardFFT(frame, n);
  float g = 1.0f;
  for (int32_t k = 0; k < half; ++k) {
    const float a = CurveGain(2, k);
    const int64_t ks = static_cast<int64_t>(k) + s;
    const float b = (ks >= 1 && ks <= half - 1) ? CurveGain(3, static_cast<int32_t>(ks)) : 1.0f;
    ScaleBin(frame, k, g = a + (b - a) * u);
  }
  ScaleNyquist(frame, half, g);
  EngineInverseFFT(frame, n);
}

void MorphCurveCircle(float* frame, int32_t n, int32_t half) {
  if (!EditModeFilters()) return;
  const float u = NextMorphFraction();
  const int32_t s = MorphShift(FindMorphPeaks(half), u);
  EngineForwardFFT(frame, n);
  float g = 1.0f;
  for (int32_t k = 0; k < half; ++k) {
    const int64_t ks = static_cast<int64_t>(k) + s;
    const int32_t at = (ks >= 1 && ks <= half - 1) ? static_cast<int32_t>(ks) : k;
    ScaleBin(frame, k, g = CurveGain(2, at));
  }
  ScaleNyquist(frame, half, g);
  EngineInverseFFT(frame, n);
}

void ApplyCurveOperation(float* frame, int32_t n, int32_t half) {
  switch (FFTSettings.Mode) {
    case 1:
      ApplyStaticCurve(frame, n, half);
      return;
    case 2:
    case 3:
      switch (FFTSettings.Morph_Mode) {
        case 2:
          MorphCurveCircleDirect(frame, n, half);
          return;
        case 3:
          MorphCurveCircle(frame, n, half);
          return;
        default:  // 1, and 4, whose own filter was never finished
          MorphCurveDirect(frame, n, half);
          return;
      }
    default:
      return;
  }
}
