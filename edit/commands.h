#pragma once
// The editing commands of a project window (Edit and Object menus and their
// keys), filled into its document's command table; each runs on the
// window's own project. A command that does not apply to the project's kind
// is disabled. ui thread.
#include "shell/commands.h"

struct ProjektInfo;

void FillEditCommands(ProjektInfo* projekt, CommandTable& table);
