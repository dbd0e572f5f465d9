#pragma once
// The mixer's mute and solo of a track as its header shows them. The
// header's own "M" and "S" are the track's mute and solo; the mixer's Mute
// and Solo boxes are its strip's, a state of their own. The header button
// shows both: pressed for its own, marked for the mixer's. ui thread.
#include <cstdint>

struct SampleInfo;

// A flag of a track's "M" and "S" header buttons beside HB_PRESSED: the
// mixer's Mute or Solo box of the track is on.
constexpr uint32_t HB_MIXERSET = 0x2;

// The marks of the track's "M" and "S" follow the mixer's Mute and Solo of
// the track; true when a mark changed.
bool MarkMixerSwitches(SampleInfo* track);
