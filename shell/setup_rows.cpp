/*
 * Connects commands 33258 and 33259 to the values 1 and 2 of InternalPrecision, checking the
 * current one, and opens the dither dialog for 33261.
 */
#include "shell/setup_rows.h"

#include "engine/dither.h"
#include "shell/commands.h"
#include "shell/services/info_dialogs.h"

void FillSetupCommands(CommandTable& t) {
  // Setup > Internal Precision: 16-bit integers (1) or floats (2).
  for (const int32_t precision : {1, 2})
    t.On(33257 + precision, [precision](int) { InternalPrecision = precision; },
         [precision](CmdUI& ui) { ui.SetCheck(InternalPrecision == precision ? 1 : 0); });
  t.On(33261, [](int) { RunDitherDialog(); });
}
