#pragma once
// The effect commands of a project window's document, each with its update
// rule; a command whose effect has no row in the type table (or whose area
// is missing) gets no handler, so it stays greyed. The shell's documents
// reach it through shell/services/effect_commands.h. ui thread.
#include "shell/commands.h"

struct ProjektInfo;

namespace effects {
void FillEffectCommands(ProjektInfo* projekt, CommandTable& table);
}  // namespace effects
