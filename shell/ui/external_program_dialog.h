#pragma once
// "Send wave file to external program": the path of the program a wave file
// is handed to, typed or chosen with "?". ui thread.
#include <optional>
#include <string>

class QWidget;

// The path left in the box on OK, nothing on Cancel.
std::optional<std::string> RunExternalProgramDialog(QWidget* parent, const std::string& path);

// Installs the dialog for the shell's external-program commands.
void InstallExternalProgramDialog();
