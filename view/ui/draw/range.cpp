/*
 * Draws marks that come and go over track sections by inverting pixels: the selection, the play
 * cursor, position lines and marker glyphs. An inversion made twice restores the picture, so a
 * caller removes a mark by drawing it again with the same values and moves it by passing the old
 * and new place together. The marker bar is different: it is painted over fresh background above
 * the first visible track of a display. Functions for the whole window go through the displays and
 * use the section a track has in each.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/project/viewsection.h"
#include "view/redraw.h"
#include "view/services/recording.h"
#include "view/ui/draw/draw.h"

namespace {

// The clamp bounds the index d into the per-display arrays; a negative count gives no display at
// all.
int Displays(const ProjektInfo* p) { return std::clamp(p->pi_Displays, 0, kDisplays); }

// Visible tracks [start, end) of display d, kept inside the track list.
void Visible(const ProjektInfo* p, int d, int* start, int* end) {
  *start = std::clamp(p->pi_VisibleStartChannels[d], 0, p->pi_Tracks.count);
  *end = std::clamp(p->pi_VisibleEndChannels[d], *start, p->pi_Tracks.count);
}

template <typename Fn>
void ForVisible(ProjektInfo* p, Fn fn) {
  for (int d = 0; d < Displays(p); d++) {
    int start, end;
    Visible(p, d, &start, &end);
    SampleInfo* tr = GetTrack(p, start);
    // Index and list entry advance together, and the test of tr ends the walk if the list runs out
    // before end.
    for (int t = start; t < end && tr; t++, tr = NextEntry(tr)) fn(d, t, tr);
  }
}

// The band of a VIP selection covers only its track range (none chosen: all tracks).
bool TrackInBand(const ProjektInfo* p, int t, const RangeInfo* r) {
  // Only a virtual project limits the band to tracks. The bounds may be stored in either order:
  // start 5 and end 2 cover tracks 2 to 5.
  if (p->pi_Kind != PROJEKT_VIRTUAL) return true;
  if (r->ri_StartChannel == -1 && r->ri_EndChannel == -1) return true;
  return std::min(r->ri_StartChannel, r->ri_EndChannel) <= t && t <= std::max(r->ri_StartChannel, r->ri_EndChannel);
}

DrawRect BandRect(const ViewSection* s, const RangeInfo* r) {
  // A selection may be stored backwards, so the smaller position gives the left edge and the
  // larger value the top.
  return {SampleToX(s, std::min(r->ri_Left, r->ri_Right)), ValueToY(s, std::max(r->ri_Upper, r->ri_Lower)),
          SampleToX(s, std::max(r->ri_Left, r->ri_Right)), ValueToY(s, std::min(r->ri_Upper, r->ri_Lower))};
}

// Later tests overwrite earlier ones: CURSOR_CDTRACK together with CURSOR_CDPAUSE ends as
// 0xFF0000.
uint32_t MarkerColor(uint32_t flags) {
  uint32_t c = 0x000000;
  if (flags & CURSOR_CDTRACK) c = 0x0000FF;
  if (flags & CURSOR_CDSUBINDEX) c = 0x000000;
  if (flags & CURSOR_CDPAUSE) c = 0xFF0000;
  if (flags & 0x2000) c = 0x008000;
  if (flags & 0x4000) c = 0x008000;
  return c;
}

}  // namespace

// Unequal ends give a band on the tracks TrackInBand admits; equal ends give one line over the
// section's height, whatever the track range.
void DrawRange(QPainter& dc, ProjektInfo* p, int t, const ViewSection* s, const RangeInfo* r) {
  if (!p || !s || !r || r->ri_Left < 0 || s->vs_Width <= 2 || s->vs_Height <= 2) return;
  if (r->ri_Left != r->ri_Right) {
    if (!TrackInBand(p, t, r)) return;
    DrawRect b = BandRect(s, r);
    InvertRectangle(dc, p, b.left, b.top, b.right, b.bottom);
    return;
  }
  int32_t pos = r->ri_Left;
  if (pos < s->vs_StartSample || pos > s->vs_EndSample) return;
  int32_t x = SampleToX(s, pos);
  InvertRectangle(dc, p, x, s->vs_Y, x, s->vs_Y + s->vs_Height);
}

// Inverts just the pixels in which the two bands differ. Rectangles include their right and bottom
// edges, hence the + 1 and - 1 that leave the shared edge alone.
void InvertRangeChange(QPainter& dc, const ProjektInfo* p, const DrawRect& o, const DrawRect& n) {
  const int32_t a = o.left, b = o.top, c = o.right, d = o.bottom;
  const int32_t e = n.left, f = n.top, g = n.right, h = n.bottom;
  if (b != f || d != h) {
    if (a == e && c == g && d == h) {
      InvertRectangle(dc, p, a, std::min(b, f), c, std::max(b, f) - 1);
    } else if (a == e && c == g && b == f) {
      InvertRectangle(dc, p, a, std::min(d, h) + 1, c, std::max(d, h));
    } else {
      // More than one edge moved: the old band is removed and the new one drawn. Their overlap is
      // inverted twice and so stays marked.
      InvertRectangle(dc, p, a, b, c, d);
      InvertRectangle(dc, p, e, f, g, h);
    }
    return;
  }
  // This also works for bands lying apart. From columns 10..20 to 30..40, the first call inverts
  // 21..40 and the second 10..29; 21..29 are inverted twice and stay as they were.
  if (c != g) InvertRectangle(dc, p, std::min(c, g) + 1, b, std::max(c, g), d);
  if (a != e) InvertRectangle(dc, p, std::min(a, e), b, std::max(a, e) - 1, d);
}

void DrawRangeChange(QPainter& dc, ProjektInfo* p, const RangeInfo* cur, const RangeInfo* nw) {
  if (!p || !cur || !nw) return;
  const bool single = cur->ri_Left == cur->ri_Right || nw->ri_Left == nw->ri_Right;
  // No selection on either side has no rectangle to take the difference of.
  const bool none = cur->ri_Left < 0 || nw->ri_Left < 0;
  ForVisible(p, [&](int d, int t, SampleInfo* tr) {
    const ViewSection* s = &tr->si_Sections[d];
    // A single position is a line, and a track may lie in only one of the bands, so DrawRange
    // judges each range by itself: the first call removes the old mark, the second adds the new
    // one.
    if (single || none || !TrackInBand(p, t, cur) || !TrackInBand(p, t, nw)) {
      DrawRange(dc, p, t, s, cur);
      DrawRange(dc, p, t, s, nw);
      return;
    }
    if (s->vs_Width <= 2 || s->vs_Height <= 2) return;
    InvertRangeChange(dc, p, BandRect(s, cur), BandRect(s, nw));
  });
}

void DrawPlayCursorLine(QPainter& dc, ProjektInfo* p, const ViewSection* s, int32_t pos) {
  if (!p || !s || pos < 0 || s->vs_Width < 3 || s->vs_Height < 3) return;
  if (pos < s->vs_StartSample || pos > s->vs_EndSample) return;
  int32_t x = SampleToX(s, pos);
  InvertRectangle(dc, p, x, s->vs_Y, x, s->vs_Y + s->vs_Height);
}

// The position is read anew at each call, so the call that removes the line must come before the
// canvas moves its cursor.
void XorPlayCursor(QPainter& dc, ProjektInfo* p, const ViewSection* s) {
  if (const ViewCanvas* c = CanvasOf(p)) DrawPlayCursorLine(dc, p, s, c->PlayCursor());
}

void XorPositionLines(QPainter& dc, ProjektInfo* p, int32_t a, int32_t b) {
  if (!p) return;
  for (int d = 0; d < Displays(p); d++) {
    int start, end;
    Visible(p, d, &start, &end);
    if (start >= end) continue;
    const ViewSection* first = &GetTrack(p, start)->si_Sections[d];
    // Gives 0 for a position outside the span, which the loop below takes as nothing to draw.
    auto pixel = [&](int32_t pos) {
      if (pos < first->vs_StartSample || pos > first->vs_EndSample) return 0;
      return SampleToX(first, pos);
    };
    int32_t xa = pixel(a), xb = pixel(b);
    SampleInfo* tr = GetTrack(p, start);
    for (int t = start; t < end && tr; t++, tr = NextEntry(tr)) {
      const ViewSection& s = tr->si_Sections[d];
      if (xb) InvertRectangle(dc, p, xb, s.vs_Y, xb, s.vs_Y + s.vs_Height);
      if (xa) InvertRectangle(dc, p, xa, s.vs_Y, xa, s.vs_Y + s.vs_Height);
    }
  }
}

// Shared by the bar and the glyphs, so that both find a marker at the same rows.
int32_t MarkerBase(const ProjektInfo* p, const ViewSection* s) {
  int32_t ruler = TheSampleBase && TheSampleBase->sb_GridLineHeight ? TheSampleBase->sb_GridLineHeight : 15;
  return s->vs_Y - (p->pi_ShowGrid ? ruler : 2);
}

void DrawSectionCursorBar(QPainter& dc, ProjektInfo* p, const ViewSection* s) {
  if (!p || !s || s->vs_Width < 1) return;
  if (p->pi_Kind != PROJEKT_PHYSICAL && p->pi_Kind != PROJEKT_VIRTUAL) return;
  const int32_t base = MarkerBase(p, s), x = s->vs_X, w = s->vs_Width;
  // The old bar is cleared before any marker is drawn, beyond the section's sides too, since
  // labels start 3 pixels left of their marker.
  TileBackground(p, dc, {x - 3, base - 35, x + w + 8, base + 1});
  const bool vertical = IsVertical(p);
  for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); m; m = NextEntry(m)) {
    const int32_t pos = m->ple_StartSample;
    if (pos < s->vs_StartSample || pos > s->vs_EndSample) continue;
    const int32_t px = SampleToX(s, pos);
    const uint32_t color = MarkerColor(m->ple_Flags);
    const QColor c = ColorOf(color);
    OrientedLine(dc, px, base - 10, px, base - 1, c, p);
    OrientedLine(dc, px - 1, base - 10, px - 1, base - 5, c, p);
    auto* next = NextEntry(m);
    // The name has room up to the next marker in the list, or to the section's end if that comes
    // first.
    const int32_t endX = SampleToX(s, next ? std::min(next->ple_StartSample, s->vs_EndSample) : s->vs_EndSample);
    std::string name(m->ple_Name, strnlen(m->ple_Name, sizeof m->ple_Name));
    if (!vertical) {
      // Eight pixels are allowed per character: a distance of 50 keeps 6 characters, zero or less
      // keeps none.
      size_t chars = endX - px > 0 ? static_cast<size_t>((endX - px) / 8) : 0;
      if (name.size() > chars) name.resize(chars);
    } else if (endX - px > 10) {
      DrawFittedTextOnDC(p, dc, px - 4, base - 45, name, 45, color, false);
    }
    char number[16];
    // A pause marker is finished after its P: the numbers and the name below are skipped.
    if (m->ple_Flags & CURSOR_CDPAUSE) {
      DrawColorText(p, dc, px - 3, base - 35, "P", color);
      continue;
    }
    if (m->ple_Flags & (CURSOR_CDTRACK | CURSOR_CDSUBINDEX)) {
      std::snprintf(number, sizeof number, "%ld", static_cast<long>(m->ple_LevelHigh));
      DrawColorText(p, dc, px - 3, base - 35, number, color);
    }
    if (m->ple_Flags & CURSOR_CDSUBINDEX) {
      std::snprintf(number, sizeof number, "%ld", static_cast<long>(m->ple_LevelLow));
      DrawColorText(p, dc, px - 3, base - 25, number, color);
    }
    DrawFittedTextOnDC(p, dc, px + 1, base - 15, name, endX - px + 3, color, false);
  }
}

void DrawCursorBars(QPainter& dc, ProjektInfo* p) {
  if (!p || (p->pi_Kind != PROJEKT_PHYSICAL && p->pi_Kind != PROJEKT_VIRTUAL)) return;
  OrderPunchMarkers(p);
  for (int d = 0; d < Displays(p); d++) {
    int start, end;
    Visible(p, d, &start, &end);
    if (start < end) DrawSectionCursorBar(dc, p, &GetTrack(p, start)->si_Sections[d]);
  }
}

// Covers the two strokes DrawSectionCursorBar draws as lines. Lines leave out their end point and
// inverted rectangles include it, so the last rows here are one less.
void XorMarkerGlyph(QPainter& dc, ProjektInfo* p, int32_t x, int32_t base) {
  InvertRectangle(dc, p, x, base - 10, x, base - 2);
  InvertRectangle(dc, p, x - 1, base - 10, x - 1, base - 6);
}

void XorMarkerGlyphs(QPainter& dc, ProjektInfo* p, int32_t a, int32_t b) {
  if (!p) return;
  for (int d = 0; d < Displays(p); d++) {
    int start, end;
    Visible(p, d, &start, &end);
    if (start >= end) continue;
    const ViewSection* s = &GetTrack(p, start)->si_Sections[d];
    const int32_t base = MarkerBase(p, s);
    // Each position is tested alone, so one out of view does not hold back the other; two equal
    // positions cancel.
    for (int32_t pos : {b, a})
      if (pos >= s->vs_StartSample && pos <= s->vs_EndSample) XorMarkerGlyph(dc, p, SampleToX(s, pos), base);
  }
}
