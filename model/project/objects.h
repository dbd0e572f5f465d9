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
// A new record with every field of the object (links aside) holding one
// more use of its source track; null when no record can be had.
PlayListEntry* CopyObjectRecord(const PlayListEntry* object);
// A copy of the part of the object inside [start, end], shifted by -start
// (its source start and original position follow a cut-off head), its fades
// kept within the new length, linked after insertAfter in target (null: at
// its sorted place, after objects at the same position). Null when no record
// can be had, or when the object only touches the span (an empty piece is
// never made of a real object).
PlayListEntry* CopyObjectPart(SampleInfo* source, SampleInfo* target, PlayListEntry* object,
                              PlayListEntry* insertAfter, int32_t start, int32_t end);
// CopyObjectPart for every object of source that reaches into [start, end],
// appended to target in order. Stops at the first record that cannot be had.
void CopyTrackObjects(SampleInfo* source, SampleInfo* target, int32_t start, int32_t end);
// The original position follows a move of the object's left edge in its
// source; gives delta.
int32_t ShiftObjectOriginalPosition(PlayListEntry* object, int32_t delta);
// Unlinks the object from the track, drops its sample lock and frees it.
void DeleteObject(SampleInfo* track, PlayListEntry* object);

// The entry's span becomes the selection (a cursor entry: a selection of one
// position over all tracks; an object: the stretch of its source project it
// plays, folded into the loop section for a loop object), whose levels are
// the first track's full height when the project selects at full height or
// the span is a point, else the entry's; playback follows, the project (an
// object's source project) becomes the current one, and the entry its
// current range or cursor. A cursor also moves a linked video's picture.
void SelectEntryRange(ProjektInfo* projekt, PlayListEntry* entry);
void SelectCursorEntry(ProjektInfo* projekt, PlayListEntry* entry);
// A loop object's source position v moved down by whole loop lengths into
// its loop section (v at or before the loop start, a loop section that is
// empty or reversed, or no loop object: v).
int32_t FoldIntoLoop(const PlayListEntry* object, int32_t v);
// Message 61266 (no range marked); 0.
int MsgNoRangeMarked();
