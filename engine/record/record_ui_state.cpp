/*
 * Defines the shared record UI state and registers its reset during static initialisation.
 */
#include "engine/record/record_ui_state.h"

#include "model/state/state.h"

RecordUiState TheRecordUiState;

namespace {
const bool kRegistered = RegisterStateReset(&ResetRecordUiState);
}  // namespace

void ResetRecordUiState() { TheRecordUiState = RecordUiState{}; }
