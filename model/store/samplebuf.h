#pragma once
// Buffer routines of the playback and record engine: peaks, extremes, the
// widening of stored samples to 16-bit output and the disk test of a project.
// Plain loops over raw buffers: no allocation, nothing but the count checked.
// ui thread (called while the engine fills a buffer).
#include <cstdint>

struct SampleInfo;

// The peak of n >= 1 samples: the larger of the maximum and minus the
// minimum; a minimum of -32768 gives 32767.
int16_t GetPeak16(const int16_t* buffer, int32_t count);

// Extremes of an interleaved stereo buffer; count holds the values of both
// channels (at least 2).
void GetMinMaxStereo16(const int16_t* buffer, int32_t count, int16_t* maxLeft, int16_t* minLeft,
                       int16_t* maxRight, int16_t* minRight);

// How the play ratio of the project being played expands its samples: every
// step-th source sample is taken; with a repeat count above 1 each sample is
// output that many times instead, interpolated towards its successor when
// interpolate is set. The engine plays at 1:1.
struct PlayExpansion {
  int32_t step = 1;
  int32_t repeat = 1;
  bool interpolate = false;
};

// Widen count source samples of the sample's bit depth b to 16 bits (shifted
// left by 16 - b). Give the number of output samples written.
int32_t Unpack8To16(const SampleInfo* sample, const int8_t* source, int16_t* output, int32_t count,
                    const PlayExpansion& expansion = {});
int32_t Unpack16(const SampleInfo* sample, const int16_t* source, int16_t* output, int32_t count,
                 const PlayExpansion& expansion = {});
// Unsigned 8-bit file data: (u - 128) shifted left by 16 - b.
void Unsigned8To16(const SampleInfo* sample, const uint8_t* source, int16_t* output, int32_t count);

// Clears byteCount bytes.
void ZeroShorts(void* buffer, int64_t byteCount);
