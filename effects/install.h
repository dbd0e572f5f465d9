#pragma once
// Installs what the effects area gives the areas before it: the height of
// the selection for the editing dialogs, the effect commands of a project
// window, and the rows of the effects this library carries. ui thread.
void InstallEffects();

namespace effects {
// The rows of the effects built here, put into the type table (InstallEffects
// does it; tests that start from an empty table call it themselves).
void InstallEffectRows();
}  // namespace effects
