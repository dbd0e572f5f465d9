/*
 * Checks a project as for a destructive effect and then shows one of two dialogs, chosen by id.
 */
#include "effects/dsp_placeholders.h"

#include "edit/objects.h"
#include "effects/services/dialogs.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "shell/document.h"

namespace {

// The checks run in order, and the first to fail ends the command.
int RunPlaceholder(ProjektInfo* p, int dialogId) {
  if (!CheckPhysicalWritable(p) || !Check16BitProjekt(p)) return 0;
  if (p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right) {
    MsgNoRangeMarked();
    return 0;
  }
  Service<EffectAmpliModDialogs>::Get().RunDSPPlaceholder(dialogId);
  return 1;
}

}  // namespace

int RunDSP9Dialog(ProjektInfo* projekt) { return RunPlaceholder(projekt, 1564); }
int RunDSP10Dialog(ProjektInfo* projekt) { return RunPlaceholder(projekt, 1565); }
