#pragma once
// The effects' dialogs as the toolkit-free effects reach them: each runs
// modally on a record of effects/ whose rules it shows and edits, and
// answers true on OK. Until the window side installs them (effects/ui,
// InstallEffectDialogs) the defaults answer Cancel and change nothing.
// One interface per dialog family, each in a block of its own. ui thread.
#include "platform/sys/service.h"

// --- Normalize (dialog 105) -------------------------------------------------

struct NormalizeDialogRecord;
struct DefaultEffectNormalizeDialog;
struct EffectNormalizeDialog {
  static constexpr const char* kArea = "effect dialogs";
  static constexpr const char* kName = "EffectNormalizeDialog";
  using Default = DefaultEffectNormalizeDialog;
  virtual ~EffectNormalizeDialog() = default;
  // Dialog 105 on the record; true on OK (the record as left).
  virtual bool RunNormalize(NormalizeDialogRecord& record) = 0;
};
struct DefaultEffectNormalizeDialog final : EffectNormalizeDialog {
  bool RunNormalize(NormalizeDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};
