/*
 * Installs the engine's model services, then the playback of views.
 */
#include "engine/install.h"

#include "engine/model_services.h"
#include "engine/view_playback.h"

void InstallEngine() {
  InstallEngineModelServices();
  InstallViewPlayback();
}
