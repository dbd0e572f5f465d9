#pragma once
// The commands of a VIP's window that open the object editors (Object
// Manager, Objectname, VIP Display Mode, Crossfade, Object Editor, Take
// Manager; greyed until their windows are installed) and those over fades
// and original positions that need no window. ui thread.
#include "shell/commands.h"

struct ProjektInfo;

void FillVipEditorCommands(ProjektInfo* projekt, CommandTable& table);
