#pragma once
// The recorder's run-time state in one record: the record units, the flags
// of a running recording or monitoring, the speed factor, the take counters
// and the input names counted at start. The names the recorder and its
// callers use (RecordUnits, IsRecording, ...) are references into it. ui
// thread.
#include <string>
#include <vector>

#include "engine/record/recordunit.h"

struct RecordState {
  RecordUnit units[kRecordUnitCount] = {};
  int32_t isRecording = 0;
  int32_t isMonitoring = 0;
  int32_t monitorWanted = 0;
  int32_t recordModeFlag = 0;
  double recordSpeedFactor = 1.0;
  int32_t keptTakes = 0;
  int32_t takeColourCounters[16] = {};
  std::vector<std::string> inputNames;  // counted by InitRecordUnits
  std::string recordName = "NEW1.HDP";
  std::string vipName = "NEW.VIP";
};
extern RecordState TheRecordState;

// Puts every field back as the program starts (units closed beforehand).
void ResetRecordState();
