#pragma once
// Object functions of a project window's document: the first and the longest
// selected object, the offset duplicate of the selected objects, a loop made
// of the selection inside the selected objects, and a selection of a length
// in beats. ui thread.
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

// The first selected object walking the tracks and each track's objects in
// list order; null when none is selected.
PlayListEntry* FindFirstSelectedObject(ProjektInfo* projekt);
// The largest length of a selected object; 0 when none is selected.
int32_t LongestSelectedObject(ProjektInfo* projekt);
// A copy of each selected object a fifth of the longest one's length to its
// right; the copies end up selected, their originals not. 1 when done; 0
// when nothing was selected or no record could be had (then every copy made
// so far is gone again and the selection is as it was).
int DuplicateSelectedObjectsShifted(ProjektInfo* projekt);
// Object > Build Loop Object: every selected object loops the part of its
// source under the selection. Refused with a message, changing nothing,
// when the selection is empty or not inside every selected object and its
// source. 1 when done.
int BuildLoopObject(ProjektInfo* projekt);
// The selection becomes `beats` beats long at the project's tempo, cut at
// the project's end; nothing for an empty project or a tempo that is not
// above 0.
void SetRangeLengthInBeats(ProjektInfo* projekt, int beats);

// Whether the colour commands paint the objects' foreground (true) or their
// background (false, as the program starts).
bool& ColourTargetForeground();
// The twenty colours of the colour commands (0x00BBGGRR), in command order.
uint32_t ObjectCommandColour(int index);
// The selected objects of every unlocked track of a VIP take the colour as
// foreground or background (ColourTargetForeground), with one undo level.
// Nothing for a physical project.
void ColourSelectedObjects(ProjektInfo* projekt, uint32_t colour);
