#pragma once
// Inside the null backend: the state its outputs and inputs share, and the
// making of an input. ui thread.
#include <memory>

#include "platform/audio/backend.h"
#include "platform/audio/null_device.h"

struct NullShared {
  NullAudioConfig config;
  NullAudioFaults faults;
  NullAudioStats stats;
  int acceptedSinceFaults = 0;
  int refusalsDone = 0;
  int finishedSinceFaults = 0;
  int inputsFilledSinceFaults = 0;
};
NullShared& NullGlobals();

// An input device on the clock; error set (and null) when its source cannot
// be read.
std::unique_ptr<WaveInDevice> MakeNullInput(int32_t id, const WAVEFORMATEX& format, MsgWindow callback,
                                            MMRESULT* error);
