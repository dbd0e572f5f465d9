#pragma once
// The single road of an offline effect to sample data. ApplyEffect runs the
// type's dialog and then its processor over the selection of a physical
// project, in place (after the undo copy) or into a copy appended behind the
// project's end, or over the source spans of a VIP's selected objects, which
// are then re-pointed to the copies; it marks a copy with a cursor named
// after the effect and the time, makes one undo level of a VIP, and frees the
// work buffers some effects keep. A run the user aborts, or that a processor
// or the growth refuses, leaves the project as it was: copies are cut off,
// an in-place change is swapped back with its undo copy; only where no copy
// exists to return to is the range left partly processed, and the message
// says so. ui thread.
#include <cstdint>
#include <ctime>

struct ProjektInfo;
struct PlayListEntry;

// 1 when the effect ran; 0 when the dialog was cancelled, the selection or
// the sources were refused, the project could not be grown, or the run was
// aborted.
int ApplyEffect(ProjektInfo* projekt, int type);

// For a VIP, 0 when a selected object's source track has 8 bits or fewer;
// for a physical project, 0 when its first track has; both after 61417.
// Otherwise 1.
int Check16BitSource(ProjektInfo* projekt);
// The selected object of the same two-track source over the same span on
// the other source track (first in track and list order), or null.
PlayListEntry* FindStereoPartnerObject(ProjektInfo* vip, PlayListEntry* object);
// 1 when the object plays the first track of its source project.
int IsObjectOnFirstTrack(PlayListEntry* object);

// The cursor name of a type's copy made at the local time given: prefix,
// "MM/DD/YY HH:MM:SS".
void FormatEffectCursorName(int type, const std::tm& local, char* name, int size);
// Inserts a cursor of that name at the position (the current local time).
PlayListEntry* AddEffectCursor(ProjektInfo* projekt, int32_t position, int type);
PlayListEntry* AddEffectCursorAt(ProjektInfo* projekt, int32_t position, int type, const std::tm& local);

// Grows or shrinks every track of a physical project to length frames; a
// VIP only takes the new length. Growing asks about the folder's free space
// first (61407, Continue or Cancel); a length no track can hold is refused
// (183). 1 on success; 0 refused, cancelled, or a track that could not grow
// (all tracks are then set back). The change is left to the caller to count.
int SetProjektSize(ProjektInfo* projekt, int64_t length);

// Copies frames [start, start + count) of every track of the source to the
// track of the same index of the target at frame position; 1 on success.
int CopyProjektSamples(ProjektInfo* source, ProjektInfo* target, int32_t start, int32_t count,
                       int32_t position, int progressTextId);
