/*
 * Defines the spectral area's single state record and the global names that refer into it, so code
 * using a name and code using the record see the same value. A reset function is registered during
 * static initialization. The remaining functions set the filter type and check the curve store's
 * size.
 */
#include "spectral/state.h"

#include "model/state/state.h"

SpectralState TheSpectralState;

FFTFilterSettings& FFTSettings = TheSpectralState.settings;
float& Volold = TheSpectralState.volOld;
FFTCurveStore& FFTStore = TheSpectralState.store;
FFTFilterWords& FFTWords = TheSpectralState.filterWords;

int32_t& FFTRealtime = TheSpectralState.words.realtime;
int32_t& FFTEngineState = TheSpectralState.words.engineState;
int32_t& FFTInputRouting = TheSpectralState.words.inputRouting;
int32_t& FFTInputChannel = TheSpectralState.words.inputChannel;
int32_t& FFTLoopPosition = TheSpectralState.words.loopPosition;
int32_t& FFTBlockLength = TheSpectralState.words.blockLength;
int32_t& FFTOneChannel = TheSpectralState.words.oneChannel;
float& MorphPosition = TheSpectralState.words.morphPosition;
float& MorphSteps = TheSpectralState.words.morphSteps;
int32_t& FFTEngineBusy = TheSpectralState.words.engineBusy;
int32_t& FFTAnalysisFirstPass = TheSpectralState.words.analysisFirstPass;
float& SpectrumMax = TheSpectralState.words.spectrumMax;
float& SpectrumMin = TheSpectralState.words.spectrumMin;

namespace {
// The variable exists only so that its initializer makes the registration.
const bool kRegistered = RegisterStateReset(&ResetSpectralState);
}  // namespace

void ResetSpectralState() {
  // Members are moved-from and destroyed here, which gives their memory back
  // before the model resets its totals.
  TheSpectralState = SpectralState{};
}

void SetFFTFilterType(int32_t type, NoiseFrameOperation operation) {
  TheSpectralState.words.filterType = type;
  TheSpectralState.words.noiseFrameOperation = operation;
}

// Checks sizes before use; larger buffers fit too. For 2048 it needs 1025 spectrum values, 1024
// filter and result values for curves 1 to 3, and 513 entries in each twiddle table.
bool FFTStoreFits(int32_t resolution) {
  const FFTCurveStore& s = TheSpectralState.store;
  if (!s.buffersReady || resolution <= 0) return false;
  const int64_t need = resolution;
  for (int m = 1; m <= 3; ++m) {
    if (s.spectrum[m].size() < need / 2 + 1 || s.filterCurve[m].size() < need / 2 ||
        s.result[m].size() < need / 2)
      return false;
  }
  const FFTTwiddleTables& t = s.twiddle;
  return t.forwardSine.size() >= need / 4 + 1 && t.forwardCosine.size() >= need / 4 + 1 &&
         t.inverseSine.size() >= need / 4 + 1 && t.inverseCosine.size() >= need / 4 + 1;
}
