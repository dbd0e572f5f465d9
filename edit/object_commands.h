#pragma once
// The Object menu: commands over the objects of the active VIP, each applying
// one object operation to every track that is not locked (TRK_LOCKED), then
// redrawing, counting the change and making an undo level as the command
// asks. A physical project has no objects: nothing changes. ui thread.
#include <cstdint>

struct ProjektInfo;

// Object > Cutting Objects > Delete Objects (deleteSelected) and Extract
// Objects (the unselected go).
void DeleteObjects(ProjektInfo* projekt, int deleteSelected);
void LockObjects(ProjektInfo* projekt);
void UnlockObjects(ProjektInfo* projekt);
// Copies lying on their objects, selected and unlocked, in new groups.
void DuplicateObjects(ProjektInfo* projekt);
void SwitchObjectSelection(ProjektInfo* projekt);
// The selected objects get the lowest free group number (0 when none is
// left); their old group is kept as the previous one.
void GroupObjects(ProjektInfo* projekt);
void UngroupObjects(ProjektInfo* projekt);
// At the selection start, only when the selection is a single position.
void SetObjectHotspot(ProjektInfo* projekt);
void SetObjectBackgroundColor(ProjektInfo* projekt, uint32_t colour);
void SetObjectForegroundColor(ProjektInfo* projekt, uint32_t colour);
// Selects every object of the group (a click on a grouped object).
void SelectObjectGroup(ProjektInfo* projekt, int group);
// Deselects the objects over [from, to) on every track, locked ones too.
void DeselectObjects(ProjektInfo* projekt, int32_t from, int32_t to);
// Selects the objects over the selection (with a marked range only on the
// selected tracks), all others deselected.
void SelectObjectsInRange(ProjektInfo* projekt);
// Object > Split Objects: at the selection's edges, or at the play position
// while the project plays (nothing when no play position is known); the
// middle pieces end up selected.
void SplitObjects(ProjektInfo* projekt);
