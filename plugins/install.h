#pragma once
// Installs the plug-in host: the chains the mixer, the play engine and the
// project files reach, and the row of the plug-in effect. ui thread.
void InstallPlugins();
