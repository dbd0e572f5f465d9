#pragma once
// The synchronisation area's run-time state in one record: where the clock
// and time-code inputs stand (armed, counting, the start they wait for), the
// largest speed deviation, and the Synchronization dialog's values that live
// only for the run. The switch and run bits are the settings' SyncFlags.
// ui thread.
#include <cstdint>

struct ProjektInfo;

struct SyncRunState {
  int32_t preloadTime = 0;       // ms
  int32_t preloadClocks = 0;
  int32_t songPosition = 0;      // ms
  int32_t clockCounter = 0;
  int32_t lastSecond = 0;        // ms of the last time code's whole second
  int32_t startCode = 0;         // packed time code the time-code input waits for; 0 none
  int32_t frameCounter = 0;
  int64_t smpteTimeStamp = 0;    // queue clock ms of the last accepted frame
  int32_t locate = 0;            // samples
  double largestDeviation = 1.0;
  ProjektInfo* dialogProjekt = nullptr;
  int32_t lastSongPositionSent = 0;
  int32_t velocity = 0;          // the chase lock's, 1..20000 once the dialog showed
  int32_t frameRateIndex = 1;    // 0 = 24, 1 = 25, 2 = 30 drop, 3 = 30
  int32_t dumpChannel = 0;       // the MIDI Sample Dump's, for this run
  int32_t dumpKey = 0;
};
extern SyncRunState TheSyncState;

// Registered with ResetAllState: the record afresh and the MIDI ports shut.
void ResetSyncState();
