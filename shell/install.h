#pragma once
// The shell: the settings, the start and shut-down, and the routing of every
// menu command to the area that owns it (shell/commands.h, command_rows.h),
// with a project window's document (shell/document.h). Start reading at
// shell/app.h; the windows are shell/ui.
//
// Installs the shell: what the model asks of documents (writing and saving projects), and
// the play engine behind the shell's own calls into it (shell/playback.h). Called once at
// start by the program and by test fixtures that want the real implementations. ui thread.
void InstallShell();
