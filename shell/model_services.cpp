/*
 * Passes the model's requests for saving, units and recent files on to the shell's own functions,
 * through one object that holds no state.
 */
#include "shell/model_services.h"

#include "model/services/shell.h"
#include "shell/document.h"
#include "shell/recent_files.h"
#include "shell/units.h"

namespace {

struct ShellForModel final : ModelShell {
  int WriteProjekt(ProjektInfo* p, SaveAsForm form, VipFileGeneration generation) override {
    // The document's writer, which takes both as their numbers.
    return ShellWriteProjekt(p, form, generation);
  }
  int SaveOrSaveAs(ProjektInfo* p) override { return ShellSaveOrSaveAs(p); }
  void SetUnitOfMeasurement(ProjektInfo* p, int code) override { ShellSetUnitOfMeasurement(p, code); }
  void AddRecentFile(const std::string& path) override { AddToRecentFileList(path); }
};

ShellForModel g_shell;

}  // namespace

// g_shell has static storage, so the pointer handed over stays valid until the program ends.
void InstallShellModelServices() { Service<ModelShell>::Install(&g_shell); }
