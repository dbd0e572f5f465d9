/*
 * Finds, duplicates, loops and colours the selected objects of a project, and sets the length of
 * its range in beats. The object functions walk each track's object list and go by the selection
 * flag on the objects. Duplicating and colouring count a change and add an undo level after the
 * edit. Whether a colour goes to foreground or background is one setting shared by all projects.
 */
#include "edit/document_objects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "edit/objects.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/viewrecords.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "view/redraw.h"

namespace {

// False sends colours to the background, true to the foreground. The registered reset puts it back
// to false.
bool colourTargetForeground = false;
void ResetColourTarget() { colourTargetForeground = false; }
const bool kRegistered = RegisterStateReset(&ResetColourTarget);

// The platform's twenty static palette colours: black, grey, medium grey,
// silver, white, dark red, red, olive, yellow, cream, money green, lime,
// green, teal, sky blue, aqua, blue, navy, purple, fuchsia.
constexpr uint32_t kColours[20] = {0,        8421504,  10789024, 12632256, 16777215, 128,     255,
                                   32896,    65535,    15793151, 12639424, 65280,    32768,   8421376,
                                   15780518, 16776960, 16711680, 8388608,  8388736,  16711935};

// Reads the next object only after fn returns, so fn must not delete the object it is given. p
// must not be null.
template <class Fn>
void ForEachObject(ProjektInfo* p, Fn fn) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) fn(t, o);
}

}  // namespace

PlayListEntry* FindFirstSelectedObject(ProjektInfo* p) {
  if (!p) return nullptr;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) return o;
  return nullptr;
}

// Gives 0 when nothing is selected.
int32_t LongestSelectedObject(ProjektInfo* p) {
  int32_t longest = 0;
  if (!p) return 0;
  ForEachObject(p, [&](SampleInfo*, PlayListEntry* o) {
    if (o->ple_Flags & PLE_SELECTED) longest = std::max(longest, o->ple_EndPosition - o->ple_Position);
  });
  return longest;
}

// The copies move right by a fifth of the longest selected object, the same for all, so their
// spacing stays: with lengths 1000 and 400 both move by 200. Afterwards the copies are selected
// instead of the originals.
int DuplicateSelectedObjectsShifted(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL || !FindFirstSelectedObject(p)) return 0;
  const int32_t offset = LongestSelectedObject(p) / 5;
  struct Made {
    SampleInfo* track;
    PlayListEntry* copy;
    PlayListEntry* original;
    uint32_t flags;
  };
  std::vector<Made> made;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & PLE_SELECTED)) continue;
      PlayListEntry* copy = CopyObjectRecord(o);
      if (!copy) {
        // Half a duplicate would be a change nobody can undo as one step:
        // everything made so far goes, and the originals keep their marks.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
          DeleteObject(it->track, it->copy);
          it->original->ple_Flags = it->flags;
        }
        RedrawProjekt(p);
        return 0;
      }
      // The flags are noted before the next line clears the selection, so that a rollback can
      // restore them.
      made.push_back({t, copy, o, o->ple_Flags});
      o->ple_Flags &= ~(PLE_SELECTED | PLE_HANDLESSHOWN);
      // A copy inserted behind its original is met again by this same walk. Unselected it is
      // skipped; selected it would be copied over and over.
      copy->ple_Flags = (copy->ple_Flags | PLE_NEWPIECE) & ~(PLE_SELECTED | PLE_LOCKED);
      copy->ple_Position += offset;
      copy->ple_EndPosition += offset;
      InsertObjectSorted(copy, t);
    }
  }
  // Only now, with the walk over, can the copies be selected; the new-piece flag tells them from
  // the originals.
  ForEachObject(p, [](SampleInfo*, PlayListEntry* o) {
    if (o->ple_Flags & PLE_NEWPIECE) o->ple_Flags |= PLE_SELECTED;
  });
  p->pi_Changes++;
  RegroupNewObjects(p);
  CreateUndoProjekt(p);
  RedrawProjekt(p);
  return 1;
}

int BuildLoopObject(ProjektInfo* p) {
  if (!p) return 0;
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  if (left >= right) return MsgNoRangeMarked();
  // Every selected object is checked before one is changed, so a refusal leaves all as they were.
  // Each must cover the whole range, and its source must have data up to the range's end.
  int refusal = 0;
  ForEachObject(p, [&](SampleInfo*, PlayListEntry* o) {
    if (refusal || !(o->ple_Flags & PLE_SELECTED)) return;
    if (o->ple_Position > left || right > o->ple_EndPosition)
      refusal = 61382;
    else if (o->ple_Projekt && o->ple_Projekt->pi_Size + o->ple_Position - o->ple_StartSample < right)
      refusal = 61383;
  });
  if (refusal) {
    MessageBoxId(refusal, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    bool changed = false;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & PLE_SELECTED)) continue;
      // Turns project positions into source positions: for an object at 1000 that starts at source
      // sample 200, the range 1500 to 2000 loops 700 to 1200.
      o->ple_LoopStart = left + o->ple_StartSample - o->ple_Position;
      o->ple_LoopEnd = right + o->ple_StartSample - o->ple_Position;
      o->ple_Flags |= PLE_LOOP;
      changed = true;
    }
    if (changed) RedrawTrack(p, t);
  }
  // The loop is a change like any other: closing the project asks to save it.
  p->pi_Changes++;
  return 1;
}

// Keeps the left edge and moves the right one, at most to the project's end. At rate 44100 and
// tempo 120, 4 beats are 88200 samples.
void SetRangeLengthInBeats(ProjektInfo* p, int beats) {
  if (!p || !(p->pi_Tempo > 0) || p->pi_Size == 0) return;
  const double length = static_cast<double>(p->pi_Rate) * beats * 60.0 / p->pi_Tempo;
  RangeInfo range = p->pi_RangeInfo;
  // Clamped while still a double, so a huge length never overflows the int.
  const double end = std::min(static_cast<double>(range.ri_Left) + std::trunc(length),
                              static_cast<double>(p->pi_Size));
  range.ri_Right = static_cast<int32_t>(end);
  // A range with both channels at -1 is widened to all tracks.
  if (range.ri_StartChannel == -1 && range.ri_EndChannel == -1) {
    range.ri_StartChannel = 0;
    range.ri_EndChannel = static_cast<int32_t>(p->pi_Tracks.count) - 1;
  }
  SetRangeInfo(p, &p->pi_RangeInfo, &range, 1);
}

bool& ColourTargetForeground() { return colourTargetForeground; }

// An index outside 0 to 19 gives 0, black.
uint32_t ObjectCommandColour(int index) { return index >= 0 && index < 20 ? kColours[index] : 0; }

void ColourSelectedObjects(ProjektInfo* p, uint32_t colour) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return;
  const int code = colourTargetForeground ? OBJOP_SET_FORECOLOR : OBJOP_SET_BACKCOLOR;
  // Locked tracks are left out.
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (!(t->si_TrackFlags & TRK_LOCKED))
      ApplyObjectOperation(p, t, static_cast<int32_t>(colour), static_cast<int32_t>(colour), code);
  RedrawProjekt(p);
  p->pi_Changes++;
  CreateUndoProjekt(p);
}
