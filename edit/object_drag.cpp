/*
 * Turns button and mouse events over a VIP into edits of its objects and automation points. A
 * press picks one gesture (drawing a curve, dragging a point, spanning a lasso or dragging
 * objects) and notes it in the single ObjectDragState; moves continue it and the release ends it.
 * An object drag changes the records at each move, through ApplyObjectDrag and StepObject, while
 * inverted outlines show where the objects are. The track marks collected on the way tell the
 * release what to redraw, after which it makes the undo level.
 */
#include "edit/object_drag.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "edit/object_commands.h"
#include "edit/objects.h"
#include "edit/services/automation_points.h"
#include "edit/snap.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/fixup.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "shell/status.h"
#include "view/keys.h"
#include "view/mouse.h"
#include "view/objfades.h"
#include "view/redraw.h"

namespace edit {
namespace {

constexpr int kReach = 8;       // pixels of a handle
constexpr int VK_ALT_KEY = 0x12;

// Objects that left or reached each track during the drag, and the scratch
// list of a step.
struct Marks {
  // RedrawDraggedTracks asks only whether a track has an entry in either map; the size of the
  // count does not matter to it.
  std::map<SampleInfo*, int> left, arrived;
};
Marks& TrackMarks() {
  static Marks m;
  return m;
}
// The outlines drawn now, so that the same ones are drawn again to erase them.
std::vector<std::pair<ProjektInfo*, DragOutline>>& Outlines() {
  // The project stands beside each outline because a drag can pass from one VIP to another, and an
  // outline must be erased where it was drawn.
  static std::vector<std::pair<ProjektInfo*, DragOutline>> o;
  return o;
}

void ResetDrag() {
  // The outlines are forgotten here without being drawn again, so no project is touched by the
  // reset.
  DragState() = ObjectDragState{};
  TrackMarks() = Marks{};
  Outlines().clear();
}
// Registered while the program's globals are initialised. The drag state, marks and outlines are
// local statics built on first use, so the reset does not depend on the order in which source
// files are initialised.
const bool kRegistered = RegisterStateReset(&ResetDrag);

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }
// Still an open VIP (a stale gesture may name one closed since).
bool IsOpenVip(const ProjektInfo* p) {
  // Compares addresses and does not look into p, so a pointer to a project closed since may be
  // passed.
  if (!p || !TheSampleBase) return false;
  for (auto* q = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); q; q = NextEntry(q))
    if (q == p) return true;
  return false;
}
bool Selected(const PlayListEntry* o) { return (o->ple_Flags & PLE_SELECTED) != 0; }
bool IsStereoTrack(const SampleInfo* t) { return t && (t->si_Flags & MEM_STEREO); }
// Mode 0 lets both kinds be grabbed. Otherwise bit 2 stands for objects, and bit 4 in the next
// function for points; a mode of 6 has both.
bool ObjectsGrabbable(int32_t mode) { return mode == 0 || (mode & 2); }
bool PointsGrabbable(int32_t mode) { return mode == 0 || (mode & 4); }

// A locked object takes part in an edit only when the lock definition leaves it free.
bool LockAllows(const PlayListEntry* o, int mode) {
  if (!(o->ple_Flags & PLE_LOCKED)) return true;
  // Modes without a case of their own are held by the lock against moving.
  uint32_t bit = LOCKDEF_NOMOVE;
  switch (mode) {
    case kDragVolume: bit = LOCKDEF_NOVOLUME; break;
    case kDragFadeIn:
    case kDragFadeOut: bit = LOCKDEF_NOFADE; break;
    case kDragTrimStart:
    case kDragTrimEnd: bit = LOCKDEF_NOLENGTH; break;
    default: break;
  }
  return (TheSettings.Flags & bit) == 0;
}

// A source track's length in frames: an interleaved stereo track counts
// both channels in si_Length.
int64_t SourceFrames(const PlayListEntry* o) {
  if (!o->ple_Sample) return 0;
  return int64_t{o->ple_Sample->si_Length} / (IsStereoTrack(o->ple_Sample) ? 2 : 1);
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t VolumeLineValue(const SampleInfo* t, const PlayListEntry* o) {
  // Turns the volume 0..0xFFFF into the signed value that ValueToY takes: 0x8000 becomes 0 and
  // 0xFFFF becomes 0x7FFF. With the volume display off the line counts as lying at the top, so the
  // object can be grabbed over its full height.
  return (t->si_TrackFlags & TRK_SHOWOBJVOLUME) ? static_cast<int32_t>(o->ple_Volume) - 0x8000 : 0x7FFF;
}

template <typename F>
void ForEachObject(ProjektInfo* p, F f) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) f(t, o);
}

void DeselectAllObjects(ProjektInfo* p) {
  ForEachObject(p, [](SampleInfo*, PlayListEntry* o) { o->ple_Flags &= ~PLE_SELECTED; });
}

// The outlines of every selected object in every display, inverted; also
// finds the first and last track holding selected objects.
void DrawSelectedOutlines(ProjektInfo* p) {
  ObjectDragState& s = DragState();
  // Both are found anew at each drawing, because a step may have carried the objects to other
  // tracks. HandleObjectMouseMove limits the next track offset with them, and -1 tells it that
  // nothing is selected.
  s.firstSelectedTrack = s.lastSelectedTrack = -1;
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++i)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      if (!Selected(o)) continue;
      if (s.firstSelectedTrack < 0) s.firstSelectedTrack = i;
      s.lastSelectedTrack = i;
      for (int d = 0; d < std::clamp(p->pi_Displays, 1, kDisplays); ++d) {
        const DragOutline outline{d, i, 1, o->ple_Position, o->ple_EndPosition, o->ple_Volume};
        DrawObjectDragOutline(p, outline);
        Outlines().emplace_back(p, outline);
      }
    }
}

void EraseOutlines() {
  // Drawing the same inverted outline a second time takes it away. A project closed during the
  // gesture is passed over, as its pointer may no longer be used.
  for (const auto& [p, outline] : Outlines())
    if (IsOpenVip(p)) DrawObjectDragOutline(p, outline);
  Outlines().clear();
}

DragOutline LassoOutline(const LassoState& l) {
  // Put in order here, because a lasso may be drawn in either direction: from track 5 up to track
  // 3 gives first track 3 and a count of 3.
  return {l.display, std::min(l.startTrack, l.endTrack), std::abs(l.endTrack - l.startTrack) + 1,
          std::min(l.startSample, l.endSample), std::max(l.startSample, l.endSample), 0xFFFF};
}

void MarkSelectedTracksLeft(ProjektInfo* p) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (Selected(o)) {
        TrackMarks().left[t]++;
        break;
      }
}

void MarkSelectedTracksArrived(ProjektInfo* p) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (Selected(o)) {
        TrackMarks().arrived[t]++;
        break;
      }
}

void SelectWithGroup(ProjektInfo* p, PlayListEntry* o) {
  // Set here and not left to the group: SelectObjectGroup passes over locked tracks, and group 0
  // means the object is in none.
  o->ple_Flags |= PLE_SELECTED;
  if (o->ple_Group) SelectObjectGroup(p, o->ple_Group);
}

// After a fade-in or trim-start step: an unselected object followed by a
// selected crossfaded one that overlaps it and whose fade-in ends after its
// end reaches on to that fade-in end (as far as its source goes).
void ExtendNeighbours(SampleInfo* t) {
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
    PlayListEntry* next = NextEntry(o);
    if (!next || Selected(o) || !Selected(next) || !(next->ple_Flags & PLE_CROSSFADE)) continue;
    if (next->ple_Position >= o->ple_EndPosition) continue;
    const int64_t fadeInEnd = int64_t{next->ple_Position} + next->ple_FadeIn;
    if (fadeInEnd <= o->ple_EndPosition) continue;
    // If this object ends at 1000 and the next starts at 900 with a fade-in of 250, the fade ends
    // at 1150 and the object grows by 150. With only 100 frames of source left behind its end it
    // grows by 100, unless it loops.
    int64_t grow = fadeInEnd - o->ple_EndPosition;
    if (!(o->ple_Flags & PLE_LOOP)) grow = std::min(grow, SourceFrames(o) - o->ple_EndSample);
    if (grow <= 0) continue;
    o->ple_EndPosition = Clamp32(o->ple_EndPosition + grow);
    o->ple_EndSample = Clamp32(o->ple_EndSample + grow);
  }
}

// The step of one object; false when it is refused and stays as it was.
bool StepObject(PlayListEntry* o, int mode, int32_t g) {
  const int64_t pos = o->ple_Position, end = o->ple_EndPosition;
  switch (mode) {
    case kDragTrimStart: {
      if (int64_t{o->ple_StartSample} + g < 0) return false;
      // Some part must remain between the two fades. An object from 0 to 1000 with a fade-in of
      // 100 and a fade-out of 200 takes a step of 699 but refuses 700.
      if (!(pos + o->ple_FadeIn + g < end - o->ple_FadeOut)) return false;
      // The hotspot is an offset from the object's start, so it is shifted by -g to stay at the
      // same time. The exception is a crossfade with its hotspot at the fade-in's end: the fade
      // keeps its length, and the hotspot stays with it. It must be tested before the fields
      // change.
      const bool hotspotAtFade = (o->ple_Flags & PLE_CROSSFADE) && o->ple_Hotspot == o->ple_FadeIn;
      o->ple_Position = Clamp32(pos + g);
      o->ple_StartSample = Clamp32(int64_t{o->ple_StartSample} + g);
      if (o->ple_Hotspot && !hotspotAtFade) o->ple_Hotspot = Clamp32(int64_t{o->ple_Hotspot} - g);
      if (o->ple_Projekt) SelectEntryRange(o->ple_Projekt, o);
      return true;
    }
    case kDragTrimEnd: {
      // The last source frame bounds an object that does not loop; a looped one can be drawn out
      // further.
      if (!(o->ple_Flags & PLE_LOOP) && !(int64_t{o->ple_EndSample} + g < SourceFrames(o))) return false;
      if (!(end + g - o->ple_FadeOut > pos + o->ple_FadeIn)) return false;
      o->ple_EndPosition = Clamp32(end + g);
      o->ple_EndSample = Clamp32(int64_t{o->ple_EndSample} + g);
      if (o->ple_Projekt) SelectEntryRange(o->ple_Projekt, o);
      return true;
    }
    case kDragFadeOut: {
      // g moves the point where the fade-out begins, so a step to the right shortens the fade: 300
      // with g 100 becomes 200.
      const int64_t f = int64_t{o->ple_FadeOut} - g;
      if (f < 0 || !(end - f > pos + o->ple_FadeIn)) return false;
      o->ple_FadeOut = static_cast<int32_t>(f);
      return true;
    }
    case kDragFadeIn: {
      const int64_t f = int64_t{o->ple_FadeIn} + g;
      if (f < 0 || !(pos + f < end - o->ple_FadeOut)) return false;
      // Compares with the old fade-in, so this has to stand before the new length is stored.
      if ((o->ple_Flags & PLE_CROSSFADE) && o->ple_Hotspot == o->ple_FadeIn) o->ple_Hotspot = static_cast<int32_t>(f);
      o->ple_FadeIn = static_cast<int32_t>(f);
      return true;
    }
    case kDragMove:
      // Nothing is refused here: the caller has already limited the step, so that the earliest
      // selected object stops at 0.
      o->ple_Position = Clamp32(pos + g);
      o->ple_EndPosition = Clamp32(end + g);
      return true;
    default: return true;
  }
}

SampleInfo* TrackUnder(ProjektInfo* p, int32_t x, int32_t y, ViewSection** section, int* index) {
  const int i = FindTrackAt(p, x, y);
  *index = i;
  *section = FindViewSectionAt(p, x, y);
  return i >= 0 ? GetTrack(p, i) : nullptr;
}

void ShowSelectionText(ProjektInfo* p) { ShowRangeText(p, 0); }

// Lasso release: select what it covers.
void LassoSelect(ProjektInfo* p, const LassoState& l) {
  const int32_t mode = TheSettings.MouseMode;
  const int32_t lo = std::min(l.startSample, l.endSample), hi = std::max(l.startSample, l.endSample);
  const int t0 = std::min(l.startTrack, l.endTrack), t1 = std::max(l.startTrack, l.endTrack);
  const bool leftToRight = l.endSample > l.startSample;
  // In object mode the lasso takes objects whichever way it is drawn. In lasso mode, mode 0 and
  // volume/object mode the direction decides: left to right takes objects, right to left takes
  // automation points. In the remaining modes it takes points.
  const bool objects = mode == MOUSEMODE_OBJECTS ||
                       ((mode == MOUSEMODE_LASSO || mode == 0 || mode == MOUSEMODE_VOLUMEOBJECTS) && leftToRight);
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++i) {
    if (i < t0 || i > t1) continue;
    if (objects) {
      // The overlap test reads ple_EffEnd, so the fades of the track are brought up to date first.
      CalcObjectFades(p, t);
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
        if (o->ple_Position < hi && lo < o->ple_EffEnd) SelectWithGroup(p, o);
    } else if (mode != MOUSEMODE_OBJECTS) {
      AutomationPoints().SelectAutomationPointsInSpan(t, lo + 1, hi);
    }
  }
}

// Auto-crossfade at the release: a selected object starting inside the
// unselected object just before it becomes a crossfade.
void CrossfadeDropped(ProjektInfo* p) {
  if (!p->pi_AutoCrossfade) return;
  ForEachObject(p, [](SampleInfo*, PlayListEntry* o) {
    PlayListEntry* prev = PrevEntry(o);
    if (!Selected(o) || !prev || Selected(prev) || (o->ple_Flags & PLE_CROSSFADE)) return;
    if (!(o->ple_Position < prev->ple_EndPosition)) return;
    o->ple_Flags |= PLE_CROSSFADE;
    o->ple_FadeCurveState = 0;
    // Sets up the relation StepObject looks for: a hotspot lying at the fade-in's end follows that
    // end when the fade is dragged later.
    if (o->ple_FadeIn != 0) o->ple_Hotspot = o->ple_FadeIn;
  });
}

void CursorsFollow(ProjektInfo* p, int32_t a, int32_t b) {
  // A shift to the right counts as time inserted from a to b, one to the left as time removed from
  // b to a. The next cursor is read before either call, in case the entry does not stay in the
  // list.
  if (a == b) return;
  PlayListEntry* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
  while (c) {
    PlayListEntry* next = NextEntry(c);
    if (b > a) AdjustEntryForInsert(c, p, a, b, -1);
    else AdjustCursorForRemove(c, p, b, a, -1);
    c = next;
  }
  RedrawCursorBar(p);
}

void ChangedAndUndo(ProjektInfo* p) {
  p->pi_Changes++;
  CreateUndoProjekt(p);
}

}  // namespace

ObjectDragState& DragState() {
  static ObjectDragState s;
  return s;
}

void ClearDragMarks() { TrackMarks() = Marks{}; }

void RedrawDraggedTracks(ProjektInfo* p) {
  if (!p) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (TrackMarks().left.count(t) || TrackMarks().arrived.count(t)) RedrawTrack(p, t);
}

PlayListEntry* HitObjectAt(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t x, int32_t y, int* mode) {
  if (!p || !t || !s) return nullptr;
  CalcObjectFades(p, t);
  const int32_t sample = XToSample(s, x);
  const int32_t bottom = s->vs_Y + s->vs_Height;
  // Goes from the last object to the first. The list is sorted by position, so where two objects
  // overlap the one starting later is hit first.
  for (auto* o = LastEntry<PlayListEntry>(&t->si_Objects.list); o; o = PrevEntry(o)) {
    if (!(o->ple_Position < sample && sample < o->ple_EffEnd)) continue;
    const int32_t yv = ValueToY(s, VolumeLineValue(t, o));
    // Above the volume line the object does not count as hit, and the search goes on to an earlier
    // object that may lie there too.
    if (y < yv) continue;
    const bool fades = t->si_TrackFlags & TRK_SHOWOBJFADES;
    const bool volume = t->si_TrackFlags & TRK_SHOWOBJVOLUME;
    const int64_t fadeInEnd = int64_t{o->ple_Position} + o->ple_FadeIn;
    const int64_t fadeOutStart = int64_t{o->ple_EndPosition} - o->ple_FadeOut;
    PlayListEntry* next = NextEntry(o);
    // The volume handle sits in the middle of what is visible between the fades and before the
    // next object. With the view from 0 to 10000, fades ending at 2000 and starting at 8000 and
    // the next object at 6000, it lies at 4000.
    const int64_t u = std::max<int64_t>(s->vs_StartSample, fadeInEnd);
    int64_t w = std::min<int64_t>(s->vs_EndSample, fadeOutStart);
    if (next) w = std::min<int64_t>(w, next->ple_Position);
    const int32_t handle = Clamp32(u + (w - u) / 2);
    auto X = [&](int64_t v) { return SampleToX(s, Clamp32(v)); };
    int m = kDragMove;
    // The first match wins. Trim handles are at the bottom edge, the others at the volume line, so
    // edge and fade can be told apart even with a fade of length 0. Fade and volume handles answer
    // only while the track shows them. The fade-in test has no lower bound in x: near the line,
    // the whole stretch up to the fade's end grabs it.
    if (x - X(o->ple_Position) < kReach && bottom - y < kReach) m = kDragTrimStart;
    else if (x - X(fadeInEnd) < kReach && y - yv < kReach && fades) m = kDragFadeIn;
    else if (X(o->ple_EndPosition) - x < kReach && bottom - y < kReach) m = kDragTrimEnd;
    else if (X(fadeOutStart) - x >= 0 && X(fadeOutStart) - x < kReach && y - yv < kReach && fades) m = kDragFadeOut;
    else if (x - X(handle) >= 0 && x - X(handle) < kReach && y - yv < kReach && volume) m = kDragVolume;
    if (mode) *mode = m;
    return o;
  }
  return nullptr;
}

bool CheckStereoMove(ProjektInfo* source, ProjektInfo* target, int d) {
  ObjectDragState& s = DragState();
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&source->pi_Tracks.list); t; t = NextEntry(t), ++i)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      if (!Selected(o) || !IsStereoTrack(o->ple_Sample)) continue;
      // Objects with an interleaved stereo source need a stereo track at their destination. A
      // missing track counts as not stereo. The flag set here lasts until a later move fits or the
      // release shows the message.
      if (!IsStereoTrack(GetTrack(target, i + d))) {
        ShowMoveConflict();
        s.stereoConflict = true;
        return false;
      }
    }
  ClearMoveConflict();
  s.stereoConflict = false;
  return true;
}

void ApplyObjectDrag(ProjektInfo* source, ProjektInfo* target, int32_t g, int d) {
  ObjectDragState& s = DragState();
  const int mode = s.mode;
  // All objects are taken out before the first goes back in. Inserted at once, an object moved
  // down a track would be met again in that track and moved a second time.
  std::vector<std::vector<PlayListEntry*>> moveLists(static_cast<size_t>(source->pi_Tracks.count));
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&source->pi_Tracks.list); t; t = NextEntry(t), ++i) {
    if (t->si_TrackFlags & TRK_LOCKED) continue;
    PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects.list);
    while (o) {
      PlayListEntry* next = NextEntry(o);
      if (Selected(o) && LockAllows(o, mode)) {
        if (mode == kDragVolume) {
          // A volume step changes neither position nor track, so the objects stay in their lists
          // and take over the volume of the grabbed one, which the mouse move has set before.
          if (s.grabbed) o->ple_Volume = s.grabbed->ple_Volume;
        } else {
          RemoveNode(o);
          t->si_Objects.count--;
          // The result is not needed: an object whose step is refused is unchanged and goes back
          // to where it was.
          StepObject(o, mode, g);
          moveLists[static_cast<size_t>(i)].push_back(o);
        }
      }
      o = next;
    }
  }
  i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&source->pi_Tracks.list); t; t = NextEntry(t), ++i) {
    auto& list = moveLists[static_cast<size_t>(i)];
    if (list.empty()) continue;
    SampleInfo* into = GetTrack(target, i + d);
    if (!into) into = t;  // the offset was limited before; never lose an object
    for (PlayListEntry* o : list) InsertObjectSorted(o, into);
    TrackMarks().left[t] += static_cast<int>(list.size());
    TrackMarks().arrived[into] += static_cast<int>(list.size());
    // Must wait until the objects are back in their track, as it compares each one with its
    // neighbour in the list.
    if (mode == kDragFadeIn || mode == kDragTrimStart) ExtendNeighbours(into);
  }
}

void HandleObjectButtonDown(ProjektInfo* p, int32_t x, int32_t y, uint32_t key) {
  if (!IsVip(p)) return;
  ObjectDragState& s = DragState();
  // A gesture whose release never came (the button let go outside every
  // window) ends here: its frame or outlines go, nothing stays grabbed.
  if (s.lasso.on) {
    if (IsOpenVip(s.lasso.vip)) DrawObjectDragOutline(s.lasso.vip, LassoOutline(s.lasso));
    s.lasso = LassoState{};
  }
  EraseOutlines();
  s.dragging = s.drawing = false;
  s.grabbedPoint = nullptr;
  ClearDragMarks();
  s.moved = false;
  s.stereoConflict = false;
  const int32_t mouseMode = TheSettings.MouseMode;
  // An armed lasso is good for one press. It skips drawing, points and objects below, so that the
  // press starts a lasso even on top of an object.
  const bool lassoArmed = std::exchange(s.lassoPending, false);
  ViewSection* section = nullptr;
  int index = -1;
  SampleInfo* t = TrackUnder(p, x, y, &section, &index);
  if (!t || !section) {
    DeselectAllObjects(p);
    DrawObjectHandles(p);
    return;
  }
  if (!lassoArmed && (mouseMode == MOUSEMODE_DRAWVOLUME || mouseMode == MOUSEMODE_DRAWPAN)) {
    // Only the starting point is noted; the curve stays untouched until the pointer has moved far
    // enough.
    s.drawing = true;
    s.drawCurve = mouseMode == MOUSEMODE_DRAWVOLUME ? 0 : 1;
    s.drawTrack = index;
    s.drawSample = XToSample(section, x);
    s.drawValue = AutomationPoints().YToAutomationValue(section, s.drawCurve, y);
    s.drawX = x;
    s.drawY = y;
    s.source = p;
    return;
  }
  // Points are tried before objects, because they lie over them and could not be reached
  // otherwise.
  if (!lassoArmed && PointsGrabbable(mouseMode)) {
    if (!(key & MK_SHIFT)) AutomationPoints().DeselectAllAutomationPoints(p);
    if (PlayListEntry* point = AutomationPoints().SelectAutomationPointAt(p, t, section, x, y)) {
      ShowHandleValue(p, point->ple_Position, point->ple_LevelHigh, AutomationPoints().DraggedAutomationCurve() == 1);
      s.grabbedPoint = point;
      s.source = p;
      s.track = index;
      s.lastSample = XToSample(section, x);
      s.pointValue = AutomationPoints().YToAutomationValue(section, AutomationPoints().DraggedAutomationCurve(), y);
      AutomationPoints().RefreshAutomationSelection(p);
      return;
    }
  }
  int mode = kDragMove;
  PlayListEntry* hit = nullptr;
  if (!lassoArmed && ObjectsGrabbable(mouseMode)) hit = HitObjectAt(p, t, section, x, y, &mode);
  if (!hit) {
    if (!(key & MK_SHIFT)) {
      DeselectAllObjects(p);
      AutomationPoints().DeselectAllAutomationPoints(p);
      DrawObjectHandles(p);
      AutomationPoints().RefreshAutomationSelection(p);
    }
    LassoState& l = s.lasso;
    l = LassoState{};
    l.on = true;
    l.vip = p;
    // Start and end begin equal, which is how the release recognises a click that selects nothing.
    l.startSample = l.endSample = XToSample(section, x);
    l.startTrack = l.endTrack = index;
    l.x0 = l.x1 = x;
    l.y0 = l.y1 = y;
    l.display = std::max(0, FindDisplayAt(p, x, y));
    DrawObjectDragOutline(p, LassoOutline(l));
    return;
  }
  // Read before the selection changes below. Pressing an object already selected keeps the others
  // selected, so that they can be dragged together; with Shift it also locks the time, and the
  // objects can then change only their track.
  const bool wasSelected = Selected(hit);
  if (key & MK_SHIFT) {
    s.timeLocked = wasSelected;
  } else {
    s.timeLocked = false;
    AutomationPoints().DeselectAllAutomationPoints(p);
    if (!wasSelected) DeselectAllObjects(p);
  }
  s.kMode = KeyKHeld();
  // With K held, everything on unlocked tracks that starts at or after the pressed object goes
  // along, automation points included. The anchor keeps the old start, from which the release
  // works out how far the cursors must follow.
  if (s.kMode) {
    DeselectAllObjects(p);
    const int32_t from = hit->ple_Position;
    for (auto* u = FirstEntry<SampleInfo>(&p->pi_Tracks.list); u; u = NextEntry(u)) {
      if (u->si_TrackFlags & TRK_LOCKED) continue;
      for (auto* o = FirstEntry<PlayListEntry>(&u->si_Objects.list); o; o = NextEntry(o))
        if (o->ple_Position >= from) o->ple_Flags |= PLE_SELECTED;
      AutomationPoints().SelectAutomationPointsInSpan(u, from, INT32_MAX);
    }
    s.kAnchor = from;
  }
  if (hit->ple_Projekt && hit->ple_Sample) SelectEntryRange(hit->ple_Projekt, hit);
  SelectWithGroup(p, hit);
  DrawObjectHandles(p);
  s.grabbed = hit;
  if (key & MK_CONTROL) {
    // The copies lie on their objects and are carried away; the objects
    // they were made from stay where they are, unselected.
    for (auto* u = FirstEntry<SampleInfo>(&p->pi_Tracks.list); u; u = NextEntry(u))
      if (!(u->si_TrackFlags & TRK_LOCKED)) ApplyObjectOperation(p, u, 0, 0, OBJOP_DUPLICATE_SELECTED);
    RegroupNewObjects(p);
    // A copy has the position of its original and is looked for right behind it in the list. The
    // grab passes to the copy, since the original is no longer selected and would stay behind.
    if (PlayListEntry* copy = NextEntry(hit); copy && Selected(copy) && !Selected(hit)) s.grabbed = copy;
    // Making copies is a change in itself, so the release makes an undo level even if the pointer
    // never moves.
    s.moved = true;
    DrawObjectHandles(p);
  }
  s.mode = mode;
  if (mode == kDragVolume) s.volumeSection = section;
  ShowObjectValue(p, s.grabbed, mode);
  // In this mode the first press on an object only selects it; a second press, finding it
  // selected, starts the drag.
  if ((DrawModeWord(p) & WINFLAG_NEWOBJECTMODE) && !wasSelected) {
    // The press only selects; copies it made are an edit of their own.
    if (s.moved) ChangedAndUndo(p);
    s.moved = false;
    return;
  }
  PlayListEntry* g = s.grabbed;
  // The reference is the edge being dragged, as a position before snapping. Mouse moves add to it
  // and snap only the result, so small movements add up until the next snap point is reached.
  switch (mode) {
    case kDragFadeIn: s.reference = g->ple_Position + g->ple_FadeIn; break;
    case kDragFadeOut: s.reference = g->ple_EndPosition - g->ple_FadeOut; break;
    case kDragTrimEnd: s.reference = g->ple_EndPosition; break;
    default: s.reference = g->ple_Position; break;
  }
  EraseOutlines();
  DrawSelectedOutlines(p);
  s.track = index;
  s.lastSample = XToSample(section, x);
  s.source = s.target = s.start = p;
  s.dragging = true;
  MarkSelectedTracksLeft(p);
  // The objects may be taken into another VIP's window.
  BeginCrossWindowDrag();
}

void HandleObjectMouseMove(ProjektInfo* p, int32_t x, int32_t y) {
  if (!IsVip(p)) return;
  ObjectDragState& s = DragState();
  ViewSection* section = nullptr;
  int index = -1;
  SampleInfo* t = TrackUnder(p, x, y, &section, &index);
  if (s.lasso.on && s.lasso.vip == p) {
    LassoState& l = s.lasso;
    // The first drawing takes the old frame away, so it must come before the end of the lasso
    // changes.
    DrawObjectDragOutline(p, LassoOutline(l));
    l.x1 = x;
    l.y1 = y;
    if (section) l.endSample = XToSample(section, x);
    if (index >= 0) l.endTrack = index;
    DrawObjectDragOutline(p, LassoOutline(l));
    return;
  }
  if (s.drawing) {
    if (s.source != p || index != s.drawTrack || !section || !t) return;
    const int dx = std::abs(x - s.drawX), dy = std::abs(y - s.drawY);
    // A stroke needs some sideways movement: 20 pixels straight up add no point, while 1 pixel
    // across and 4 up do.
    if (!(dx > 3 || (dy >= 4 && dx >= 1))) return;
    const int32_t sample = XToSample(section, x);
    const int32_t value = AutomationPoints().YToAutomationValue(section, s.drawCurve, y);
    for (SampleInfo* u : {t, (t->si_TrackFlags & TRK_LINKED) ? GetLinkedTrack(t) : nullptr}) {
      if (!u) continue;
      // What lay between the last point drawn and the pointer goes, the last
      // point itself stays (else a stroke would leave only its final point).
      if (sample > s.drawSample)
        AutomationPoints().DeleteAutomationSpan(p, u, s.drawSample + 1, Clamp32(int64_t{sample} + 1), s.drawCurve);
      else
        AutomationPoints().DeleteAutomationSpan(p, u, sample, s.drawSample, s.drawCurve);
      AutomationPoints().AddAutomationPoint(u, sample, value, s.drawCurve);
      RedrawTrack(p, u);
    }
    ShowHandleValue(p, sample, value, s.drawCurve == 1);
    s.drawSample = sample;
    s.drawValue = value;
    s.drawX = x;
    s.drawY = y;
    s.moved = true;
    return;
  }
  if (s.grabbedPoint) {
    if (p != s.source || index != s.track || !section) return;
    const int curve = AutomationPoints().DraggedAutomationCurve();
    const int32_t sample = XToSample(section, x);
    const int32_t value = AutomationPoints().YToAutomationValue(section, curve, y);
    // The distances are passed as old minus new: a point dragged from 1000 to 1200 gives -200. The
    // K mode call at the end passes -applied for the same reason.
    AutomationPoints().MoveSelectedAutomationPoints(p, s.grabbedPoint->ple_Position - sample,
                                                    s.grabbedPoint->ple_LevelHigh - value);
    ShowHandleValue(p, s.grabbedPoint->ple_Position, s.grabbedPoint->ple_LevelHigh, curve == 1);
    RedrawTrack(p, t);
    s.moved = true;
    return;
  }
  if (!s.dragging || !section) return;
  ProjektInfo* src = s.source;
  int d = (s.mode == kDragMove && index >= 0) ? index - s.track : 0;
  const int span = s.lastSelectedTrack - s.firstSelectedTrack + 1;
  // Also protects the clamp below, whose lower bound would exceed its upper one if the selection
  // spanned more tracks than this VIP has. With tracks 2 to 4 selected out of 8, d may run from -2
  // to 3.
  if (s.firstSelectedTrack < 0 || span > p->pi_Tracks.count) return;
  d = std::clamp(d, -s.firstSelectedTrack, p->pi_Tracks.count - 1 - s.lastSelectedTrack);
  // Tested before an outline is erased or a record touched, so a refused step leaves all as it
  // was.
  if (!CheckStereoMove(src, p, d)) return;
  EraseOutlines();
  const int32_t sample = XToSample(section, x);
  s.reference = Clamp32(int64_t{s.reference} + sample - s.lastSample);
  PlayListEntry* g0 = s.grabbed;
  int64_t g = 0;
  switch (s.mode) {
    case kDragVolume:
      if (!(g0->ple_Flags & PLE_LOCKED) || !(TheSettings.Flags & LOCKDEF_NOVOLUME)) {
        ViewSection* vs = s.volumeSection ? s.volumeSection : section;
        // Undoes the shift made in VolumeLineValue and holds the result within 0..0xFFFF when the
        // pointer leaves the section.
        const int64_t v = static_cast<int64_t>(YToValue(vs, y)) + 0x8000;
        g0->ple_Volume = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
      }
      break;
    // g is the way from the present edge to the wanted one. With the object at 1000, a fade-in of
    // 200 and the reference at 1250, g is 50.
    case kDragFadeIn: g = int64_t{s.reference} - g0->ple_FadeIn - g0->ple_Position; break;
    case kDragFadeOut: g = int64_t{s.reference} + g0->ple_FadeOut - g0->ple_EndPosition; break;
    case kDragTrimEnd: g = int64_t{SnapDraggedPosition(p, section, s.reference, 0)} - g0->ple_EndPosition; break;
    default: {
      const int32_t hotspot = s.mode == kDragMove ? g0->ple_Hotspot : 0;
      g = int64_t{SnapDraggedPosition(p, section, s.reference, hotspot)} - g0->ple_Position;
      const int64_t first = GetSelectedObjectsStart(src);
      // Object snapping refuses the step; otherwise the earliest object stops
      // at 0 (a grid line before the project start included: no object may
      // start before it).
      if (g + first < 0) g = (p->pi_SnapOn && p->pi_SnapMode == SNAP_OBJECTS) ? 0 : -first;
      break;
    }
  }
  // The VIP just entered loses its own selection first. It becomes the source of the next step,
  // which would otherwise carry its selected objects along.
  if (p != src) {
    DeselectAllObjects(p);
    DrawObjectHandles(p);
  }
  const int32_t applied = s.timeLocked ? 0 : Clamp32(g);
  ApplyObjectDrag(src, p, applied, d);
  // Advances by the offset really applied, not to the track under the pointer. Objects held at the
  // first or last track therefore wait until the pointer is back on their level.
  s.track += d;
  s.lastSample = sample;
  s.source = s.target = p;
  s.moved = true;
  DrawSelectedOutlines(p);
  // With Alt held the tracks are redrawn at each step; without it the outlines alone follow the
  // pointer and the marks are kept for the release.
  if (Ui().IsKeyDown(VK_ALT_KEY)) {
    RedrawDraggedTracks(p);
    if (src != p) RedrawDraggedTracks(src);
    ClearDragMarks();
  }
  ShowObjectValue(p, s.grabbed, s.mode);
  if (s.kMode && applied && s.mode == kDragMove) AutomationPoints().MoveSelectedAutomationPoints(p, -applied, 0);
}

void HandleObjectButtonUp(ProjektInfo* p, uint32_t key) {
  ObjectDragState& s = DragState();
  if (s.stereoConflict) {
    MessageBoxId(61423, MB_OK);
    s.stereoConflict = false;
  }
  if (s.grabbedPoint) {
    if (s.moved && s.source) RedrawProjekt(s.source);
    s.grabbedPoint = nullptr;
    if (s.source && s.moved) CreateUndoProjekt(s.source);
    if (s.source) ShowSelectionText(s.source);
    s.moved = false;
    return;
  }
  if (s.drawing) {
    s.drawing = false;
    if (s.source) {
      RedrawProjekt(s.source);
      if (s.moved) CreateUndoProjekt(s.source);
    }
    s.moved = false;
    return;
  }
  if (s.lasso.on) {
    LassoState l = s.lasso;
    s.lasso = LassoState{};
    ProjektInfo* v = l.vip;
    if (!IsVip(v)) return;
    if (l.endSample != l.startSample) {
      if (TheSettings.MouseMode == MOUSEMODE_ZOOM || (key & MK_CONTROL)) {
        const int d = std::clamp(v->pi_ActiveDisplay, 0, kDisplays - 1);
        v->pi_VisibleStartChannels[d] = std::min(l.startTrack, l.endTrack);
        // The end is one past the last visible track: a lasso over tracks 2 to 4 stores 2 and 5.
        v->pi_VisibleEndChannels[d] = std::max(l.startTrack, l.endTrack) + 1;
        RedrawProjektWindow(v);
        return;  // the redraw takes the frame away
      }
      LassoSelect(v, l);
      DrawObjectHandles(v);
      AutomationPoints().RefreshAutomationSelection(v);
    }
    if (!(key & MK_CONTROL)) DrawObjectDragOutline(v, LassoOutline(l));
    return;
  }
  if (!s.dragging) return;
  ProjektInfo* target = s.target ? s.target : p;
  ProjektInfo* start = s.start ? s.start : target;
  if (s.kMode && s.grabbed) CursorsFollow(target, s.kAnchor, s.grabbed->ple_Position);
  if (s.moved) {
    EraseOutlines();
    MarkSelectedTracksArrived(target);
    // Done at the release only, so that objects merely passed over on the way do not turn into
    // crossfades.
    CrossfadeDropped(target);
    int64_t lastEnd = 0;
    ForEachObject(target, [&](SampleInfo*, PlayListEntry* o) { lastEnd = std::max<int64_t>(lastEnd, o->ple_EndPosition); });
    if (lastEnd > target->pi_Size) {
      const int32_t old = target->pi_Size;
      // Adds a quarter as spare room: a last end of 8000 gives a length of 10000. The product is
      // formed in 64 bits before it is cut to range.
      target->pi_Size = Clamp32(lastEnd * 5 / 4);
      AdjustPositionsAfterEdit(target, old, old, target->pi_Size, EDITKIND_INSERT, 0.0, 0);
      RedrawProjekt(target);
    } else {
      RedrawDraggedTracks(target);
    }
    ChangedAndUndo(target);
    if (start != target) {
      RedrawDraggedTracks(start);
      RedrawProjekt(start);
      // The VIP the objects left changed too: it asks to be saved and its
      // Undo brings them back.
      ChangedAndUndo(start);
      target->pi_Rate = start->pi_Rate;
      ActivateProjektWindow(target);
    }
  } else {
    EraseOutlines();
  }
  ClearDragMarks();
  ShowSelectionText(target);
  s.dragging = false;
  s.grabbed = nullptr;
  s.source = s.target = s.start = nullptr;
}

int HandleObjectDoubleClick(ProjektInfo* p, int32_t x, int32_t y, uint32_t key) {
  if (!IsVip(p)) return 0;
  const int32_t mode = TheSettings.MouseMode;
  ViewSection* section = nullptr;
  int index = -1;
  SampleInfo* t = TrackUnder(p, x, y, &section, &index);
  if (!t || !section) return 0;
  // These modes go straight to the automation points, before any object is looked for.
  if ((mode == 0 || mode == MOUSEMODE_RANGES) && (key & MK_LBUTTON))
    return AutomationPoints().ClickAutomationPoint(p, t, section, x, y, 0);
  if (PointsGrabbable(mode) && AutomationPoints().HitTestAutomationCurves(p, t, section, x, y)) return 1;
  if (ObjectsGrabbable(mode)) {
    if (PlayListEntry* o = HitObjectAt(p, t, section, x, y, nullptr)) {
      // Opens the window of the object's source with the part the object uses selected; this needs
      // both the project and its track.
      if (o->ple_Projekt && o->ple_Sample) {
        SelectEntryRange(o->ple_Projekt, o);
        ActivateProjektWindow(o->ple_Projekt);
      }
      return 0;
    }
  }
  if (PointsGrabbable(mode)) return AutomationPoints().ClickAutomationPoint(p, t, section, x, y, 0);
  return 0;
}

}  // namespace edit
