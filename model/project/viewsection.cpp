/*
 * Converts between window pixels and the samples and values shown in a track's view sections,
 * finds what lies under a point, and keeps a project's range, cursors and view state inside its
 * bounds. A point goes through the hit tests to a section, whose mapping gives the sample. The
 * range moves compute new edges on a copy and pass it to SetRangeInfo, which draws the change
 * while the old range is still there and then stores it. Sections hold two sets of view values,
 * the wanted and the drawn ones; CommitViewSection makes the drawn set equal to the wanted one.
 */
#include "model/project/viewsection.h"

#include <algorithm>
#include <cmath>

#include "model/services/views.h"
#include "model/services/engine.h"
#include "model/services/control.h"
#include "model/project/objects.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace {

// Saturates before the cast, because converting a floating value outside the range of int32_t is
// undefined in C++.
int32_t Trunc32(long double v) {
  if (v >= 2147483647.0L) return INT32_MAX;
  if (v <= -2147483648.0L) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Takes 64 bits so that a caller can add an offset to a position first and limit the sum here
// before it is narrowed.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<int32_t>(v);
}

// Bounds inside which the pixel mappings are computed in integers with the
// same result as their long double forms (see SampleToX and ValueToY).
constexpr int32_t kExactLimit = 1 << 24;
bool FitsExactly(int32_t v) { return v > -kExactLimit && v < kExactLimit; }
// The range tests come before the cast, which keeps the cast defined; a NaN fails them and goes to
// the long double form.
bool IsSmallWhole(float v) { return v > -kExactLimit && v < kExactLimit && v == static_cast<float>(static_cast<int32_t>(v)); }

SampleInfo* FirstTrack(ProjektInfo* p) { return FirstEntry<SampleInfo>(&p->pi_Tracks.list); }

// Displays shown, and the visible tracks [start, end) of one, kept inside the track list.
int ShownDisplays(const ProjektInfo* p) { return std::clamp(p->pi_Displays, 0, kDisplays); }
// The end is limited from below by the start already clamped, so start <= end holds whatever is
// stored. With 3 tracks, a stored 2 to 5 becomes 2 to 3, and 7 to 9 becomes the empty 3 to 3.
void VisibleTracks(const ProjektInfo* p, int d, int* start, int* end) {
  int n = p->pi_Tracks.count;
  *start = std::clamp(p->pi_VisibleStartChannels[d], 0, n);
  *end = std::clamp(p->pi_VisibleEndChannels[d], *start, n);
}

// Calls fn(display, trackIndex, track) for every visible track of every display.
template <typename Fn>
bool ForVisibleSections(ProjektInfo* p, Fn fn) {
  // A true from fn stops the whole walk and is returned, so searches return true at their hit
  // while drawing callbacks must return false to reach the remaining sections.
  for (int d = 0; d < ShownDisplays(p); d++) {
    int start, end;
    VisibleTracks(p, d, &start, &end);
    int t = 0;
    for (SampleInfo* tr = FirstTrack(p); tr && t < end; tr = NextEntry(tr), t++)
      if (t >= start && fn(d, t, tr)) return true;
  }
  return false;
}

// Three pixels of slack on each side, both ends included: a section at x 10 with width 100 takes 7
// to 113. Neighbours can therefore both accept a point; HitSection settles that by taking the
// first, lower displays before higher and then lower tracks.
bool InSlack(const ViewSection& s, int32_t x, int32_t y) {
  return s.vs_X - 3 <= x && x <= s.vs_X + s.vs_Width + 3 && s.vs_Y - 3 <= y &&
         y <= s.vs_Y + s.vs_Height + 3;
}

struct SectionHit {
  ViewSection* section = nullptr;
  int display = -1;
  int track = -1;
};

// A miss or a null project leaves the defaults, so callers see a null section and -1 for display
// and track.
SectionHit HitSection(ProjektInfo* p, int32_t x, int32_t y) {
  SectionHit hit;
  if (!p) return hit;
  ForVisibleSections(p, [&](int d, int t, SampleInfo* tr) {
    if (!InSlack(tr->si_Sections[d], x, y)) return false;
    hit = {&tr->si_Sections[d], d, t};
    return true;
  });
  return hit;
}

// Last step of the typed moves. Unset channels are resolved before the range is stored, and the
// position is sent and playback restarted only afterwards, when the project already holds the new
// range.
void ApplyTyped(ProjektInfo* p, RangeInfo* r) {
  ResolveChannels(p, r);
  SetRangeInfo(p, &p->pi_RangeInfo, r, 1);
  CmSendProjektPosition(p);
  RestartPlayback(p);
}

}  // namespace

// Truncates to the sample at the pixel's left side and stays within the section. With x 10, width
// 200 and samples 1000 to 3000, pixel 60 gives 1000 + 50 * 2000 / 200 = 1500. A section without
// width gives its start.
int32_t XToSample(const ViewSection* vs, int32_t x) {
  if (vs->vs_Width <= 0) return vs->vs_StartSample;
  long double span = static_cast<long double>(vs->vs_EndSample) - vs->vs_StartSample;
  // The offset can saturate for a far-off x, so the sum is made in 64 bits and clamped before
  // narrowing.
  int64_t s = static_cast<int64_t>(vs->vs_StartSample) +
              Trunc32((static_cast<long double>(x) - vs->vs_X) * span / vs->vs_Width);
  if (s < vs->vs_StartSample) s = vs->vs_StartSample;
  if (s > vs->vs_EndSample) s = vs->vs_EndSample;
  return static_cast<int32_t>(s);
}

// Rounds to the nearest pixel, unlike XToSample, so the two are not exact inverses: with x 10,
// width 200 and samples 1000 to 3000, sample 1505 gives pixel 61, which maps back to 1510. Samples
// outside the section land on its nearer edge.
int32_t SampleToX(const ViewSection* vs, int32_t s) {
  if (s <= vs->vs_StartSample) return vs->vs_X;
  if (s > vs->vs_EndSample) return vs->vs_X + vs->vs_Width;
  // Here start < s <= end, so the span is not empty.
  if (FitsExactly(vs->vs_X) && FitsExactly(vs->vs_Width) && vs->vs_Width >= 0) {
    // The same rounding in integers: x + width * d / span + 1/2, truncated
    // towards zero. The long double form below is off by less than 2^-37
    // here, and a quotient that is not whole lies at least 1/(2 span) >=
    // 2^-33 from the next whole number, so both give the same pixel; the
    // long double's conversion (a control word switch per call) was most of
    // the cost of drawing thousands of objects.
    const int64_t span = int64_t{vs->vs_EndSample} - vs->vs_StartSample, d = int64_t{s} - vs->vs_StartSample;
    // Position and width are below 2^24 and the span below 2^32, so each product is below 2^56 and
    // the doubled sum fits in 64 bits.
    return static_cast<int32_t>((2 * (int64_t{vs->vs_X} * span + int64_t{vs->vs_Width} * d) + span) / (2 * span));
  }
  long double span = static_cast<long double>(vs->vs_EndSample) - vs->vs_StartSample;
  return Trunc32(vs->vs_X + vs->vs_Width * (static_cast<long double>(s) - vs->vs_StartSample) / span +
                 0.5L);
}

// Converts a distance, not a position: the section's start is not added, the sign is kept and
// nothing is clamped to the section. At 10 samples per pixel, -5 gives -50.
int32_t WidthToSamples(const ViewSection* vs, int32_t n) {
  if (vs->vs_Width <= 0) return 0;
  long double span = static_cast<long double>(vs->vs_EndSample) - vs->vs_StartSample;
  return Trunc32(static_cast<long double>(n) * span / vs->vs_Width);
}

// Pixels grow downwards while values grow upwards, so the top edge is the maximum. With y 20,
// height 50 and a window of -100 to 100, pixel 30 gives 100 - 200 * 10 / 50 = 60.
double YToValue(const ViewSection* vs, int32_t y) {
  if (vs->vs_Height <= 0) return vs->vs_MaxValue;
  long double max = vs->vs_MaxValue, min = vs->vs_MinValue;
  long double v = max - (max - min) * (static_cast<long double>(y) - vs->vs_Y) / vs->vs_Height;
  if (v >= max) return vs->vs_MaxValue;
  if (v <= min) return vs->vs_MinValue;
  return static_cast<double>(v);
}

int32_t ValueToY(const ViewSection* vs, double value) {
  if (value < vs->vs_MinValue) return vs->vs_Y + vs->vs_Height;
  float v = static_cast<float>(value);
  if (v > vs->vs_MaxValue) return vs->vs_Y;
  long double window = static_cast<long double>(vs->vs_MaxValue) - vs->vs_MinValue;
  // An empty or inverted window must leave here, as both forms below divide by its size.
  if (window <= 0) return vs->vs_Y;
  if (IsSmallWhole(vs->vs_MaxValue) && IsSmallWhole(vs->vs_MinValue) && IsSmallWhole(v) &&
      FitsExactly(vs->vs_Y) && FitsExactly(vs->vs_Height) && vs->vs_Height >= 0) {
    // Whole values (the usual window of a track): here min <= v <= max, so
    // the quotient is at most the height; the numerator (< 2^49) and the
    // window are exact in a double, whose quotient is then off by less than
    // 2^-29 (the long double form's by less than 2^-40), while a quotient
    // that is not whole lies at least 1/window > 2^-25 from the next whole
    // number: the same pixel.
    const int64_t max = static_cast<int64_t>(vs->vs_MaxValue), min = static_cast<int64_t>(vs->vs_MinValue);
    const int64_t num = int64_t{vs->vs_Height} * (max - static_cast<int64_t>(v));
    return vs->vs_Y + static_cast<int32_t>(static_cast<double>(num) / static_cast<double>(max - min));
  }
  return vs->vs_Y + Trunc32(vs->vs_Height * (static_cast<long double>(vs->vs_MaxValue) - v) / window);
}

// The result points into the track itself and is valid only as long as the track is. Callers use
// the null for a missing track or a display out of range as their check.
ViewSection* TrackSection(SampleInfo* track, int display) {
  if (!track || display < 0 || display >= kDisplays) return nullptr;
  return &track->si_Sections[display];
}

// Only -1 in both channels stands for all tracks; a single -1 is left as it is. In a project
// without tracks the result is 0 to -1.
void ResolveChannels(ProjektInfo* p, RangeInfo* r) {
  if (r->ri_StartChannel == -1 && r->ri_EndChannel == -1) {
    r->ri_StartChannel = 0;
    r->ri_EndChannel = p->pi_Tracks.count - 1;
  }
}

// Sorts the edges first, so a range dragged backwards still gives x1 <= x2 and y1 <= y2, the order
// that XorRects needs. The larger value becomes the upper, smaller y.
RangeRect RangeToRect(const ViewSection* vs, const RangeInfo* r) {
  int32_t lo = std::min(r->ri_Left, r->ri_Right), hi = std::max(r->ri_Left, r->ri_Right);
  int32_t top = std::max(r->ri_Upper, r->ri_Lower), bottom = std::min(r->ri_Upper, r->ri_Lower);
  return {SampleToX(vs, lo), ValueToY(vs, top), SampleToX(vs, hi), ValueToY(vs, bottom)};
}

int XorRects(const RangeRect& a, const RangeRect& b, RangeRect out[8]) {
  // Cut the plane at every edge; each cell lies wholly inside or outside each
  // rectangle, and the cells inside exactly one make up the difference.
  int32_t xs[4] = {a.x1, a.x2, b.x1, b.x2}, ys[4] = {a.y1, a.y2, b.y1, b.y2};
  std::sort(xs, xs + 4);
  std::sort(ys, ys + 4);
  // Shared edges collapse here, leaving at most a 3 by 3 grid. If a spans x 0 to 10 and b 0 to 15
  // at the same height, the edges are 0, 10, 15 and the one cell returned is 10 to 15. At most 8
  // cells can differ, when one rectangle lies within the other. A rectangle without width or
  // height contains no cell and so adds nothing.
  int nx = static_cast<int>(std::unique(xs, xs + 4) - xs);
  int ny = static_cast<int>(std::unique(ys, ys + 4) - ys);
  auto inside = [](const RangeRect& r, int32_t cx1, int32_t cx2, int32_t cy1, int32_t cy2) {
    return r.x1 <= cx1 && cx2 <= r.x2 && r.y1 <= cy1 && cy2 <= r.y2;
  };
  int n = 0;
  for (int i = 0; i + 1 < nx; i++)
    for (int j = 0; j + 1 < ny; j++) {
      bool inA = inside(a, xs[i], xs[i + 1], ys[j], ys[j + 1]);
      bool inB = inside(b, xs[i], xs[i + 1], ys[j], ys[j + 1]);
      if (inA != inB && n < 8) out[n++] = {xs[i], ys[j], xs[i + 1], ys[j + 1]};
    }
  return n;
}

void DrawRange(ProjektInfo* p, int display, int track, const RangeInfo* range) {
  // The section hook takes precedence and gets the range itself; the plain hook gets it converted
  // to pixels. With neither set, nothing is drawn.
  if (RangeSectionHook) {
    RangeSectionHook(p, display, track, range);
    return;
  }
  if (!RangeDrawHook) return;
  SampleInfo* tr = GetTrack(p, track);
  ViewSection* vs = TrackSection(tr, display);
  if (!vs) return;
  RangeDrawHook(p, display, track, RangeToRect(vs, range));
}

void DrawRangeAllSections(ProjektInfo* p, const RangeInfo* range) {
  if (!p) return;
  ForVisibleSections(p, [&](int d, int t, SampleInfo*) {
    DrawRange(p, d, t, range);
    return false;
  });
}

// Goes through hidden tracks too, so a track scrolled into view already has the right flag.
// Displays beyond the shown ones keep their old flag.
void MarkActiveSection(ProjektInfo* p) {
  if (!p) return;
  for (SampleInfo* tr = FirstTrack(p); tr; tr = NextEntry(tr))
    for (int d = 0; d < ShownDisplays(p); d++)
      tr->si_Sections[d].vs_Active = d == p->pi_ActiveDisplay ? 1 : 0;
}

// Reads the project's size and the tracks' limits, so both must be up to date before the call, as
// when RecoverUnfinishedEdit sets the size first. The range collapses to position 0 with half the
// first track's limits as its height.
void ResetViewSections(ProjektInfo* p) {
  if (!p) return;
  SampleInfo* first = FirstTrack(p);
  int32_t max = first ? first->si_Max : 0, min = first ? first->si_Min : 0;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  p->pi_RangeInfo.ri_Upper = max / 2;
  p->pi_RangeInfo.ri_Lower = min / 2;
  for (SampleInfo* tr = first; tr; tr = NextEntry(tr))
    for (ViewSection& s : tr->si_Sections) {
      s.vs_MaxValue = s.vs_DrawnMaxValue = static_cast<float>(tr->si_Max);
      s.vs_MinValue = s.vs_DrawnMinValue = static_cast<float>(tr->si_Min);
      s.vs_StartSample = s.vs_DrawnStartSample = 0;
      s.vs_EndSample = s.vs_DrawnEndSample = p->pi_Size;
      s.vs_WaveZoom = s.vs_DrawnWaveZoom = 1.0f;
    }
  bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
  // The first two values depend on the kind of project: 0 and the track count for a virtual one,
  // the first track's maximum and minimum otherwise.
  ViewMemoryDisplay whole = {vip ? 0 : max, vip ? p->pi_Tracks.count : min, 0, p->pi_Size};
  for (ViewMemory* bank : {p->pi_ViewMemS, p->pi_ViewMemZ})
    for (int k = 0; k < kViewMemories; k++) {
      for (ViewMemoryDisplay& d : bank[k].vm_Displays) d = whole;
      bank[k].vm_DisplayCount = 1;
    }
}

// Copies just the wanted values. Placement and drawn values of the target stay, so its drawn set
// still tells what it showed before.
void CopySectionSpan(ProjektInfo* p, int from, int to) {
  if (!p || from < 0 || from >= kDisplays || to < 0 || to >= kDisplays) return;
  for (SampleInfo* tr = FirstTrack(p); tr; tr = NextEntry(tr)) {
    const ViewSection& f = tr->si_Sections[from];
    ViewSection& t = tr->si_Sections[to];
    t.vs_MaxValue = f.vs_MaxValue;
    t.vs_MinValue = f.vs_MinValue;
    t.vs_StartSample = f.vs_StartSample;
    t.vs_EndSample = f.vs_EndSample;
    t.vs_WaveZoom = f.vs_WaveZoom;
  }
}

void CommitViewSection(ViewSection* vs) {
  vs->vs_DrawnMaxValue = vs->vs_MaxValue;
  vs->vs_DrawnMinValue = vs->vs_MinValue;
  vs->vs_DrawnStartSample = vs->vs_StartSample;
  vs->vs_DrawnEndSample = vs->vs_EndSample;
  vs->vs_DrawnWaveZoom = vs->vs_WaveZoom;
}

ViewSection* FindViewSectionAt(ProjektInfo* p, int32_t x, int32_t y) { return HitSection(p, x, y).section; }
int FindTrackAt(ProjektInfo* p, int32_t x, int32_t y) { return HitSection(p, x, y).track; }
int FindDisplayAt(ProjektInfo* p, int32_t x, int32_t y) { return HitSection(p, x, y).display; }

int FindSectionBarAt(ProjektInfo* p, int32_t x, int32_t y) {
  if (!p) return -1;
  for (int i = 0; i < 2 * kDisplays; i++) {
    // The array holds two bars per display, at i and i + kDisplays, so the remainder gives the
    // display. The index returned tells both which display and which of the two bars was hit.
    if (i % kDisplays >= ShownDisplays(p)) continue;
    const ViewSection& b = p->pi_SectionBars[i];
    if (b.vs_X <= x && x <= b.vs_X + b.vs_Width && b.vs_Y <= y && y <= b.vs_Y + b.vs_Height) return i;
  }
  return -1;
}

ViewSection* FindCursorMarkAt(ProjektInfo* p, int32_t x, int32_t y, uint32_t keyFlags, int testOnly) {
  if (!p) return nullptr;
  for (int d = 0; d < ShownDisplays(p); d++) {
    int start, end;
    VisibleTracks(p, d, &start, &end);
    if (start >= end) continue;
    // start < end means that the track exists, so the section can be used without a null check.
    ViewSection* s = TrackSection(GetTrack(p, start), d);
    // The marks lie in a strip of 20 pixels above the first visible track, moved up by 17 when the
    // grid is shown. For a section at y 100 with the grid, top is 83 and the strip runs from 63 to
    // 82.
    int32_t top = s->vs_Y - (p->pi_ShowGrid ? 17 : 0);
    if (y < top - 20 || y > top - 1 || x < s->vs_X - 1 || x > s->vs_X + s->vs_Width) continue;
    // The tolerance of 5 pixels is turned into samples, so it widens with the zoom. XToSample
    // clamps to the section, which keeps cursors outside the shown span from being hit. The first
    // match in list order wins, not the nearest.
    int32_t lo = XToSample(s, x - 5), hi = XToSample(s, x + 5);
    for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
      if (c->ple_StartSample < lo || c->ple_StartSample > hi) continue;
      // A pure test changes nothing in the project. Otherwise the cursor becomes the current one,
      // and it is also selected unless Shift is held.
      if (!testOnly) {
        p->pi_CurrentCursor = c;
        if (!(keyFlags & KEYFLAG_SHIFT)) SelectCursorEntry(p, c);
      }
      return s;
    }
  }
  return nullptr;
}

void SetRangeInfo(ProjektInfo* p, RangeInfo* cur, const RangeInfo* nw, int redraw) {
  if (!p || !cur || !nw) return;
  if (RangeChangeHook) {
    RangeChangeHook(p, cur, nw);
  } else if (RangeDrawHook) {
    // A collapsed range has a rectangle without width, which XorRects would drop, so the old and
    // new rectangles are then drawn whole. The same is done in a virtual project for tracks
    // outside either range's channels.
    bool single = cur->ri_Left == cur->ri_Right || nw->ri_Left == nw->ri_Right;
    bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
    auto outside = [](const RangeInfo* r, int t) {
      return t < std::min(r->ri_StartChannel, r->ri_EndChannel) ||
             t > std::max(r->ri_StartChannel, r->ri_EndChannel);
    };
    ForVisibleSections(p, [&](int d, int t, SampleInfo* tr) {
      const ViewSection* s = &tr->si_Sections[d];
      if (single || (vip && (outside(cur, t) || outside(nw, t)))) {
        RangeDrawHook(p, d, t, RangeToRect(s, cur));
        RangeDrawHook(p, d, t, RangeToRect(s, nw));
      } else {
        RangeRect cells[8];
        // Only the area that changes goes to the hook: growing from pixels 10 to 50 to pixels 10
        // to 70 draws just 50 to 70. The hook is not told which area is old, so this relies on a
        // second drawing undoing the first.
        int n = XorRects(RangeToRect(s, cur), RangeToRect(s, nw), cells);
        for (int i = 0; i < n; i++) RangeDrawHook(p, d, t, cells[i]);
      }
      return false;
    });
  }
  // Must follow the drawing above, which needs the old range. Callers may pass the same object
  // twice to refresh the text alone.
  if (cur != nw) *cur = *nw;
  ShowRangeText(p, redraw);
}

void CollapseRangeTo(ProjektInfo* p, int32_t position) {
  if (!p || p->pi_Size == 0) return;
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = r.ri_Right = Clamp(position, 0, p->pi_Size);
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
}

void MoveRangeLeft(ProjektInfo* p, int type, int32_t a) {
  if (!p || p->pi_Size == 0) return;
  // While the mouse is selecting, the range is left to it, but the previous range below is still
  // brought up to date.
  if (!MouseSelecting) {
    RangeInfo r = p->pi_RangeInfo;
    int64_t L = r.ri_Left, R = r.ri_Right, S = p->pi_Size;
    switch (type) {
      case 0: L = std::max<int64_t>(L + a, 0); R = std::max<int64_t>(R + a, 0); break;
      case 1: L = L + a > 0 ? L + a : 0; break;
      // The right edge pushes the left one along when it moves past it.
      case 2: R = std::max<int64_t>(R + a, 0); if (L > R) L = R; break;
      case 3: R = L; break;
      case 4: L = 0; break;
      // Moves the range left by its own length, so 300 to 500 becomes 100 to 300. If that would
      // start before 0, it stays put rather than being cut.
      case 5: if (2 * L - R >= 0) { int64_t l = 2 * L - R; R = L; L = l; } break;
      case 6: L = R = 0; break;
      case 8: L = R = std::max<int64_t>(L + a, 0); break;
      case 9: L = R = a; break;
      default: break;
    }
    // Positions can come from control peers: keep them inside the project.
    r.ri_Left = Clamp(L, 0, static_cast<int32_t>(S));
    // Uses the clamped left edge as lower limit, so the stored range is never reversed even if a
    // step moved left past right.
    r.ri_Right = Clamp(R, r.ri_Left, static_cast<int32_t>(S));
    ApplyTyped(p, &r);
  }
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
}

void MoveRangeRight(ProjektInfo* p, int type, int32_t a) {
  if (!p || p->pi_Size == 0) return;
  if (!MouseSelecting) {
    RangeInfo r = p->pi_RangeInfo;
    int64_t L = r.ri_Left, R = r.ri_Right, S = p->pi_Size;
    switch (type) {
      case 0: L = std::min<int64_t>(L + a, S); R = std::min<int64_t>(R + a, S); break;
      case 1: L = std::min<int64_t>(L + a, S); if (R < L) R = L; break;
      case 2: R = std::min<int64_t>(R + a, S); break;
      case 3: L = R; break;
      case 4: R = S; break;
      // Mirror of the step to the left: 300 to 500 becomes 500 to 700, or stays when the project
      // is too short for it.
      case 5: if (2 * R - L <= S) { int64_t r2 = 2 * R - L; L = R; R = r2; } break;
      case 6: L = R = S; break;
      case 7: {
        L = 0;
        R = S;
        SampleInfo* first = FirstTrack(p);
        if (first) {
          r.ri_Upper = first->si_Max / 2;
          r.ri_Lower = first->si_Min / 2;
        }
        break;
      }
      case 8: L = R = std::min<int64_t>(L + a, S); break;
      default: break;
    }
    r.ri_Left = Clamp(L, 0, static_cast<int32_t>(S));
    r.ri_Right = Clamp(R, r.ri_Left, static_cast<int32_t>(S));
    ApplyTyped(p, &r);
  }
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
}

void CollapseRangeToPlayPosition(ProjektInfo* p) {
  if (!p || p->pi_Size == 0) return;
  int32_t pos = GetPlayPosition(p);
  // -1 means there is no play position; the range then stays. Unlike ApplyTyped, this sends the
  // position without restarting playback.
  if (pos != -1) {
    RangeInfo r = p->pi_RangeInfo;
    r.ri_Left = r.ri_Right = Clamp(pos, 0, p->pi_Size);
    ResolveChannels(p, &r);
    SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
    CmSendProjektPosition(p);
  }
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
}

void NudgeRangeEdge(ProjektInfo* p, int type) {
  if (!p || p->pi_Size == 0) return;
  // The active display is taken from the current project when there is one, while the section
  // measured is that of p.
  ProjektInfo* focused = CurrentProjekt ? CurrentProjekt : p;
  const ViewSection* s = TrackSection(FirstTrack(p), focused->pi_ActiveDisplay);
  int64_t step = 1;
  if (s && s->vs_Width > 0) {
    double perPixel = (static_cast<double>(s->vs_EndSample) - s->vs_StartSample) / s->vs_Width;
    // Two pixels' worth of whole samples, at least 1: 44100 samples over 800 pixels are 55 per
    // pixel and give 110, while 200 samples over 800 pixels give 1.
    step = std::max<int64_t>(1, 2 * static_cast<int64_t>(std::trunc(perPixel)));
  }
  RangeInfo r = p->pi_RangeInfo;
  int64_t lo = std::min(r.ri_Left, r.ri_Right), hi = std::max(r.ri_Left, r.ri_Right);
  switch (type) {
    case 0: lo -= step; break;
    case 1: lo += step; break;
    case 2: hi -= step; break;
    case 3: hi += step; break;
    default: break;
  }
  int32_t a = Clamp(lo, 0, p->pi_Size), b = Clamp(hi, 0, p->pi_Size);
  // An edge nudged past the other trades places with it: 100 to 110 with the left edge moved by
  // 110 becomes 110 to 210. The previous range is not updated here.
  r.ri_Left = std::min(a, b);
  r.ri_Right = std::max(a, b);
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
}

void ClampViewState(ProjektInfo* p) {
  if (!p) return;
  const int32_t size = std::max(p->pi_Size, 0);
  const bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
  for (SampleInfo* tr = FirstTrack(p); tr; tr = NextEntry(tr))
    for (ViewSection& s : tr->si_Sections) {
      int64_t first = std::max(s.vs_StartSample, 0), last = s.vs_EndSample;
      // Sections of a virtual project may show space behind its end; those of other projects are
      // cut at the size.
      if (!vip) last = std::min<int64_t>(last, size);
      // A span left empty or reversed is replaced by the whole project, at least one sample long
      // so that the mappings have a span. With size 500, a section at 600 to 900 becomes 0 to 500.
      if (first >= last) {
        first = 0;
        last = std::max(size, 1);
      }
      s.vs_StartSample = static_cast<int32_t>(first);
      s.vs_EndSample = static_cast<int32_t>(last);
    }
  RangeInfo& r = p->pi_RangeInfo;
  r.ri_Left = std::clamp(r.ri_Left, 0, size);
  r.ri_Right = std::clamp(r.ri_Right, r.ri_Left, size);
  p->pi_Displays = std::clamp(p->pi_Displays, 1, kDisplays);
  // Needs the display count clamped on the line before, since that is its upper limit.
  p->pi_ActiveDisplay = std::clamp(p->pi_ActiveDisplay, 0, p->pi_Displays - 1);
  for (int d = 0; d < kDisplays; d++) {
    int start, end;
    VisibleTracks(p, d, &start, &end);
    p->pi_VisibleStartChannels[d] = start;
    p->pi_VisibleEndChannels[d] = end;
  }
}
