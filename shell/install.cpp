/*
 * Runs the three shell installers: model services, playback, then project commands.
 */
#include "shell/install.h"

#include "shell/model_services.h"
#include "shell/playback.h"
#include "shell/projekt_commands.h"

void InstallShell() {
  InstallShellModelServices();
  InstallShellPlayback();
  InstallShellProjektCommands();
}
