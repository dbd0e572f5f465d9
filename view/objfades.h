#pragma once
// The effective end and fades of a VIP track's objects, where the following
// object cuts them (a plain overlap) or shares the stretch (a crossfade).
// Playback, object dragging and the drawing of objects read the same values.
// ui thread.
struct ProjektInfo;
struct SampleInfo;

// Writes ple_EffEnd, ple_EffFadeOut and ple_EffFadeIn of every object of the
// track, from the last object in the list to the first.
void CalcObjectFades(ProjektInfo* projekt, SampleInfo* track);
