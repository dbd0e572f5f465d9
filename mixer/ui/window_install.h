#pragma once
// Installs the mixer window: the shell's Window item and its check mark,
// what the mix records and the views ask of the open window (its controls
// shown, its rebuild, its meters), and the window the console opens with.
// ui thread.
void InstallMixerWindow();
