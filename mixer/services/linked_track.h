#pragma once
// The stereo partner of a track, as the storage flags pair them. ui thread.
#include "model/store/sample.h"

struct ProjektInfo;

inline SampleInfo* GetLinkedTrack(ProjektInfo*, SampleInfo* track) { return GetLinkedTrack(track); }
