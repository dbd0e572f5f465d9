#pragma once
// The engine's side of the model's engine interface. ui thread.
void InstallEngineModelServices();
