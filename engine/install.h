#pragma once
// Installs the play engine: what the model, the views and the shell ask of playback. Called once at start by the program and by test
// fixtures that want the real implementations. ui thread.
void InstallEngine();
