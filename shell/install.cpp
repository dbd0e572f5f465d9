#include "shell/install.h"

void InstallShell() {
}
