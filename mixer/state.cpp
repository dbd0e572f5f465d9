/*
 * Owns the mixer's single state record and binds the shorter global names to fields inside it, so
 * a write through either form reaches the same memory. Static initialisation hands ResetMixerState
 * to RegisterStateReset.
 */
#include "mixer/state.h"

#include "mixer/strips.h"
#include "model/project/mix.h"
#include "model/state/state.h"

MixerState TheMixerState;

MixTrack (&ScratchStrips)[kMixStrips] = TheMixerState.scratchStrips;
MixTrack* (&MixStrips)[kMixStrips] = TheMixerState.mixStrips;
MixMaster& DefaultMixMaster = TheMixerState.defaultMixMaster;
MixMaster*& CurrentMixMaster = TheMixerState.currentMixMaster;
int32_t& ClipCountLeft = TheMixerState.clipCountLeft;
int32_t& ClipCountRight = TheMixerState.clipCountRight;
int32_t& ClipCountBoth = TheMixerState.clipCountBoth;

namespace {
const bool kRegistered = RegisterStateReset(&ResetMixerState);
}  // namespace

void ResetMixerState() {
  // Buffers go first: the assignment below clears their pointers, and the strips and master must
  // then be pointed back into the record.
  for (MixTrack& m : TheMixerState.scratchStrips) FreeMixTrackBuffers(&m);
  FreeDynamicsBuffers(&TheMixerState.defaultMixMaster.mm_Dynamics);
  TheMixerState = MixerState{};
  for (int i = 0; i < kMixStrips; i++) {
    TheMixerState.scratchStrips[i] = MixStripTemplate;
    TheMixerState.mixStrips[i] = &TheMixerState.scratchStrips[i];
  }
  TheMixerState.defaultMixMaster = MixMasterTemplate;
  TheMixerState.currentMixMaster = &TheMixerState.defaultMixMaster;
}
