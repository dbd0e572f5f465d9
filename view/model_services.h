#pragma once
// The views' side of the model's views interface. ui thread.
void InstallViewModelServices();
