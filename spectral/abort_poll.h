#pragma once
// The stop rule of the offline spectral passes, asked before each block,
// frame or page: Escape asks "Abort?" (Continue / Cancel) once, and Cancel
// or the abort command ends the pass. ui thread.

bool SpectralKeepGoing();

// Starts a long action unless one runs already (the dispatcher's); true
// when this call started it and must end it.
bool BeginSpectralAction();
void EndSpectralAction(bool started);
