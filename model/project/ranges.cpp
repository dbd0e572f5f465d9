/*
 * Keeps a project's named ranges and cursors as two counted lists of pool entries, and carries out
 * the commands that store, recall, copy and delete them. New entries go through NewRangeEntry or
 * NewCursorEntry, which clamp positions to the project, raise the list's count and make the entry
 * current. Ranges are appended, while cursors pass through InsertCursorSorted so that the list
 * stays ordered by position. The store and recall commands find their entries by name, with
 * numbers first turned into names. Code that changes a cursor's position must relink it, and code
 * that unlinks an entry for good must lower the count.
 */
#include "model/project/ranges.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/project/cdmarkers.h"
#include "model/services/views.h"
#include "model/services/engine.h"
#include "model/project/objects.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "platform/ui/messages.h"

namespace {

// Zeroing the whole field and copying at most kPleNameSize - 1 characters leaves a terminator
// behind even a name that is too long. A null name gives an empty one.
void CopyName(PlayListEntry* e, const char* name) {
  std::memset(e->ple_Name, 0, sizeof e->ple_Name);
  if (name) std::strncpy(e->ple_Name, name, kPleNameSize - 1);
}

// A negative size counts as 0, because std::clamp needs its lower bound not to exceed the upper
// one.
int32_t ClampTo(int32_t v, int32_t size) { return std::clamp(v, 0, std::max(size, 0)); }

// The project and its kind are checked before an entry is taken from the pool, so a refusal has
// nothing to give back. The entry returned is not linked into a list yet.
PlayListEntry* NewEntry(ProjektInfo* p, const char* what, long line) {
  if (!p) return nullptr;
  if (p->pi_Kind != PROJEKT_PHYSICAL && p->pi_Kind != PROJEKT_VIRTUAL) {
    InternalError(what, "RANGVIEW", line);
    return nullptr;
  }
  return CreatePlayListEntry("RANGVIEW", line);
}

// The comparison runs up to the terminator, so "F1" does not match "F10".
PlayListEntry* FindByName(CountedList* list, const char* name) {
  if (!name) return nullptr;
  for (auto* e = FirstEntry<PlayListEntry>(&list->list); e; e = NextEntry(e))
    if (std::strncmp(e->ple_Name, name, kPleNameSize) == 0) return e;
  return nullptr;
}

// The number is widened to long because the formats passed in use %ld.
std::string NumberName(const char* format, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, static_cast<long>(n));
  return buf;
}

}  // namespace

PlayListEntry* NewRangeEntry(ProjektInfo* p, const EntryDescriptor* d) {
  PlayListEntry* e = NewEntry(p, "NewRangeEntry", __LINE__);
  if (!e) return nullptr;
  AddTail(&p->pi_Ranges.list, e);
  p->pi_Ranges.count++;
  // Positions can come from files: keep them inside the project.
  e->ple_StartSample = ClampTo(d->ed_Start, p->pi_Size);
  // The end is clamped and then raised to the start if it lies before it. With a size of 1000,
  // -50..5000 becomes 0..1000, and 500..300 becomes the empty range 500..500.
  e->ple_EndSample = std::max(e->ple_StartSample, ClampTo(d->ed_End, p->pi_Size));
  e->ple_LevelLow = d->ed_LevelLow;
  e->ple_LevelHigh = d->ed_LevelHigh;
  e->ple_Projekt = p;
  e->ple_Sample = nullptr;
  CopyName(e, d->ed_Name);
  p->pi_CurrentRange = e;
  return e;
}

PlayListEntry* NewCursorEntry(ProjektInfo* p, const EntryDescriptor* d) {
  PlayListEntry* e = NewEntry(p, "NewCursorEntry", __LINE__);
  if (!e) return nullptr;
  // A cursor is an entry whose start and end are equal; ed_End is ignored, so callers may leave it
  // 0. The position must be set before the insertion, which sorts by it.
  e->ple_StartSample = e->ple_EndSample = ClampTo(d->ed_Start, p->pi_Size);
  InsertCursorSorted(p, e);
  p->pi_Cursors.count++;
  e->ple_Sample = nullptr;
  CopyName(e, d->ed_Name);
  p->pi_CurrentCursor = e;
  return e;
}

void InsertCursorSorted(ProjektInfo* p, PlayListEntry* c) {
  // From the back: the new cursor goes before every cursor at or after its
  // position, so the newest stands first among equal positions.
  PlayListEntry* at = LastEntry<PlayListEntry>(&p->pi_Cursors.list);
  int passed = 0;
  // With cursors at 100, 200 and 200, a new one at 200 passes both equals and is linked behind
  // 100. When the walk runs off the front, at is null and the cursor becomes the first.
  while (at && passed < p->pi_Cursors.count && at->ple_StartSample >= c->ple_StartSample) {
    at = PrevEntry(at);
    passed++;
  }
  InsertNode(&p->pi_Cursors.list, c, at);
}

void MoveBehindEqualCursors(ProjektInfo* p, PlayListEntry* c) {
  PlayListEntry* last = c;
  for (PlayListEntry* n = NextEntry(c); n && n->ple_StartSample == c->ple_StartSample; n = NextEntry(n))
    last = n;
  // A cursor that is already last among its equals must stay linked, since it would otherwise be
  // inserted behind itself.
  if (last == c) return;
  RemoveNode(c);
  InsertNode(&p->pi_Cursors.list, c, last);
}

PlayListEntry* FindRangeByName(ProjektInfo* p, const char* name) {
  return p ? FindByName(&p->pi_Ranges, name) : nullptr;
}

PlayListEntry* FindCursorByName(ProjektInfo* p, const char* name) {
  return p ? FindByName(&p->pi_Cursors, name) : nullptr;
}

void DeleteCursorEntry(ProjektInfo* p, PlayListEntry* c) {
  if (!p || !c) return;
  // The current pointer is cleared before the entry is freed, or it would point at an entry
  // returned to the pool.
  if (p->pi_CurrentCursor == c) p->pi_CurrentCursor = nullptr;
  RemoveNode(c);
  FreePlayListEntry(c);
  p->pi_Cursors.count--;
}

void DeleteRangeEntry(ProjektInfo* p, PlayListEntry* r) {
  if (!p || !r) return;
  if (p->pi_CurrentRange == r) p->pi_CurrentRange = nullptr;
  RemoveNode(r);
  FreePlayListEntry(r);
  p->pi_Ranges.count--;
}

void DeleteCursorsInSpan(ProjektInfo* p, int32_t from, int32_t to, const char* text) {
  if (!p) return;
  // The count is taken beforehand because each deletion lowers it.
  int steps = p->pi_Cursors.count;
  PlayListEntry* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
  for (int i = 0; i < steps && c; i++) {
    // The successor is read first, as the deletion frees c and its links.
    PlayListEntry* next = NextEntry(c);
    int32_t pos = c->ple_StartSample;
    if (from <= pos && pos <= to && (!text || std::strstr(c->ple_Name, text)))
      DeleteCursorEntry(p, c);
    c = next;
  }
  RedrawCursorBar(p);
}

void CopyRangesInSpan(ProjektInfo* src, ProjektInfo* dst, int32_t from, int32_t to, EntryCopy mode) {
  if (!src || !dst) return;
  for (auto* r = FirstEntry<PlayListEntry>(&src->pi_Ranges.list); r; r = NextEntry(r)) {
    // A range must lie wholly inside the span; one that crosses a border is left out, not cut.
    if (r->ple_StartSample < from || r->ple_EndSample > to) continue;
    if (mode == EntryCopy::Clip && std::strncmp(r->ple_Name, "All", kPleNameSize) == 0) continue;
    // Positions become relative to the span: with from at 1000, a range 1200..1500 is copied as
    // 200..500. NewRangeEntry then clamps it to the target's size and makes it the target's
    // current range.
    EntryDescriptor d{r->ple_StartSample - from, r->ple_EndSample - from, r->ple_LevelLow,
                      r->ple_LevelHigh, r->ple_Name};
    PlayListEntry* copy = NewRangeEntry(dst, &d);
    if (copy && mode == EntryCopy::Exact) copy->ple_Flags = r->ple_Flags;
  }
}

void CopyCursorsInSpan(ProjektInfo* src, ProjektInfo* dst, int32_t from, int32_t to, EntryCopy mode) {
  if (!src || !dst) return;
  for (auto* c = FirstEntry<PlayListEntry>(&src->pi_Cursors.list); c; c = NextEntry(c)) {
    int32_t pos = c->ple_StartSample;
    // For the span 100..200, a cursor at 200 is copied, to 100, in Exact mode but not in Clip
    // mode.
    bool inside = from <= pos && (pos < to || (mode == EntryCopy::Exact && pos == to));
    if (!inside) continue;
    EntryDescriptor d{pos - from, pos - from, 0, 0, c->ple_Name};
    PlayListEntry* copy = NewCursorEntry(dst, &d);
    if (!copy) continue;
    copy->ple_Flags = c->ple_Flags;
    copy->ple_LevelLow = c->ple_LevelLow;
    copy->ple_LevelHigh = c->ple_LevelHigh;
    if (mode == EntryCopy::Exact) std::memcpy(copy->ple_ISRC, c->ple_ISRC, sizeof copy->ple_ISRC);
  }
}

// Both ends of the span count. With at 1000 and from 200, a cursor at 250 lands at 1050, or at the
// target's end if that is shorter. Flags are copied, and the CD markers are renumbered once all
// copies are in place.
void CopyCursorsToPosition(ProjektInfo* src, ProjektInfo* dst, int32_t at, int32_t from, int32_t to) {
  if (!src || !dst) return;
  for (auto* c = FirstEntry<PlayListEntry>(&src->pi_Cursors.list); c; c = NextEntry(c)) {
    int32_t pos = c->ple_StartSample;
    if (pos < from || pos > to) continue;
    EntryDescriptor d{at + (pos - from), 0, 0, 0, c->ple_Name};
    if (PlayListEntry* copy = NewCursorEntry(dst, &d)) copy->ple_Flags = c->ple_Flags;
  }
  model::RenumberCDMarkers(dst);
  RedrawCursorBar(dst);
}

PlayListEntry* StoreRange(ProjektInfo* p, int n, const char* name) {
  if (!p) return nullptr;
  const RangeInfo& sel = p->pi_RangeInfo;
  // An empty selection is refused too, since equal borders mark no span.
  if (sel.ri_Left >= sel.ri_Right) {
    MsgNoRangeMarked();
    return nullptr;
  }
  std::string text = n > 10 ? (name ? name : "") : NumberName("F%ld", n);
  if (n > 10 && !name) return nullptr;
  int32_t lo = std::min(sel.ri_Left, sel.ri_Right), hi = std::max(sel.ri_Left, sel.ri_Right);
  int32_t low = std::min(sel.ri_Upper, sel.ri_Lower), high = std::max(sel.ri_Upper, sel.ri_Lower);
  // The name is cut to the length CopyName stores; a longer one would otherwise miss its own entry
  // and be added again at each store.
  PlayListEntry* r = FindRangeByName(p, text.substr(0, kPleNameSize - 1).c_str());
  if (r) {
    // An existing range is overwritten in place, keeping its flags and its place in the list.
    r->ple_StartSample = ClampTo(lo, p->pi_Size);
    r->ple_EndSample = std::max(r->ple_StartSample, ClampTo(hi, p->pi_Size));
    r->ple_LevelLow = low;
    r->ple_LevelHigh = high;
    p->pi_CurrentRange = r;
  } else {
    EntryDescriptor d{lo, hi, low, high, text.c_str()};
    r = NewRangeEntry(p, &d);
    if (!r) return nullptr;
  }
  CreateUndoProjekt(p);
  return r;
}

PlayListEntry* StoreCursor(ProjektInfo* p, int n, int realtime, const char* name) {
  if (!p) return nullptr;
  int32_t pos = realtime ? GetPlayPosition(p) : p->pi_RangeInfo.ri_Left;
  if (n > 10 && !name) return nullptr;
  std::string text = n > 10 ? name : NumberName("%ld", n);
  PlayListEntry* c = FindCursorByName(p, text.substr(0, kPleNameSize - 1).c_str());
  if (c) {
    if (realtime) pos = GetPlayPosition(p);
    c->ple_StartSample = c->ple_EndSample = ClampTo(pos, p->pi_Size);
    p->pi_CurrentCursor = c;
    // The moved cursor is unlinked and sorted in again, as its old place may no longer fit its
    // position. The count stays the same.
    RemoveNode(c);
    InsertCursorSorted(p, c);
  } else {
    EntryDescriptor d{pos, pos, 0, 0, text.c_str()};
    c = NewCursorEntry(p, &d);
    if (!c) return nullptr;
  }
  // A cursor stored at the play position makes no undo level; one stored from the selection does.
  if (realtime) {
    RedrawCursorBar(p);
  } else {
    ShowRangeText(p, 1);
    RedrawCursorBar(p);
    CreateUndoProjekt(p);
  }
  return c;
}

PlayListEntry* StoredRange(ProjektInfo* p, int n) { return FindRangeByName(p, NumberName("F%ld", n).c_str()); }

PlayListEntry* StoredCursor(ProjektInfo* p, int n) { return FindCursorByName(p, NumberName("%ld", n).c_str()); }

void GetRange(ProjektInfo* p, int n) {
  if (PlayListEntry* r = StoredRange(p, n)) SelectEntryRange(p, r);
}

void GetRangeLength(ProjektInfo* p, int n) {
  if (PlayListEntry* r = StoredRange(p, n)) ApplyRangeLength(p, r);
}

// Lays the stored range's length from the left border of the present selection, and takes over its
// levels.
void ApplyRangeLength(ProjektInfo* p, PlayListEntry* range) {
  if (!p || !range) return;
  RangeInfo r = p->pi_RangeInfo;
  // A range flagged PLE_LOOP leaves the left and right borders as they are and changes just the
  // levels.
  if (!(range->ple_Flags & PLE_LOOP)) {
    int64_t start = std::clamp(r.ri_Left, 0, p->pi_Size);
    int64_t length = static_cast<int64_t>(range->ple_EndSample) - range->ple_StartSample;
    r.ri_Left = static_cast<int32_t>(start);
    // The sum is formed in 64 bits so that it cannot overflow before the clamp. With a size of
    // 1000, a left border of 900 and a length of 300, the right border becomes 1000.
    r.ri_Right = static_cast<int32_t>(std::clamp<int64_t>(start + length, start, p->pi_Size));
  }
  SampleInfo* first = GetTrack(p, 0);
  if (p->pi_FullHeightRange && first) {
    r.ri_Lower = first->si_Min;
    r.ri_Upper = first->si_Max;
  } else {
    r.ri_Lower = range->ple_LevelLow;
    r.ri_Upper = range->ple_LevelHigh;
  }
  ResolveChannels(p, &r);
  // The changes were gathered in a copy, so the old selection is still there to be passed along
  // with the new one.
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
  RestartPlayback(p);
  // Only a physical project can be the one to paste from.
  if (p->pi_Kind == PROJEKT_PHYSICAL && TheSampleBase) TheSampleBase->sb_ActivePhysProjekt = p;
  p->pi_CurrentRange = nullptr;
}

void GetCursor(ProjektInfo* p, int n) {
  if (PlayListEntry* c = StoredCursor(p, n)) SelectCursorEntry(p, c);
}

// Names are not looked up here, so a repeated call adds another "S" and "E" pair. "E", made last,
// ends up as the current cursor.
int CursorsToRangeBorders(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_RangeInfo.ri_Left >= p->pi_RangeInfo.ri_Right) return MsgNoRangeMarked();
  EntryDescriptor s{p->pi_RangeInfo.ri_Left, 0, 0, 0, "S"};
  EntryDescriptor e{p->pi_RangeInfo.ri_Right, 0, 0, 0, "E"};
  NewCursorEntry(p, &s);
  NewCursorEntry(p, &e);
  RedrawCursorBar(p);
  return 1;
}

// Gives null unless the project is playing. Each call adds a further "J" cursor and leaves earlier
// ones where they are.
PlayListEntry* SetPlayPositionCursor(ProjektInfo* p) {
  if (!p || !IsProjektPlaying(p)) return nullptr;
  EntryDescriptor d{GetPlayPosition(p), 0, 0, 0, "J"};
  PlayListEntry* c = NewCursorEntry(p, &d);
  RedrawCursorBar(p);
  return c;
}
