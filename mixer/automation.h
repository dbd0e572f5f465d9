#pragma once
// The automation curves of a VIP's tracks: 8 per track (volume, pan and six
// parameters), each a list of points (PlayListEntry) in position order. ui thread.
#include <cstdint>

#include "model/services/mixer.h"  // AutomationEdit

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// The new point of curve n (position, value, flag word), after every point at
// or before its position; its factor is the value against the track's volume
// (curve 0) or its value plus the track's pan (the others). Null for n
// outside 0..7, without force on a curve that is not shown, or when no entry
// is left.
PlayListEntry* MixerInsertAutomationPoint(SampleInfo* track, int32_t position, int32_t value,
                                          uint32_t flags, int n, int force);
// Copies the points of all 8 curves of count tracks that lie in [from, to]
// (shifted to start at 0), from the source's tracks from firstSourceTrack on
// to the target's from firstTargetTrack on, with each track's volume, pan,
// flags, label, curve ids and curve flags.
void MixerCopyAutomationSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                             int firstSourceTrack, int firstTargetTrack, int count);
// Moves every point of a VIP after an edit of [a, b]: Remove pulls the points
// after b back by b - a and puts those inside at a; Insert pushes the points
// after a on by b - a; Extract takes a as the new 0, points before it to 0 and
// points after b to the project's end. Nothing for a physical project.
void MixerShiftAutomation(ProjektInfo* projekt, int32_t a, int32_t b, AutomationEdit edit);
