#pragma once
// What the dispatcher asks of the spectral area (FFT filter, noise
// reductions, declipping): the rows of its effect types and the release of
// the work buffers its filters keep between calls. Until the area installs
// itself its types have no row: their commands stay greyed. ui thread.
#include <cstdint>

#include "effects/effect_types.h"
#include "platform/sys/service.h"

// 1 while the FFT filter's and the spectral noise reduction's work buffers
// exist; the spectral area sets them, the dispatcher frees the buffers after
// a run and clears them.
extern int16_t& FFTFilterBuffersAllocated;
extern int16_t& NRBuffersAllocated;

struct DefaultEffectsSpectral;
struct EffectsSpectral {
  static constexpr const char* kArea = "spectral";
  static constexpr const char* kName = "EffectsSpectral";
  using Default = DefaultEffectsSpectral;
  virtual ~EffectsSpectral() = default;
  // Fills the row of FX_NOISERED_DSP2, FX_DECLIP, FX_FFTFILTER or
  // FX_NOISERED_DSP1; false when the area has none for the type.
  virtual bool SpectralEffectRow(int type, EffectRow& row) = 0;
  virtual void FreeFFTFilterBuffers() = 0;
  virtual void DeleteNRDisplayObjects() = 0;
  virtual void FreeNRBuffers() = 0;
};

struct DefaultEffectsSpectral final : EffectsSpectral {
  bool SpectralEffectRow(int, EffectRow&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void FreeFFTFilterBuffers() override { TESS_DEFAULT_REACHED(); }
  void DeleteNRDisplayObjects() override { TESS_DEFAULT_REACHED(); }
  void FreeNRBuffers() override { TESS_DEFAULT_REACHED(); }
};

inline bool SpectralEffectRow(int type, EffectRow& row) {
  return Service<EffectsSpectral>::Get().SpectralEffectRow(type, row);
}
inline void FreeFFTFilterBuffers() { Service<EffectsSpectral>::Get().FreeFFTFilterBuffers(); }
inline void DeleteNRDisplayObjects() { Service<EffectsSpectral>::Get().DeleteNRDisplayObjects(); }
inline void FreeNRBuffers() { Service<EffectsSpectral>::Get().FreeNRBuffers(); }
