#pragma once
// The effective end and fades of a VIP track's objects, where the following
// object cuts them (a plain overlap) or shares the stretch (a crossfade).
// Playback, object dragging and the drawing of objects read the same values.
// ui thread.
#include <cstdint>
#include <functional>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Writes ple_EffEnd, ple_EffFadeOut and ple_EffFadeIn of every object of the
// track, from the last object in the list to the first.
void CalcObjectFades(ProjektInfo* projekt, SampleInfo* track);

// The pieces of a loop object's source shown over a section's span
// [sectionStart, sectionEnd), the object cut at visibleEnd: first the part
// up to or within the loop, then whole passes of the loop. Each piece is
// handed over as the VIP position it starts at and its source [from, to).
// An object whose loop end is not after its loop start has no pieces.
void ForEachLoopPiece(const PlayListEntry* object, int64_t sectionStart, int64_t sectionEnd, int64_t visibleEnd,
                      const std::function<void(int64_t at, int64_t from, int64_t to)>& piece);
