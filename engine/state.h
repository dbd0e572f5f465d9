#pragma once
// The engine's run-time state in one record: the play units and the play
// clock, the play flags, the recorder's resampler states and the hooks the
// views and the shell install. The names the engine and its callers use
// (IsPlaying, PlayUnits, RecordVari16, ...) are references into it, declared
// beside their functions. ui thread.
#include <string>
#include <vector>

#include "engine/kernels.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"

struct EngineState {
  PlayUnit playUnits[kPlayUnitCount] = {};
  PlayBase playBase = {};
  int32_t isPlaying = 0;
  int32_t stopRequest = 0;
  double playSpeed = 1.0;
  int32_t scrubActive = 0;
  int32_t scrubMouseSample = 0;
  int32_t jogSpeedActive = 0;
  int32_t spaceToggleState = 0;
  int32_t spaceReleased = 0;
  int32_t offlineRender = 0;
  std::vector<std::string> outputNames;  // counted by InitPlayUnits
  // physical render
  double effectiveSpeed = 1.0;
  int32_t playStoppedAtEnd = 0;
  // play control
  int32_t playMode = PLAYMODE_SINGLE;
  ProjektInfo* playProjekt = nullptr;
  int32_t multiRecordPlay = 0;
  PreloadDialogFn preloadDialog = nullptr;
  PrerollDialogFn prerollDialog = nullptr;
  PlayCursorFn playCursor = nullptr;
  TrackMeterHooks meters = {};
  ScrubMouseFn scrubMouse = nullptr;
  // recorder
  VarispeedState recordVari16 = {};
  VarispeedState recordVari24 = {};
  // the pull render stream
  PlayUnit* streamUnit = nullptr;
  int32_t streamBlock = 0;      // ring index of the block being read
  int32_t streamAhead = 0;      // ring index of the block rendered ahead
  int64_t streamDelivered = 0;  // bytes of the block already read
  int32_t streamFirstSkip = 0;
  int32_t streamSavedBuffer = 0;
  // renders into files running (FileRenderScope)
  int32_t fileRenders = 0;
  // VIP render precision and the dither noise of float sources
  int32_t internalPrecision = 1;
  float ditherTable[4000] = {};
};
extern EngineState TheEngineState;

// Puts every field back as the program starts (units closed beforehand:
// what they own is not freed here). Registered with ResetAllState.
void ResetEngineState();
