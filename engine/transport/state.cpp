/*
 * Holds the transport area's state; a reset assigns in place, so Osci stays bound.
 */
#include "engine/transport/state.h"

#include "model/state/state.h"

TransportState TheTransportState;
OscilloscopeState& Osci = TheTransportState.osci;

namespace {
const bool kRegistered = RegisterStateReset(&ResetTransportState);
}  // namespace

void ResetTransportState() { TheTransportState = TransportState{}; }
