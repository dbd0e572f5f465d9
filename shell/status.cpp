/*
 * Writes and clears the conflict text in pane 0; the shared flag skips repeated calls and keeps
 * ClearMoveConflict from wiping a text not shown here.
 */
#include "shell/status.h"

#include "platform/ui/services.h"
#include "res/strings.h"
#include "shell/state.h"

namespace {
int& g_moveConflict = TheShellState.moveConflict;
}

void ShowMoveConflict() {
  if (g_moveConflict) return;
  Ui().ShowStatusText(0, std::string(ResText(61400)));
  g_moveConflict = 1;
}

void ClearMoveConflict() {
  if (!g_moveConflict) return;
  Ui().ShowStatusText(0, "");
  g_moveConflict = 0;
}

bool MoveConflictShown() { return g_moveConflict != 0; }
