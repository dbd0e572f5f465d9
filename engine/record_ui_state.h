#pragma once
// The run-time state of the record dialog, its meters and the multitrack
// recording in one record; the names the callers use are references into it,
// declared beside their functions. ui thread.
#include <cstdint>
#include <string>

#include "model/store/viewrecords.h"

struct ProjektInfo;
class CRecordParameterDlg;

struct RecordUiState {
  LevelMeter recordMeters[2] = {};
  CRecordParameterDlg* openDialog = nullptr;  // at most one record dialog runs
  int32_t recordModeFlag = 0;       // a record dialog (or dialog 257) is up
  int32_t waitingForSync = 0;       // Record waits for an external start
  int32_t dialogPlaced = 0;         // the dialog was shown once in this run
  int32_t dialogLeft = 0;           // where OK left it
  int32_t dialogTop = 0;
  std::string recordName = "NEW1.HDP";
  std::string vipName = "NEW.VIP";
  ProjektInfo* multiTrackVip = nullptr;  // the VIP whose record tracks record
  int32_t multiDialogOpen = 0;      // dialog 257 runs
  int32_t multiMonitorOpen = 0;     // dialog 1685 runs
};
extern RecordUiState TheRecordUiState;

void ResetRecordUiState();
