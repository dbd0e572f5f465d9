#pragma once
// Installs the shell: what the model asks of documents (writing and saving projects), and
// the play engine behind the shell's own calls into it (shell/playback.h). Called once at
// start by the program and by test fixtures that want the real implementations. ui thread.
void InstallShell();
