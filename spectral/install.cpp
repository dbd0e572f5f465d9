/*
 * Builds the effect rows for declipping, the FFT filter and the two noise reductions, and connects
 * the real-time tests to the play engine. InstallSpectral registers two service objects; from then
 * on the dispatcher asks SpectralEffectRow for a row by effect type and the engine asks for test
 * buffers. Each row starts as a copy from CodeRow and gets three callbacks, for the dialog, the
 * run in place and the preview, which share one EffectCall. A row is refused while no dialog
 * service is installed, so the dialogs have to be registered before a row is asked for.
 */
#include "spectral/install.h"

#include <cstring>

#include "effects/effect_types.h"
#include "effects/services/fft_processing.h"
#include "engine/playunit.h"
#include "engine/services/effects.h"
#include "spectral/declip.h"
#include "spectral/declip_dialog.h"
#include "spectral/denoise.h"
#include "spectral/denoise_dialog.h"
#include "spectral/engine.h"
#include "spectral/fft_drivers.h"
#include "spectral/fft_filter_dialog.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_dialog.h"
#include "spectral/nr_display.h"
#include "spectral/services/dialogs.h"

namespace spectral {

bool DeclipEffectRow(EffectRow& row) {
  // Without its dialog the command would only ever be cancelled: greyed.
  if (!service::IsInstalled(SpectralDialogs::kArea)) return false;
  row = CodeRow(FX_DECLIP);
  // Uses the call's own dialog project when it has one and otherwise the project to be processed;
  // the other three rows choose the same way.
  row.dialog = [](EffectCall& c) { return RunDeclipDialog(c.dialogProjekt ? c.dialogProjekt : c.projekt); };
  // Declip takes a start and a length, hence right - left: a span from 100 to 500 passes 100 and
  // 400. The other rows' functions take the end position itself.
  row.inPlace = [](EffectCall& c) { return Declip(c.projekt, c.left, c.right - c.left); };
  row.previewCopiesFirst = true;
  // The preview works on a copy that holds just the span, so its positions run from 0 to end and
  // not from left to right.
  row.preview = [](EffectCall& c) { return Declip(c.projekt, 0, c.end); };
  return true;
}

bool FFTFilterEffectRow(EffectRow& row) {
  if (!service::IsInstalled(SpectralDialogs::kArea)) return false;
  row = CodeRow(FX_FFTFILTER);
  row.needs16Bit = true;
  row.dialog = [](EffectCall& c) { return RunFFTFilterDialog(c.dialogProjekt ? c.dialogProjekt : c.projekt); };
  row.inPlace = [](EffectCall& c) { return ApplyFFTFilter(c.projekt, c.projekt, c.left, c.right, 1); };
  row.previewCopiesFirst = true;
  row.preview = [](EffectCall& c) { return ApplyFFTFilter(c.projekt, c.projekt, 0, c.end, 1); };
  return true;
}

bool SubtractionEffectRow(EffectRow& row) {
  if (!service::IsInstalled(SpectralDialogs::kArea)) return false;
  row = CodeRow(FX_NOISERED_DSP2);
  row.needs16Bit = true;
  // The object the dialog returns stays in the call, because the run and the preview below read it
  // from there. A null object is reported as 0.
  row.dialog = [](EffectCall& c) {
    c.object = RunDSP2NoiseReduction(c.dialogProjekt ? c.dialogProjekt : c.projekt);
    return c.object ? 1 : 0;
  };
  row.inPlace = [](EffectCall& c) { return ApplyDSP2NoiseReduction(c.projekt, c.object, c.left, c.right); };
  row.previewCopiesFirst = true;
  row.preview = [](EffectCall& c) { return ApplyDSP2NoiseReduction(c.projekt, c.object, 0, c.end); };
  return true;
}

bool NoiseReductionEffectRow(EffectRow& row) {
  if (!service::IsInstalled(SpectralDialogs::kArea)) return false;
  row = CodeRow(FX_NOISERED_DSP1);
  row.needs16Bit = true;
  row.dialog = [](EffectCall& c) {
    c.object = RunDSP1NoiseReduction(c.dialogProjekt ? c.dialogProjekt : c.projekt);
    return c.object ? 1 : 0;
  };
  row.inPlace = [](EffectCall& c) { return ApplyDSP1NoiseReduction(c.projekt, c.object, c.left, c.right); };
  row.previewCopiesFirst = true;
  row.preview = [](EffectCall& c) { return ApplyDSP1NoiseReduction(c.projekt, c.object, 0, c.end); };
  return true;
}

}  // namespace spectral

namespace {

struct SpectralForEffects final : EffectsSpectral {
  bool SpectralEffectRow(int type, EffectRow& row) override {
    if (type == FX_DECLIP) return spectral::DeclipEffectRow(row);
    if (type == FX_FFTFILTER) return spectral::FFTFilterEffectRow(row);
    if (type == FX_NOISERED_DSP2) return spectral::SubtractionEffectRow(row);
    if (type == FX_NOISERED_DSP1) return spectral::NoiseReductionEffectRow(row);
    // A type of another area leaves the row untouched.
    return false;
  }
  // Declipping keeps no buffers between runs; the FFT filter's go unless
  // its dialog keeps them.
  void FreeFFTFilterBuffers() override { spectral::FreeFFTFilterBuffers(); }
  void DeleteNRDisplayObjects() override { spectral::DeleteNRDisplayObjects(); }
  void FreeNRBuffers() override { spectral::FreeNRBuffers(); }
};

// The noise reduction's real-time test plays silence until a test runs.
struct SpectralTests final : EngineSpectralTests {
  void SendOneBufferFFTFilterTest(PlayUnit* unit) override { FillFFTFilterTestBuffer(unit); }
  void SendOneBufferNoiseRedTest(PlayUnit* unit) override {
    // The fill returns 0 for a null unit or one without a project; in its other early exits it
    // returns 1 and Silence is not called.
    if (!FillNoiseRedTestBuffer(unit)) Silence(unit);
  }
  static void Silence(PlayUnit* u) {
    if (u && u->pu_RingIndex >= 0 && u->pu_RingIndex < u->pu_BufferCount && u->pu_Buffers[u->pu_RingIndex])
      std::memset(u->pu_Buffers[u->pu_RingIndex], 0, static_cast<size_t>(u->pu_BufferBytes));
  }
};

}  // namespace

void InstallSpectral() {
  // The services are handed addresses, so both objects are static and outlive this call.
  static SpectralForEffects effects;
  Service<EffectsSpectral>::Install(&effects);
  static SpectralTests tests;
  Service<EngineSpectralTests>::Install(&tests);
}
