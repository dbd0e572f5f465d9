#pragma once
// Undo of both kinds of project: the undo levels of a VIP (structural copies
// made after every edit, newest first) and the one "Undo" backup project of a
// physical project, whose contents the two trade. ui thread.
#include "model/project/rename.h"
#include <cstdint>

#include "model/base/settings.h"  // UNDO_* bits of "UndoFlags"

struct ProjektInfo;

// A new level of the VIP's present state; null when undo for VIPs is off or
// memory runs out (the undo list is then as before, less a level dropped at
// the limit).
ProjektInfo* CreateUndoProjekt(ProjektInfo* vip);
// A VIP just loaded gets its first level without the copy: an empty level
// that MakePendingUndoLevels fills from the VIP's state. The frame calls that
// before any input or command reaches a window and when the ui idles, so the
// level holds the state before the first edit while a load costs no copy.
// An edit reaching CreateUndoProjekt while its level is still empty (a road
// that bypassed the frame) drops that level rather than keep a wrong one.
void DeferUndoProjekt(ProjektInfo* vip);
void MakePendingUndoLevels();
bool HasPendingUndoLevels();
// Restores the VIP from the level at its undo position; non-zero when the
// section count, a section's visible tracks or the track count changed.
int RestoreUndoProjekt(ProjektInfo* vip);
// Edit > Undo and Edit > Redo: 0 refused (with a message), 1 done, 2 done and
// the window must be laid out again (sections or tracks changed). A physical
// project swaps with its backup either way.
int EditUndo(ProjektInfo* projekt);
int EditRedo(ProjektInfo* projekt);
// Swaps a physical project with its "Undo" backup: the two trade their sample
// data, lengths, selections, ranges and cursors, each keeping its name, files
// and window; 1 when swapped (the caller then refreshes, redraws and writes
// both). A refusal says why.
int SwapWithUndoBackup(ProjektInfo* projekt);
// The trade itself, for two physical projects of one format; false when the
// formats differ (then nothing is traded).
bool TradeProjektContents(ProjektInfo* projekt, ProjektInfo* backup);
void DeleteUndoProjekt(ProjektInfo* level, ProjektInfo* vip);
void DeleteAllUndoProjekts(ProjektInfo* vip);
void FreeUndoProjekts(ProjektInfo* projekt);
void CopyViewRecords(ProjektInfo* from, ProjektInfo* to);

