#include "spectral/install.h"

#include "effects/effect_types.h"
#include "effects/services/spectral.h"
#include "spectral/declip.h"
#include "spectral/declip_dialog.h"
#include "spectral/engine.h"
#include "spectral/services/dialogs.h"

namespace spectral {

bool DeclipEffectRow(EffectRow& row) {
  // Without its dialog the command would only ever be cancelled: greyed.
  if (!service::IsInstalled(SpectralDialogs::kArea)) return false;
  row = CodeRow(FX_DECLIP);
  row.dialog = [](EffectCall& c) { return RunDeclipDialog(c.dialogProjekt ? c.dialogProjekt : c.projekt); };
  row.inPlace = [](EffectCall& c) { return Declip(c.projekt, c.left, c.right - c.left); };
  row.previewCopiesFirst = true;
  row.preview = [](EffectCall& c) { return Declip(c.projekt, 0, c.end); };
  return true;
}

}  // namespace spectral

namespace {

struct SpectralForEffects final : EffectsSpectral {
  bool SpectralEffectRow(int type, EffectRow& row) override {
    if (type == FX_DECLIP) return spectral::DeclipEffectRow(row);
    return false;
  }
  // Declipping keeps no buffers between runs; the FFT filter's go unless
  // its dialog keeps them.
  void FreeFFTFilterBuffers() override { spectral::FreeFFTFilterBuffers(); }
  void DeleteNRDisplayObjects() override {}
  void FreeNRBuffers() override {}
};

}  // namespace

void InstallSpectral() {
  static SpectralForEffects effects;
  Service<EffectsSpectral>::Install(&effects);
}
