#pragma once
// Editing: a VIP's objects and their operations, the clip commands, ranges
// and tracks, the object mouse work and the commands that change sample
// data in place. Start reading at edit/commands.h (the editing commands of a
// project window) and edit/objects.h; the dialogs are edit/ui.
//
// Installs the editing area: what the shell asks of it (the copy of a
// project that Save As writes, the editing commands of project windows) and
// what the views ask of the objects (edge distances, snapping). Called once
// at start by the program and by test fixtures that want the real
// implementations. ui thread.
void InstallEdit();
// The commands that change a physical project's sample data in place
// (shell/services/sample_commands.h).
void InstallSampleEdit();
