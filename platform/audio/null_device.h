#pragma once
// The "null" audio backend: deterministic output devices that run on the
// clock of platform/msg (simulated in tests), consume each queued buffer at
// the rate of the format asked, hand buffers back in order as MM_WOM_DONE,
// and write what they played (silence included, where they ran dry) into a
// WAV file per device. Faults can be injected to test the callers' error
// paths. ui thread.
#include <cstdint>
#include <string>

#include "platform/audio/audio.h"

struct NullAudioConfig {
  int outputDevices = 2;            // listed devices; more than 32 are cut to 32
  // "nullout<device>.wav" files here, rewritten at each open; empty: the
  // folder in TESSAROVEN_AUDIO_CAPTURE, or no capture when that is unset.
  std::string captureDirectory;
  bool positionInBytes = false;     // answer waveOutGetPosition in bytes
  int inputDevices = 2;             // listed inputs; more than 32 are cut to 32
  // What the inputs deliver: empty, a counter stamped with the clock's frame
  // (NullInputCounterSample); else this WAV file's frames from the start of
  // the input on, at the rate asked, then silence.
  std::string inputWavPath;
};

// The value of channel of the input counter at frame (frames counted on the
// clock at the rate asked, from clock 0): one input's stamps equal another's
// at the same moment.
int16_t NullInputCounterSample(uint64_t frame, int channel);

// Each fault counts from the moment the faults are set.
struct NullAudioFaults {
  MMRESULT refuseQuery = MMSYSERR_NOERROR;  // every format query answers this
  MMRESULT refuseOpen = MMSYSERR_NOERROR;   // every open answers this
  MMRESULT refuseClose = MMSYSERR_NOERROR;  // every close answers this
  // Writes: after writesBeforeRefusal accepted writes (-1: never), the next
  // refusedWrites writes (-1: all of them) answer writeError.
  int writesBeforeRefusal = -1;
  int refusedWrites = 1;
  MMRESULT writeError = MMSYSERR_NOMEM;
  // The lateBuffer-th buffer that finishes (1-based, over all devices or of
  // lateDevice; 0: none) is handed back lateByMs later; the device plays on
  // meanwhile.
  int lateBuffer = 0;
  int64_t lateByMs = 0;
  int32_t lateDevice = -1;  // counts only this device's buffers (-1: every device's)
  // The inputs: every format query, open or start answers this.
  MMRESULT refuseInputQuery = MMSYSERR_NOERROR;
  MMRESULT refuseInputOpen = MMSYSERR_NOERROR;
  MMRESULT refuseInputStart = MMSYSERR_NOERROR;
  // The lateInputBuffer-th input buffer that fills (1-based, over all inputs;
  // 0: none) is handed back lateInputByMs later; those filled after it on the
  // same input wait behind it.
  int lateInputBuffer = 0;
  int64_t lateInputByMs = 0;
};

struct NullAudioStats {
  int64_t writes = 0;            // writes accepted
  int64_t refusedWrites = 0;
  int64_t buffersPlayed = 0;     // buffers finished
  int64_t framesPlayed = 0;      // frames of buffers finished (reset or not)
  int64_t silenceFrames = 0;     // silence filled where a device ran dry
  int64_t underruns = 0;
  int64_t inputBuffers = 0;      // input buffers filled (reset ones included)
  int64_t droppedFrames = 0;     // input frames that found no buffer queued
};

// Takes effect for devices opened afterwards (the list at once).
void SetNullAudioConfig(const NullAudioConfig& config);
const NullAudioConfig& GetNullAudioConfig();
void SetNullAudioFaults(const NullAudioFaults& faults);
NullAudioStats GetNullAudioStats();
// Clears configuration, faults and statistics (tests).
void ResetNullAudio();
// The capture file of a device ("" without a capture directory). A device
// opened again while open already (another program sharing the card) takes
// the lowest instance number n not open and writes "nullout<device>-<n>.wav".
std::string NullAudioCapturePath(int32_t device, int instance = 1);
