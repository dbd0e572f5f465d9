#pragma once
// The spectral filter bank: a weighted overlap-add bank whose analysis
// window (a Hamming-windowed sinc up to four FFT lengths long) is folded
// modulo n into each frame; the frame is worked on in the frequency domain
// (the FFT filter's curves, or the noise reduction's frame operation),
// unfolded through the synthesis window and added into an output ring.
// Every output sample is divided by the bank's own gain, measured on a
// constant input. Offline it filters a span of one or two channels in
// place; in real time it produces one play buffer per call from a range
// that plays as a loop. ui thread.
#include <cstdint>

#include "spectral/filter_bank_state.h"

struct SampleInfo;

extern FilterBankState& TheFilterBank;

// The row of the configuration for a precision (10, 8, 2, 3, 4, 5, 7) and
// FFT size; false for a precision that configures nothing.
bool FilterBankConfigFor(int32_t precision, int32_t n, FilterBankConfig* config);
// Frames a real-time buffer of blockLength values needs at most.
int32_t FilterBankFramesPerBuffer(const FilterBankConfig& config, int32_t blockLength);
// The frame count K of a run over length samples (F * length / W - 1),
// held to at least 1.
int64_t FilterBankFrameCount(const FilterBankConfig& config, int64_t length);

// w(0) = 1, w(+-i) = 0.54 + 0.46 cos(i * pi / L) for i = 1 .. L; centre
// points into an array of 2L + 1 floats.
void MakeHammingWindow(float* centre, int32_t half);
// The analysis and synthesis windows of the bank's configuration.
void BuildFilterBankWindows();
// Runs the bank's frames without a transform on a constant input and keeps
// what it emits as the gain curve; clears the rings afterwards.
void MeasureFilterBankGain();

// Makes the buffers of a configuration (unless they are made), builds the
// windows and measures the gain; false when memory is short.
bool PrepareFilterBank(const FilterBankConfig& config);

// Zeroes every size, position and counter (the next run rebuilds).
void ResetFilterBankState();
// Gives the bank's buffers back (allocation word -2).
void FreeFilterBankBuffers();

// The filter pass for precisions 3 and above. filterType 1 applies the FFT
// filter's curves, 3 the stored noise-reduction frame operation, any other
// value leaves the frames. channels is 2 for an interleaved stereo track;
// with trackCount 2 and one channel per track, second is the other
// channel's track. Offline it filters [start, start + length) in place and
// returns 1, or 0 when stopped (the span is then as it was) or when a
// sample pointer cannot be made; in real time (FFTRealtime) it leaves
// FFTBlockLength values in the curve store's real-time output. A buffer
// that cannot be allocated, a precision outside the table or curves that
// do not fit the resolution: 1 and nothing processed.
int RunFilterBank(SampleInfo* first, SampleInfo* second, int32_t filterType, int32_t ringFlag,
                  int32_t reserved, int32_t progress, int32_t trackCount, int32_t length,
                  int32_t start, int32_t readBound, int32_t channels, int32_t channels2,
                  int32_t offset, int32_t offset2);
