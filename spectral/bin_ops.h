#pragma once
// Operations on the per-bin gains of one FFT frame (bins 0 .. n/2, n the
// frame's power-of-two length) that keep spectral subtraction from leaving
// isolated tonal residues, and smooth a curve for display. No allocation,
// no state: each is one pass, cheap enough for every frame of a real-time
// refill. ui thread.
#include <cstdint>

// A gain at or below this floor is closed, one above twice it is open.
constexpr float kClosedBinGain = 0.00001f;

// Closes a lone open bin, or a lone pair of open bins, between closed
// neighbours whose residual level lies below the threshold (dB): a single
// bin below threshold + 90 dB, a pair (first level plus half the second)
// below threshold + 85 dB. Reads `in` and `levels`, writes `out`, which
// holds the same gains as `in` on entry; the lowest 2 (n / 128) bins and
// bins n/2 - 2, n/2 - 1 get the input's values.
void SuppressIsolatedBins(const float* in, float* out, const float* levels, int32_t n,
                          int32_t thresholdDb);

// Smooths across frequency: means of overlapping groups of 2 w bins joined by
// straight lines; the lowest n / 128 + 1 bins keep the input. `out` holds a
// copy of `in` on entry; bins past the last group's mean keep it. A width
// below 1 leaves `out` as given. Returns n / 128.
int32_t SmoothBinsWide(const float* in, float* out, int32_t n, int32_t width);

// The same with disjoint groups of w bins; the lowest n / 64 + 1 bins keep
// the input. Returns n / 64.
int32_t SmoothBins(const float* in, float* out, int32_t n, int32_t width);

// Smooths across time, bins 0 .. n/2 - 1: a gain that rises (or stays) keeps
// rise / 102 of the held one, a gain that falls fall / 100 of it; the result
// goes to `out` and becomes the held gain. Coefficients are held to 0..100
// (beyond, the gains would grow without bound).
void SmoothBinsOverTime(const float* gains, float* out, float* held, int32_t n, float fall,
                        float rise);
