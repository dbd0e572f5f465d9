#pragma once
// The run-time state of the record dialog, its meters and the multitrack
// recording in one record; the names the callers use are references into it,
// declared beside their functions. ui thread.
#include <cstdint>
#include <string>

#include "engine/record/multitrack.h"

struct ProjektInfo;
class RecordParameterRules;

struct RecordUiState {
  RecordParameterRules* openDialog = nullptr;  // at most one record dialog runs
  void (*dialogHook)(ProjektInfo*) = nullptr;  // the dialog's window
  int32_t waitingForSync = 0;       // Record waits for an external start
  int32_t dialogPlaced = 0;         // the dialog was shown once in this run
  int32_t dialogLeft = 0;           // where OK left it
  int32_t dialogTop = 0;
  ProjektInfo* multiTrackVip = nullptr;  // the VIP whose record tracks record
  int32_t multiDialogOpen = 0;      // dialog 257 runs
  int32_t multiMonitorOpen = 0;     // dialog 1685 runs
  MultiRecordDialogHooks multiHooks = {};
};
extern RecordUiState TheRecordUiState;

void ResetRecordUiState();
