/*
 * Defines the engine's single state record and binds the global names to its fields, so a write
 * through a name such as IsPlaying lands in the record itself. Resetting assigns a fresh record
 * over the old one in place, which keeps those references valid.
 */
#include "engine/state.h"

#include "engine/dither.h"
#include "engine/physrender.h"
#include "model/state/state.h"

EngineState TheEngineState;

PlayUnit (&PlayUnits)[kPlayUnitCount] = TheEngineState.playUnits;
PlayBase& ThePlayBase = TheEngineState.playBase;
int32_t& IsPlaying = TheEngineState.isPlaying;
int32_t& StopRequest = TheEngineState.stopRequest;
int32_t& OfflineRender = TheEngineState.offlineRender;
double& PlaySpeed = TheEngineState.playSpeed;
int32_t& ScrubActive = TheEngineState.scrubActive;
int32_t& ScrubMouseSample = TheEngineState.scrubMouseSample;
int32_t& JogSpeedActive = TheEngineState.jogSpeedActive;
int32_t& SpaceToggleState = TheEngineState.spaceToggleState;
int32_t& SpaceReleased = TheEngineState.spaceReleased;
double& EffectiveSpeed = TheEngineState.effectiveSpeed;
int32_t& PlayStoppedAtEnd = TheEngineState.playStoppedAtEnd;
int32_t& PlayMode = TheEngineState.playMode;
ProjektInfo*& PlayProjekt = TheEngineState.playProjekt;
int32_t& MultiRecordPlay = TheEngineState.multiRecordPlay;
VarispeedState& RecordVari16 = TheEngineState.recordVari16;
VarispeedState& RecordVari24 = TheEngineState.recordVari24;
int32_t& InternalPrecision = TheEngineState.internalPrecision;
// The array length is part of the reference's type, so this binds only while kDitherTableSize
// equals the 4000 elements declared in the record.
float (&DitherTable)[kDitherTableSize] = TheEngineState.ditherTable;

namespace {
// Exists for its initializer, which hands the reset function over during static initialization.
const bool kRegistered = RegisterStateReset(&ResetEngineState);
}  // namespace

// Fields return to their declared defaults rather than to zero: playSpeed, for example, becomes
// 1.0.
void ResetEngineState() { TheEngineState = EngineState{}; }
