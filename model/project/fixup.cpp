/*
 * Brings view sections, ranges, cursors, automation points and CD marker numbers into line with a
 * project whose length an edit has changed. The edit must already have stored the new length in
 * pi_Size; the old length is passed in beside the edited span. AdjustPositionsAfterEdit runs the
 * whole sequence, and the smaller Adjust functions apply single rules. The rest sets up the split
 * view around the range edges and converts samples and values to pixels. Positions are computed in
 * 64 bits and limited before being stored in 32.
 */
#include "model/project/fixup.h"

#include <algorithm>
#include <cmath>

#include "model/project/cdmarkers.h"
#include "model/services/views.h"
#include "model/services/mixer.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/project/viewsection.h"

namespace {

// Values outside 32 bits stop at the nearest limit instead of wrapping: 3000000000 becomes
// 2147483647.
int32_t Sat32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A position scaled by one of the three rescaling kinds.
int64_t Rescale(int64_t p, int kind, double factor) {
  switch (kind) {
    // Integer division drops the half: position 5 becomes 2.
    case EDITKIND_HALVE: return p / 2;
    case EDITKIND_DOUBLE: return p * 2;
    default: {
      double v = static_cast<double>(p) * factor;
      // Not-a-number fails the comparison and gives 0, as minus infinity does.
      if (!std::isfinite(v)) return v > 0 ? INT32_MAX : 0;
      // The limits lie inside the 64-bit range, so the conversion is always defined.
      return static_cast<int64_t>(std::clamp(v, -4.0e18, 4.0e18));
    }
  }
}

bool IsRescale(int kind) {
  return kind == EDITKIND_HALVE || kind == EDITKIND_DOUBLE || kind == EDITKIND_SCALE;
}

// The removal rule of one range edge.
int64_t RemovePosition(int64_t p, int64_t start, int64_t end) {
  // With span 100 to 300, position 400 becomes 200, anything from 100 to 300 becomes 100, and 99
  // stays.
  if (p > end) return p - (end - start);
  if (p > start) return start;
  return p;
}

// L is the length before the edit and N the length after it.
void FixSections(ProjektInfo* p, int64_t L, int64_t start, int64_t end, int kind, double factor) {
  const int64_t N = p->pi_Size, D = end - start;
  const bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
  // Keeps the index inside si_Sections whatever the project holds.
  const int displays = std::clamp(p->pi_Displays, 0, kDisplays);
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (int d = 0; d < displays; d++) {
      ViewSection& s = t->si_Sections[d];
      int64_t first = s.vs_StartSample, last = s.vs_EndSample;
      bool whole = false;
      switch (kind) {
        case EDITKIND_REMOVE:
          if (L == 0) {
            whole = true;
            break;
          }
          // An edge behind start moves left by the whole removed length, even from inside the
          // span, but not below 0: removing 100 to 300 turns a section 200 to 1000 into 0 to 800.
          if (start < last) last = std::max<int64_t>(last - D, 0);
          if (start < first) first = std::max<int64_t>(first - D, 0);
          whole = first >= last;
          break;
        case EDITKIND_INSERT:
          // Only a section as long as the old project grows to the new end; others keep their
          // sample numbers.
          if (last - first == L) last = N;
          break;
        case EDITKIND_EXTRACT: whole = true; break;
        case EDITKIND_HALVE:
        case EDITKIND_DOUBLE:
        case EDITKIND_SCALE:
          first = Rescale(first, kind, factor);
          last = Rescale(last, kind, factor);
          break;
        default: break;
      }
      // A physical project's sections stay inside it; a VIP's may run past
      // its end. Every span keeps at least one sample.
      if (!vip) last = std::min(last, N);
      first = std::max<int64_t>(first, 0);
      // An empty or reversed section falls back to the whole project.
      if (whole || first >= last) {
        first = 0;
        last = N;
      }
      s.vs_StartSample = s.vs_DrawnStartSample = Sat32(first);
      s.vs_EndSample = s.vs_DrawnEndSample = Sat32(last);
    }
}

void FixRange(PlayListEntry* r, int64_t L, int64_t N, int64_t start, int64_t end, int kind,
              double factor) {
  int64_t a = r->ple_StartSample, b = r->ple_EndSample;
  switch (kind) {
    case EDITKIND_REMOVE:
      if (L == 0) {
        a = 0;
        b = N;
        break;
      }
      a = RemovePosition(a, start, end);
      b = RemovePosition(b, start, end);
      // A range that lay inside the removed span has collapsed to one point and is reset to the
      // whole project.
      if (a >= b) {
        a = 0;
        b = N;
      }
      break;
    case EDITKIND_INSERT:
      if (b - a == L) {
        a = 0;
        b = N;
      } else {
        // Each edge moves if it lies at or behind the insertion point. Inserting 50 at 200
        // stretches a range 100 to 200 to 100 to 250; inserting at 100 moves it to 150 to 250.
        if (start <= a) a += end - start;
        if (start <= b) b += end - start;
      }
      break;
    case EDITKIND_EXTRACT: {
      const int64_t s = start, e = end;
      // With 100 to 300 kept, a range 150 to 250 becomes 50 to 150, 50 to 200 becomes 0 to 100,
      // and 250 to 400 becomes 150 to N. A range that covers the kept span, or has no part in it,
      // becomes the whole project.
      if (s <= a && b <= e) {
        a -= s;
        b -= s;
      } else if (a <= s && b >= e) {
        a = 0;
        b = N;
      } else if (a < s && s < b && b < e) {
        b -= s;
        a = 0;
      } else if (s < a && a <= e && e < b) {
        a -= s;
        b = N;
      } else {
        a = 0;
        b = N;
      }
      break;
    }
    case EDITKIND_HALVE:
    case EDITKIND_DOUBLE:
    case EDITKIND_SCALE:
      a = Rescale(a, kind, factor);
      b = Rescale(b, kind, factor);
      break;
    default: break;
  }
  // The first edge is limited before it serves as the lower bound for the second, so the bounds of
  // that clamp are never reversed.
  a = std::clamp<int64_t>(a, 0, N);
  b = std::clamp<int64_t>(b, a, N);
  r->ple_StartSample = static_cast<int32_t>(a);
  r->ple_EndSample = static_cast<int32_t>(b);
}

// Moves a cursor to a position inside the project.
void PlaceCursor(PlayListEntry* c, int64_t pos, int64_t N) {
  c->ple_StartSample = c->ple_EndSample = static_cast<int32_t>(std::clamp<int64_t>(pos, 0, N));
}

// The cursor flag matters in an empty project: L is 0 there, which equals a cursor's length, and
// the cursor would otherwise be spread over 0 to N.
void InsertRule(PlayListEntry* e, ProjektInfo* p, int64_t start, int64_t end, int64_t L, bool cursor) {
  int64_t N = std::max(p->pi_Size, 0);
  int64_t a = e->ple_StartSample, b = e->ple_EndSample;
  // Only a range that covered the whole old project grows with it; a cursor
  // has no length to compare.
  if (!cursor && b - a == L) {
    a = 0;
    b = N;
  } else {
    if (start <= a) a += end - start;
    if (start <= b) b += end - start;
  }
  a = std::clamp<int64_t>(a, 0, N);
  b = std::clamp<int64_t>(b, a, N);
  e->ple_StartSample = static_cast<int32_t>(a);
  e->ple_EndSample = static_cast<int32_t>(b);
}

void FixCursors(ProjektInfo* p, int64_t L, int64_t start, int64_t end, int kind, double factor) {
  const int64_t N = std::max(p->pi_Size, 0);
  // The count is read once, before any cursor is deleted, and bounds the walk.
  int steps = p->pi_Cursors.count;
  PlayListEntry* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
  for (int i = 0; i < steps && c; i++) {
    // Read ahead, because removing and extracting may delete c.
    PlayListEntry* next = NextEntry(c);
    int64_t pos = c->ple_StartSample;
    switch (kind) {
      case EDITKIND_REMOVE:
        AdjustCursorForRemove(c, p, static_cast<int32_t>(start), static_cast<int32_t>(end),
                              static_cast<int32_t>(L));
        break;
      case EDITKIND_INSERT:
        InsertRule(c, p, start, end, L, true);
        break;
      case EDITKIND_EXTRACT:
        // A cursor outside the kept span has no place in it.
        if (pos < start || pos > end)
          DeleteCursorEntry(p, c);
        else
          PlaceCursor(c, pos - start, N);
        break;
      default:
        if (IsRescale(kind)) PlaceCursor(c, Rescale(pos, kind, factor), N);
        break;
    }
    c = next;
  }
}

}  // namespace

// With span 100 to 300, a cursor at 300 moves to 100, those from 100 to 299 are deleted and 99
// stays. Callers must not use the cursor afterwards without knowing that it survived. Since end is
// tested first, an empty span deletes nothing.
void AdjustCursorForRemove(PlayListEntry* c, ProjektInfo* p, int32_t start, int32_t end,
                           int32_t oldLength) {
  if (!c || !p) return;
  const int64_t N = std::max(p->pi_Size, 0);
  int64_t pos = c->ple_StartSample;
  if (oldLength == 0)
    PlaceCursor(c, 0, N);
  else if (pos >= end)
    PlaceCursor(c, pos - (static_cast<int64_t>(end) - start), N);
  else if (pos >= start)
    DeleteCursorEntry(p, c);
  else
    PlaceCursor(c, pos, N);
}

void AdjustEntryForInsert(PlayListEntry* e, ProjektInfo* p, int32_t start, int32_t end,
                          int32_t oldLength) {
  if (!e || !p) return;
  // An entry whose start equals its end is treated as a cursor, an empty range included.
  InsertRule(e, p, start, end, oldLength, e->ple_StartSample == e->ple_EndSample);
}

// Covers ranges and cursors only; sections, automation, marker numbers and the title are left as
// they are.
void AdjustListsAfterRemove(ProjektInfo* p, int32_t oldLength, int32_t start, int32_t end) {
  if (!p) return;
  const int64_t N = std::max(p->pi_Size, 0);
  for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r))
    FixRange(r, oldLength, N, start, end, EDITKIND_REMOVE, 0);
  FixCursors(p, oldLength, start, end, EDITKIND_REMOVE, 0);
}

void AdjustPositionsAfterEdit(ProjektInfo* p, int32_t oldLength, int32_t start, int32_t end,
                              int kind, double factor, int automation) {
  if (!p) return;
  // The rules below subtract start from end and rely on this order.
  if (start > end) std::swap(start, end);
  const int64_t N = std::max(p->pi_Size, 0);
  // Depends on the kinds being consecutive from EDITKIND_REMOVE to EDITKIND_SCALE.
  const bool known = kind >= EDITKIND_REMOVE && kind <= EDITKIND_SCALE;
  if (known) {
    FixSections(p, oldLength, start, end, kind, factor);
    for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r))
      FixRange(r, oldLength, N, start, end, kind, factor);
    FixCursors(p, oldLength, start, end, kind, factor);
  }
  // The curves follow the edits that move the time line; the others keep them.
  if (automation && kind >= EDITKIND_REMOVE && kind <= EDITKIND_EXTRACT)
    ShiftAutomation(p, start, end, static_cast<AutomationEdit>(kind));
  // Runs after FixCursors, since deleted track markers leave gaps in the numbers.
  model::RenumberCDMarkers(p);
  UpdateProjektTitle(p, 1);
}

// The first track is the pattern. Width, height and the drawn positions of the other tracks are
// not touched.
void CopySectionViewToAllTracks(ProjektInfo* p, int n) {
  if (!p || n < 0 || n >= kDisplays) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  if (!first) return;
  const ViewSection& f = first->si_Sections[n];
  for (SampleInfo* t = NextEntry(first); t; t = NextEntry(t)) {
    ViewSection& s = t->si_Sections[n];
    s.vs_MaxValue = f.vs_MaxValue;
    s.vs_MinValue = f.vs_MinValue;
    s.vs_StartSample = f.vs_StartSample;
    s.vs_EndSample = f.vs_EndSample;
    s.vs_WaveZoom = f.vs_WaveZoom;
  }
}

namespace {

// Centres section s on pos with half samples to each side, cut at the edges.
void CentreSection(ViewSection& s, const ViewSection& whole, int64_t pos, int64_t half, int64_t N,
                   float zoom) {
  s.vs_MaxValue = whole.vs_MaxValue;
  s.vs_MinValue = whole.vs_MinValue;
  pos = std::clamp<int64_t>(pos, 0, N);
  half = std::max<int64_t>(half, 0);
  // Near an edge the section gets narrower instead of shifting: pos 100 with half 400 shows 0 to
  // 500.
  int64_t first = std::max<int64_t>(0, pos - half), last = std::min<int64_t>(N, pos + half);
  if (first >= last) {  // no width: still show one sample
    // At the project's end the extra sample is taken from the left. An empty project keeps 0 to 0.
    if (last < N) last = first + 1; else first = std::max<int64_t>(0, last - 1);
  }
  s.vs_StartSample = static_cast<int32_t>(first);
  s.vs_EndSample = static_cast<int32_t>(last);
  s.vs_WaveZoom = zoom;
}

// Section 0 shows the whole project, section 1 the surroundings of the range's left edge and
// section 2 those of its right edge. halfOf turns half a section's pixel width into samples, which
// is all that differs between the two callers. A nonzero flag suppresses the redraw and is
// returned unchanged.
template <typename HalfFn>
int SplitView(ProjektInfo* p, int flag, HalfFn halfOf) {
  if (!p) return flag;
  const int64_t N = std::max(p->pi_Size, 0);
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    ViewSection* s = t->si_Sections;
    s[0].vs_StartSample = 0;
    s[0].vs_EndSample = static_cast<int32_t>(N);
    // Drops the fraction, so a zoom of 2.7 is passed on as 2.
    float z = std::trunc(s[0].vs_WaveZoom);
    CentreSection(s[1], s[0], p->pi_RangeInfo.ri_Left, halfOf(s[1].vs_Width / 2), N, z);
    CentreSection(s[2], s[0], p->pi_RangeInfo.ri_Right, halfOf(s[2].vs_Width / 2), N, z);
  }
  if (!flag) RedrawChangedSections(p, 1);
  return flag;
}

}  // namespace

int SplitRangeView(ProjektInfo* p, int flag) {
  // One sample per pixel: a section 800 wide shows 400 samples on each side.
  return SplitView(p, flag, [](int32_t halfWidth) { return static_cast<int64_t>(halfWidth); });
}

int SplitRangeViewVideo(ProjektInfo* p, int flag) {
  // One frame per pixel: at 44100 Hz and 25 frames a second, 400 pixels stand for 705600 samples.
  return SplitView(p, flag, [p](int32_t halfWidth) {
    return static_cast<int64_t>(FramesToSamples(p, halfWidth));
  });
}

int32_t SampleCountToPixels(const ViewSection* vs, int32_t count) {
  // Subtracting in double avoids 32-bit overflow. For a span of 44100 samples on 800 pixels, a
  // count of 441 gives 8.
  double span = static_cast<double>(vs->vs_EndSample) - vs->vs_StartSample;
  if (span == 0) return 0;
  return Sat32(static_cast<int64_t>(std::trunc(static_cast<double>(count) * vs->vs_Width / span)));
}

int32_t ValueSpanToPixels(const ViewSection* vs, double difference) {
  double window = static_cast<double>(vs->vs_MaxValue) - vs->vs_MinValue;
  if (window == 0) return 0;
  double v = std::trunc(difference * vs->vs_Height / window);
  // An infinite or undefined result counts as no height.
  if (!std::isfinite(v)) return 0;
  // The limits lie just outside the 32-bit range, so the conversion to 64 bits is defined and
  // Sat32 still saturates.
  return Sat32(static_cast<int64_t>(std::clamp(v, -3.0e9, 3.0e9)));
}
