#pragma once
// A single recording on record unit 0 and the input monitoring of the record
// dialog, as the dialog drives them: the dialog keeps its controls and
// messages, the engine opens, starts, stops and finishes the unit. ui thread.
#include <cstdint>

#include "platform/msg/msg.h"

struct ProjektInfo;

// What the record dialog asks for.
struct SingleRecordSetup {
  ProjektInfo* projekt = nullptr;  // the project the dialog was opened for (may be null)
  int32_t rate = 44100;
  int32_t mode = 0;                // 0 mono, 1 stereo as two tracks, 2 stereo in one track
  int32_t storage = 0;             // 0 HD, 1 RAM
  bool waveFormat = false;
  MsgWindow callback = 0;          // the main frame's queue window
  // Waits for an external start: queued, not started (the synchronisation
  // starts unit 0 when the master reaches the start), playback left as the
  // synchronisation preloaded it.
  bool synced = false;
};

// Record: stops monitoring, opens unit 0, makes or chooses the record
// project, queues and starts (with playback along when "Flags" asks). 1 when
// the recording runs; 0 with unit 0 closed and a message given.
int StartSingleRecording(const SingleRecordSetup& setup);
// Ends a recording of unit 0 (Stop, OK, Cancel, Escape, the right button, a
// failed store): stores what the device still holds, asks "Recording OK?",
// keeps or discards the take, closes unit 0. Nothing when none runs.
void EndSingleRecording();
// The record speed factor and PlaySpeed back to 1.0 (unless varipitch
// holds them): at the end of every recording and of monitoring, however it
// ends, so that playback after a recording with "Resamp." runs at speed.
void ResetRecordSpeed();
// Input monitoring on unit 0: the meters only, never an output.
int StartMonitorUnit0(int32_t rate, MsgWindow callback);
void StopMonitorUnit0();
