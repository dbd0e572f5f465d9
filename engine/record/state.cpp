/*
 * Holds the recorder's one state record and binds the global names to its fields; a reset assigns
 * the record in place, so those references stay valid and show the starting values.
 */
#include "engine/record/state.h"

#include "model/state/state.h"

RecordState TheRecordState;

RecordUnit (&RecordUnits)[kRecordUnitCount] = TheRecordState.units;
int32_t& IsRecording = TheRecordState.isRecording;
int32_t& IsMonitoring = TheRecordState.isMonitoring;
int32_t& MonitorWanted = TheRecordState.monitorWanted;
int32_t& RecordModeFlag = TheRecordState.recordModeFlag;
double& RecordSpeedFactor = TheRecordState.recordSpeedFactor;
int32_t& KeptTakes = TheRecordState.keptTakes;
int32_t (&TakeColourCounters)[16] = TheRecordState.takeColourCounters;
std::string& RecordName = TheRecordState.recordName;
std::string& RecordVipName = TheRecordState.vipName;

namespace {
const bool kRegistered = RegisterStateReset(&ResetRecordState);
}  // namespace

void ResetRecordState() {
  TheRecordState = RecordState{};
  // The assignment above zeroes every ru_Index, so each unit is numbered again by its place.
  for (int i = 0; i < kRecordUnitCount; ++i) TheRecordState.units[i].ru_Index = i;
}
