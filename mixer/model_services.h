#pragma once
// The mixer's side of the model's mixer interface. ui thread.
void InstallMixerModelServices();
