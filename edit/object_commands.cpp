/*
 * Runs object edits by sending an OBJOP code through ApplyObjectOperation to the tracks of a VIP.
 * The plain commands are a single call of Simple, which tests the project kind, visits the
 * unlocked tracks and lets Finish redraw, count the change and make the undo level. Duplicating
 * and splitting regroup the new objects before Finish, so that the undo level is made with the
 * final groups. Selecting by range writes PLE_SELECTED directly and reaches locked tracks too.
 */
#include "edit/object_commands.h"

#include <climits>

#include "edit/objects.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/vipinsert.h"
#include "model/services/engine.h"
#include "model/services/views.h"
#include "model/store/sample.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// The operation on every track that is not locked.
void OnFreeTracks(ProjektInfo* p, int code, int32_t value = 0, int32_t value2 = 0) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (!(t->si_TrackFlags & TRK_LOCKED)) ApplyObjectOperation(p, t, value, value2, code);
}

enum Finish : unsigned { kRedraw = 1, kCount = 2, kUndo = 4 };

void Finish(ProjektInfo* p, unsigned what) {
  // The handles are part of the drawing of the objects.
  RedrawProjekt(p);
  if (what & kCount) p->pi_Changes++;
  if (what & kUndo) CreateUndoProjekt(p);
}

void Simple(ProjektInfo* p, int code, unsigned finish, int32_t value = 0) {
  if (!IsVip(p)) return;
  OnFreeTracks(p, code, value);
  Finish(p, finish);
}

}  // namespace

void DeleteObjects(ProjektInfo* p, int deleteSelected) {
  Simple(p, deleteSelected ? OBJOP_DELETE_SELECTED : OBJOP_DELETE_UNSELECTED, kRedraw | kCount | kUndo);
}

void LockObjects(ProjektInfo* p) { Simple(p, OBJOP_LOCK_SELECTED, kCount | kUndo); }
void UnlockObjects(ProjektInfo* p) { Simple(p, OBJOP_UNLOCK_SELECTED, kUndo); }

void DuplicateObjects(ProjektInfo* p) {
  if (!IsVip(p)) return;
  OnFreeTracks(p, OBJOP_DUPLICATE_SELECTED);
  // Has to come before Finish, or the undo level would be made while the copies still lack their
  // new groups.
  RegroupNewObjects(p);
  Finish(p, kCount | kUndo);
}

void SwitchObjectSelection(ProjektInfo* p) { Simple(p, OBJOP_TOGGLE_SELECTION, kUndo); }

void GroupObjects(ProjektInfo* p) {
  // Simple tests this again, but its arguments are evaluated first: without the test here a group
  // number would be looked up for a project that has no objects.
  if (!IsVip(p)) return;
  Simple(p, OBJOP_GROUP_SELECTED, kRedraw | kCount | kUndo, GetFreeGroupNumber());
}

void UngroupObjects(ProjektInfo* p) { Simple(p, OBJOP_UNGROUP_SELECTED, kRedraw | kCount | kUndo); }

void SetObjectHotspot(ProjektInfo* p) {
  if (!IsVip(p) || p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right) return;
  Simple(p, OBJOP_SET_HOTSPOT, kRedraw | kCount | kUndo, p->pi_RangeInfo.ri_Left);
}

void SetObjectBackgroundColor(ProjektInfo* p, uint32_t colour) {
  Simple(p, OBJOP_SET_BACKCOLOR, kRedraw | kCount | kUndo, static_cast<int32_t>(colour));
}

void SetObjectForegroundColor(ProjektInfo* p, uint32_t colour) {
  Simple(p, OBJOP_SET_FORECOLOR, kRedraw | kCount | kUndo, static_cast<int32_t>(colour));
}

void SelectObjectGroup(ProjektInfo* p, int group) {
  // Neither redraws nor makes an undo level, because a button press calls it in the middle of a
  // gesture; the caller draws the handles afterwards.
  if (!IsVip(p)) return;
  OnFreeTracks(p, OBJOP_SELECT_GROUP, group);
}

void DeselectObjects(ProjektInfo* p, int32_t from, int32_t to) {
  if (!IsVip(p)) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    ApplyObjectOperation(p, t, from, to, OBJOP_DESELECT_IN_RANGE);
  RedrawProjekt(p);
}

namespace {

void SelectInRange(ProjektInfo* p) {
  DeselectObjects(p, INT32_MIN, INT32_MAX);
  const RangeInfo& r = p->pi_RangeInfo;
  // A single position is looked for on all tracks. Both comparisons below are strict, so an object
  // from 100 to 200 is found by position 150 but not by 100 or 200.
  const bool marked = r.ri_Left != r.ri_Right;
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++i) {
    if (marked && (i < r.ri_StartChannel || i > r.ri_EndChannel)) continue;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Position < r.ri_Right && r.ri_Left < o->ple_EndPosition) o->ple_Flags |= PLE_SELECTED;
  }
}

// The middle pieces after a split at both edges, without the neighbours that
// only reach in with a crossfade.
void SelectInnerObjects(ProjektInfo* p, int32_t left, int32_t right) {
  DeselectObjects(p, INT32_MIN, INT32_MAX);
  const RangeInfo& r = p->pi_RangeInfo;
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++i) {
    if (i < r.ri_StartChannel || i > r.ri_EndChannel) continue;
    // With the right edge at 200, a piece starting at 180 with a fade-in of 20 is left out, as 180
    // + 20 is not below 200. The 64-bit sums cannot overflow near the ends of the int32_t range.
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (int64_t{o->ple_Position} + o->ple_FadeIn < right &&
          left < int64_t{o->ple_EndPosition} - o->ple_FadeOut)
        o->ple_Flags |= PLE_SELECTED;
  }
}

}  // namespace

void SelectObjectsInRange(ProjektInfo* p) {
  if (!IsVip(p)) return;
  SelectInRange(p);
  RedrawProjekt(p);
  CreateUndoProjekt(p);
}

void SplitObjects(ProjektInfo* p) {
  if (!IsVip(p)) return;
  int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  if (IsProjektPlaying(p)) {
    left = right = GetPlayPosition(p);
    // No known play position, no place to split.
    if (left < 0) return;
  }
  // A marked range chooses the objects itself; a single position, the play position included, cuts
  // what is selected already.
  if (left != right) SelectInRange(p);
  OnFreeTracks(p, OBJOP_SPLIT_SELECTED, left, 1);
  if (left != right) {
    RegroupNewObjects(p);
    OnFreeTracks(p, OBJOP_SPLIT_SELECTED, right, 1);
    SelectInnerObjects(p, left, right);
  }
  RegroupNewObjects(p);
  Finish(p, kRedraw | kCount | kUndo);
}
