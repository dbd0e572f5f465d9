/*
 * Keeps the record dialog's state in one global, reset by assignment so that references into it
 * stay valid.
 */
#include "engine/record_ui_state.h"

#include "engine/level_meter.h"
#include "model/state/state.h"

RecordUiState TheRecordUiState;

LevelMeter (&RecordMeters)[2] = TheRecordUiState.recordMeters;

namespace {
const bool kRegistered = RegisterStateReset(&ResetRecordUiState);
}  // namespace

void ResetRecordUiState() { TheRecordUiState = RecordUiState{}; }
