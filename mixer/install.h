#pragma once
// Installs the mixer: what the model asks of the mix records' buffers and
// of the automation curves. Called once at start by the program and by test
// fixtures that want the real implementations. ui thread.
void InstallMixer();
