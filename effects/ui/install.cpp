#include "effects/ui/install.h"

void InstallEffectDialogs() {}
