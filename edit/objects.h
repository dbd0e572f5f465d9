#pragma once
// The objects of VIP tracks: the per-track operations every object command,
// clip command and drag is built from (split, duplicate, copies between
// tracks, gaps and cuts), new groups for new pieces, automatic crossfades,
// the checks of a clip against a project, and the objects following edits
// of the physical data they play. Every operation keeps each track's object
// list sorted by position and its count equal to the list. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Object operation codes of ApplyObjectOperation.
enum ObjectOperation : int {
  OBJOP_DELETE_SELECTED = 1,
  OBJOP_SELECT_IN_RANGE = 2,    // ple_Position < value2 and value < ple_EndPosition
  OBJOP_DESELECT_IN_RANGE = 3,
  OBJOP_TOGGLE_SELECTION = 4,
  OBJOP_LOCK_SELECTED = 5,
  OBJOP_UNLOCK_SELECTED = 6,
  OBJOP_SPLIT_SELECTED = 7,     // at value; value2: automatic crossfade allowed
  OBJOP_SET_HOTSPOT = 8,        // at value
  OBJOP_DELETE_UNSELECTED = 9,
  OBJOP_DUPLICATE_SELECTED = 10,
  OBJOP_GROUP_SELECTED = 11,    // group value
  OBJOP_UNGROUP_SELECTED = 12,
  OBJOP_SELECT_GROUP = 13,      // group value
  OBJOP_SET_BACKCOLOR = 14,     // colour value
  OBJOP_SET_NAME = 15,          // the name argument
  OBJOP_SET_FORECOLOR = 18,     // colour value
};

// Applies one operation to every object of the track. The next object is
// taken before the current one is handled, so deleting and duplicating are
// safe and a duplicate is not visited again; the objects to split are
// chosen before the first split.
void ApplyObjectOperation(ProjektInfo* projekt, SampleInfo* track, int32_t value, int32_t value2,
                          int code, const char* name = nullptr);

// Splits the object at position (strictly inside it; else nothing changes):
// the right piece is a new record marked PLE_NEWPIECE. With allowCrossfade
// and the project's automatic crossfade on, both sides get a crossfade.
// 0 when no record can be had.
int SplitObject(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int32_t position,
                int allowCrossfade);
// Splits every object running across position, without crossfades; 0 when a
// split failed (the splits before it stay).
int SplitTrackObjectsAt(ProjektInfo* projekt, SampleInfo* track, int32_t position);
// An identical copy right after the object, selected and unlocked as a new
// piece; the object itself is deselected. Null when no record can be had.
PlayListEntry* DuplicateObject(SampleInfo* track, PlayListEntry* object);
// A copy of the object moved by delta, linked after insertAfter in target
// (null: at its sorted place).
PlayListEntry* InsertObjectCopy(SampleInfo* source, SampleInfo* target, PlayListEntry* object,
                                PlayListEntry* insertAfter, int32_t delta);
PlayListEntry* InsertObjectCopySorted(SampleInfo* target, PlayListEntry* object, int32_t delta);
// Copies of every object of source moved by position, placed after the last
// object of target that starts before end; 0 at the first copy that fails.
int InsertTrackObjects(SampleInfo* source, SampleInfo* target, int32_t position, int32_t end);
// Copies of every object of source moved by position, each at its sorted
// place among the target's objects.
int MergeTrackObjects(SampleInfo* source, SampleInfo* target, int32_t position);
// Splits at start, then moves every object from start on right by end - start.
int InsertTrackObjectGap(ProjektInfo* projekt, SampleInfo* track, int32_t start, int32_t end);
// Splits at start and end, deletes the objects starting in [start, end) and,
// with closeGap, moves the objects from end on left by end - start.
int CutTrackObjects(ProjektInfo* projekt, SampleInfo* track, int32_t start, int32_t end,
                    int closeGap);
// Unlinks the object and links it again at its sorted place.
void ResortObject(SampleInfo* track, PlayListEntry* object);

// Automatic crossfades; nothing while the project's switch is off.
int32_t CrossfadeLength(const ProjektInfo* projekt);
void AutoCrossfadeIn(ProjektInfo* projekt, PlayListEntry* object, int32_t length);
void AutoCrossfadeOut(ProjektInfo* projekt, PlayListEntry* object, int32_t length);
// Objects of the track starting at position get a crossfade in, those ending
// there a crossfade out.
void AutoCrossfadeAt(ProjektInfo* projekt, SampleInfo* track, int32_t position);
// AutoCrossfadeAt on the selected tracks.
void AutoCrossfadeSelectedTracks(ProjektInfo* projekt, int32_t position);

// The new pieces of the VIP (PLE_NEWPIECE) that came from one group form a
// new group of their own with a number no other object uses; then no object
// is a new piece any more.
void RegroupNewObjects(ProjektInfo* projekt);
// Every group number of the clip that another open VIP uses is replaced by a
// free one, so pasted objects never join a group of the target.
void MakeGroupsUnique(ProjektInfo* clip);

// Each track index both have must have the same interleaved-stereo storage;
// else 61402 and 0.
int CheckClipChannels(ProjektInfo* projekt, ProjektInfo* clip);
// 1 for a project of more than 8 bits; else 61417 and 0.
int Check16BitProjekt(ProjektInfo* projekt);

// The stretch of source data an object plays: a loop object's reaches from
// the earlier of its loop start and start to its loop end.
void ObjectSourceSpan(const PlayListEntry* object, int32_t* start, int32_t* end);
// 1 when an object of an open VIP plays source data of the track (of a used
// track of the project) overlapping [start, end); a point span [q, q] catches
// the objects running across q.
int SampleSpanUsed(SampleInfo* track, int32_t start, int32_t end);
int ProjektSpanUsed(ProjektInfo* projekt, int32_t start, int32_t end);
// After [start, end) was removed from the track's data (removed) or
// end - start samples were inserted at start, the objects that play it
// follow; the VIPs with a moved object lose their undo levels.
void ShiftObjectsOfSample(SampleInfo* track, int32_t start, int32_t end, int removed);
void ShiftObjectsOfProjekt(ProjektInfo* projekt, int32_t start, int32_t end, int removed);
