#pragma once
// The FFT filter's curve store: the allocation of the three modes' spectra,
// filter curves and results at the live Resolution (keeping the curve
// shapes when it changes), and the edits the dialogs make on them. After
// every edit Result = FilterCurve x Spectrum (Edit_Mode 2), or FilterCurve =
// Result / Spectrum (Edit_Mode 3). No curve ever holds a NaN or an
// infinity: a ratio over a spectrum bin of 0 is a gain of 1. ui thread.
#include <cstdint>

// Makes the arrays for the live Resolution: on a first allocation every
// curve starts flat (gain 1, spectrum and result 0); on a change of
// Resolution the curves are resampled. A refused allocation leaves the store
// empty (FFTStore.buffersReady 0) and the next call starts as a first one.
void AllocFFTFilterBuffers();
// Old curves of oldResolution into the new arrays: each old bin repeated
// (growing) or groups averaged (shrinking).
void ResampleFFTCurves(const float* oldCurve, const float* oldResult, int32_t oldResolution,
                       float* newResult, float* newCurve, int32_t newResolution);

// Gain over a spectrum bin, 1 where the bin is 0 (nothing analysed there).
float CurveRatio(float result, float spectrum);
// Whether the filter pass of the live settings has what it needs: under
// Edit_Mode 3 the curves are a match of spectra, so the spectra of the modes
// the pass reads (1 static, 2 and 3 morphing) must have been analysed; a
// refused analysis leaves a spectrum of 0.
bool FFTAnalysisReady();
// What a run refused for that says.
constexpr int kNoAnalysisText = 61896;

// Vol into the curves: each is divided by Volold and multiplied by
// 10^(Vol / 20); Result = FilterCurve x Spectrum in all three modes.
void ApplyFFTVolume();
// Scales the current mode's result down (never up) so that its sum stays
// within the larger of the sums of Spectrum[1] and Spectrum[3].
void PreventFFTClipping();
// Restores the invariant of the Edit_Mode in all three modes; the Static
// form in mode 1 only.
void UpdateFFTResult();
void UpdateFFTResultStatic();
// The current mode's curve inverted (a gain of 0 becomes the top of the
// filter scale), then held below clipping.
void InvertFFTFilter();
// The current mode's curve flat: Result = Spectrum, gain 1.
void ResetFFTFilterCurve();
// Result[m] = FilterCurve[m] x Spectrum[m] in the three modes over the
// bins of the live Resolution.
void RecomputeFFTResults();
// The current mode's spectrum into its curve, then results and clipping.
void AnalysisToFilter();
