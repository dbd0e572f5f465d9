#pragma once
// The objects of a VIP's tracks (entries of si_Objects, kept in position
// order) and the selection of a range or cursor entry. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Links the object into the track after every object at the same or an
// earlier position; the track owns it from then on.
void InsertObjectSorted(PlayListEntry* object, SampleInfo* track);
// Copies every object of source that touches [start, end] into target, each
// with its own lock on its sample. Stops at the first entry that cannot be had.
void CopyTrackObjects(SampleInfo* source, SampleInfo* target, int32_t start, int32_t end);
// Unlinks the object from the track, drops its sample lock and frees it.
void DeleteObject(SampleInfo* track, PlayListEntry* object);

// The entry's span becomes the selection (a cursor entry: a selection of one
// position), whose levels are the first track's full height when the
// project selects at full height or the span is a point, else the entry's;
// playback follows, the project becomes the current one, and the entry the
// current range or cursor.
void SelectEntryRange(ProjektInfo* projekt, PlayListEntry* entry);
void SelectCursorEntry(ProjektInfo* projekt, PlayListEntry* entry);
// Message 61266 (no range marked); 0.
int MsgNoRangeMarked();
