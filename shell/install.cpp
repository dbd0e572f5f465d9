#include "shell/install.h"

#include "shell/model_services.h"
#include "shell/playback.h"

void InstallShell() {
  InstallShellModelServices();
  InstallShellPlayback();
}
