/*
 * Holds the control record; a reset stops the program's endpoint before it empties the peer list.
 */
#include "engine/sync/control_state.h"

#include "model/state/state.h"
#include "platform/ipc/ipc.h"

ControlState TheControlState;

namespace {
const bool kRegistered = RegisterStateReset(&ResetControlState);
}

void ResetControlState() {
  StopProgramIpc();
  TheControlState = ControlState{};
}
