#pragma once
// The FFT filter dialog's state words that outlive one opening (the first
// opening of a run takes the defaults, Cancel keeps the curves for the
// next), and those the curve store keeps about its allocation. ui thread.
#include <cstdint>

#include "spectral/settings.h"

struct ProjektInfo;

// What the last offline filter pass ran with: Preview replays while these
// stay the same.
struct FFTAppliedWith {
  int32_t resolution = 0;
  int16_t morphMode = 0;
  int32_t filterPrecision = 0;
  int16_t mode = 0;
  float vol = 0.0f;
  bool valid = false;
};

struct FFTFilterWords {
  // Curve store.
  int32_t displayResolution = 2048;  // the Resolution the plot and the curve edits use
  int16_t firstAllocation = 0;       // the next allocation starts the curves afresh
  int16_t resolutionChanged = 0;
  FFTAppliedWith lastApplied;
  int32_t offlineRuns = 0;           // filter passes outside a test, for the preview's replay rule
  // Dialog.
  int16_t resolutionIndex = 3;       // Resolution = 2^(8 + index)
  int32_t filterChanged = 0;         // the curve changed since the last preview
  int32_t analysedAll = 0;
  int16_t notesChosen = 0;
  float zoomFactor = 0.0f;
  float zoomSaved = 0.0f;
  int32_t zoomSavedFlag = 0;
  int16_t advancedOpen = 0;
  int16_t firstOpen = 1;             // 1 until the dialog has opened once in this run
  int32_t savedRealtimeBuffer = 0;
  int32_t previewActive = 0;
  int32_t rate = 44100;              // the project's rate, taken at opening
  ProjektInfo* projekt = nullptr;    // the project under edit while the dialog is open
  // The settings and view words kept from the last closing.
  FFTFilterSettings backup;
  bool backupValid = false;
};

extern FFTFilterWords& FFTWords;
