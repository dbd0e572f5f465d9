/*
 * Computes the new span, amplitude window or track window for each zoom and scroll command, and
 * turns mouse work on the section scroll bars into the same changes. Horizontal commands read the
 * active section, calculate in 64 bits, write the span back and finish in Tail, which spreads and
 * redraws it. Vertical commands do likewise for physical projects, but for virtual ones they
 * mostly move the range of visible tracks through SetTracks. A bar press either runs one of these
 * commands at once or starts a drag, whose state stays in g_drag for SectionBarMove until a
 * release or the next press clears it.
 */
#include "view/zoom.h"

#include <algorithm>
#include <cmath>

#include "model/project/fixup.h"
#include "model/services/views.h"
#include "model/services/engine.h"
#include "model/services/control.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/settings.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "platform/ui/messages.h"
#include "view/redraw.h"
#include "view/services/cursors.h"
#include "view/services/objects.h"

namespace {

constexpr int kMsgTooLong = 183;

// The clamp keeps a stray display index inside the valid range. Callers must test the result for
// null before they use the project, as a null project ends here too.
ViewSection* Active(ProjektInfo* p) {
  if (!p) return nullptr;
  return TrackSection(GetTrack(p, 0), std::clamp(p->pi_ActiveDisplay, 0, kDisplays - 1));
}
bool IsVip(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_VIRTUAL; }
int ActiveDisplay(const ProjektInfo* p) { return std::clamp(p->pi_ActiveDisplay, 0, kDisplays - 1); }

// Copy to every track and redraw what changed (the peer message about the
// current object has no receiver on this side).
void Tail(ProjektInfo* p) {
  CopySectionViewToAllTracks(p, ActiveDisplay(p));
  RedrawChangedSections(p, 1);
}

// Narrows to 32 bits without a check, so callers have to bound both ends first.
void SetSpan(ViewSection* s, int64_t start, int64_t end) {
  s->vs_StartSample = static_cast<int32_t>(start);
  s->vs_EndSample = static_cast<int32_t>(end);
}

// A span moved or widened past the end: a physical project stops at its end,
// a virtual one grows (never beyond 2^30; then the view stays).
bool PastEnd(ProjektInfo* p, ViewSection* s, int64_t start, int64_t end) {
  int64_t S = p->pi_Size, d = static_cast<int64_t>(s->vs_EndSample) - s->vs_StartSample;
  if (!IsVip(p)) {
    // The width is kept and pushed back from the end: 400 samples in a project of 1000 become 600
    // to 1000. A span wider than the project shrinks to the whole of it.
    SetSpan(s, std::max<int64_t>(S - d, 0), S);
    return true;
  }
  // Tested before anything is stored. On false the callers leave without a redraw, since nothing
  // has changed.
  if (end > kMaxViewEnd) {
    MessageBoxId(kMsgTooLong, MB_OK);
    return false;
  }
  SetSpan(s, start, end);
  ExtendVipLength(p, end);
  return true;
}

int32_t TrackMax(ProjektInfo* p) {
  SampleInfo* t = GetTrack(p, 0);
  return t ? t->si_Max : 0;
}
int32_t TrackMin(ProjektInfo* p) {
  SampleInfo* t = GetTrack(p, 0);
  return t ? t->si_Min : 0;
}
// Cuts towards zero, so -2.7 becomes -2. The value must fit into 32 bits.
int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

void SetWindow(ViewSection* s, double max, double min) {
  s->vs_MaxValue = static_cast<float>(max);
  s->vs_MinValue = static_cast<float>(min);
}

// The visible track window of the active display of a virtual project.
struct TrackWindow {
  // Both pointers lead into the project's own arrays for the display active at the time of the
  // call, so writing through them changes the project. The end is exclusive: te - ts tracks are
  // visible.
  int32_t* ts;
  int32_t* te;
  int32_t n;
};
TrackWindow Tracks(ProjektInfo* p) {
  int d = ActiveDisplay(p);
  return {&p->pi_VisibleStartChannels[d], &p->pi_VisibleEndChannels[d], p->pi_Tracks.count};
}
// Each end is clamped by itself, so a window of 8 to 12 with 10 tracks becomes 8 to 10. A caller
// that wants to keep the number of visible tracks must bound both ends before. The start goes
// first because it is the lower bound of the end.
void SetTracks(ProjektInfo* p, const TrackWindow& w, int64_t ts, int64_t te) {
  ts = std::clamp<int64_t>(ts, 0, w.n);
  te = std::clamp<int64_t>(te, ts, w.n);
  *w.ts = static_cast<int32_t>(ts);
  *w.te = static_cast<int32_t>(te);
  // The track window belongs to the project and not to a section, so Tail's copying to the tracks
  // is not needed here.
  RedrawProjektWindow(p);
}

void CenterOn(ProjektInfo* p, int64_t m) {
  ViewSection* s = Active(p);
  if (s) CenterSection(p, s, static_cast<int32_t>(std::clamp<int64_t>(m, INT32_MIN, INT32_MAX)));
}

}  // namespace

int32_t HorizontalExtent(const ProjektInfo* p) {
  if (DrawModeWord(p) & WINFLAG_SLOTS) {
    const SampleInfo* t = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&p->pi_Tracks.list));
    return t ? t->si_Objects.count : 0;
  }
  return p->pi_Size;
}

int ExtendVipLength(ProjektInfo* p, int64_t n) {
  if (!p) return 0;
  if (n > kMaxViewEnd || n < 0) {
    MessageBoxId(kMsgTooLong, MB_OK);
    return 0;
  }
  // The length is set outright, without a comparison with the old one: a smaller n shortens the
  // project.
  p->pi_Size = static_cast<int32_t>(n);
  if (ViewPainter* painter = GetViewPainter())
    for (int d = 0; d < std::clamp(p->pi_Displays, 0, kDisplays); d++)
      painter->DrawSectionScrollBar(p, d, false);
  CreateUndoProjekt(p);
  UpdateProjektTitle(p, 1);
  return 1;
}

void HorzSectionToBeginning(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  SetSpan(s, 0, static_cast<int64_t>(s->vs_EndSample) - s->vs_StartSample);
  Tail(p);
}

void HorzSectionLeft(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int64_t start = s->vs_StartSample, d = static_cast<int64_t>(s->vs_EndSample) - start;
  // A full page back: 1000 to 1400 becomes 600 to 1000. With less than a page in front, the view
  // lands on 0 with its width unchanged.
  if (start > d) SetSpan(s, start - d, start);
  else SetSpan(s, 0, d);
  Tail(p);
}

void HorzHalfSectionLeft(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int64_t start = s->vs_StartSample, end = s->vs_EndSample, d = end - start, h = d / 2;
  if (start < h) SetSpan(s, 0, d);
  else SetSpan(s, start - h, end - h);
  Tail(p);
}

void HorzStepLeft(ProjektInfo* p, int follow) {
  ViewSection* s = Active(p);
  if (!s) return;
  // One step is a twelfth of the span, so 1200 visible samples move by 100.
  int64_t start = s->vs_StartSample, end = s->vs_EndSample, d = end - start, k = d / 12;
  if (start < k) SetSpan(s, 0, d);
  else SetSpan(s, start - k, end - k);
  Tail(p);
  if (follow) {
    // The range collapses to the middle of the view just reached, and only then is playback
    // restarted.
    CollapseRangeTo(p, s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 2);
    RestartPlayback(p);
  }
}

void HorzStepRight(ProjektInfo* p, int follow) {
  ViewSection* s = Active(p);
  if (!s) return;
  int64_t start = s->vs_StartSample, end = s->vs_EndSample, d = end - start, k = d / 12;
  // There is room for the whole step only if end + k stays within the project. Otherwise PastEnd
  // decides, and a refusal skips the redraw, the range and the playback.
  if (p->pi_Size - k >= end) SetSpan(s, start + k, end + k);
  else if (!PastEnd(p, s, start + k, end + k)) return;
  Tail(p);
  if (follow) {
    CollapseRangeTo(p, s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 2);
    RestartPlayback(p);
  }
}

void HorzOnePixelOneSample(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  // As many samples as the section has pixels, counted from the present start; near the project's
  // end there may be fewer.
  int64_t end = std::min<int64_t>(static_cast<int64_t>(s->vs_StartSample) + s->vs_Width, p->pi_Size);
  SetSpan(s, s->vs_StartSample, end);
  Tail(p);
}

void SetSectionSeconds(ProjektInfo* p, double seconds) {
  ViewSection* s = Active(p);
  if (!s) return;
  // Two seconds at a rate of 44100 give 88200 samples. CenterOnSelection does not redraw, hence
  // the Tail after it.
  double w = std::trunc(GetProjektRate(p) * seconds);
  CenterOnSelection(p, s, static_cast<int32_t>(std::clamp(w, 0.0, static_cast<double>(INT32_MAX))));
  Tail(p);
}

void CenterOnSelection(ProjektInfo* p, ViewSection* s, int32_t w) {
  if (!p || !s) return;
  int64_t start = s->vs_StartSample, end = s->vs_EndSample, L = p->pi_RangeInfo.ri_Left;
  // The selection's start becomes the centre only when it lies strictly inside the view; otherwise
  // the view keeps its own middle.
  int64_t m = start < L && L < end ? L : start + (end - start) / 2;
  int64_t a = m - w / 2, b = m + w / 2;
  // The ends are cut off and not shifted: a width of 400 around 100 gives -100 to 300 and then 0
  // to 300. CenterSection, in contrast, moves the span and keeps its width.
  b = std::min<int64_t>(b, p->pi_Size);
  a = std::max<int64_t>(a, 0);
  SetSpan(s, a, b);
}

// Keeps the width and shifts the span into the project. With 1000 samples and a width of 400,
// position 500 gives 300 to 700, 900 gives 600 to 1000 and 100 gives 0 to 400. It ends in Tail, so
// callers need no redraw of their own.
void CenterSection(ProjektInfo* p, ViewSection* s, int32_t position) {
  if (!p || !s) return;
  int64_t d = static_cast<int64_t>(s->vs_EndSample) - s->vs_StartSample, S = p->pi_Size;
  int64_t pos = position;
  // A virtual project's span may be wider than the project: it then starts at 0.
  if (pos + d / 2 > S && S - d >= 0) SetSpan(s, S - d, S);
  else if (pos - d / 2 < 0 || pos + d / 2 > S) SetSpan(s, 0, d);
  else SetSpan(s, pos - d / 2, pos + d / 2);
  Tail(p);
}

void HorzZoomIn(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int64_t start = s->vs_StartSample, end = s->vs_EndSample, d = end - start;
  // From 8 samples on, the quarter is at least 2 and the new span at least 4 wide, so zooming in
  // cannot produce an empty view.
  if (d < 8) return;
  int64_t f = d / 4, L = p->pi_RangeInfo.ri_Left, R = p->pi_RangeInfo.ri_Right;
  int64_t a, b;
  auto inside = [&](int64_t x) { return start < x && x < end; };
  // -1 means that there is no anchor and the view narrows around its middle. A cursor in view is
  // the anchor; of a range, it is the right end if the left one lies before the view, otherwise
  // the left end if that is visible.
  int64_t c = -1;
  if (L == R) {
    if (inside(L)) c = L;
  } else if (inside(R) && L < start) {
    c = R;
  } else if (inside(L)) {
    c = L;
  }
  if (c < 0) {
    a = start + f;
    b = end - f;
  } else {
    a = c - f;
    b = c + f;
  }
  if (a < 0) {
    a = 0;
    b = d / 2;
  }
  // Pushes the halved span back inside: a view of 0 to 800 with the cursor at 700 gives 500 to
  // 900, and in a project of 800 samples this becomes 400 to 800.
  if (b > p->pi_Size) {
    a = p->pi_Size - d / 2;
    b = p->pi_Size;
    if (a < 0) {
      a = 0;
      b = d / 2;
    }
  }
  SetSpan(s, a, b);
  Tail(p);
}

void HorzRangeToSection(ProjektInfo* p, int redraw) {
  ViewSection* s = Active(p);
  if (!s) return;
  int32_t L = p->pi_RangeInfo.ri_Left, R = p->pi_RangeInfo.ri_Right;
  // An empty range has no width to show, so the view is only centred on it. That path redraws even
  // when redraw is 0.
  if (L == R) {
    CenterSection(p, s, L);
    return;
  }
  // The range's right end may lie before its left one, so the two are put in order.
  SetSpan(s, std::min(L, R), std::max(L, R));
  if (redraw) Tail(p);
}

void HorzZoomOut(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int64_t start = s->vs_StartSample, end = s->vs_EndSample;
  // Checked before the span is touched, so that a refused zoom leaves the view alone.
  if (end + (end - start) * 0.5 > static_cast<double>(kMaxViewEnd)) {
    MessageBoxId(kMsgTooLong, MB_OK);
    return;
  }
  // Half the width is added on both sides: 400 to 800 becomes 200 to 1000. At the front the start
  // stops at 0 and the view grows by less.
  int64_t c = (end - start) / 2;
  start = std::max<int64_t>(start - c, 0);
  end += c;
  SetSpan(s, start, end);
  if (end > p->pi_Size) {
    if (IsVip(p)) ExtendVipLength(p, end);
    else s->vs_EndSample = p->pi_Size;
  }
  Tail(p);
}

void HorzShowAll(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  SetSpan(s, 0, HorizontalExtent(p));
  Tail(p);
}

void HorzHalfSectionRight(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int64_t start = s->vs_StartSample, end = s->vs_EndSample, h = (end - start) / 2;
  if (p->pi_Size - h >= end) SetSpan(s, start + h, end + h);
  else if (!PastEnd(p, s, start + h, end + h)) return;
  Tail(p);
}

void HorzSectionRight(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int64_t start = s->vs_StartSample, end = s->vs_EndSample, d = end - start;
  if (p->pi_Size - d >= end) SetSpan(s, end, end + d);
  else if (!PastEnd(p, s, end, end + d)) return;
  (void)start;
  Tail(p);
}

void HorzSectionToEnd(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  // Moves the start by the same distance as the end, forwards or backwards, which keeps the width.
  // If the start would fall below 0, the whole project is shown.
  int64_t start = s->vs_StartSample + (static_cast<int64_t>(p->pi_Size) - s->vs_EndSample);
  SetSpan(s, std::max<int64_t>(start, 0), p->pi_Size);
  Tail(p);
}

void HorzObjectBorderLeft(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int32_t m = s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 2;
  // The distance is measured from the middle of the view and not from the cursor. CenterOn redraws
  // and keeps the result within the project; the three jumps below work the same way.
  CenterOn(p, static_cast<int64_t>(m) - GetPrevObjectEdgeDistance(p, m));
}
void HorzObjectBorderRight(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int32_t m = s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 2;
  CenterOn(p, static_cast<int64_t>(m) + GetNextObjectEdgeDistance(p, m));
}
void HorzCursorLeft(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int32_t m = s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 2;
  CenterOn(p, static_cast<int64_t>(m) - GetPrevCursorDistance(p, m));
}
void HorzCursorRight(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int32_t m = s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 2;
  CenterOn(p, static_cast<int64_t>(m) + GetNextCursorDistance(p, m));
}

void SetSectionSpan(ProjektInfo* p, int32_t a, int32_t b) {
  ViewSection* s = Active(p);
  if (!s) return;
  int64_t lo = std::min(a, b), hi = std::max(a, b);
  int64_t limit = IsVip(p) ? kMaxViewEnd : p->pi_Size;
  lo = std::clamp<int64_t>(lo, 0, limit);
  hi = std::clamp<int64_t>(hi, 0, limit);
  // Both ends can meet through the clamping as well, for instance when both lie beyond a physical
  // project's end. Centring then avoids an empty span.
  if (lo == hi) {
    CenterSection(p, s, static_cast<int32_t>(lo));
    return;
  }
  SetSpan(s, lo, hi);
  if (IsVip(p) && hi >= p->pi_Size) ExtendVipLength(p, hi);
  Tail(p);
}

// --- vertical

void VertSectionToUpperEnd(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int32_t tmax = TrackMax(p);
  // Minimum less maximum is the negative height, so adding it to the top gives the new lower edge:
  // 300 to -100 under a top of 1000 becomes 1000 to 600.
  SetWindow(s, tmax, static_cast<double>(Trunc(s->vs_MinValue - s->vs_MaxValue)) + tmax);
  Tail(p);
}

void VertSectionUp(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  if (IsVip(p)) {
    TrackWindow w = Tracks(p);
    // Tracks count downwards from the top, so moving up lowers the index: tracks 5 to 8 become 2
    // to 5, and those become 0 to 3.
    int64_t ts = *w.ts, te = *w.te, n = te - ts;
    if (ts > n) SetTracks(p, w, ts - n, ts);
    else SetTracks(p, w, 0, n);
    return;
  }
  double max = s->vs_MaxValue, min = s->vs_MinValue, tmax = TrackMax(p);
  int32_t w = Trunc(max - min);
  if (max < tmax - w) SetWindow(s, max + w, min + w);
  else SetWindow(s, tmax, tmax - w);
  Tail(p);
}

void VertHalfSectionUp(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  if (IsVip(p)) {
    TrackWindow w = Tracks(p);
    // For tracks, the half step is a single track, and both ends move together so that the count
    // stays.
    if (*w.ts >= 1) SetTracks(p, w, *w.ts - 1, *w.te - 1);
    return;
  }
  double max = s->vs_MaxValue, min = s->vs_MinValue, tmax = TrackMax(p);
  int32_t w = Trunc(max - min), e = w / 2;
  if (max < tmax - e) SetWindow(s, max + e, min + e);
  else SetWindow(s, tmax, tmax - w);
  Tail(p);
}

void VertSingle(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  // One amplitude unit for each pixel of height, measured upwards from the present lower edge and
  // limited by the track's maximum.
  double max = std::min<double>(static_cast<double>(s->vs_MinValue) + s->vs_Height, TrackMax(p));
  SetWindow(s, max, s->vs_MinValue);
  Tail(p);
}

void VertZoomIn(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  if (IsVip(p)) {
    TrackWindow w = Tracks(p);
    // A quarter goes at each end: tracks 0 to 8 become 2 to 6. With fewer than four visible tracks
    // the quarter is 0 and the window stays.
    int64_t q = (*w.te - *w.ts) / 4;
    SetTracks(p, w, *w.ts + q, *w.te - q);
    return;
  }
  int32_t c = Trunc(static_cast<double>(s->vs_MaxValue) - s->vs_MinValue) / 4;
  SetWindow(s, static_cast<double>(s->vs_MaxValue) - c, static_cast<double>(s->vs_MinValue) + c);
  Tail(p);
}

void VertRangeToSection(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  // Works on a copy, so that resolving the channels does not alter the project's own range.
  RangeInfo r = p->pi_RangeInfo;
  if (IsVip(p)) {
    if (r.ri_Left == r.ri_Right) return;
    ResolveChannels(p, &r);  // no track range chosen yet: all tracks
    TrackWindow w = Tracks(p);
    int64_t a = std::min(r.ri_StartChannel, r.ri_EndChannel), b = std::max(r.ri_StartChannel, r.ri_EndChannel);
    // The range's last channel is included while the window's end is not, hence the 1: channels 2
    // to 4 give the window 2 to 5.
    SetTracks(p, w, a, b + 1);
    return;
  }
  if (r.ri_Upper == r.ri_Lower) return;
  SetWindow(s, std::max(r.ri_Upper, r.ri_Lower), std::min(r.ri_Upper, r.ri_Lower));
  Tail(p);
}

void VertZoomOut(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  if (IsVip(p)) {
    TrackWindow w = Tracks(p);
    int64_t q = (*w.te - *w.ts) / 2;
    SetTracks(p, w, std::max<int64_t>(*w.ts - q, 0), std::min<int64_t>(*w.te + q, w.n));
    return;
  }
  int32_t c = Trunc(static_cast<double>(s->vs_MaxValue) - s->vs_MinValue) / 2;
  // Each edge stops at the track's limit by itself, so near a limit the window grows less than
  // twofold.
  SetWindow(s, std::min<double>(static_cast<double>(s->vs_MaxValue) + c, TrackMax(p)),
            std::max<double>(static_cast<double>(s->vs_MinValue) - c, TrackMin(p)));
  Tail(p);
}

void VertShowAll(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  if (IsVip(p)) {
    TrackWindow w = Tracks(p);
    SetTracks(p, w, 0, w.n);
    return;
  }
  SetWindow(s, TrackMax(p), TrackMin(p));
  Tail(p);
}

namespace {
void VertDown(ProjektInfo* p, bool half) {
  ViewSection* s = Active(p);
  if (!s) return;
  double max = s->vs_MaxValue, min = s->vs_MinValue, tmin = TrackMin(p);
  int32_t w = Trunc(max - min), e = half ? w / 2 : w;
  // Shifts only if the whole step fits above the track's minimum; otherwise the window rests on
  // the minimum with its height kept.
  if (min - tmin >= e) SetWindow(s, max - e, min - e);
  else SetWindow(s, tmin + w, tmin);
  Tail(p);
}
}  // namespace

void VertHalfSectionDown(ProjektInfo* p) {
  if (!p) return;
  if (IsVip(p)) {
    TrackWindow w = Tracks(p);
    if (*w.te < w.n) SetTracks(p, w, *w.ts + 1, *w.te + 1);
    return;
  }
  VertDown(p, true);
}

void VertSectionDown(ProjektInfo* p) {
  if (!p) return;
  if (IsVip(p)) {
    TrackWindow w = Tracks(p);
    int64_t ts = *w.ts, te = *w.te, n = te - ts;
    // If no full page is left below, the last n tracks are shown, so the window does not shrink at
    // the end.
    if (te + n < w.n) SetTracks(p, w, ts + n, te + n);
    else SetTracks(p, w, w.n - n, w.n);
    return;
  }
  VertDown(p, false);
}

void VertSectionToLowerEnd(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s) return;
  int32_t tmin = TrackMin(p);
  SetWindow(s, static_cast<double>(Trunc(static_cast<double>(s->vs_MaxValue) - s->vs_MinValue)) + tmin,
            tmin);
  Tail(p);
}

void VertWaveZoomIn(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s || !IsVip(p)) return;
  float span = s->vs_MaxValue - s->vs_MinValue;
  if (span < 8) return;
  // Only the upper edge moves, so 0 to 1000 becomes 0 to 500 and the waves are drawn taller.
  // VertWaveZoomOut doubles the span again from the same lower edge.
  s->vs_MaxValue -= span / 2;
  Tail(p);
}

void VertWaveZoomOut(ProjektInfo* p) {
  ViewSection* s = Active(p);
  if (!s || !IsVip(p)) return;
  s->vs_MaxValue += static_cast<float>(Trunc(static_cast<double>(s->vs_MaxValue) - s->vs_MinValue));
  Tail(p);
}

// --- section scroll bars

namespace {

// LeftEdge and RightEdge move both ends of the span around a fixed centre; OneLeft and OneRight,
// begun with the right button, move one end and leave the other.
enum class Drag { None, VThumb, HThumb, LeftEdge, RightEdge, OneLeft, OneRight };

// The last position serves drags that add up small moves, the press position and pressTs those
// that calculate from the beginning.
struct BarDrag {
  Drag kind = Drag::None;
  int bar = -1;
  int32_t lastX = 0, lastY = 0;
  int32_t pressX = 0, pressY = 0;
  int32_t pressTs = 0;
  int64_t centre = 0;
} g_drag;

// The mapping record of a bar: its pixels with the whole extent of its axis.
ViewSection BarMapping(ProjektInfo* p, int bar) {
  ViewSection m = p->pi_SectionBars[bar];
  if (bar >= kDisplays) {
    m.vs_StartSample = 0;
    m.vs_EndSample = HorizontalExtent(p);
  } else if (IsVip(p)) {
    // Tracks are mapped as values from the count at the top down to 0 at the bottom, so that the
    // amplitude conversions serve both project kinds.
    m.vs_MaxValue = static_cast<float>(p->pi_Tracks.count);
    m.vs_MinValue = 0;
  } else {
    m.vs_MaxValue = static_cast<float>(TrackMax(p));
    m.vs_MinValue = static_cast<float>(TrackMin(p));
  }
  return m;
}

void AfterHorizontalDrag(ProjektInfo* p) {
  Tail(p);
  const uint32_t f = TheSettings.Flags;
  // While playback runs with continuous scrolling, a drag takes it along: the range collapses to
  // the middle of the view, the position is sent and playback restarts from the changed state.
  if (IsProjektPlaying(p) && (f & FLAGS_AUTOSCROLL) && !(f & FLAGS_AUTOSCROLL_PAGE)) {
    ViewSection* s = Active(p);
    RangeInfo r = p->pi_RangeInfo;
    r.ri_Left = r.ri_Right = s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 2;
    SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
    CmSendProjektPosition(p);
    RestartPlayback(p);
  }
}

}  // namespace

bool SectionBarDragging() { return g_drag.kind != Drag::None; }
void SectionBarRelease() { g_drag = BarDrag{}; }

bool SectionBarPress(ProjektInfo* p, int bar, int32_t x, int32_t y, BarButton button, bool doubleClick, bool ctrl) {
  // Every press drops an earlier gesture, even if this one is then refused.
  g_drag = BarDrag{};
  if (!p || bar < 0 || bar >= 2 * kDisplays || p->pi_Tracks.count == 0) return false;
  // Bars 1 and 4 both belong to display 1. It has to become active before Active and the commands
  // below are used, as they work on the active display.
  p->pi_ActiveDisplay = bar % kDisplays;
  MarkActiveSection(p);
  ViewSection* s = Active(p);
  if (!s) return false;
  const ViewSection m = BarMapping(p, bar);
  auto begin = [&](Drag kind) {
    g_drag.kind = kind;
    g_drag.bar = bar;
    g_drag.lastX = g_drag.pressX = x;
    g_drag.lastY = g_drag.pressY = y;
    g_drag.pressTs = p->pi_VisibleStartChannels[ActiveDisplay(p)];
    // Held fixed for the whole drag. Taking the middle anew on each move would let the mirrored
    // edges drift.
    g_drag.centre = ctrl ? p->pi_RangeInfo.ri_Left
                         : static_cast<int64_t>(s->vs_StartSample) + (s->vs_EndSample - s->vs_StartSample) / 2;
    return true;
  };
  if (bar < kDisplays) {
    if (button != BarButton::Left) return false;
    int32_t ty, tb;
    if (IsVip(p)) {
      const int d = ActiveDisplay(p), n = p->pi_Tracks.count;
      // Track 0 lies at the top, where the value is n: with 10 tracks, a window starting at track
      // 2 begins at value 8.
      ty = ValueToY(&m, n - p->pi_VisibleStartChannels[d]);
      tb = ValueToY(&m, n - p->pi_VisibleEndChannels[d]);
    } else {
      ty = ValueToY(&m, s->vs_MaxValue);
      tb = ValueToY(&m, s->vs_MinValue);
    }
    // A press beside the thumb pages at once. As no drag begins, the result is false.
    if (y < ty) VertSectionUp(p);
    else if (y > tb) VertSectionDown(p);
    else if (doubleClick) VertShowAll(p);
    else return begin(Drag::VThumb);
    return false;
  }
  const int32_t tl = SampleToX(&m, s->vs_StartSample), tr = SampleToX(&m, s->vs_EndSample);
  // A thumb of at most 7 pixels leaves no room for separate edge zones, so it can only be moved as
  // a whole, and its reach to the right is widened.
  const bool narrow = tr - tl <= 7;
  const int32_t after = narrow ? tr + 5 : tr + 1;
  if (button == BarButton::Right) {
    if (!IsVip(p) || TheSettings.MouseMode != 0) return false;
    if (!narrow && tl - 1 <= x && x < tl + 3) return begin(Drag::OneLeft);
    if (!narrow && tr - 3 < x && x <= tr + 1) return begin(Drag::OneRight);
    if (x < tl - 1) HorzObjectBorderLeft(p);
    else if (x > after) HorzObjectBorderRight(p);
    return false;
  }
  // Beside the thumb a double click moves a whole section, where a single press moves a twelfth;
  // on the thumb it shows everything.
  if (doubleClick) {
    if (x < tl - 1) HorzSectionLeft(p);
    else if (x > after) HorzSectionRight(p);
    else if (tl - 2 <= x && x <= tr + 2) HorzShowAll(p);
    return false;
  }
  if (x < tl - 1) {
    HorzStepLeft(p, 0);
    return false;
  }
  if (x > after) {
    HorzStepRight(p, 0);
    return false;
  }
  // The edges are tested before the thumb, because its zone overlaps theirs and would otherwise
  // take every press.
  if (!narrow && tl - 1 <= x && x < tl + 3) return begin(Drag::LeftEdge);
  if (!narrow && tr - 3 < x && x <= tr + 1) return begin(Drag::RightEdge);
  if (tl - 2 <= x && x <= (narrow ? tr + 5 : tr + 2)) return begin(Drag::HThumb);
  return false;
}

void SectionBarMove(ProjektInfo* p, int32_t x, int32_t y) {
  if (!p || g_drag.kind == Drag::None || (x == g_drag.lastX && y == g_drag.lastY)) return;
  ViewSection* s = Active(p);
  if (!s) return;
  const ViewSection m = BarMapping(p, g_drag.bar);
  const int64_t S = HorizontalExtent(p);
  const int32_t dx = x - g_drag.lastX, dy = y - g_drag.lastY;
  g_drag.lastX = x;
  g_drag.lastY = y;
  switch (g_drag.kind) {
    case Drag::VThumb: {
      if (IsVip(p)) {
        TrackWindow w = Tracks(p);
        const int64_t size = *w.te - *w.ts;
        // Calculated from the press and not from the last move, so that rounding does not add up:
        // 30 pixels on a bar of 200 with 10 tracks are 1 track, and 40 are 2.
        const int64_t moved = m.vs_Height > 0 ? static_cast<int64_t>(y - g_drag.pressY) * w.n / m.vs_Height : 0;
        const int64_t ts = std::clamp<int64_t>(g_drag.pressTs + moved, 0, w.n - size);
        if (ts != *w.ts) SetTracks(p, w, ts, ts + size);
        return;
      }
      // The value of the moved pixels is measured at the bar's top and gets its sign afterwards:
      // dragging down lowers the window.
      const double delta = YToValue(&m, m.vs_Y) - YToValue(&m, m.vs_Y + std::abs(dy));
      double shift = dy > 0 ? -delta : delta;
      double max = s->vs_MaxValue, min = s->vs_MinValue;
      const double height = max - min;
      max += shift;
      min += shift;
      // At either limit both edges are corrected together, which keeps the height.
      if (max > TrackMax(p)) {
        max = TrackMax(p);
        min = max - height;
      }
      if (min < TrackMin(p)) {
        min = TrackMin(p);
        max = min + height;
      }
      SetWindow(s, max, min);
      Tail(p);
      return;
    }
    case Drag::HThumb: {
      const int64_t moved = WidthToSamples(&m, dx);
      int64_t start = s->vs_StartSample + moved, end = s->vs_EndSample + moved;
      const int64_t width = end - start;
      // The end is corrected before the start, so a span wider than the extent finishes at start 0
      // with its width kept.
      if (end > S) {
        end = S;
        start = S - width;
      }
      if (start < 0) {
        start = 0;
        end = width;
      }
      SetSpan(s, start, end);
      break;
    }
    case Drag::LeftEdge: {
      const int64_t h = XToSample(&m, x), f = g_drag.centre;
      // A pointer on or beyond the centre is ignored; otherwise the two mirrored edges would
      // cross.
      if (h >= f) return;
      // The mirrored end keeps the span at least 8 samples wide.
      const int64_t start = std::min<int64_t>({h, s->vs_EndSample - 8, f - 4});
      // With the centre at 500, a pointer at 300 gives 300 to 700. The mirrored end stops at the
      // extent while the dragged one goes on.
      SetSpan(s, start, std::min<int64_t>(2 * f - start, S));
      break;
    }
    case Drag::RightEdge: {
      const int64_t h = XToSample(&m, x), f = g_drag.centre;
      if (h <= f) return;
      const int64_t end = std::max<int64_t>({h, s->vs_StartSample + 8, f + 4});
      // The mirrored start stops at 0: centre 100 and an end at 300 give 0 to 300.
      SetSpan(s, std::max<int64_t>(2 * f - end, 0), end);
      break;
    }
    case Drag::OneLeft: {
      const int64_t h = XToSample(&m, x);
      // The right end stays where it is, and the left one keeps 8 samples away from it where the
      // span's end allows that.
      SetSpan(s, std::clamp<int64_t>(h, 0, std::max<int64_t>(s->vs_EndSample - 8, 0)), s->vs_EndSample);
      break;
    }
    case Drag::OneRight: {
      const int64_t h = XToSample(&m, x);
      // The inner maximum keeps the upper bound from falling below the lower one when the start
      // lies within 8 samples of the extent, as std::clamp requires.
      SetSpan(s, s->vs_StartSample, std::clamp<int64_t>(h, static_cast<int64_t>(s->vs_StartSample) + 8, std::max<int64_t>(S, s->vs_StartSample + 8)));
      break;
    }
    case Drag::None: return;
  }
  AfterHorizontalDrag(p);
}
