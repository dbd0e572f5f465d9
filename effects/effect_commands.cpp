#include "effects/effect_commands.h"

#include "effects/dispatcher.h"
#include "effects/effect_types.h"
#include "model/project/projekt.h"
#include "shell/document.h"

namespace {

// The project's window takes the keyboard focus back from the dialog and
// the copies the effect made.
void Focus(ProjektInfo* p) {
  if (IsProjektListed(p)) ActivateProjektWindow(p);
}

// A command that runs an effect through the dispatcher, offered only while
// the type has a row.
void Effect(CommandTable& t, ProjektInfo* p, int id, int type, bool focus, bool always) {
  if (!FindEffectRow(type)) return;
  t.On(
      id,
      [p, type, focus](int) {
        ApplyEffect(p, type);
        if (focus) Focus(p);
      },
      [p, always](CmdUI& ui) {
        if (always)
          ui.Enable(true);
        else
          UpdateEffectTarget(p, ui);
      });
}

}  // namespace

void effects::FillEffectCommands(ProjektInfo* p, CommandTable& t) {
  if (!p) return;
  Effect(t, p, 32873, FX_NORMALIZE, true, false);
  Effect(t, p, 33260, FX_DECLIP, true, false);
  Effect(t, p, 33197, FX_DCOFFSET, false, false);
  Effect(t, p, 33257, FX_SWITCHCHANNELS, false, false);
  Effect(t, p, 33280, FX_AMPLIMOD, false, true);
}
