// The effects' run-time state: the equalizer's shared engine and the words that say which spectral work buffers exist.
#include "effects/eq.h"
#include "effects/services/fft_processing.h"
#include "model/state/state.h"

namespace {
EQEngine TheEQEngineRecord;
void ResetEffectsState() { TheEQEngineRecord = EQEngine{}; }
const bool kRegistered = RegisterStateReset(&ResetEffectsState);
}  // namespace

EQEngine& TheEQEngine = TheEQEngineRecord;
float& EQVolumeFactor = TheEQEngineRecord.volumeFactor;
int32_t& EQPlotVolume = TheEQEngineRecord.plotVolume;
int32_t& EQBypass = TheEQEngineRecord.bypass;
int32_t& EQReadPos = TheEQEngineRecord.readPos;
int32_t& EQReadCount = TheEQEngineRecord.readCount;

namespace {
int16_t TheFFTFilterBuffersAllocated = 0;
int16_t TheNRBuffersAllocated = 0;
void ResetSpectralWords() {
  TheFFTFilterBuffersAllocated = 0;
  TheNRBuffersAllocated = 0;
}
const bool kSpectralRegistered = RegisterStateReset(&ResetSpectralWords);
}  // namespace

int16_t& FFTFilterBuffersAllocated = TheFFTFilterBuffersAllocated;
int16_t& NRBuffersAllocated = TheNRBuffersAllocated;
