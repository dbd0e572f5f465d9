#pragma once
// The FFT filter engine: its one entry runs the analysis pass (the averaged
// magnitude spectrum of a stretch of one channel into Spectrum[Mode]) or
// the filter pass (the filter bank for precisions 3 and above, the older
// block filter for 0 to 2), offline over a span or in real time for one
// play buffer. ui thread.
#include <cstdint>

#include "spectral/settings.h"

struct SampleInfo;

// pass 0 analyses, 1 filters. Positions and lengths in frames; readBound:
// the source's frame count (nothing at or after it is read). analysedLength
// is checked against the resolution, and only when it equals length does
// the analysis poll Escape. The channel counts are 2 for an interleaved
// stereo track (the analysis then reads the value at its offset). The
// filter type is the one SetFFTFilterType stored.
// Returns 1 done (also when nothing could be done: a precision or
// resolution that configures nothing, curves or buffers that are missing),
// 0 when the user stopped an offline pass (a filtered span is then as it
// was) or a sample pointer cannot be made.
int ProcessFFTFilter(int32_t pass, SampleInfo* first, SampleInfo* second, int32_t start,
                     int32_t length, int32_t analysedLength, int32_t readBound, int32_t progress,
                     int32_t trackCount, int32_t analysisChannels, int32_t filterChannels,
                     int32_t analysisOffset, int32_t blockOffset);

// The analysis pass alone: 1, or 0 when stopped or a pointer cannot be
// made.
int AnalyseSpectrum(SampleInfo* track, int32_t start, int32_t length, int32_t readBound,
                    int32_t analysedLength, int32_t progress, int32_t trackCount,
                    int32_t channels, int32_t offset);

// The block filter of precisions 0 to 2 over one channel (the offset
// channel of an interleaved pair, or the one track).
int RunBlockFilter(SampleInfo* track, SampleInfo* second, int32_t trackCount, int32_t start,
                   int32_t length, int32_t readBound, int32_t channels, int32_t offset,
                   int32_t precision);
// Gives the block filter's buffers back (allocation word -1).
void FreeBlockFilterBuffers();

// Unless the dialog keeps them: the curve arrays, the twiddle tables and the
// real-time output, and when no run is busy the filter bank's and the block
// filter's buffers.
namespace spectral {
void FreeFFTFilterBuffers();
}  // namespace spectral

// True for the precisions that configure a filter (0 to 5, 7, 8, 10).
bool IsFilterPrecision(int32_t precision);
// True for the FFT sizes the engine runs: powers of two from 256 to 131072.
bool IsFilterResolution(int32_t n);

// The dialog's snapshot of the settings: every field but Mode.
void SaveFFTFilterSettings(FFTFilterSettings* snapshot, const FFTFilterSettings& live);
void RestoreFFTFilterSettings(const FFTFilterSettings& snapshot, FFTFilterSettings* live);
