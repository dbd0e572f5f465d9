/*
 * Holds the single sync record and registers its reset before main runs.
 */
#include "engine/sync/state.h"

#include "model/state/state.h"
#include "platform/midi/midi.h"

SyncRunState TheSyncState;

namespace {
const bool kRegistered = RegisterStateReset(&ResetSyncState);
}

void ResetSyncState() {
  TheSyncState = SyncRunState{};
  ShutdownMidi();
}
