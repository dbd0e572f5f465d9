#pragma once
// The noise reduction's display in its dialog: a second instance of the
// spectrum plot over the noise reduction's settings, showing the spectrum of
// the noise sample and that spectrum scaled by the strength and smoothed,
// which is how far the subtraction reaches. Both curves live in set 1 of the
// FFT filter's curve store (Spectrum[1] the noise, Result[1] the adjusted
// one). The display exists from SetupNRDisplay to DeleteNRDisplayObjects;
// nothing is analysed or drawn without the noise reduction's buffers.
// ui thread.
#include <cstdint>

class FFTDisplay;
struct ProjektInfo;

namespace spectral {

// Makes the display over the plot's top and bottom for a project of the
// given rate; the engine's words back to a full reset.
void SetupNRDisplay(int top, int bottom, int32_t rate);
void DeleteNRDisplayObjects();
// The display; null outside SetupNRDisplay .. DeleteNRDisplayObjects.
FFTDisplay* NRDisplay();

// Analyses the noise sample into Spectrum[1]: seconds t (0: all of it) read
// at the processed project's rate, 2 t seconds from the start in Mode 1;
// both channels of a stereo sample summed. Messages 201 / 200 when it is
// shorter than a frame (an empty one is not analysed). 1 done, else 0.
int AnalyseNoiseForDisplay(ProjektInfo* noise, double seconds);
// Frames the last analysis read (per channel).
int64_t NRDisplayAnalysedFrames();
// Result[1] = strength x Spectrum[1], smoothed by the static smoothing.
void UpdateAdjustedCurve();
// True when something the display shows changed since it was last drawn.
bool NRDisplayChanged();
// Notes a drawing (what NRDisplayChanged compares with).
void NRDisplayDrawn();

}  // namespace spectral
