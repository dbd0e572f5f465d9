#pragma once
// The shell's side of the model's shell interface. ui thread.
void InstallShellModelServices();
