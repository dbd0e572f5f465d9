#include "effects/install.h"

#include "edit/sample_commands.h"
#include "edit/services/effects.h"
#include "effects/effect_commands.h"
#include "effects/effect_types.h"
#include "effects/range_height.h"
#include "shell/services/effect_commands.h"

namespace {

struct EffectsForEditing final : EditEffects {
  void SetRangeHeightFromDB(ProjektInfo* p, int dB) override { effects::SetRangeHeight(p, dB); }
};

struct CommandsForShell final : ShellEffectCommands {
  void FillEffectCommands(ProjektInfo* p, CommandTable& document) override {
    effects::FillEffectCommands(p, document);
  }
};

}  // namespace

void effects::InstallEffectRows() {
  // Remove DC Offset: always in place; the dispatcher makes the undo copy
  // and counts the change.
  EffectRow dc = CodeRow(FX_DCOFFSET);
  dc.inPlace = [](EffectCall& c) { return RemoveDCOffset(c.projekt, c.left, c.right); };
  SetEffectRow(FX_DCOFFSET, std::move(dc));
}

void InstallEffects() {
  static EffectsForEditing editing;
  Service<EditEffects>::Install(&editing);
  static CommandsForShell commands;
  Service<ShellEffectCommands>::Install(&commands);
  effects::InstallEffectRows();
}
