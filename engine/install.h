#pragma once
// The play engine: play units and their rings, the kernels and the renders
// of physical projects. Start reading at engine/playcontrol.h; the VIP
// renderer, the recorder, the transport, sync and the video link are in the
// subfolders, the windows in engine/ui.
//
// Installs the play engine: what the model, the views and the shell ask of playback. Called once at start by the program and by test
// fixtures that want the real implementations. ui thread.
void InstallEngine();
