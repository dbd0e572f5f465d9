#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QRegion>

#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "view/objfades.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"

namespace {

// Positions in 64 bits: a fade or loop length added to a position near the
// end of the time line passes 32 bits.
int32_t X(const ViewSection* s, int64_t position) {
  const int64_t clamped = std::clamp<int64_t>(position, s->vs_StartSample, s->vs_EndSample);
  return SampleToX(s, static_cast<int32_t>(clamped));
}
int32_t Bottom(const ViewSection* s) { return ValueToY(s, -0x8000); }

PlayListEntry* Successor(PlayListEntry* e) { return NextEntry(e); }
// The earlier object whose end reaches into this one's start, for a crossfade.
PlayListEntry* CrossfadePredecessor(PlayListEntry* e) {
  PlayListEntry* prev = PrevEntry(e);
  return (e->ple_Flags & PLE_CROSSFADE) && prev && prev->ple_EndPosition > e->ple_Position ? prev : nullptr;
}
int64_t VisibleEnd(PlayListEntry* e) {
  PlayListEntry* next = Successor(e);
  return next ? std::min(e->ple_EndPosition, next->ple_Position) : e->ple_EndPosition;
}

// Every position at which an object's drawing in a section puts something:
// its picture, frame, hotspot line and texts, its fade slopes (with the slope
// of the object before it that a crossfade draws), its handles.
template <typename Fn>
void ForEachPlace(const ViewSection* s, PlayListEntry* e, Fn&& fn) {
  PlayListEntry* next = Successor(e);
  const int64_t pos = e->ple_Position;
  fn(pos);
  fn(VisibleEnd(e));
  if (e->ple_Hotspot) fn(pos + e->ple_Hotspot);
  fn(e->ple_EffEnd);
  fn(int64_t{e->ple_EffEnd} - e->ple_EffFadeOut);
  fn(pos + e->ple_EffFadeIn);
  fn(pos + e->ple_FadeIn);
  const int64_t ownFadeOut = int64_t{e->ple_EndPosition} - e->ple_FadeOut;
  const int64_t fadeOut = next ? std::min<int64_t>(ownFadeOut, next->ple_Position) : ownFadeOut;
  fn(fadeOut);
  const int64_t u = std::max<int64_t>(s->vs_StartSample, pos + e->ple_FadeIn);
  fn(u + (std::min<int64_t>(s->vs_EndSample, fadeOut) - u) / 2);
  if (PlayListEntry* prev = CrossfadePredecessor(e)) {
    fn(prev->ple_EffEnd);
    fn(int64_t{prev->ple_EffEnd} - prev->ple_EffFadeOut);
  }
}

// The columns an object's drawing takes in a section: its places with the
// handle boxes and the bottom line beside them.
ColumnSpan ColumnsOf(const ViewSection* s, PlayListEntry* e) {
  ColumnSpan c{INT32_MAX, INT32_MIN};
  ForEachPlace(s, e, [&](int64_t q) {
    const int32_t x = X(s, q);
    c.first = std::min(c.first, x - 5);
    c.last = std::max(c.last, x + 5);
  });
  return c;
}

// Whether c meets one of the spans (in order and apart).
bool Meets(const std::vector<ColumnSpan>& spans, ColumnSpan c) {
  auto it = std::lower_bound(spans.begin(), spans.end(), c.first,
                             [](const ColumnSpan& a, int32_t x) { return a.last < x; });
  return it != spans.end() && it->first <= c.last;
}

// The spans in order, those that meet or touch joined.
std::vector<ColumnSpan> Joined(std::vector<ColumnSpan> spans) {
  std::sort(spans.begin(), spans.end(), [](const ColumnSpan& a, const ColumnSpan& b) { return a.first < b.first; });
  std::vector<ColumnSpan> out;
  for (const ColumnSpan& c : spans) {
    if (c.last < c.first) continue;
    if (!out.empty() && c.first <= out.back().last + 1) out.back().last = std::max(out.back().last, c.last);
    else out.push_back(c);
  }
  return out;
}

// The slope from (edge x, yb + 1) at position `foot` up to (top x, yv) at
// `head`, cut where the section's edges cross it. Gives the points in order.
struct Slope {
  int32_t count = 0;
  QPoint points[4];
  void Add(int32_t x, int32_t y) { points[count++] = QPoint(x, y); }
};

// Fade-out of length F ending at `end`: from (x(end), yb + 1) up to (x(end - F), yv).
Slope FadeOutSlope(const ViewSection* s, int64_t end, int64_t F, int32_t yv, int32_t yb) {
  Slope sl;
  sl.Add(X(s, end), yb + 1);
  if (F != 0) {
    const int64_t from = end - F;
    if (s->vs_EndSample > from && s->vs_EndSample < end)
      sl.Add(X(s, s->vs_EndSample), static_cast<int32_t>(yv + (F + s->vs_EndSample - end) * (yb - yv) / F));
    if (s->vs_StartSample > from && s->vs_StartSample < end)
      sl.Add(X(s, s->vs_StartSample), static_cast<int32_t>(yv + (F + s->vs_StartSample - end) * (yb - yv) / F));
  }
  sl.Add(X(s, end - F), yv);
  return sl;
}

// Fade-in of length I from `pos`: from (x(pos + I), yv) down to (x(pos), yb + 1).
Slope FadeInSlope(const ViewSection* s, int64_t pos, int64_t I, int32_t yv, int32_t yb) {
  Slope sl;
  sl.Add(X(s, pos + I), yv);
  if (I != 0) {
    if (s->vs_EndSample > pos && s->vs_EndSample < pos + I)
      sl.Add(X(s, s->vs_EndSample), static_cast<int32_t>(yv + (pos + I - s->vs_EndSample) * (yb - yv) / I));
    if (s->vs_StartSample > pos && s->vs_StartSample < pos + I)
      sl.Add(X(s, s->vs_StartSample), static_cast<int32_t>(yb + (pos - s->vs_StartSample) * (yb - yv) / I));
  }
  sl.Add(X(s, pos), yb + 1);
  return sl;
}

void XorPolyline(QPainter& dc, const ProjektInfo* p, const QPoint* pts, int n) {
  for (int i = 0; i + 1 < n; i++) XorLine(dc, p, pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y());
}
void XorSlope(QPainter& dc, const ProjektInfo* p, const Slope& sl) { XorPolyline(dc, p, sl.points, sl.count); }

// The rows of a track section's axis that the marks of its objects use. The
// row of the last volume asked for is kept: a track's objects mostly share one.
struct Axis {
  const ViewSection* s;
  SampleInfo* tr;
  int32_t bottom, frameBottom;
  int32_t volume = 0, volumeY = 0;
  bool known = false;
  Axis(const ViewSection* section, SampleInfo* track)
      : s(section), tr(track), bottom(Bottom(section)), frameBottom(ValueToY(section, section->vs_MinValue) + 1) {}
  // Whether a position falls in column x. The positions found in one column
  // are kept: any position between two of them falls in it too.
  bool InColumn(int64_t position, int32_t x) {
    if (column_ == x && position >= first_ && position <= last_) return true;
    if (X(s, position) != x) return false;
    if (column_ != x) {
      column_ = x;
      first_ = last_ = position;
    }
    first_ = std::min(first_, position);
    last_ = std::max(last_, position);
    return true;
  }
  int32_t VolumeY(const PlayListEntry* e) {
    const int32_t v = ObjectVolumeValue(tr, e);
    if (!known || v != volume) {
      volume = v;
      volumeY = ValueToY(s, v);
      known = true;
    }
    return volumeY;
  }

 private:
  int32_t column_ = INT32_MIN;
  int64_t first_ = 0, last_ = 0;
};

// One fade slope of an object: a fade-out of length `length` ending at `at`,
// or a fade-in of length `length` from `at`, with the rows of its volume
// line and of the bottom.
struct Fade {
  bool out;
  int64_t at, length;
  int32_t yv, yb;
  Slope Line(const ViewSection* s) const {
    return out ? FadeOutSlope(s, at, length, yv, yb) : FadeInSlope(s, at, length, yv, yb);
  }
};

// The inverted fade slopes of an object, in the order they are drawn. A
// crossfade's fade-out is drawn with the later object, so each pair is drawn once.
template <typename Fn>
void ForEachFade(Axis& axis, PlayListEntry* e, int following, Fn&& fn) {
  if (!(axis.tr->si_TrackFlags & TRK_SHOWOBJFADES)) return;
  const int32_t yv = axis.VolumeY(e), yb = axis.bottom;
  PlayListEntry* next = Successor(e);
  const int64_t F = e->ple_EffFadeOut, I = e->ple_EffFadeIn;
  if (F != 0 && (following || !next || !(next->ple_Flags & PLE_CROSSFADE) || next->ple_Position >= e->ple_EndPosition))
    fn(Fade{true, e->ple_EffEnd, F, yv, yb});
  if (I != 0 && !following) fn(Fade{false, e->ple_Position, I, yv, yb});
  if (!following)
    if (PlayListEntry* prev = CrossfadePredecessor(e)) ForEachFade(axis, prev, 1, fn);
}

void XorFadeLines(QPainter& dc, const ProjektInfo* p, Axis& axis, PlayListEntry* e, int following) {
  ForEachFade(axis, e, following, [&](const Fade& f) { XorSlope(dc, p, f.Line(axis.s)); });
}

// Closed pixel rows of one column; empty while lo > hi.
struct Rows {
  int32_t lo = 1, hi = 0;
  bool Empty() const { return lo > hi; }
  // Widens by [a, b] when the two meet or touch, so that the rows stay one
  // stroke; false (and unchanged) when they lie apart.
  bool Join(int32_t a, int32_t b) {
    if (a > b) return true;
    if (Empty()) {
      lo = a;
      hi = b;
      return true;
    }
    if (a > hi + 1 || b < lo - 1) return false;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
    return true;
  }
  bool Join(const Rows& r) { return r.Empty() || Join(r.lo, r.hi); }
};

// What an object lying inside a single pixel column draws there: its frame
// (black over the rows from its volume line to the bottom) and its fade slopes.
struct ColumnPart {
  int32_t x = 0;
  Rows frame, marks;
};

// An object whose start and visible end fall in the same column inside the
// span shows no picture and no text, only that column of its frame and
// slopes. False for an object with more to show (a hotspot, loop passes,
// handles, a lock stroke, a slope that leaves the column): it is drawn on its own.
bool InsideOneColumn(Axis& axis, PlayListEntry* e, bool marks, ColumnPart& part) {
  const ViewSection* s = axis.s;
  const int64_t pos = e->ple_Position, visEnd = VisibleEnd(e);
  if (pos < s->vs_StartSample || visEnd <= s->vs_StartSample || visEnd > s->vs_EndSample || visEnd < pos) return false;
  if (e->ple_Hotspot || (e->ple_Flags & (PLE_LOOP | PLE_SELECTED | PLE_LOCKED))) return false;
  const int32_t x = X(s, visEnd);
  if (!axis.InColumn(visEnd, x) || !axis.InColumn(pos, x)) return false;
  part = ColumnPart{};
  part.x = x;
  const int32_t yv = axis.VolumeY(e), yb = axis.frameBottom;
  part.frame.Join(std::min(yv, yb), std::max(yv, yb));
  if (!marks || !(e->ple_FadeIn || e->ple_FadeOut)) return true;
  bool inside = true;
  ForEachFade(axis, e, 0, [&](const Fade& f) {
    // Both ends inside the span and in the column: the slope is the column's
    // rows between them (no edge cuts it).
    const int64_t from = f.out ? f.at - f.length : f.at + f.length;
    if (!inside || std::min(f.at, from) < s->vs_StartSample || std::max(f.at, from) > s->vs_EndSample ||
        !axis.InColumn(f.at, x) || !axis.InColumn(from, x)) {
      inside = false;
      return;
    }
    // Drawn from the bottom up for a fade-out, down to it for a fade-in; an
    // inverted line leaves out its end point.
    const int32_t y0 = f.out ? f.yb + 1 : f.yv, y1 = f.out ? f.yv : f.yb + 1;
    if (!(y1 > y0 ? part.marks.Join(y0, y1 - 1) : part.marks.Join(y1 + 1, y0))) inside = false;
  });
  return inside;
}

// Consecutive objects inside one column drawn as that column once: the black
// of their frames over every row one of them covers, then their slopes
// inverted once over every row one of them covers. Drawn one by one, the
// thousands of objects that share the columns of a window zoomed out would
// each stroke the same pixels, and inverted slopes drawn an even number of
// times would cancel.
class ColumnRun {
 public:
  // False when the part cannot join the run (another column, rows apart):
  // the run is to be drawn first.
  bool Add(const ColumnPart& part) {
    if (!open_) {
      run_ = part;
      open_ = true;
      return true;
    }
    if (part.x != run_.x) return false;
    ColumnPart joined = run_;
    if (!joined.frame.Join(part.frame) || !joined.marks.Join(part.marks)) return false;
    run_ = joined;
    return true;
  }
  void Draw(QPainter& dc, const ProjektInfo* p, bool frame) {
    if (!open_) return;
    open_ = false;
    if (frame && !run_.frame.Empty()) FastLine(dc, p, run_.x, run_.frame.lo, run_.x, run_.frame.hi + 1, qRgb(0, 0, 0));
    if (!run_.marks.Empty()) XorLine(dc, p, run_.x, run_.marks.lo, run_.x, run_.marks.hi + 1);
  }

 private:
  ColumnPart run_;
  bool open_ = false;
};

// A closed outline: bottom, fade-out slope, volume line, fade-in slope.
void XorOutline(QPainter& dc, ProjektInfo* p, SampleInfo* tr, const ViewSection* s, PlayListEntry* e, int64_t end,
                int64_t fadeOut, int64_t fadeIn) {
  const int32_t yv = ValueToY(s, ObjectVolumeValue(tr, e)), yb = Bottom(s);
  const bool fades = tr->si_TrackFlags & TRK_SHOWOBJFADES;
  const int64_t pos = e->ple_Position;
  QPoint pts[12];
  int n = 0;
  pts[n++] = QPoint(X(s, pos), yb + 1);
  const Slope out = FadeOutSlope(s, end, fades ? fadeOut : 0, yv, yb);
  for (int i = 0; i < out.count; i++) pts[n++] = out.points[i];
  const Slope in = FadeInSlope(s, pos, fades ? fadeIn : 0, yv, yb);
  for (int i = 0; i < in.count; i++) pts[n++] = in.points[i];
  XorPolyline(dc, p, pts, n);
}

// The picture of the source [from, to) drawn at VIP position `at` over the
// picture section `pic`.
void DrawPiece(QPainter& dc, ProjektInfo* p, const ViewSection* track, ViewSection pic, PlayListEntry* e,
               int64_t at, int64_t from, int64_t to, int64_t wave, int64_t back, ProjektInfo* temp) {
  pic.vs_X = X(track, at);
  pic.vs_Width = X(track, at + (to - from)) - pic.vs_X;
  pic.vs_StartSample = static_cast<int32_t>(from);
  pic.vs_EndSample = static_cast<int32_t>(to);
  if (pic.vs_Width <= 0 || to <= from) return;
  DrawWave(dc, temp, e->ple_Sample, &pic, 0, wave, back, 0, 0);
  (void)p;
}

void DrawTexts(QPainter& dc, ProjektInfo* p, const ViewSection* s, PlayListEntry* e, int32_t x, int32_t xe,
               bool slotMode, int32_t slotWidth) {
  const uint32_t word = DrawModeWord(p);
  const bool vertical = word & WINFLAG_VERTICAL;
  int32_t width, test, tx, ty;
  if (vertical) {
    width = s->vs_Height;
    test = slotMode ? slotWidth : xe - x - 5;
    tx = x + 4;
    ty = s->vs_Y + 1;
  } else {
    width = xe - x - 5;
    test = s->vs_Height;
    tx = x + 4;
    ty = s->vs_Y - 1;
  }
  if (width <= 0) return;
  // Each text keeps its own line, 12 pixels apart along the text's axis.
  const size_t n = static_cast<size_t>(width / 8);
  auto line = [&](int slot, const std::string& text) {
    const int32_t off = 12 * slot;
    DrawFittedTextOnDC(p, dc, vertical ? tx + off : tx, vertical ? ty : ty + off, text.substr(0, n), width, 0x000000,
                       false);
  };
  if ((word & WINFLAG_OBJECTNAME) && test > 10) line(0, e->ple_Name);
  if ((word & WINFLAG_PROJECTNAME) && test > 25 && e->ple_Projekt) line(1, e->ple_Projekt->pi_Name);
  if ((word & WINFLAG_GROUP) && test > 30 && e->ple_Group != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(e->ple_Group));
    line(2, buf);
  }
}

}  // namespace

int32_t ObjectVolumeValue(const SampleInfo* tr, const PlayListEntry* e) {
  return (tr->si_TrackFlags & TRK_SHOWOBJVOLUME) ? static_cast<int32_t>(e->ple_Volume) - 0x8000 : 0x7FFF;
}

void DrawOverRangeHatch(QPainter& dc, ProjektInfo* p, const ViewSection* s) {
  for (int32_t y = ValueToY(s, 0x8000); y > s->vs_Y; y -= 5)
    OrientedLine(dc, s->vs_X, y, s->vs_X + s->vs_Width, y, ColorOf(0x0000FF), p);
}

void DrawObjectFrame(QPainter& dc, ProjektInfo* p, const ViewSection* s, int32_t start, int32_t visibleEnd,
                     int32_t hotspot, int32_t volumeValue) {
  const int32_t xs = X(s, start), xe = X(s, visibleEnd), yv = ValueToY(s, volumeValue);
  const int32_t yb = ValueToY(s, s->vs_MinValue) + 1;
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  if (start >= s->vs_StartSample && start <= s->vs_EndSample) FastLine(dc, p, xs, yb, xs, yv, white);
  FastLine(dc, p, xs, yv, xe, yv, white);
  if (visibleEnd > s->vs_StartSample && visibleEnd <= s->vs_EndSample) FastLine(dc, p, xe, yv, xe, yb, black);
  FastLine(dc, p, xe, yb, xs - 1, yb, black);
  if (hotspot) PatternLine(dc, p, X(s, hotspot), yv, X(s, hotspot), yb, 0xC0C0C0, 2);
}

void DrawFadeLines(QPainter& dc, ProjektInfo* p, SampleInfo* tr, const ViewSection* s, PlayListEntry* e,
                   int following) {
  Axis axis(s, tr);
  XorFadeLines(dc, p, axis, e, following);
}

void XorObjectHandles(QPainter& dc, ProjektInfo* p, SampleInfo* tr, PlayListEntry* e, const ViewSection* s) {
  PlayListEntry* next = Successor(e);
  const int64_t vend = VisibleEnd(e), pos = e->ple_Position;
  if (vend == pos) return;
  const int32_t xs = X(s, pos), xv = X(s, vend), h = std::min(s->vs_Height, 8);
  const int32_t top = s->vs_Y + s->vs_Height - h + 1, bottom = s->vs_Y + s->vs_Height + 1;
  const int32_t right = s->vs_X + s->vs_Width;
  const bool ownEnd = vend == e->ple_EndPosition;
  if (xs + 5 < right && pos >= s->vs_StartSample) OrientedInvertRect(dc, {xs + 1, top, xs + 5, bottom}, p);
  if (s->vs_X < xv - 4 && vend <= s->vs_EndSample && ownEnd) OrientedInvertRect(dc, {xv - 4, top, xv, bottom}, p);
  const int64_t foOwn = static_cast<int64_t>(e->ple_EndPosition) - e->ple_FadeOut;
  const int64_t fo = next ? std::min<int64_t>(foOwn, next->ple_Position) : foOwn;
  const int32_t yv = ValueToY(s, ObjectVolumeValue(tr, e));
  const int32_t ht = yv + 1, hb = std::min(yv + 9, s->vs_Y + s->vs_Height);
  if (tr->si_TrackFlags & TRK_SHOWOBJFADES) {
    const int64_t fi = pos + e->ple_FadeIn;
    const int32_t xi = X(s, fi), xo = X(s, fo);
    if (xi + 5 < right && fi >= s->vs_StartSample && fi <= s->vs_EndSample)
      OrientedInvertRect(dc, {xi + 1, ht, xi + 5, hb}, p);
    if (s->vs_X < xo - 4 && fo <= s->vs_EndSample && fo >= s->vs_StartSample && fo == foOwn)
      OrientedInvertRect(dc, {xo - 4, ht, xo, hb}, p);
  }
  if (tr->si_TrackFlags & TRK_SHOWOBJVOLUME) {
    const int64_t u = std::max<int64_t>(s->vs_StartSample, pos + e->ple_FadeIn);
    const int32_t xm = X(s, u + (std::min<int64_t>(s->vs_EndSample, fo) - u) / 2);
    if (xm + 1 + 5 < right) OrientedInvertRect(dc, {xm + 1, ht, xm + 5, hb}, p);
  }
}

void XorObjectLockMark(QPainter& dc, ProjektInfo* p, PlayListEntry* e, const ViewSection* s) {
  XorLine(dc, p, X(s, e->ple_Position), s->vs_Y, X(s, VisibleEnd(e)), s->vs_Y + s->vs_Height);
}

void DrawObjectOutline(QPainter& dc, ProjektInfo* p, SampleInfo* tr, const ViewSection* s, PlayListEntry* e) {
  XorOutline(dc, p, tr, s, e, e->ple_EndPosition, e->ple_FadeOut, e->ple_FadeIn);
}
void DrawEffectiveOutline(QPainter& dc, ProjektInfo* p, SampleInfo* tr, const ViewSection* s, PlayListEntry* e) {
  XorOutline(dc, p, tr, s, e, e->ple_EffEnd, e->ple_EffFadeOut, e->ple_EffFadeIn);
}

namespace {

// The objects of a track over its section; with `columns`, only those that
// draw into them (the painter clips to them).
void DrawObjects(QPainter& dc, ProjektInfo* p, SampleInfo* tr, ViewSection* s, int ruler, int marks, int texts,
                 const std::vector<ColumnSpan>* columns) {
  if (s->vs_Height > 3) {
    const DirectBufferScope direct(dc);
    CalcObjectFades(p, tr);
    if (static_cast<double>(s->vs_MaxValue) - s->vs_MinValue > 0x10000) DrawOverRangeHatch(dc, p, s);
    const uint32_t word = DrawModeWord(p);
    const bool slotMode = word & WINFLAG_SLOTS;
    const int64_t span = static_cast<int64_t>(s->vs_EndSample) - s->vs_StartSample;
    const int32_t slotWidth = slotMode && span > 0 ? static_cast<int32_t>(s->vs_Width / span) : 0;
    // The picture of a source is drawn as a physical track with no grid,
    // no selection and no ruler.
    ProjektInfo temp{};
    temp.pi_View = p->pi_View;
    temp.pi_DC = p->pi_DC;
    temp.pi_DisplayMode = p->pi_DisplayMode;
    temp.pi_Kind = PROJEKT_PHYSICAL;
    temp.pi_RangeInfo.ri_Left = -1;
    const int32_t sectionBottom = s->vs_Y + s->vs_Height;
    Axis axis(s, tr);
    ColumnRun run;
    int64_t i = 0;
    for (auto* e = FirstEntry<PlayListEntry>(&tr->si_Objects.list); e; e = NextEntry(e), i++) {
      PlayListEntry* next = Successor(e);
      const int64_t pos = e->ple_Position, endPos = e->ple_EndPosition;
      if (slotMode) {
        // A span with room for no slot shows nothing.
        if (slotWidth <= 0 || i < s->vs_StartSample || i >= s->vs_EndSample) continue;
      } else if (endPos <= s->vs_StartSample || pos >= s->vs_EndSample) {
        continue;
      } else if (columns && !Meets(*columns, ColumnsOf(s, e))) {
        continue;
      } else if (ColumnPart part; InsideOneColumn(axis, e, marks, part)) {
        if (!run.Add(part)) {
          run.Draw(dc, p, true);
          run.Add(part);
        }
        continue;
      }
      run.Draw(dc, p, true);
      const int64_t visEnd = VisibleEnd(e);
      const int32_t volume = ObjectVolumeValue(tr, e);
      ViewSection pic = *s;
      if (slotMode) {
        pic.vs_X = s->vs_X + static_cast<int32_t>((i - s->vs_StartSample) * slotWidth);
        pic.vs_Width = slotWidth;
        pic.vs_StartSample = e->ple_StartSample;
        pic.vs_EndSample = e->ple_EndSample;
      } else {
        pic.vs_X = X(s, pos);
        pic.vs_Width = X(s, visEnd) - pic.vs_X;
        pic.vs_StartSample = pos >= s->vs_StartSample
                                 ? e->ple_StartSample
                                 : static_cast<int32_t>(s->vs_StartSample + e->ple_StartSample - pos);
        const int64_t bound = std::min<int64_t>(next ? next->ple_Position : INT32_MAX, s->vs_EndSample);
        pic.vs_EndSample = endPos < bound ? e->ple_EndSample : static_cast<int32_t>(bound + e->ple_EndSample - endPos);
      }
      // The frame's start line covers the single column of an object one
      // pixel wide: its picture would not show.
      const bool covered = !slotMode && pos >= s->vs_StartSample && pos <= s->vs_EndSample;
      SampleInfo* src = e->ple_Sample;
      if (src) {
        temp.pi_Size = src->si_Length;
        const float zoom = s->vs_WaveZoom > 0 ? s->vs_WaveZoom : 1.0f;
        pic.vs_MaxValue = static_cast<float>(src->si_Max) / zoom;
        pic.vs_MinValue = (word & WINFLAG_HALVE) || zoom < 1.0f ? 0.0f : static_cast<float>(src->si_Min) / zoom;
        if (volume > s->vs_MaxValue && e->ple_Volume > 0)
          pic.vs_MaxValue = static_cast<float>(static_cast<double>(src->si_Max) *
                                               (static_cast<double>(s->vs_MaxValue) - s->vs_MinValue) / e->ple_Volume);
        pic.vs_Y = ValueToY(s, volume);
        pic.vs_Height = sectionBottom - pic.vs_Y;
        const int64_t wave = (word & WINFLAG_SAMPLE) ? e->ple_ForeColor : -1;
        const int64_t back = (word & WINFLAG_BACKGROUND) ? e->ple_BackColor : -1;
        if ((e->ple_Flags & PLE_LOOP) && e->ple_LoopEnd > e->ple_LoopStart && !slotMode) {
          int32_t lastMark = INT32_MIN;
          ForEachLoopPiece(e, s->vs_StartSample, s->vs_EndSample, visEnd, [&](int64_t at, int64_t from, int64_t to) {
            DrawPiece(dc, p, s, pic, e, at, from, to, wave, back, &temp);
            // The end of each pass is marked, unless marks would crowd.
            const int32_t mark = X(s, at + (to - from)) - 1;
            if (mark > lastMark + 2) {
              XorLine(dc, p, mark, pic.vs_Y, mark, pic.vs_Y + pic.vs_Height);
              lastMark = mark;
            }
          });
        } else if (pic.vs_Width > 0 && pic.vs_EndSample > pic.vs_StartSample && !(covered && pic.vs_Width <= 1)) {
          DrawWave(dc, &temp, src, &pic, 0, wave, back, 0, 0);
        }
      }
      if (!slotMode) {
        DrawObjectFrame(dc, p, s, static_cast<int32_t>(pos), static_cast<int32_t>(visEnd),
                        e->ple_Hotspot ? static_cast<int32_t>(pos + e->ple_Hotspot) : 0, volume);
      }
      if (texts) DrawTexts(dc, p, s, e, slotMode ? pic.vs_X : X(s, pos), X(s, visEnd), slotMode, slotWidth);
      if (marks) {
        if (e->ple_FadeIn || e->ple_FadeOut) XorFadeLines(dc, p, axis, e, 0);
        if (e->ple_Flags & PLE_SELECTED) {
          XorObjectHandles(dc, p, tr, e, s);
          e->ple_Flags |= PLE_HANDLESSHOWN;
        }
        if (e->ple_Flags & PLE_LOCKED) {
          XorObjectLockMark(dc, p, e, s);
          e->ple_Flags |= PLE_LOCKSHOWN;
        }
      }
    }
    run.Draw(dc, p, true);
  }
  if (p->pi_ShowGrid) DrawGridOn(dc, p, s, 1, ruler);
  CommitViewSection(s);
}

bool Shows(const ViewSection* s, const PlayListEntry* e) {
  return e->ple_EndPosition > s->vs_StartSample && e->ple_Position < s->vs_EndSample;
}

}  // namespace

void DrawVipTrackOn(QPainter& dc, ProjektInfo* p, SampleInfo* tr, ViewSection* s, int ruler, int marks, int texts) {
  if (!p || !tr || !s) return;
  DrawObjects(dc, p, tr, s, ruler, marks, texts, nullptr);
}

std::vector<ColumnSpan> ScrolledVipColumns(ProjektInfo* p, SampleInfo* tr, const ViewSection* now,
                                           const ViewSection* drawn, int32_t shift, ColumnSpan strip) {
  if (!p || !tr || !now || !drawn) return {strip};
  const int32_t left = now->vs_X, right = now->vs_X + now->vs_Width;
  std::vector<ColumnSpan> spans;
  auto add = [&](int32_t a, int32_t b) { spans.push_back({std::max(a, left), std::min(b, right)}); };
  add(strip.first, strip.last);
  // Slots are counted, not placed; an empty track has its text in the middle.
  if ((DrawModeWord(p) & WINFLAG_SLOTS) || tr->si_Length < 1 || p->pi_Size < 1) {
    add(left, right);
    return Joined(spans);
  }
  CalcObjectFades(p, tr);
  const int64_t lo = std::max(now->vs_StartSample, drawn->vs_StartSample);
  const int64_t hi = std::min(now->vs_EndSample, drawn->vs_EndSample);
  for (auto* e = FirstEntry<PlayListEntry>(&tr->si_Objects.list); e; e = NextEntry(e)) {
    const bool before = Shows(drawn, e), after = Shows(now, e);
    if (!before && !after) continue;
    // An object inside both spans, each of whose places moved with the
    // picture and lies clear of the section's edges (where handles are left
    // out), is there as a whole drawing draws it. Anything cut or moved to
    // an edge, placed at a column the rounding moved otherwise, and the
    // passes of a loop are drawn anew.
    bool kept = before && after && !(e->ple_Flags & PLE_LOOP);
    if (kept)
      ForEachPlace(now, e, [&](int64_t q) {
        const int32_t x = X(now, q), old = X(drawn, q);
        kept = kept && q >= lo && q <= hi && x == old - shift && x >= left + 6 && x + 7 <= right &&
               old >= left + 6 && old + 7 <= right;
      });
    if (kept) continue;
    if (after) {
      const ColumnSpan c = ColumnsOf(now, e);
      add(c.first, c.last);
    }
    if (before) {
      const ColumnSpan c = ColumnsOf(drawn, e);
      add(c.first - shift, c.last - shift);
    }
  }
  return Joined(spans);
}

void DrawVipTrackColumns(QPainter& dc, ProjektInfo* p, SampleInfo* tr, ViewSection* s,
                         const std::vector<ColumnSpan>& columns) {
  if (!p || !tr || !s || columns.empty()) return;
  const QColor back = ColorOf(TheSettings.BackGround);
  // The whole section is drawn as a whole, straight into the picture.
  if (columns.size() == 1 && columns[0].first <= s->vs_X && columns[0].last >= s->vs_X + s->vs_Width) {
    DrawWave(dc, p, tr, s, 0, TheSettings.ForeGround, TheSettings.BackGround, 1, 1);
    return;
  }
  QRegion clip;
  for (const ColumnSpan& c : columns) clip += QRect(c.first, s->vs_Y, c.last - c.first + 1, s->vs_Height + 2);
  dc.save();
  dc.setClipRegion(clip);
  if (tr->si_Length < 1 || p->pi_Size < 1 || s->vs_Width < 3 || s->vs_Height < 3) {
    DrawWave(dc, p, tr, s, 0, TheSettings.ForeGround, TheSettings.BackGround, 1, 1);
  } else {
    // The track's background as its whole drawing fills it, then the objects.
    OrientedRectangle(dc, {s->vs_X, s->vs_Y, s->vs_X + s->vs_Width, s->vs_Y + s->vs_Height + 2}, back, back, p);
    DrawObjects(dc, p, tr, s, 0, 1, 1, &columns);
  }
  dc.restore();
}

void RedrawObjectMarks(QPainter& dc, ProjektInfo* p, SampleInfo* tr, const ViewSection* s) {
  CalcObjectFades(p, tr);
  // The columns of objects inside one are inverted as the track's drawing inverted them.
  const bool slotMode = DrawModeWord(p) & WINFLAG_SLOTS;
  Axis axis(s, tr);
  ColumnRun run;
  for (auto* e = FirstEntry<PlayListEntry>(&tr->si_Objects.list); e; e = NextEntry(e)) {
    if (e->ple_EndPosition <= s->vs_StartSample || e->ple_Position >= s->vs_EndSample) continue;
    if (ColumnPart part; !slotMode && InsideOneColumn(axis, e, true, part)) {
      if (!run.Add(part)) {
        run.Draw(dc, p, false);
        run.Add(part);
      }
      continue;
    }
    run.Draw(dc, p, false);
    if (e->ple_FadeIn || e->ple_FadeOut) XorFadeLines(dc, p, axis, e, 0);
    if (e->ple_Flags & PLE_SELECTED) XorObjectHandles(dc, p, tr, e, s);
    if (e->ple_Flags & PLE_LOCKED) XorObjectLockMark(dc, p, e, s);
  }
  run.Draw(dc, p, false);
}

void DrawObjectHandlesOn(QPainter& dc, ProjektInfo* p) {
  if (!p) return;
  const int first = p->pi_VisibleStartChannels[0], end = p->pi_VisibleEndChannels[0];
  int t = 0;
  for (SampleInfo* tr = GetTrack(p, 0); tr; tr = NextEntry(tr), t++) {
    const bool shown = t >= first && t < end;
    for (auto* e = FirstEntry<PlayListEntry>(&tr->si_Objects.list); e; e = NextEntry(e)) {
      const bool handles = ((e->ple_Flags & PLE_SELECTED) != 0) != ((e->ple_Flags & PLE_HANDLESSHOWN) != 0);
      const bool lock = ((e->ple_Flags & PLE_LOCKED) != 0) != ((e->ple_Flags & PLE_LOCKSHOWN) != 0);
      if (handles) e->ple_Flags ^= PLE_HANDLESSHOWN;
      if (lock) e->ple_Flags ^= PLE_LOCKSHOWN;
      if (!shown || (!handles && !lock)) continue;
      for (int d = 0; d < std::clamp(p->pi_Displays, 1, kDisplays); d++) {
        const ViewSection* s = &tr->si_Sections[d];
        if (t < p->pi_VisibleStartChannels[d] || t >= p->pi_VisibleEndChannels[d]) continue;
        if (e->ple_EndPosition <= s->vs_StartSample || e->ple_Position >= s->vs_EndSample) continue;
        if (handles) XorObjectHandles(dc, p, tr, e, s);
        if (lock) XorObjectLockMark(dc, p, e, s);
      }
    }
  }
}

void XorDragOutlineOn(QPainter& dc, ProjektInfo* p, const DragOutline& o) {
  if (!p || o.display < 0 || o.display >= kDisplays) return;
  const int end = std::min(o.track + o.tracks, p->pi_Tracks.count);
  SampleInfo* t = GetTrack(p, std::max(o.track, 0));
  for (int i = std::max(o.track, 0); t && i < end; i++, t = NextEntry(t)) {
    if (i < p->pi_VisibleStartChannels[o.display] || i >= p->pi_VisibleEndChannels[o.display]) continue;
    const ViewSection* s = &t->si_Sections[o.display];
    const int32_t xs = X(s, o.start), xe = X(s, o.end);
    const int32_t yv = ValueToY(s, static_cast<int32_t>(o.volume) - 0x8000), yb = Bottom(s) + 1;
    const QPoint pts[] = {{xs, yb}, {xe, yb}, {xe, yv}, {xs, yv}, {xs, yb}};
    XorPolyline(dc, p, pts, 5);
  }
}
