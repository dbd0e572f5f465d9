#include "engine/install.h"

#include "engine/model_services.h"

void InstallEngine() {
  InstallEngineModelServices();
}
