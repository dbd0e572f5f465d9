/*
 * Connects the two equalizers and the dynamics to the dispatcher. Each dialog step hands a record
 * to the dialog service and, once accepted, leaves its settings in shared state: the band engine
 * for the equalizers, CurrentDynamicsParams for the dynamics. The row steps read that state when
 * they process, so the dialog has to come first.
 */
#include "effects/eq_dynamics_effects.h"

#include <algorithm>

#include "edit/document_objects.h"
#include "effects/dynamics.h"
#include "effects/dynamics_table.h"
#include "effects/effect_types.h"
#include "effects/eq.h"
#include "effects/eq_filter.h"
#include "effects/eq_setup.h"
#include "effects/services/dialogs.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"

namespace {

// Coefficients depend on the rate of the data being filtered, so the source of a VIP's object is
// asked before the VIP itself.
int32_t RateOf(ProjektInfo* p) {
  ProjektInfo* s = EffectTestProjekt(p);
  if (s && s->pi_Rate > 0) return s->pi_Rate;
  return p && p->pi_Rate > 0 ? p->pi_Rate : 44100;
}

// The project whose tracks the effect will change first: a VIP's first
// selected object's source.
ProjektInfo* DataProjekt(ProjektInfo* p) { return EffectTestProjekt(p); }

}  // namespace

// Null also for a VIP with no object selected; both users here test for that.
ProjektInfo* EffectTestProjekt(ProjektInfo* p) {
  if (!p) return nullptr;
  if (p->pi_Kind != PROJEKT_VIRTUAL) return p;
  PlayListEntry* o = FindFirstSelectedObject(p);
  return o ? o->ple_Projekt : nullptr;
}

int RunParaEQDialog(ProjektInfo* p) {
  // A bypass left on would make the run pass its input at factor 1.
  EQBypass = 0;
  ParaEQDialogRecord r;
  r.projekt = p;
  OpenEQSetups(r.settings, true);
  r.settings.createCopy = GetCreateCopyBit(FX_PARAEQ);
  const bool ok = Service<EffectEQDialogs>::Get().RunParaEQ(r);
  // The setup is stored on Cancel too, while the Create Copy bit changes only once a level other
  // than 0 is accepted.
  StoreEQSetup(r.settings);
  if (!ok) return 0;
  if (r.settings.level[0] == 0 && r.settings.level[1] == 0 && r.settings.level[2] == 0) return 0;
  SetCreateCopyBit(FX_PARAEQ, r.settings.createCopy);
  ApplyParaEQ(r, RateOf(p));
  return 1;
}

int RunGrafEQDialog(ProjektInfo* p) {
  EQBypass = 0;
  GrafEQDialogRecord r;
  r.projekt = p;
  r.settings.createCopy = GetCreateCopyBit(FX_GRAFEQ);
  if (!Service<EffectEQDialogs>::Get().RunGrafEQ(r)) return 0;
  if (std::all_of(std::begin(r.settings.level), std::end(r.settings.level), [](double l) { return l == 0; }))
    return 0;
  SetCreateCopyBit(FX_GRAFEQ, r.settings.createCopy);
  ApplyGrafEQ(r.settings, RateOf(p));
  return 1;
}

int RunDynamicsDialog(ProjektInfo* p) {
  ProjektInfo* data = DataProjekt(p);
  if (data && TrackCount(data) > 2) {
    MessageBoxText(kDynamicsTrackMessage);
    return 0;
  }
  CurrentDynamicsParams = &TheDynamicsParams();
  DynamicsParams& d = *CurrentDynamicsParams;
  // A ratio of 0 counts as parameters not yet filled in.
  if (d.dp_Ratio == 0) SetDynamicsPreset(d, DYN_COMPRESSOR);
  DynamicsDialogRecord r;
  r.projekt = p;
  r.createCopy = GetCreateCopyBit(FX_DYNAMICS);
  if (!Service<EffectEQDialogs>::Get().RunDynamics(r)) {
    FreeDynamicsTable(&d.dp_ShapeTable);
    return 0;
  }
  SetCreateCopyBit(FX_DYNAMICS, r.createCopy);
  ClampDynamicsParams(d);
  d.dp_FirstBlock = 1;
  d.dp_Bypass = 0;
  return 1;
}

void effects::InstallEQDynamicsRows() {
  for (int type : {FX_PARAEQ, FX_GRAFEQ}) {
    EffectRow eq = CodeRow(type);
    eq.needs16Bit = true;
    eq.dialog = [type](EffectCall& c) {
      return type == FX_PARAEQ ? RunParaEQDialog(c.dialogProjekt) : RunGrafEQDialog(c.dialogProjekt);
    };
    eq.inPlace = [](EffectCall& c) { return ApplyEQ(c.projekt, c.projekt, c.left, c.right, c.left); };
    eq.intoCopy = [](EffectCall& c) { return ApplyEQ(c.projekt, c.projekt, c.left, c.right, c.target); };
    SetEffectRow(type, std::move(eq));
  }
  EffectRow dyn = CodeRow(FX_DYNAMICS);
  dyn.dialog = [](EffectCall& c) { return RunDynamicsDialog(c.dialogProjekt); };
  // Every object of a VIP's run starts with its own first block.
  const auto run = [](EffectCall& c, int32_t dest) {
    CurrentDynamicsParams->dp_FirstBlock = 1;
    // The fourth and fifth arguments are a start and a length: a span of 100 to 400 is passed as
    // 100 and 300.
    return RunDynamics(c.projekt, CurrentDynamicsParams, c.left, c.right - c.left, dest);
  };
  // The dialog step looks only at the first selected object's source; this sees the project about
  // to be changed, so a later object with a four-track source is refused as well.
  dyn.check = [](EffectCall& c) {
    if (TrackCount(c.projekt) <= 2) return 1;
    MessageBoxText(kDynamicsTrackMessage);
    return 0;
  };
  dyn.inPlace = [run](EffectCall& c) { return run(c, c.left); };
  dyn.intoCopy = [run](EffectCall& c) { return run(c, c.target); };
  SetEffectRow(FX_DYNAMICS, std::move(dyn));
}
