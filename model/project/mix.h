#pragma once
// The defaults of the mix records (model/store/mixrecords.h): one MixTrack
// per track, one MixMaster per project. The channel-strip processing belongs
// to the mixer. ui thread.
#include <cstdint>

#include "model/store/mixrecords.h"

struct ProjektInfo;

// Default records (flags 0, pan 0.0 on the strip template).
extern const MixTrack MixStripTemplate;
extern const MixMaster MixMasterTemplate;

// Gives every track the default MixTrack (flags MT_AUDIBLE; pan 1.0 on a
// stereo track, 2.0 on a mono track at an odd index, 0.0 on one at an even
// index) and the project the default MixMaster (MM_STEREO|MM_STEREOTRACKS when
// its first track is stereo). ui thread.
void ResetProjektMix(ProjektInfo* projekt);
// The default MixTrack of a track at the given index with the given storage flags.
void ResetTrackMix(MixTrack* mix, uint32_t storageFlags, int index);
