#pragma once
// Following or driving an external machine over MIDI: the handlers of MIDI
// clock and time code from the device library (arming a start ahead of the
// master, confirming it, stops and jumps, the chase lock's speed, remote
// wind and shuttle codes), the locate and preload they lead to, and the
// clock or time code sent when playback or a recording starts here. ui
// thread.
#include <cstdint>

#include "platform/msg/msg.h"

struct ProjektInfo;

// Bits of the sync flag word (TheSettings.SyncFlags).
constexpr uint32_t SYNC_SMPTE_IN = 0x1;
constexpr uint32_t SYNC_CLOCK_IN = 0x2;
constexpr uint32_t SYNC_SMPTE_RUNNING = 0x4;
constexpr uint32_t SYNC_CLOCK_RUNNING = 0x8;
constexpr uint32_t SYNC_SMPTE_ARMED = 0x10;
constexpr uint32_t SYNC_CLOCK_ARMED = 0x20;
constexpr uint32_t SYNC_CLOCK_OUT = 0x100;
constexpr uint32_t SYNC_MTC_OUT = 0x800;
constexpr uint32_t SYNC_CHASE_LOCK = 0x1000;
constexpr uint32_t SYNC_MEDIA_IN = 0x2000;
constexpr uint32_t SYNC_HARDWARE_PITCH = 0x4000;

namespace midisync {

// MM_MIM_DATA, WM_SMPTE_FRAME and WM_SMPTE_STOPPED of the main frame.
void OnMidiInData(const Message& m);
void OnSmpteFrame(int32_t type, int32_t code);
void OnSmpteStopped();

// Locates the current project at `position` (samples) and preloads it
// (or readies a recording that waits for the start).
void SyncLocateAndPreload(int32_t position);
// The position playback is to start from when it starts at `position`:
// the clock or time code output is told (and the selection moved) first.
int32_t SyncStartOutput(ProjektInfo* projekt, int32_t position);
// Playback or a recording has just started: the output runs from now.
void SyncOutputStarted();
void SyncStopClockOutput();
void CloseMidiSyncPorts();

}  // namespace midisync

// The selection becomes the empty range at `position` (a project of length 0
// is left alone).
void LocateRange(ProjektInfo* projekt, int32_t position);
// Conversions, truncated towards zero, in 64 bits.
int64_t SyncMsToSamples(const ProjektInfo* projekt, int64_t ms);
int64_t SyncSamplesToMs(const ProjektInfo* projekt, int64_t samples);
// Time-code frame length in ms by SMPTE type (2, 3: 33; 4: 40; 5: 42).
int32_t SmpteFrameLengthMs(int32_t type);
// The tempo a clock counts in: the setting, 120 below 1.
int32_t SyncInputTempo();
int32_t SyncOutputTempo();
// What the library is told of the chase lock: the velocity while it is on.
int32_t SyncVelocityArgument();
