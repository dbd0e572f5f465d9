#pragma once
// The extremes of sample buffers that the overview levels, the recorder and
// the meters take their peaks from: one pass of SSE2 min/max over the data
// (a plain loop where the target has no SSE2). Every function continues the
// extremes it is given, so a group split over several runs comes out as if
// it were one; the results are those of the plain comparison loops, value for
// value (floats: a NaN is never taken, as std::max and std::min skip it).
// Any thread; no allocation.
#include <cstdint>

void MinMax8(const int8_t* v, int64_t n, int8_t* lo, int8_t* hi);
void MinMax16(const int16_t* v, int64_t n, int16_t* lo, int16_t* hi);
void MinMaxF(const float* v, int64_t n, float* lo, float* hi);
// Interleaved stereo: lo[0], hi[0] for the left channel, lo[1], hi[1] for
// the right; frames of two values.
void MinMaxStereo16(const int16_t* v, int64_t frames, int16_t lo[2], int16_t hi[2]);

// The magnitude of 16-bit extremes: -32768 counts as 32767.
inline int32_t Magnitude16(int32_t lo, int32_t hi) {
  const int32_t neg = lo < -32767 ? 32767 : -lo;
  return hi > neg ? hi : neg;
}

// One peak magnitude per group of 128 16-bit values (the last group may be
// shorter), each group starting from 0: ceil(n / 128) values into out.
void GroupPeaks16(const int16_t* v, int64_t n, int32_t* out);
// Its variants, value for value the same: GroupPeaks16 takes the wide one
// where the processor runs it (HasWideVectors), which alone may call it.
void GroupPeaks16Baseline(const int16_t* v, int64_t n, int32_t* out);
void GroupPeaks16Avx2(const int16_t* v, int64_t n, int32_t* out);
