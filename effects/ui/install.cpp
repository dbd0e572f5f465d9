#include "effects/ui/install.h"

#include "effects/ui/amplimod_dialogs.h"

void InstallEffectDialogs() {
  InstallAmpliModDialogs();
}
