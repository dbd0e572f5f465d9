#pragma once
// The FFT filter's curve operations on one frame: a forward transform, a
// gain per bin for bins 0 .. n/2 - 1 (both parts of a bin multiplied, the
// Nyquist bin taking the gain of bin n/2 - 1) and the inverse transform, with the engine's twiddle
// tables. The gain comes from the curve store by Mode, Morph_Mode and
// Edit_Mode of the live settings: Edit_Mode 2 takes the filter curves,
// 3 the ratio of filtered to analysed spectrum; any other value leaves the
// frame as it is. ui thread.
#include <cstdint>

// Mode 1: FilterCurve[1] (or Result[1] / Spectrum[1]).
void ApplyStaticCurve(float* frame, int32_t n, int32_t half);
// Morph_Mode 1: from the start curve (set 2) to the end curve (set 3)
// along t / K.
void MorphCurveDirect(float* frame, int32_t n, int32_t half);
// Morph_Mode 2: the same towards the end curve shifted by s bins (1 where
// the shifted bin lies outside 1 .. n/2 - 1).
void MorphCurveCircleDirect(float* frame, int32_t n, int32_t half);
// Morph_Mode 3: the start curve shifted by s bins.
void MorphCurveCircle(float* frame, int32_t n, int32_t half);

// The operation of the live settings (Mode 1 static, Modes 2 and 3 by
// Morph_Mode; Morph_Mode 4 runs as 1); a Mode outside 1..3 leaves the frame.
void ApplyCurveOperation(float* frame, int32_t n, int32_t half);

// The morph position of the frame just processed: t / K held to 0 .. 1.
float MorphFraction(float t, float k);
// The peaks of the start and end curves of the dynamic filter (bins
// 1 .. n/2 - 6, the first maximum wins; 0 and n/2 when no value is above 0)
// and the shift s for the fraction u: floor(u * (pS - pE) + 0.5).
struct MorphPeaks {
  int32_t start = 0;
  int32_t end = 0;
};
MorphPeaks FindMorphPeaks(int32_t half);
int32_t MorphShift(const MorphPeaks& peaks, float fraction);

// Forward and inverse transforms of a frame with the engine's tables; the
// first transform of each direction after the tables were (re)made fills
// them.
void EngineForwardFFT(float* frame, int32_t n);
void EngineInverseFFT(float* frame, int32_t n);
