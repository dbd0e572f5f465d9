#include "edit/vip_editor_commands.h"

#include "edit/clip.h"
#include "edit/fade_editors.h"
#include "edit/object_manager.h"
#include "edit/services/vip_editors.h"
#include "edit/take_manager.h"
#include "model/project/projekt.h"
#include "platform/ui/messages.h"
#include "shell/document.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_VIRTUAL; }

// A VIP's command that needs no window.
void Vip(CommandTable& t, ProjektInfo* p, int id, void (*run)(ProjektInfo*)) {
  t.On(id, [p, run](int) { run(p); }, [p](CmdUI& ui) { ui.Enable(IsVip(p)); });
}

// A VIP's command that opens a window: greyed until the windows exist.
void VipDialog(CommandTable& t, ProjektInfo* p, int id, void (*run)(ProjektInfo*)) {
  t.On(id, [p, run](int) { run(p); }, [p](CmdUI& ui) { ui.Enable(IsVip(p) && VipEditorsInstalled()); });
}

}  // namespace

void FillVipEditorCommands(ProjektInfo* p, CommandTable& t) {
  VipDialog(t, p, 32981, RunObjectManager);
  VipDialog(t, p, 32911, RenameObjects);
  VipDialog(t, p, 33052, RunCrossfadeDialog);
  VipDialog(t, p, 33043, RunCrossfadeParameterDialog);
  VipDialog(t, p, 32973, edit::RunObjectEditor);
  // The Take Manager works on the first selected object: greyed without
  // one, and said where unavailable commands are left enabled.
  t.On(
      33394,
      [p](int) {
        if (CountSelectedObjects(p) == 0) {
          MessageBoxId(61250, MB_OK);  // "No objects selected"
          return;
        }
        RunTakeManager(p);
      },
      [p](CmdUI& ui) {
        if (IsVip(p) && VipEditorsInstalled())
          UpdateSelectedObjects(p, ui);
        else
          ui.Enable(false);
      });
  // Crossfade on marks the selected objects that follow another on their
  // track: greyed while there is none left to mark.
  t.On(33044, [p](int) { CrossfadeOnCommand(p); }, [p](CmdUI& ui) {
    ui.Enable(IsVip(p));
    UpdateAvailable(CrossfadeOnChangesSomething(p), ui);
  });
  Vip(t, p, 33045, CrossfadeOffCommand);
  Vip(t, p, 33395, MoveObjectsToOriginalPosition);
  Vip(t, p, 33397, SetObjectsOriginalPosition);
  // Edit > Crossfade: with the clip in a physical project, the crossfade
  // dialog in a VIP.
  t.On(32921, [p](int) { IsVip(p) ? RunCrossfadeDialog(p) : (void)CrossfadeWithClip(p); },
       [p](CmdUI& ui) { ui.Enable(!IsVip(p) || VipEditorsInstalled()); });
  // View > VIP Display Mode > Definition... (Shift+Tab), in any window.
  t.On(32948, [p](int) { EditVIPDisplayMode(p); }, [](CmdUI& ui) { ui.Enable(VipEditorsInstalled()); });
}
