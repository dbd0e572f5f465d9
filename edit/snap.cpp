/*
 * Measures distances from a position to object edges, hotspots and cursors, and places a dragged
 * position by them or by the project's grid. The functions walk the project's lists afresh on each
 * call and keep no state. SnapDraggedPosition asks GetSnapDistance in object mode and computes the
 * line itself in the grid modes. Several walks stop at the first match, so they count on lists
 * ordered by position.
 */
#include "edit/snap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/store/sample.h"

namespace {

// Snapping acts only within this many pixels of the dragged position.
constexpr int32_t kSnapReachPixels = 10;

// Keeps the signed distance of smallest magnitude from p. The comparison is strict, so the first
// of two equally distant points stays: with p 100, offering 90 and then 110 leaves d at -10.
struct Nearest {
  int64_t p;
  int64_t d;
  void Offer(int64_t c) {
    if (std::llabs(c - p) < std::llabs(d)) d = c - p;
  }
};

}  // namespace

namespace edit {

int32_t GetSnapDistance(ProjektInfo* projekt, int32_t p, uint32_t skipMask) {
  if (!projekt) return 0;
  // The project length is the starting distance. From there d can just shrink in magnitude, so the
  // cast back to 32 bits at the end fits.
  Nearest n{p, projekt->pi_Size};
  const bool stereoVip = IsStereoVIP(projekt);
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t)) {
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      if (o->ple_Flags & skipMask) continue;
      n.Offer(o->ple_Position);
      n.Offer(o->ple_EndPosition);
      n.Offer(int64_t{o->ple_Position} + o->ple_Hotspot);
      if (stereoVip) n.Offer(int64_t{o->ple_EndPosition} + TheSettings.CDPauseInSamples);
    }
    n.Offer(0);
  }
  for (auto* c = FirstEntry<PlayListEntry>(&projekt->pi_Cursors.list); c; c = NextEntry(c))
    n.Offer(c->ple_StartSample);
  return static_cast<int32_t>(n.d);
}

int32_t GetNextObjectEdgeDistance(ProjektInfo* projekt, int32_t p) {
  if (!projekt) return 0;
  int64_t best = 0;
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t)) {
    int64_t answer = 0;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o && !answer; o = NextEntry(o)) {
      const int64_t start = o->ple_Position, hot = start + o->ple_Hotspot, end = o->ple_EndPosition;
      // The tests go through the object from left to right: start 100, hotspot at 150 and end 500
      // give 30 for p 120 and 350 for p 150.
      if (p < start) answer = start - p;
      else if (p < hot) answer = hot - p;
      else if (p < end) answer = end - p;
    }
    // A best of 0 means nothing found yet, which is free for that use because accepted distances
    // are above 0.
    if (answer > 0 && answer < projekt->pi_Size && (best == 0 || answer < best)) best = answer;
  }
  return static_cast<int32_t>(best);
}

int32_t GetPrevObjectEdgeDistance(ProjektInfo* projekt, int32_t p) {
  if (!projekt) return 0;
  int64_t best = 0;
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t)) {
    int64_t answer = 0;
    for (auto* o = LastEntry<PlayListEntry>(&t->si_Objects.list); o && !answer; o = PrevEntry(o)) {
      const int64_t start = o->ple_Position, hot = start + o->ple_Hotspot, end = o->ple_EndPosition;
      if (end < p) answer = p - end;
      else if (hot < p) answer = p - hot;
      else if (start < p) answer = p - start;
    }
    if (answer > 0 && answer < projekt->pi_Size && (best == 0 || answer < best)) best = answer;
  }
  return static_cast<int32_t>(best);
}

int32_t GetNextCursorDistance(ProjektInfo* projekt, int32_t p) {
  if (!projekt) return 0;
  for (auto* c = FirstEntry<PlayListEntry>(&projekt->pi_Cursors.list); c; c = NextEntry(c))
    if (c->ple_StartSample > p) return c->ple_StartSample - p;
  return 0;
}

int32_t GetPrevCursorDistance(ProjektInfo* projekt, int32_t p) {
  if (!projekt) return 0;
  for (auto* c = LastEntry<PlayListEntry>(&projekt->pi_Cursors.list); c; c = PrevEntry(c))
    if (c->ple_StartSample < p) return p - c->ple_StartSample;
  return 0;
}

int32_t GetFirstObjectStart(ProjektInfo* vip) {
  if (!vip) return 0;
  int32_t first = vip->pi_Size;
  // Looks at one object per track and so relies on the list order; without objects the project
  // length stays.
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    if (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) first = std::min(first, o->ple_Position);
  return first;
}

int32_t GetSelectedObjectsStart(ProjektInfo* vip) {
  if (!vip) return 0;
  int32_t first = vip->pi_Size;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) first = std::min(first, o->ple_Position);
  return first;
}

// Both bounds are widened, not set, so the caller initialises them and can gather several tracks
// into one extent. A null track leaves them alone.
int GetSelectedObjectsExtent(SampleInfo* track, int32_t* from, int32_t* to) {
  if (!track) return 0;
  int count = 0;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o)) {
    if (!(o->ple_Flags & PLE_SELECTED)) continue;
    *from = std::min(*from, o->ple_Position);
    *to = std::max(*to, o->ple_EndPosition);
    ++count;
  }
  return count;
}

int32_t SnapDraggedPosition(ProjektInfo* projekt, const ViewSection* section, int32_t r, int32_t h) {
  if (!projekt || !projekt->pi_SnapOn) return r;
  switch (projekt->pi_SnapMode) {
    case SNAP_OBJECTS: {
      // Snaps the point r + h but moves r by the result: r 1000, h 200 and a snap point at 1210
      // give 1010. Selected objects are skipped, or a selected object being dragged would snap to
      // its own edges.
      const int64_t s = int64_t{r} + GetSnapDistance(projekt, r + h, PLE_SELECTED);
      if (s < INT32_MIN || s > INT32_MAX) return r;
      const auto snapped = static_cast<int32_t>(s);
      if (section && std::abs(SampleToX(section, snapped) - SampleToX(section, r)) >= kSnapReachPixels)
        return r;
      return snapped;
    }
    case SNAP_RANGE_GRID:
    case SNAP_FIXED_BAR:
    case SNAP_FREE_BAR: {
      const double step = projekt->pi_SamplesPerBeat;
      // A project file can hold a grid mode without a step: no grid, no snapping.
      if (!(step > 0.0) || !std::isfinite(step)) return r;
      const double x = static_cast<double>(r) + h - projekt->pi_GridOffset;
      double n = std::floor(x / step);
      // With step 1000, offset 0, r 1400 and h 200, x is 1600 and the remainder 600 raises n to 2,
      // so r lands at 1800. A remainder of exactly 500 keeps the lower line.
      if (x - n * step > step / 2) n += 1;
      const double line = std::trunc(projekt->pi_GridOffset + n * step) - h;
      if (line < INT32_MIN || line > INT32_MAX) return r;
      return static_cast<int32_t>(line);
    }
    default:
      return r;
  }
}

}  // namespace edit
