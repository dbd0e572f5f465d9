#include "shell/install.h"

#include "shell/playback.h"

void InstallShell() {
  InstallShellPlayback();
}
