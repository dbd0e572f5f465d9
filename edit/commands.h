#pragma once
// The editing commands of a project window (Edit and Object menus and their
// keys), filled into its document's command table; each runs on the
// window's own project. A command that does not apply to the project's kind
// is disabled. ui thread.
#include "shell/commands.h"

struct ProjektInfo;

// The shell's documents reach it by the same name through their service
// (shell/services/edit_commands.h).
namespace edit {
void FillEditCommands(ProjektInfo* projekt, CommandTable& table);
}
