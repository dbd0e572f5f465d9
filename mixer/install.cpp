#include "mixer/install.h"

#include "mixer/model_services.h"

void InstallMixer() {
  InstallMixerModelServices();
}
