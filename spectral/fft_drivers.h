#pragma once
// The FFT filter's drivers of the spectral engine: the analysis of a
// selection into the current mode's spectrum, the filter pass of the effect,
// its preview and the real-time test's buffer filler. ui thread.
#include <cstdint>

struct ProjektInfo;
struct PlayUnit;

// Analyses into Spectrum[Mode]: a physical project's selection, a VIP's
// first selected object's source span (none: 0). seconds gives the length:
// Mode 1 at most the span (0: all of it), Modes 2 and 3 at most half of it
// (Mode 2: 0 is all of it); Mode 3 ends at the span's end. The channels by
// the Channels setting. The engine's result (0 failed or stopped).
int AnalyseFFTSpectrum(ProjektInfo* projekt, ProjektInfo* other, float seconds);

// Where an analysis reads: the project whose tracks, the first track, the
// span.
struct FFTAnalysisSource {
  ProjektInfo* projekt = nullptr;
  int32_t start = 0;
  int32_t span = 0;
};
bool FindFFTAnalysisSource(ProjektInfo* projekt, FFTAnalysisSource* out);
// The analysed stretch [start, start + length) of a source for the mode
// and seconds.
void FFTAnalysisStretch(const FFTAnalysisSource& s, int mode, float seconds, int32_t rate,
                        int32_t* start, int32_t* length);

// The filter pass over [start, end) of source into destination (the same
// project: in place), kind 1 FFT filter, 3 the noise reduction. In real time
// (FFTRealtime 1) one play buffer of the looped selection into the real-time
// output. Returns 1, or 0 when the user stopped the pass (its span then
// reads as before).
int ApplyFFTFilter(ProjektInfo* source, ProjektInfo* destination, int32_t start, int32_t end,
                   int32_t kind);

// Play-unit source mode 30: the next block of the filtered loop into the
// unit's buffer; silence while no test runs.
void FillFFTFilterTestBuffer(PlayUnit* unit);
