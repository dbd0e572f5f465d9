/*
 * Puts the mixer's services in place by running its three installers in turn.
 */
#include "mixer/install.h"

#include "mixer/automation_play.h"
#include "mixer/edit_services.h"
#include "mixer/model_services.h"

void InstallMixer() {
  InstallMixerModelServices();
  InstallMixerEditServices();
  InstallMixerAutomation();
}
