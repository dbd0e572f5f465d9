#pragma once
// The mixer's side of the model's and the engine's mixer interfaces: the mix
// records' buffers, the strips shown, the strips put at rest before play,
// and the automation curves. ui thread.
void InstallMixerModelServices();
