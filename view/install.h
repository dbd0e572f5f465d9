#pragma once
// Installs the views: what the model and the engine ask of project windows. Called once at start by the program and by test
// fixtures that want the real implementations. ui thread.
void InstallView();
