/*
 * Hooks into the common state reset during static initialisation, before main runs.
 */
#include "engine/video/state.h"

#include "model/state/state.h"
#include "platform/media/media.h"

VideoRunState TheVideoState;

namespace {
const bool kRegistered = RegisterStateReset(&ResetVideoState);
}

void ResetVideoState() {
  TheVideoState = VideoRunState{};
  ShutdownMedia();
}
