#include "shell/tev4doc.h"

#include "model/project/projekt.h"
#include "shell/document_switches.h"
#include "shell/projekt_commands.h"
#include "shell/punch_commands.h"
#include "shell/recent_files.h"
#include "shell/setup_rows.h"
#include "shell/long_action.h"
#include "shell/services/cd_commands.h"
#include "shell/services/edit_commands.h"
#include "shell/services/effect_commands.h"
#include "shell/services/sample_commands.h"
#include "shell/thread_locale.h"
#include "shell/units.h"
#include "shell/view_rows.h"

CTev4Doc::CTev4Doc(ProjektInfo* projekt) : projekt_(projekt) {
  commands_.On(57603, [this](int) { ShellSaveOrSaveAs(projekt_); });
  // The update rule of Save As does nothing: always enabled.
  commands_.On(57604, [this](int) { SaveProjektAs(projekt_, 0); }, [](CmdUI&) {});
  commands_.On(33038, [this](int) { SaveProjektAs(projekt_, 1); });
  // The framework's open command is the frame's; a project window swallows it.
  commands_.Ignore(57601);
  commands_.On(33077, [this](int) { CopyRangeAs(projekt_); });
  // View > Sections > 1, 2, 3: the view carries them out; the document checks them.
  for (int n = 1; n <= 3; ++n)
    commands_.OnUpdate(32786 + n, [this, n](CmdUI& ui) {
      if (projekt_) ui.SetCheck(projekt_->pi_Displays == n ? 1 : 0);
    });
  if (projekt_) FillUnitCommands(projekt_, commands_);
  if (projekt_) FillViewRangeCommands(projekt_, commands_);
  FillLocaleCommands(commands_);
  FillSetupCommands(commands_);
  if (projekt_) FillEditCommands(projekt_, commands_);
  if (projekt_) FillCdCommands(projekt_, commands_);
  if (projekt_) FillSampleCommands(projekt_, commands_);
  if (projekt_) FillEffectCommands(projekt_, commands_);
  // CD > AbortAction: asks only while a long operation runs.
  commands_.On(33196, [](int) { OnAbortAction(); }, [](CmdUI&) {});
  if (projekt_) FillProjektCommands(projekt_, commands_);
  if (projekt_) FillDocumentSwitches(projekt_, commands_);
  if (projekt_) FillPunchCommands(projekt_, commands_);
}

CTev4Doc::~CTev4Doc() {
  if (projekt_) ReleaseDocumentProjekt(projekt_);
  projekt_ = nullptr;
}

CloseAnswer CTev4Doc::CanCloseFrame(void (*minimise)(ProjektInfo*)) {
  return CanCloseProjekt(projekt_, minimise);
}
