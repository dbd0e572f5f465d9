/*
 * Evaluates and edits automation curves held as lists of points sorted by position. Points enter
 * through LinkPoint and leave through UnlinkPoint; a change to a list or its positions raises the
 * slot's as_Edits, which makes LastPointBefore drop the cursor that EvalCurve and CurvePointAfter
 * share. Points also carry a factor against the track's volume or pan word, from which
 * RescaleAutomationCurve derives the value for a new word. Mouse work turns pixels into positions
 * and values through a section, and a move of points redraws by XOR, so the old shape must be
 * inverted before the data changes and the new one after.
 */
#include "mixer/automation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "mixer/services/automation_screen.h"
#include "mixer/services/linked_track.h"
#include "mixer/state.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/ui/services.h"

namespace {

constexpr int32_t kHit = 4;  // pixels either way (-4 <= d < 4)
// Selection takes two bits: what is selected and what has been marked on screen.
// RefreshAutomationSelection inverts the mark where the two differ, so code that changes kSelected
// must leave kDrawnSelected alone.
constexpr uint32_t kSelected = 0x1;
constexpr uint32_t kDrawnSelected = 0x2;

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

int32_t Saturate32(double v) {
  // Only NaN differs from itself. It would pass through the clamp, and converting it to an integer
  // is undefined, so it becomes 0.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
// Lets callers add and subtract positions in 64 bits and clip the result instead of overflowing.
int32_t Saturate32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

AutomationSlot& Slot(SampleInfo* t, int n) { return t->si_Automation[n]; }
PlayListEntry* First(SampleInfo* t, int n) { return FirstEntry<PlayListEntry>(&Slot(t, n).as_Points.list); }

// The point's value against its track: curve 0 relative to the volume
// word, the others offset by the pan word.
double PointFactor(const SampleInfo* t, int n, int32_t value) {
  // The extra 0.1 leaves a divisor of 0.1 at volume -32768, and keeps the truncation in
  // RescaleAutomationCurve from landing one too low. With volume 0, value 0 gives factor 1 and
  // value -16384 gives about 0.5. For pan, value 100 with pan word 30 gives 130.
  return n == 0 ? (value + 32768.1) / (t->si_Volume + 32768.1) : static_cast<double>(value) + t->si_Pan;
}

// A point has no length, so start and end are kept equal.
void SetPosition(PlayListEntry* e, int32_t position) { e->ple_Position = e->ple_EndPosition = position; }

// The last point before x, walked to from the slot's cursor (back over the
// few points a crossfade or the next object steps back, forward over what a
// buffer passed), else from the first point; the cursor then stays there.
const PlayListEntry* LastPointBefore(AutomationSlot& slot, int32_t x) {
  // The cursor counts only while it was set for this very slot and no edit has happened since. A
  // slot whose contents were copied elsewhere would otherwise walk another slot's list, and after
  // an edit the entry may be freed or moved.
  const bool valid = slot.as_CursorOwner == &slot && slot.as_CursorEdits == slot.as_Edits && slot.as_Cursor;
  const PlayListEntry* c = valid ? slot.as_Cursor : nullptr;
  while (c && c->ple_Position >= x) c = PrevEntry(c);
  // With points at 100, 200, 300 and the cursor on 300, x = 250 steps back to 200 and stays there,
  // as 300 is not before 250. For x = 50 the walk back runs off the start, the search begins again
  // at 100 and the result is null.
  const PlayListEntry* e = c ? NextEntry(c) : FirstEntry<PlayListEntry>(&slot.as_Points.list);
  for (; e && e->ple_Position < x; e = NextEntry(e)) c = e;
  slot.as_Cursor = c;
  slot.as_CursorOwner = &slot;
  slot.as_CursorEdits = slot.as_Edits;
  return c;
}

// Links a point after every point at the same or an earlier position.
void LinkPoint(AutomationSlot& slot, PlayListEntry* e) {
  // The search runs from the end, so appending in ascending order costs one step. It ends with
  // null when the list is empty or all points lie later; the new point then belongs at the head.
  // The position must be set before this call.
  PlayListEntry* at = LastEntry<PlayListEntry>(&slot.as_Points.list);
  while (at && at->ple_Position > e->ple_Position) at = PrevEntry(at);
  InsertNode(&slot.as_Points.list, e, at);
  slot.as_Points.count++;
  // Makes the slot's stored cursor invalid, so the next lookup starts from the first point.
  slot.as_Edits++;
}

// The entry is freed here, so a loop over the list must fetch the next entry before calling this,
// and a caller must read position and value beforehand.
void UnlinkPoint(AutomationSlot& slot, PlayListEntry* e) {
  RemoveNode(e);
  slot.as_Points.count--;
  slot.as_Edits++;
  FreePlayListEntry(e);
}

// A copy of a point (value, flags, factor) at a new position.
void CopyPoint(AutomationSlot& slot, const PlayListEntry* from, int32_t position) {
  PlayListEntry* e = CreatePlayListEntry("RUBBBAND", __LINE__);
  // When no entry can be had, this point is left out and the copying goes on with the next one.
  if (!e) return;
  SetPosition(e, position);
  e->ple_StartSample = e->ple_EndSample = position;
  e->ple_LevelHigh = from->ple_LevelHigh;
  e->ple_Flags = from->ple_Flags;
  // The factor is taken over, not worked out against the target track's words. The flags come
  // along too, so a selected point gives a selected copy.
  e->ple_PointFactor = from->ple_PointFactor;
  LinkPoint(slot, e);
}

template <typename Fn>
void ForEachShownSection(ProjektInfo* p, SampleInfo* t, Fn&& fn) {
  ViewSection* sections[kDisplays];
  const int n = ShownSections(p, t, sections);
  for (int i = 0; i < n; i++) fn(sections[i]);
}

SampleInfo* Partner(ProjektInfo* p, SampleInfo* t) {
  return (t->si_TrackFlags & TRK_LINKED) ? GetLinkedTrack(p, t) : nullptr;
}

// Points of linked tracks hold no reference to each other; a twin is recognised only by equal
// position and value. Once the two differ in either, null comes back and the partner's point is
// left as it is.
PlayListEntry* SamePoint(SampleInfo* t, int n, int32_t position, int32_t value) {
  for (auto* e = First(t, n); e; e = NextEntry(e))
    if (e->ple_Position == position && e->ple_LevelHigh == value) return e;
  return nullptr;
}

// The first point of curve n within reach of the pixel (x, y).
PlayListEntry* PointNear(SampleInfo* t, int n, const ViewSection* s, int32_t x, int32_t y) {
  for (auto* e = First(t, n); e; e = NextEntry(e)) {
    const int32_t dx = x - SampleToX(s, e->ple_Position);
    const int32_t dy = y - AutomationValueToY(s, n, e->ple_LevelHigh);
    if (dx >= -kHit && dx < kHit && dy >= -kHit && dy < kHit) return e;
  }
  return nullptr;
}

// The curve's value inside the segment (p1, w1)-(p2, w2) at x.
int32_t Interpolate(int64_t p1, int32_t w1, int64_t p2, int32_t w2, int64_t x) {
  // Also covers x before the segment. Past this line p1 < x, and callers pass x no greater than
  // p2, so the divisor below cannot be zero.
  if (p1 >= x) return w1;
  // The difference is taken in 64 bits because two 32-bit values can lie further apart than 32
  // bits hold. From (0, 0) to (3, -10), x = 1 gives -3.33, which truncates towards zero to -3.
  return Saturate32(std::trunc(w1 + static_cast<double>(static_cast<int64_t>(w2) - w1) *
                                        static_cast<double>(x - p1) / static_cast<double>(p2 - p1)));
}

// Inverts the marks of the drawn-selected points of curve n.
void XorDrawnMarks(ProjektInfo* p, SampleInfo* t, int n) {
  // The flags stay as they are, so a second call undoes the first. MoveSelectedAutomationPoints
  // uses this to erase the marks at the old places and draw them at the new ones.
  for (auto* e = First(t, n); e; e = NextEntry(e)) {
    if (!(e->ple_Flags & kDrawnSelected)) continue;
    ForEachShownSection(p, t, [&](ViewSection* s) {
      if (e->ple_Position >= s->vs_StartSample && e->ple_Position <= s->vs_EndSample)
        XorAutomationMark(p, s, SampleToX(s, e->ple_Position), AutomationValueToY(s, n, e->ple_LevelHigh));
    });
  }
}

bool HasSelected(SampleInfo* t, int n) {
  for (auto* e = First(t, n); e; e = NextEntry(e))
    if (e->ple_Flags & kSelected) return true;
  return false;
}

// Applies move to the points of all slots, shown or not. The list is not sorted again, so move
// must not swap the order of two points. The edit count rises because a stored cursor relies on
// the positions.
void MovePositions(SampleInfo* t, auto&& move) {
  for (AutomationSlot& slot : t->si_Automation) {
    for (auto* e = FirstEntry<PlayListEntry>(&slot.as_Points.list); e; e = NextEntry(e))
      SetPosition(e, Saturate32(static_cast<int64_t>(move(static_cast<int64_t>(e->ple_Position)))));
    slot.as_Edits++;
  }
}

// Expects a <= b. With a = 100 and b = 300, Remove takes 400 to 200 and draws 250 onto 100 without
// deleting it; Insert takes 150 to 350 and leaves 100 alone; Extract takes 250 to 150, 50 to 0,
// and points past 300 to size. Size matters for Extract alone.
void ShiftTrack(SampleInfo* t, int64_t a, int64_t b, int64_t size, AutomationEdit edit) {
  const int64_t span = b - a;
  MovePositions(t, [&](int64_t pos) {
    switch (edit) {
      case AutomationEdit::Remove: return pos > b ? pos - span : (pos > a ? a : pos);
      case AutomationEdit::Insert: return pos > a ? pos + span : pos;
      case AutomationEdit::Extract: return pos < a ? 0 : (pos > b ? size : pos - a);
      case AutomationEdit::Halve: return pos / 2;
    }
    return pos;
  });
}

}  // namespace

// --- queries

int ShownSections(ProjektInfo* p, SampleInfo* t, ViewSection* sections[]) {
  // The track's place in the project's list, compared below with each display's visible range,
  // whose end is exclusive. The caller's array needs room for kDisplays entries.
  int index = 0;
  for (auto* x = FirstEntry<SampleInfo>(&p->pi_Tracks.list); x && x != t; x = NextEntry(x)) index++;
  int n = 0;
  for (int d = 0; d < std::min(p->pi_Displays, kDisplays); d++) {
    if (index < p->pi_VisibleStartChannels[d] || index >= p->pi_VisibleEndChannels[d]) continue;
    ViewSection* s = TrackSection(t, d);
    if (s && s->vs_Width >= 3 && s->vs_Height >= 3) sections[n++] = s;
  }
  return n;
}

bool IsCurveShown(const SampleInfo* t, int n) {
  // A null track or a curve number out of range gives false, and callers lean on this instead of
  // testing for themselves.
  if (!t || n < 0 || n >= kAutomationSlots) return false;
  if (n == 0) return t->si_TrackFlags & TRK_SHOWVOLUME;
  if (n == 1) return t->si_TrackFlags & TRK_SHOWPAN;
  return t->si_Automation[n].as_Flags & AS_SHOWN;
}

bool IsCurveActive(const SampleInfo* t, int n) {
  if (!t || n < 0 || n >= kAutomationSlots) return false;
  if (n < 2) return IsCurveShown(t, n);
  return t->si_Automation[n].as_Flags & AS_ACTIVE;
}

uint32_t GetCurveColor(const SampleInfo* t, int n) {
  if (n == 0) return TheSettings.RubberBands;
  if (n == 1) return TheSettings.PanoramaRubberBands;
  // A null track or a number past the last curve asks for the colour of parameter 0.
  return ControllerColor(t && n < kAutomationSlots ? t->si_Automation[n].as_ParamId : 0);
}

int32_t GetCurveAnchor(const SampleInfo* t, int n) {
  static constexpr int32_t kAnchors[kAutomationSlots] = {0, 0, -10000, 10000, -20000, 20000, 0, 0};
  if (n == 0) return t->si_Volume;
  // Widened before the negation so that the lowest 32-bit value cannot overflow. A pan word of
  // 5000 gives the anchor -5000. For curves 0 and 1 the track must not be null.
  if (n == 1) return Saturate32(-static_cast<int64_t>(t->si_Pan));
  return n > 1 && n < kAutomationSlots ? kAnchors[n] : 0;
}

int32_t EvalCurve(ProjektInfo* p, SampleInfo* t, int32_t x, int n) {
  if (!p || !t || n < 0 || n >= kAutomationSlots) return 0;
  const int32_t anchor = GetCurveAnchor(t, n);
  // The points before x only carry the last one's place and value forward.
  const PlayListEntry* before = LastPointBefore(Slot(t, n), x);
  // Without an earlier point the segment starts at position 0 with the anchor's value.
  int64_t p1 = before ? before->ple_Position : 0;
  int32_t w1 = before ? before->ple_LevelHigh : anchor;
  for (auto* e = before ? NextEntry(before) : First(t, n); e; e = NextEntry(e)) {
    // An empty segment is stepped over, only carrying its value on: with points at 0 and 100, x =
    // 0 yields the value of the point at 0, not the anchor. Where two points share position 100, x
    // = 100 still gives the first one's value and x = 101 starts from the second.
    if (e->ple_Position >= x && e->ple_Position != p1) return Interpolate(p1, w1, e->ple_Position, e->ple_LevelHigh, x);
    p1 = e->ple_Position;
    w1 = e->ple_LevelHigh;
  }
  // The closing segment from the last point to the anchor at the project's end. It is skipped when
  // empty, which also avoids dividing by zero.
  if (p->pi_Size >= x && p->pi_Size != p1) return Interpolate(p1, w1, p->pi_Size, anchor, x);
  return anchor;
}

const PlayListEntry* CurvePointAfter(SampleInfo* t, int n, int32_t x) {
  if (!t || n < 0 || n >= kAutomationSlots) return nullptr;
  // This lookup finds the last point strictly before x, so points exactly at x still have to be
  // passed over below.
  const PlayListEntry* before = LastPointBefore(Slot(t, n), x);
  const PlayListEntry* e = before ? NextEntry(before) : First(t, n);
  while (e && e->ple_Position <= x) e = NextEntry(e);
  return e;
}

int32_t EvalVolumeCurve(ProjektInfo* p, SampleInfo* t, int32_t x) { return EvalCurve(p, t, x, 0); }
int32_t EvalPanCurve(ProjektInfo* p, SampleInfo* t, int32_t x) { return EvalCurve(p, t, x, 1); }

int32_t YToAutomationValue(const ViewSection* s, int n, int32_t y) {
  // Works on a copy so that the pan range does not overwrite the section's own amplitude window.
  // AutomationValueToY must use the same range, or a clicked point would be drawn away from the
  // mouse.
  ViewSection v = *s;
  if (n == 1) {
    v.vs_MaxValue = 32767;
    v.vs_MinValue = -32768;
  }
  return Saturate32(std::trunc(YToValue(&v, y)));
}

int32_t AutomationValueToY(const ViewSection* s, int n, int32_t value) {
  ViewSection v = *s;
  if (n == 1) {
    v.vs_MaxValue = 32767;
    v.vs_MinValue = -32768;
  }
  return ValueToY(&v, value);
}

// --- points

PlayListEntry* MixerInsertAutomationPoint(SampleInfo* t, int32_t position, int32_t value, uint32_t flags, int n,
                                          int force) {
  if (!t || n < 0 || n >= kAutomationSlots) return nullptr;
  // With force, a point can be put on a curve that is switched off; the range check above still
  // applies.
  if (!force && !IsCurveActive(t, n)) return nullptr;
  PlayListEntry* e = CreatePlayListEntry("RUBBBAND", 498);
  if (!e) return nullptr;
  SetPosition(e, position);
  e->ple_LevelHigh = value;
  e->ple_Flags = flags;
  e->ple_PointFactor = PointFactor(t, n, value);
  LinkPoint(Slot(t, n), e);
  return e;
}

void DeleteAutomationPoint(ProjektInfo* p, SampleInfo* t, PlayListEntry* e, int n, int partner) {
  if (!t || !e || n < 0 || n >= kAutomationSlots) return;
  // The twin must be looked up first, since it is found by the point's position and value and
  // UnlinkPoint frees the point.
  if (partner && p)
    if (SampleInfo* other = Partner(p, t))
      if (PlayListEntry* twin = SamePoint(other, n, e->ple_Position, e->ple_LevelHigh))
        UnlinkPoint(Slot(other, n), twin);
  UnlinkPoint(Slot(t, n), e);
}

void DeleteAutomationSpan(ProjektInfo*, SampleInfo* t, int32_t a, int32_t b, int n) {
  // Also turns away a null track and a curve number out of range. A linked partner's points are
  // not touched.
  if (!IsCurveActive(t, n)) return;
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  for (auto* e = First(t, n); e;) {
    PlayListEntry* next = NextEntry(e);
    if (e->ple_Position >= lo && e->ple_Position < hi) UnlinkPoint(Slot(t, n), e);
    e = next;
  }
}

// --- selection and mouse work

void SelectAutomationPointsInSpan(SampleInfo* t, int32_t from, int32_t to) {
  // Both ends are exclusive. This only sets the selection bit; the marks appear with the next
  // RefreshAutomationSelection.
  if (!t) return;
  for (int n = 0; n < kAutomationSlots; n++)
    if (IsCurveShown(t, n))
      for (auto* e = First(t, n); e; e = NextEntry(e))
        if (e->ple_Position > from && e->ple_Position < to) e->ple_Flags |= kSelected;
}

PlayListEntry* SelectAutomationPointAt(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t x, int32_t y) {
  if (!p || !t || !s) return nullptr;
  for (int n = 0; n < kAutomationSlots; n++) {
    if (!IsCurveShown(t, n)) continue;
    // Curves are tried in ascending order, so where a volume and a pan point overlap the volume
    // point is picked. The pick adds to the selection already there.
    PlayListEntry* e = PointNear(t, n, s, x, y);
    if (!e) continue;
    e->ple_Flags |= kSelected;
    // Selecting the twin as well lets a later move shift both points by the same amount.
    if (SampleInfo* other = Partner(p, t))
      if (PlayListEntry* twin = SamePoint(other, n, e->ple_Position, e->ple_LevelHigh)) twin->ple_Flags |= kSelected;
    RefreshAutomationSelection(p);
    // Set only on a hit; a miss leaves the curve of the previous pick in place.
    TheMixerState.dragCurve = n;
    return e;
  }
  return nullptr;
}

void DeselectAllAutomationPoints(ProjektInfo* p) {
  if (!p) return;
  // Hidden curves are cleared as well, since MoveSelectedAutomationPoints does not ask whether a
  // curve is shown.
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (int n = 0; n < kAutomationSlots; n++)
      for (auto* e = First(t, n); e; e = NextEntry(e)) e->ple_Flags &= ~kSelected;
  RefreshAutomationSelection(p);
}

void RefreshAutomationSelection(ProjektInfo* p) {
  if (!IsVip(p)) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (int n = 0; n < kAutomationSlots; n++) {
      if (!IsCurveShown(t, n)) continue;
      for (auto* e = First(t, n); e; e = NextEntry(e)) {
        if (((e->ple_Flags & kSelected) != 0) != ((e->ple_Flags & kDrawnSelected) != 0)) {
          ForEachShownSection(p, t, [&](ViewSection* s) {
            if (e->ple_Position >= s->vs_StartSample && e->ple_Position <= s->vs_EndSample)
              XorAutomationMark(p, s, SampleToX(s, e->ple_Position), AutomationValueToY(s, n, e->ple_LevelHigh));
          });
          // The bit flips even when no section shows the point at present, so it follows the
          // selection and not what is visible.
          e->ple_Flags ^= kDrawnSelected;
        }
        // Bit 0x8 is overwritten with bit 0x4: 0x5 becomes 0xD, and 0x9 becomes 0x1.
        e->ple_Flags = (e->ple_Flags & ~0x8u) | ((e->ple_Flags & 0x4u) << 1);
      }
    }
}

// A positive dx moves to the left. No undo level is made here.
void MoveSelectedAutomationPoints(ProjektInfo* p, int32_t dx, int32_t dv) {
  if (!IsVip(p)) return;
  int64_t move = dx;
  for (int n = 0; n < kAutomationSlots; n++) {
    // The room to the nearest unselected point on either side, over all tracks.
    int64_t room_left = std::numeric_limits<int64_t>::max(), room_right = room_left;
    bool any = false;
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
      // Starting at 0 makes the project's start act as a fixed neighbour, so no selected point is
      // pushed below position 0.
      int64_t unselected = 0;
      for (auto* e = First(t, n); e; e = NextEntry(e)) {
        if (!(e->ple_Flags & kSelected)) {
          unselected = e->ple_Position;
          continue;
        }
        any = true;
        room_left = std::min(room_left, e->ple_Position - unselected);
      }
      // On the right there is no such limit: until an unselected point has been seen, the room
      // stays at the maximum.
      bool seen = false;
      int64_t next = 0;
      for (auto* e = LastEntry<PlayListEntry>(&Slot(t, n).as_Points.list); e; e = PrevEntry(e)) {
        if (!(e->ple_Flags & kSelected)) {
          next = e->ple_Position;
          seen = true;
        } else if (seen) {
          room_right = std::min(room_right, next - e->ple_Position);
        }
      }
    }
    if (!any) continue;
    // With unselected points at 100 and 200 and selected ones at 150 and 180, the room is 50 to
    // the left and 20 to the right. A dx of 80 is cut to 50, giving 100 and 130; a dx of -30 is
    // cut to -20, giving 170 and 200. Landing on a neighbour is allowed, passing it is not, so the
    // list stays sorted.
    if (move > 0) move = std::min(move, room_left);
    if (move < 0) move = std::max(move, -room_right);
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
      if (!HasSelected(t, n)) continue;
      // Marks and curve are inverted with the old data to erase them, then again after the change
      // to draw them. Moving a point between the two halves of a pair would leave remains on
      // screen.
      XorDrawnMarks(p, t, n);
      XorAutomationCurve(p, t, n);
      Slot(t, n).as_Edits++;
      for (auto* e = First(t, n); e; e = NextEntry(e)) {
        if (!(e->ple_Flags & kSelected)) continue;
        SetPosition(e, Saturate32(e->ple_Position - move));
        e->ple_LevelHigh = Saturate32(static_cast<int64_t>(e->ple_LevelHigh) - dv);
        // The factor must follow the new value, or the next change of the volume or pan word would
        // bring the old value back.
        e->ple_PointFactor = PointFactor(t, n, e->ple_LevelHigh);
      }
      XorAutomationCurve(p, t, n);
      XorDrawnMarks(p, t, n);
    }
  }
}

void DeleteSelectedAutomationPoints(ProjektInfo* p, int n) {
  if (!IsVip(p) || n < 0 || n >= kAutomationSlots) return;
  bool changed = false;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    if (!IsCurveShown(t, n)) continue;
    bool here = false;
    for (auto* e = First(t, n); e;) {
      // Fetched before the deletion frees the entry. The twin that goes with it sits in the
      // partner's list.
      PlayListEntry* next = NextEntry(e);
      if (e->ple_Flags & kSelected) {
        DeleteAutomationPoint(p, t, e, n, 1);
        here = true;
      }
      e = next;
    }
    if (here) RedrawTrackAutomation(p, t);
    changed = changed || here;
  }
  // One undo level covers the deletion over all tracks, and none is made when nothing was
  // selected.
  if (changed) CreateUndoProjekt(p);
}

bool HasSelectedAutomationPoints(ProjektInfo* p, int n) {
  if (!IsVip(p) || n < 0 || n >= kAutomationSlots) return false;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (IsCurveShown(t, n) && HasSelected(t, n)) return true;
  return false;
}

int ClickAutomationPoint(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t x, int32_t y, int n) {
  if (!IsVip(p) || !t || !s || !IsCurveActive(t, n)) return 0;
  // A point within reach takes precedence over inserting, so a second click at the same place
  // removes what the first one added.
  if (PlayListEntry* e = PointNear(t, n, s, x, y)) {
    DeleteAutomationPoint(p, t, e, n, 1);
    // The twin on the linked track may have gone too, so the redraw is not limited to this track.
    RedrawProjekt(p);
  } else {
    const int32_t position = XToSample(s, x), value = YToAutomationValue(s, n, y);
    // Without a new point nothing has changed, so neither the partner nor the undo list is
    // touched.
    if (!MixerInsertAutomationPoint(t, position, value, 0, n, 0)) return 0;
    RedrawTrackAutomation(p, t);
    if (SampleInfo* other = Partner(p, t))
      if (MixerInsertAutomationPoint(other, position, value, 0, n, 0)) RedrawTrackAutomation(p, other);
  }
  CreateUndoProjekt(p);
  return 1;
}

int HitTestAutomationCurves(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t x, int32_t y) {
  if (!p || !t || !s) return 0;
  const int64_t at = XToSample(s, x);
  for (int n = 0; n < kAutomationSlots; n++) {
    if (!IsCurveShown(t, n)) continue;
    const int32_t anchor = GetCurveAnchor(t, n);
    // Walks the same polyline as EvalCurve: from the anchor at position 0 through the points, and
    // back to the anchor at the project's end.
    int64_t p1 = 0;
    int32_t w1 = anchor;
    auto hit = [&](int64_t p2, int32_t w2) {
      if (at < p1 || at > p2) return false;
      // Two points at one position have no slope to interpolate; a click at exactly that sample
      // counts as a hit at any height.
      if (p1 == p2) return true;
      const int32_t dy = AutomationValueToY(s, n, Interpolate(p1, w1, p2, w2, at)) - y;
      return dy > -kHit && dy < kHit;
    };
    bool found = false;
    for (auto* e = First(t, n); e && !found; e = NextEntry(e)) {
      found = hit(e->ple_Position, e->ple_LevelHigh);
      p1 = e->ple_Position;
      w1 = e->ple_LevelHigh;
    }
    if (found || hit(p->pi_Size, anchor)) {
      ClickAutomationPoint(p, t, s, x, y, n);
      // Tells the caller that the click met a curve, even if ClickAutomationPoint changed nothing
      // because the curve is shown but not active.
      return 1;
    }
  }
  return 0;
}

int DraggedAutomationCurve() { return TheMixerState.dragCurve; }

int ChooseAutomationColor(int curve) {
  // Any number other than 0 means the pan colour. The reference points into the settings, so the
  // assignment below changes them directly.
  uint32_t& colour = curve == 0 ? TheSettings.RubberBands : TheSettings.PanoramaRubberBands;
  const std::optional<uint32_t> chosen = Ui().ChooseColor(colour);
  if (!chosen || *chosen == colour) return 0;
  colour = *chosen;
  if (TheSampleBase)
    for (auto* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); vip; vip = NextEntry(vip))
      RedrawAllAutomation(vip);
  return 1;
}

// --- bulk operations

void mixer::RescaleAutomationCurve(SampleInfo* t, int32_t, int32_t newWord, int n) {
  // Undoes PointFactor with the new word: a point at -16384 made under volume 0 goes to -24576 at
  // volume -16384, and a pan point with factor 130 goes to 80 at pan word 50. The factor itself is
  // not rewritten, so repeated changes add no rounding error and returning to the old word
  // restores the old value. Positions stay, so the cursor remains valid.
  if (!t || (n != 0 && n != 1)) return;
  for (auto* e = First(t, n); e; e = NextEntry(e))
    e->ple_LevelHigh = n == 0 ? Saturate32(std::trunc((newWord + 32768.1) * e->ple_PointFactor)) - 32768
                              : Saturate32(std::trunc(e->ple_PointFactor - newWord));
}

void MixerCopyAutomationSpan(ProjektInfo* src, ProjektInfo* dst, int32_t from, int32_t to, int firstSource,
                             int firstTarget, int count) {
  SampleInfo* s = GetTrack(src, firstSource);
  SampleInfo* t = GetTrack(dst, firstTarget);
  // Ends early when either project runs out of tracks.
  for (int i = 0; i < count && s && t; i++, s = NextEntry(s), t = NextEntry(t)) {
    for (int k = 0; k < kAutomationSlots; k++) {
      AutomationSlot& a = s->si_Automation[k];
      for (auto* pt = FirstEntry<PlayListEntry>(&a.as_Points.list); pt; pt = NextEntry(pt))
        if (pt->ple_Position >= from && pt->ple_Position <= to) CopyPoint(Slot(t, k), pt, pt->ple_Position - from);
      // Copied field by field, because the list, its count and the cursor belong to the slot they
      // are in.
      Slot(t, k).as_Flags = a.as_Flags;
      Slot(t, k).as_ParamId = a.as_ParamId;
    }
    // The copied points keep factors relative to the source's volume and pan words, so those words
    // have to come along.
    t->si_Volume = s->si_Volume;
    t->si_Pan = s->si_Pan;
    t->si_TrackFlags = s->si_TrackFlags;
    std::memcpy(t->si_Label, s->si_Label, sizeof t->si_Label);
  }
}

void PasteAutomation(ProjektInfo* src, ProjektInfo* dst, int32_t offset) {
  // An empty source would make the modulo below divide by zero.
  if (!IsVip(src) || !dst || src->pi_Tracks.count == 0 || dst->pi_Tracks.count == 0) return;
  const int sources = src->pi_Tracks.count;
  int k = 0;
  for (auto* t = FirstEntry<SampleInfo>(&dst->pi_Tracks.list); t; t = NextEntry(t), k++) {
    // Two source tracks over five target tracks are used in the order 0, 1, 0, 1, 0.
    SampleInfo* s = GetTrack(src, k % sources);
    for (int n = 0; n < kAutomationSlots; n++)
      for (auto* e = First(s, n); e; e = NextEntry(e))
        CopyPoint(Slot(t, n), e, Saturate32(static_cast<int64_t>(e->ple_Position) + offset));
  }
}

void MixerShiftAutomation(ProjektInfo* p, int32_t a, int32_t b, AutomationEdit edit) {
  if (!IsVip(p)) return;
  if (edit == AutomationEdit::Halve) {
    HalveAutomationPositions(p);
    return;
  }
  // Other edits stop here, before ShiftTrack would raise the edit counts for nothing.
  if (edit != AutomationEdit::Remove && edit != AutomationEdit::Insert && edit != AutomationEdit::Extract) return;
  // Extract sends points past b to pi_Size as it stands now, so it matters whether the project's
  // size is changed before or after this call.
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) ShiftTrack(t, a, b, p->pi_Size, edit);
}

void MixerShiftTrackAutomation(SampleInfo* t, int32_t a, int32_t b, AutomationEdit edit) {
  // Extract is not accepted because it needs a project size, which a lone track cannot give; the 0
  // passed is not read by the other two.
  if (t && (edit == AutomationEdit::Remove || edit == AutomationEdit::Insert)) ShiftTrack(t, a, b, 0, edit);
}

void MixerCutTrackAutomation(SampleInfo* t, int32_t a, int32_t b, int closeGap) {
  if (!t) return;
  // Cuts hidden and inactive curves too, unlike DeleteAutomationSpan.
  for (int n = 0; n < kAutomationSlots; n++)
    for (auto* e = First(t, n); e;) {
      PlayListEntry* next = NextEntry(e);
      if (e->ple_Position >= a && e->ple_Position < b) UnlinkPoint(Slot(t, n), e);
      e = next;
    }
  if (closeGap) MovePositions(t, [&](int64_t pos) { return pos > b ? pos - (static_cast<int64_t>(b) - a) : pos; });
}

void MixerInsertTrackAutomation(SampleInfo* target, SampleInfo* source, int32_t offset) {
  // Adds to the points the target already has; its slot flags, volume and pan words are left
  // alone.
  if (!target || !source) return;
  for (int n = 0; n < kAutomationSlots; n++)
    for (auto* e = First(source, n); e; e = NextEntry(e))
      CopyPoint(Slot(target, n), e, Saturate32(static_cast<int64_t>(e->ple_Position) + offset));
}

void HalveAutomationPositions(ProjektInfo* p) {
  if (!IsVip(p)) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    MovePositions(t, [](int64_t pos) { return pos / 2; });
}
