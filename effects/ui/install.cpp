/*
 * Registers, at program start, the objects through which normalizing and editing reach their
 * dialogs, two of them adapters defined here that turn a service call into a window run, then has
 * the other dialog groups register theirs.
 */
#include "effects/ui/install.h"

#include "edit/services/sample_dialogs.h"
#include "effects/ui/amplimod_dialogs.h"
#include "effects/dsp7_test_play.h"
#include "effects/fade.h"
#include "effects/services/dialogs.h"
#include "effects/ui/amplimod_dialogs.h"
#include "effects/ui/eq_dialogs.h"
#include "effects/ui/fade_dialog.h"
#include "effects/ui/normalize_dialog.h"
#include "effects/ui/room_dialogs.h"
#include "effects/ui/reverb_dialogs.h"
#include "effects/ui/resample_dialogs.h"
#include "platform/sys/service.h"

namespace {

// --- Normalize

struct NormalizeDialogWindow final : EffectNormalizeDialog {
  bool RunNormalize(NormalizeDialogRecord& record) override { return RunNormalizeDialogWindow(record); }
};

// --- Fade In/Out, for the editing command

struct FadeForEditing final : EditEffectDialogs {
  bool RunFadeDialog(FadeSettings& s) override {
    // The window works on its own record, so s changes only on OK; after Cancel the caller still
    // has the settings it passed in.
    FadeDialogRecord record{s.startPercent, s.endPercent, s.curve};
    if (!RunFadeDialogWindow(record)) return false;
    s = FadeSettings{record.startPercent, record.endPercent, record.curve};
    return true;
  }
  int FadeChannel(SampleInfo* sample, int32_t start, int32_t end, const FadeSettings& s, int index,
                  int tracks) override {
    // The effects:: prefix is needed: a plain FadeChannel would find this member and not the
    // function.
    return effects::FadeChannel(sample, start, end, MakeFadeRamp(s.startPercent, s.endPercent, s.curve), index,
                                tracks);
  }
};

}  // namespace

void InstallEffectDialogs() {
  // Install receives an address, so the objects are static and outlive this call.
  static NormalizeDialogWindow normalize;
  Service<EffectNormalizeDialog>::Install(&normalize);
  static FadeForEditing fade;
  Service<EditEffectDialogs>::Install(&fade);
  InstallAmpliModDialogs();
  InstallRoomDialogs();
  InstallReverbDialogs();
  InstallEQDialogs();
  InstallResampleDialogs();
  InstallEffectTests();
}
