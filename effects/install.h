#pragma once
// The effects: every offline effect is a row of the effect type table
// (effects/effect_types.h) that ApplyEffect runs (effects/dispatcher.h).
// Start reading there, then the effect's own header; the dialogs are
// effects/ui, the spectral effects spectral/.
//
// Installs what the effects area gives the areas before it: the height of
// the selection for the editing dialogs, the effect commands of a project
// window, and the rows of the effects this library carries. ui thread.
void InstallEffects();

namespace effects {
// The rows of the effects built here, put into the type table (InstallEffects
// does it; tests that start from an empty table call it themselves).
void InstallEffectRows();
}  // namespace effects
