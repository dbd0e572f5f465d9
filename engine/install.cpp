#include "engine/install.h"

#include "engine/view_playback.h"

void InstallEngine() {
  InstallViewPlayback();
}
