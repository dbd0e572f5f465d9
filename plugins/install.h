#pragma once
// The plug-in host: LV2 chains on a VIP's tracks, master and AUX sends and
// the plug-in effect, over platform/plugin. Start reading at
// plugins/chain.h, then plugins/host.h; the dialogs are plugins/ui.
//
// Installs the plug-in host: the chains the mixer, the play engine and the
// project files reach, and the row of the plug-in effect. ui thread.
void InstallPlugins();
