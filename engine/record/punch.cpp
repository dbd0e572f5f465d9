/*
 * Places, moves, removes and reorders the two punch cursors in a project's cursor list. Arrays
 * indexed by which (0 in, 1 out) pair each name with its flag, and the flag, not the name, is what
 * lookups go by. Setting a marker computes its position, drops a conflicting partner, then moves
 * or creates the cursor, and finally checks the pair's order and refreshes the cursor bar.
 */
#include "engine/record/punch.h"

#include <cstring>

#include "engine/playunit.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/undo.h"
#include "model/services/views.h"
#include "view/services/recording.h"

namespace {

constexpr const char* kNames[2] = {"PI", "PO"};
constexpr uint32_t kFlags[2] = {CURSOR_PUNCHIN, CURSOR_PUNCHOUT};

// Length in samples, truncated: at 44100 Hz a CrossFadeTime of 10 gives 441, and SetPunchMarker
// then shifts by 220.
int32_t AutoCrossfadeLength(const ProjektInfo* p) {
  if (!p->pi_AutoCrossfade) return 0;
  return static_cast<int32_t>(static_cast<double>(p->pi_Rate) * TheSettings.CrossFadeTime * 0.001);
}

void RemoveCursor(ProjektInfo* p, PlayListEntry* c) {
  // Cleared before the entry is freed, or the project would keep a pointer to a released cursor.
  if (p->pi_CurrentCursor == c) p->pi_CurrentCursor = nullptr;
  RemoveNode(c);
  p->pi_Cursors.count--;
  FreePlayListEntry(c);
}

void SetName(PlayListEntry* c, const char* name) {
  std::memset(c->ple_Name, 0, sizeof c->ple_Name);
  std::strncpy(c->ple_Name, name, kPleNameSize - 1);
}

// While a recording runs only the bar is redrawn; no undo step is created.
void AfterChange(ProjektInfo* p) {
  RedrawCursorBar(p);
  if (!IsRecording()) CreateUndoProjekt(p);
}

}  // namespace

PlayListEntry* FindCursorByFlag(ProjektInfo* p, uint32_t mask) {
  if (!p) return nullptr;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    if (c->ple_Flags & mask) return c;
  return nullptr;
}

const char* record::SetPunchMarker(ProjektInfo* p, int which) {
  if (!p || which < 0 || which > 1) return nullptr;
  int32_t c;
  if (IsPlaying) {
    const int32_t half = AutoCrossfadeLength(p) / 2;
    c = GetRecordPosition(p) + (which == 0 ? half : -half);
  } else {
    c = which == 0 ? p->pi_RangeInfo.ri_Left : p->pi_RangeInfo.ri_Right;
  }
  // The other marker goes when the new one would cross it.
  if (PlayListEntry* other = FindCursorByFlag(p, kFlags[1 - which])) {
    // Equal positions count as crossed: a new "PI" at 5000 removes a "PO" at 5000.
    const bool crossed = which == 0 ? other->ple_StartSample <= c : other->ple_StartSample >= c;
    if (crossed) RemoveCursor(p, other);
  }
  if (PlayListEntry* m = FindCursorByFlag(p, kFlags[which])) {
    // Taken out and inserted again so that the list stays sorted by the new position.
    RemoveNode(m);
    m->ple_StartSample = m->ple_EndSample = c;
    InsertCursorSorted(p, m);
  } else {
    EntryDescriptor d{c, c, 0, 0, kNames[which]};
    if (PlayListEntry* n = NewCursorEntry(p, &d)) n->ple_Flags |= kFlags[which];
  }
  EngineOrderPunchMarkers(p);
  AfterChange(p);
  return kNames[which];
}

void record::RemovePunchMarkers(ProjektInfo* p) {
  if (!p) return;
  for (uint32_t flag : kFlags)
    if (PlayListEntry* m = FindCursorByFlag(p, flag)) RemoveCursor(p, m);
  AfterChange(p);
}

void EngineOrderPunchMarkers(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return;
  PlayListEntry* in = FindCursorByFlag(p, CURSOR_PUNCHIN);
  PlayListEntry* out = FindCursorByFlag(p, CURSOR_PUNCHOUT);
  if (!in || !out || out->ple_StartSample >= in->ple_StartSample) return;
  // Only names and flags change hands; both nodes keep their positions, so the list order still
  // holds.
  SetName(in, "PO");
  in->ple_Flags = (in->ple_Flags & ~CURSOR_PUNCHIN) | CURSOR_PUNCHOUT;
  SetName(out, "PI");
  out->ple_Flags = (out->ple_Flags & ~CURSOR_PUNCHOUT) | CURSOR_PUNCHIN;
}
