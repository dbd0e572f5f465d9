#include "engine/install.h"

void InstallEngine() {
}
