/*
 * Sums the magnitudes of FFT frames over a stretch of noise into one spectrum, then derives the
 * strength-scaled and smoothed curve from it. AnalyseNoiseForDisplay picks the span and sample
 * layout and runs AnalyseChannel once, or twice for two channels. UpdateAdjustedCurve works from
 * the spectrum left in the shared store, so the analysis has to come first. Both go through
 * StoreReady, which fits the store to the current N. TheDisplay holds the plot, its rate and the
 * values last drawn; NRDisplayDrawn must follow a drawing, or NRDisplayChanged keeps answering
 * true.
 */
#include "spectral/nr_display.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "spectral/bin_ops.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft/fft.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_display.h"
#include "spectral/noise_reduction.h"
#include "spectral/sample_io.h"

namespace spectral {

namespace {

constexpr int kAnalysingText = 312;
constexpr int kNoiseTooShort2048 = 201;
constexpr int kNoiseTooShort = 200;

struct NRDisplayState {
  std::unique_ptr<FFTDisplay> display;
  int32_t rate = 44100;
  int32_t changed = 0;
  int64_t analysedFrames = 0;
  // What the last drawing showed besides the settings.
  bool drawn = false;
  int32_t drawnN = 0;
  int16_t drawnSmooth = 0;
  float drawnStrength = 0.0f;
};
NRDisplayState TheDisplay;

// Assigning a fresh state destroys the plot, but TheDisplay keeps its address, so pointers taken
// by Sources still lead to live fields.
void ResetDisplay() { TheDisplay = NRDisplayState{}; }
const bool kRegistered = RegisterStateReset(&ResetDisplay);

FFTDisplaySources Sources() {
  FFTDisplaySources s;
  s.settings = &NRSettings;
  s.store = &FFTStore;
  s.resolution = &NRSettings.Resolution;
  s.rate = &TheDisplay.rate;
  s.spectrumMax = &TheNRState.spectrumMax;
  s.spectrumMin = &TheNRState.spectrumMin;
  s.changed = &TheDisplay.changed;
  s.noiseReduction = true;
  s.strength = &NRParams.nf_Strength;
  return s;
}

// The curve store at the noise reduction's N.
bool StoreReady() {
  // Overwrites the FFT filter's own Resolution: both features share one store, so N must be set
  // before the allocation and the fit test.
  FFTSettings.Resolution = NRSettings.Resolution;
  AllocFFTFilterBuffers();
  return FFTStore.buffersReady && FFTStoreFits(NRSettings.Resolution);
}

// One channel of the span [start, start + length) into Spectrum[1]. first:
// the first of two passes (cleared, not yet scaled); only: one pass.
int AnalyseChannel(const SourceLayout& layout, int32_t start, int32_t length, bool first,
                   bool only) {
  const int32_t n = NRSettings.Resolution;
  const int32_t half = n / 2;
  float* spectrum = FFTStore.spectrum[1].data();
  if (first || only) std::fill(spectrum, spectrum + n, 0.0f);
  int64_t h, hop;
  // Sets the hop and the count h of whole hops; longer spans lose their remainder in the first two
  // cases. With n = 4096 and case 0, 30000 frames give h = 7 and length 28672, while 10000 give h
  // = 2 and keep the remaining 1808. In the default case 10000 gives hop 512 and h = 19, with 272
  // left over.
  switch (NRSettings.Analyse_Precision) {
    case 0:
      hop = n;
      h = length / n;
      if (h > 5) length = static_cast<int32_t>(h * n);
      break;
    case 1:
      hop = n / 2;
      h = 2 * static_cast<int64_t>(length) / n;
      if (h > 2) length = static_cast<int32_t>(h * (n / 2));
      break;
    default:
      hop = n / 8;
      h = 8 * static_cast<int64_t>(length) / n;
      break;
  }
  // What the whole hops leave uncovered gets one extra frame, so a span shorter than n is still
  // analysed: 3000 frames at n = 4096 in case 0 give h = 0, r = 3000 and one frame that repeats
  // them.
  const int64_t r = length - std::min<int64_t>(length, h * hop);
  const int64_t frames = h + (r != 0 ? 1 : 0);
  TempFloats frame, read;
  // Two floats beyond n leave room for the in-place transform's n / 2 + 1 complex bins; the loop
  // below reads the first n / 2 as real and imaginary pairs.
  if (!frame.Allocate(n + 2) || !read.Allocate(n)) return 1;
  const int bps = layout.track[0] ? layout.track[0]->si_BytesPerSample : 2;
  const float scale = bps == 1 ? 256.0f : 1.0f;  // the 16-bit scale whatever the width
  const bool hann = NRSettings.Analyse_Accuracy == 2;
  FrameReader reader(layout);
  StartProgress(0, static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX)), kAnalysingText);
  int result = 1;
  for (int64_t j = 0; j < frames; ++j) {
    const int64_t from = j * hop;
    const int32_t have = static_cast<int32_t>(std::clamp<int64_t>(length - from, 0, n));
    if (have <= 0) break;
    // A failed read leaves the spectrum partly summed and the range untouched, but still passes
    // EndProgress.
    if (!reader.ReadOneBlock(start + from, read.data(), have)) {
      result = 0;
      break;
    }
    float* f = frame.data();
    // A frame at the end repeats what remains.
    for (int32_t i = 0; i < n; ++i) f[i] = read[i % have] * scale;
    f[n] = f[n + 1] = 0.0f;
    if (hann)
      for (int32_t i = 0; i < n; ++i) f[i] *= 0.5f * (1.0f - std::cos(6.283185f * i / (n - 1)));
    RealFFT(f, n);
    for (int32_t k = 0; k < half; ++k) spectrum[k] += std::sqrt(f[2 * k] * f[2 * k] + f[2 * k + 1] * f[2 * k + 1]);
    SetProgress(static_cast<int32_t>(std::min<int64_t>(j + 1, INT32_MAX)));
  }
  EndProgress();
  if (!result) return 0;
  // Keeps each bin above zero; the division and scaling that follow preserve that.
  for (int32_t k = 0; k < half; ++k) spectrum[k] = std::max(spectrum[k], 1.0f);
  // The first of two passes stops at the raw sum, so the second adds its channel to it and scales
  // both together.
  if (first && !only) return 1;
  const int64_t f = r / n;
  // h is 0 when the span is shorter than one hop, and the sum then stays undivided. With Channels
  // at 3 the divisor is doubled, which turns the sum of two passes into their mean.
  if (h + f != 0) {
    const float div = static_cast<float>(NRSettings.Channels == 3 ? f + 2 * h : h + f);
    for (int32_t k = 0; k < half; ++k) spectrum[k] /= div;
  }
  const float s = 100.0f / static_cast<float>(n);
  for (int32_t k = 0; k < half; ++k) spectrum[k] *= s;
  // Mode 1 measures the range afresh; the other modes start from the stored one, so there it can
  // only widen. The lowest five bins are left out of both ends.
  float mx = NRSettings.Mode == 1 ? 0.0f : TheNRState.spectrumMax;
  for (int32_t k = 5; k < half; ++k) mx = std::max(mx, spectrum[k]);
  float mn = NRSettings.Mode == 1 ? mx : TheNRState.spectrumMin;
  for (int32_t k = 5; k < half; ++k) mn = std::min(mn, spectrum[k]);
  TheNRState.spectrumMax = mx;
  TheNRState.spectrumMin = mn;
  return 1;
}

}  // namespace

void SetupNRDisplay(int top, int bottom, int32_t rate) {
  TheDisplay.display = std::make_unique<FFTDisplay>(Sources());
  // Setup comes after the rate, because the display reaches the rate through a pointer to this
  // field.
  TheDisplay.rate = std::max(rate, 1);
  TheDisplay.drawn = false;
  TheDisplay.display->Setup(top, bottom);
}

void DeleteNRDisplayObjects() { TheDisplay.display.reset(); }

FFTDisplay* NRDisplay() { return TheDisplay.display.get(); }

int64_t NRDisplayAnalysedFrames() { return TheDisplay.analysedFrames; }

int AnalyseNoiseForDisplay(ProjektInfo* noise, double seconds) {
  SampleInfo* t0 = GetTrack(noise, 0);
  if (!t0) return 0;
  const int64_t l = noise->pi_Size;
  const double rate = TheDisplay.rate;
  int64_t start = 0, n;
  switch (NRSettings.Mode) {
    case 2:
      // Mode 2 reads from the start and takes at most half of the noise when a time is given.
      n = seconds > 0 ? std::min<int64_t>(static_cast<int64_t>(rate * seconds), static_cast<int64_t>(l * 0.5)) : l;
      break;
    case 3: {
      n = std::min<int64_t>(static_cast<int64_t>(rate * seconds), static_cast<int64_t>(l * 0.5));
      // The span ends at the selection's end, held inside the noise.
      const int64_t end = std::clamp<int64_t>(noise->pi_RangeInfo.ri_Right, n, l);
      start = end - n;
      break;
    }
    default:
      n = seconds > 0 ? std::min<int64_t>(l, static_cast<int64_t>(rate * seconds * 2.0)) : l;
      break;
  }
  if (!StoreReady() || !TheNRState.buffersReady) return 0;
  const int32_t size = NRSettings.Resolution;
  // The message does not end the analysis: a short sample goes on and is repeated to fill its
  // frame.
  if (l < size) MessageBoxId(size == 2048 ? kNoiseTooShort2048 : kNoiseTooShort, MB_OK | MB_ICONSTOP);
  // Nothing to repeat: the curve stays as it was.
  if (n <= 0) return 0;
  TheDisplay.analysedFrames = n;
  SourceLayout layout;
  layout.track[0] = t0;
  layout.floatTrack = t0->si_BytesPerSample == 4;
  layout.bound = l;
  const int32_t length = static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
  const int32_t from = static_cast<int32_t>(start);
  // Interleaved stereo is read twice with stride 2, at offset 0 and then 1; two separate tracks
  // below swap the track instead. Either way the pass marked first must run before the other.
  if (t0->si_Channels == 2) {
    layout.stride = 2;
    if (!AnalyseChannel(layout, from, length, true, false)) return 0;
    layout.offset = 1;
    return AnalyseChannel(layout, from, length, false, false);
  }
  if (TrackCount(noise) >= 2) {
    if (!AnalyseChannel(layout, from, length, true, false)) return 0;
    SampleInfo* t1 = GetTrack(noise, 1);
    layout.track[0] = t1;
    layout.floatTrack = t1->si_BytesPerSample == 4;
    return AnalyseChannel(layout, from, length, false, false);
  }
  return AnalyseChannel(layout, from, length, true, true);
}

void UpdateAdjustedCurve() {
  if (!StoreReady()) return;
  const int32_t n = NRSettings.Resolution;
  const int32_t half = n / 2;
  const float s = NRParams.nf_Strength;
  float* result = FFTStore.result[1].data();
  const float* spectrum = FFTStore.spectrum[1].data();
  for (int32_t k = 0; k < half; ++k) result[k] = s * spectrum[k];
  if (NRSmooth.ns_Smooth > 0) {
    TempFloats copy;
    // SmoothBins reads from a copy while it writes the result. If the copy can't be allocated, the
    // scaled but unsmoothed curve remains.
    if (!copy.Allocate(n)) return;
    std::copy(result, result + half + 1, copy.data());
    SmoothBins(copy.data(), result, n, NRSmooth.ns_Smooth);
  }
}

bool NRDisplayChanged() {
  const NRDisplayState& d = TheDisplay;
  if (!d.display) return false;
  return !d.drawn || d.drawnN != NRSettings.Resolution || d.drawnSmooth != NRSmooth.ns_Smooth ||
         d.drawnStrength != NRParams.nf_Strength || d.display->SettingsChanged();
}

void NRDisplayDrawn() {
  NRDisplayState& d = TheDisplay;
  d.drawn = true;
  d.drawnN = NRSettings.Resolution;
  d.drawnSmooth = NRSmooth.ns_Smooth;
  d.drawnStrength = NRParams.nf_Strength;
}

}  // namespace spectral
