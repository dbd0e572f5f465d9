#pragma once
// The transport as remote control reaches it (the control messages between
// programs, the MIDI synchronisation input): wind codes 16 (wind backwards),
// 18 (wind forwards), 20 (stop), 22 (play), 24 (record), 28 (the "J" cursor
// at the play position); the wind moves on the main frame's timer, whose
// direction and step are the frame's. ui thread.
#include <cstdint>

struct ProjektInfo;

constexpr int32_t WIND_CODE_STOP = 20;
constexpr int32_t WIND_CODE_PLAY = 22;
constexpr int32_t WIND_CODE_RECORD = 24;
constexpr int32_t WIND_CODE_JUMP_CURSOR = 28;

// The first remote step of a project: the samples per pixel of its active
// view truncated, doubled, at least 1 (held to the project's length).
int32_t RemoteWindStep(ProjektInfo* projekt);
// The transport area's own StartWind and StopWind (the control area calls
// them by these names through its service).
namespace transport {
void StartWind(int32_t code);
void StopWind(int32_t code);
}  // namespace transport
