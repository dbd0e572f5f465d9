#pragma once
// Installs the shell: what the model asks of documents (writing and saving projects). Called once at start by the program and by test
// fixtures that want the real implementations. ui thread.
void InstallShell();
