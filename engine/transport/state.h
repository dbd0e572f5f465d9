#pragma once
// The transport area's run-time state in one record: the shared transport
// globals (the pressed button of the last button-down, whether playback ran
// when a wind started), the Transport window's last place in this run, the
// play parameter window's remembered corner, and the oscillograph's state.
// The remote wind's code and step are the frame's (shell/frame.h). ui thread.
#include <cstdint>

#include "engine/transport/oscillograph.h"
#include "engine/transport/transport.h"

struct TransportState {
  int32_t pressed = -1;     // button index of the last button-down (-1 none)
  int32_t windPlaying = 0;  // IsPlaying when the last wind started
  bool placedThisRun = false;
  TransportRect lastPlace;  // the window's normal rectangle when it closed
  bool playParamsPlaced = false;
  int32_t playParamsLeft = 0, playParamsTop = 0;
  OscilloscopeState osci;
};
extern TransportState TheTransportState;

// Registered with ResetAllState.
void ResetTransportState();
