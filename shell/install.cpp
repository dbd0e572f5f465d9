#include "shell/install.h"

#include "shell/model_services.h"

void InstallShell() {
  InstallShellModelServices();
}
