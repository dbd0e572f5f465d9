#pragma once
// The convolution effect: the span of a project convolved with the sample
// data of another open physical project (up to 1048572 frames), scaled by a
// level in dB, with a share of the unprocessed signal mixed in. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;

struct ConvolutionSettings {
  int16_t cv_Db = -10;  // -40..20
  int32_t cv_Orig = 0;  // 0..100
  int32_t cv_Preset = 0;
  // The hall values the presets set and the dialog shows (251, 303, 304,
  // 254, 258); the convolution does not use them.
  int32_t hall[5] = {100, 100, 100, 0, 0};
};
ConvolutionSettings& TheConvolutionSettings();

// The longest impulse used, in frames.
constexpr int32_t kMaxConvolutionImpulse = 1048572;

// Block length P and FFT length F for an impulse of n frames.
struct ConvolutionSizes {
  int32_t block = 0;
  int32_t fft = 0;
};
ConvolutionSizes ConvolutionSizesFor(int32_t impulseFrames);

// Refuses, before anything changes, a layout outside the table (the new
// message) and an impulse without data (210). 1 when the run may go on.
int CheckConvolution(ProjektInfo* projekt, ProjektInfo* impulse);

// Frames [start, end) of every track convolved with the impulse project.
// 1 done; 0 refused (as CheckConvolution), aborted or a pointer failed.
int ConvolveProjekt(ProjektInfo* projekt, ProjektInfo* impulse, int32_t start, int32_t end);

// One channel: frames [start, start + length) of target (stride, offset)
// with impulseLength frames of impulse (stride, offset). 1, or 0 when
// aborted or a pointer could not be had.
int ConvolveTrack(SampleInfo* target, SampleInfo* impulse, int32_t start, int32_t length, int32_t impulseLength,
                  int impulseStride, int targetStride, int impulseOffset, int targetOffset);
