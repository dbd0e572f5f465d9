// The effects' run-time state: the equalizer's shared engine.
#include "effects/eq.h"
#include "model/state/state.h"

namespace {
EQEngine TheEQEngineRecord;
void ResetEffectsState() { TheEQEngineRecord = EQEngine{}; }
const bool kRegistered = RegisterStateReset(&ResetEffectsState);
}  // namespace

EQEngine& TheEQEngine = TheEQEngineRecord;
