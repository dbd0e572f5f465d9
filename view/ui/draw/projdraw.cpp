#include <QRegion>
#include <algorithm>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "view/formats.h"
#include "view/redraw.h"
#include "view/services/play.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"
#include "view/ui/draw/vip_drawing.h"
#include "view/zoom.h"

namespace {

int Displays(const ProjektInfo* p) { return std::clamp(p->pi_Displays, 0, kDisplays); }
void Visible(const ProjektInfo* p, int d, int* start, int* end) {
  *start = std::clamp(p->pi_VisibleStartChannels[d], 0, p->pi_Tracks.count);
  *end = std::clamp(p->pi_VisibleEndChannels[d], *start, p->pi_Tracks.count);
}
int RulerHeight() { return TheSampleBase && TheSampleBase->sb_GridLineHeight ? TheSampleBase->sb_GridLineHeight : 15; }

void DrawRow(QPainter& dc, ProjektInfo* p, SampleInfo* tr, int t, int d, int ruler) {
  ViewSection* s = &tr->si_Sections[d];
  DrawWave(dc, p, tr, s, ruler, TheSettings.ForeGround, TheSettings.BackGround, 1, 1);
  DrawTrackAutomation(dc, p, tr, s);
  // The frame's right line shares the column of the span's end with the
  // selection: framed first, every later inversion finds the same picture.
  DrawSectionFrame(dc, p, s);
  DrawRange(dc, p, t, s, &p->pi_RangeInfo);
  XorPlayCursor(dc, p, s);
}

// A copy of the section narrowed to the samples [from, to).
ViewSection Narrowed(const ViewSection* s, int32_t from, int32_t to) {
  ViewSection c = *s;
  c.vs_X = SampleToX(s, from);
  c.vs_Width = SampleToX(s, to) - c.vs_X;
  c.vs_StartSample = std::max(from, s->vs_StartSample);
  c.vs_EndSample = std::min(to, s->vs_EndSample);
  return c;
}

// The waveform of [from, to) of a track drawn into a narrowed copy of s,
// as a plain physical track with no grid.
void DrawSpanWave(QPainter& dc, ProjektInfo* p, SampleInfo* tr, const ViewSection* s, int32_t from, int32_t to) {
  ViewSection c = Narrowed(s, from, to);
  if (c.vs_Width <= 0) return;
  ProjektInfo temp{};
  temp.pi_View = p->pi_View;
  temp.pi_DC = p->pi_DC;
  temp.pi_DisplayMode = p->pi_DisplayMode;
  temp.pi_RangeInfo = p->pi_RangeInfo;
  temp.pi_Kind = PROJEKT_PHYSICAL;
  temp.pi_ShowGrid = 0;
  temp.pi_Size = tr->si_Length;
  DrawWave(dc, &temp, tr, &c, 0, TheSettings.ForeGround, TheSettings.BackGround, 0, 0);
}

// Only a span that moved, with its amplitude window and zoom as drawn, can
// reuse the picture: a section that changed only vertically must be drawn whole.
bool SoftScrollAllowed(const ProjektInfo* p, const ViewSection* s, bool vchange) {
  const uint32_t f = TheSettings.Flags;
  if (p->pi_ShowGrid || !(f & FLAGS_AUTOSCROLL) || (f & FLAGS_AUTOSCROLL_PAGE) || IsVertical(p)) return false;
  if (vchange || s->vs_StartSample == s->vs_DrawnStartSample) return false;
  if (static_cast<int64_t>(s->vs_EndSample) - s->vs_StartSample !=
      static_cast<int64_t>(s->vs_DrawnEndSample) - s->vs_DrawnStartSample)
    return false;
  return s->vs_StartSample < s->vs_DrawnEndSample && s->vs_DrawnStartSample < s->vs_EndSample;
}

// Moves the picture of a section (its columns X..X+W, height + 2) by dx pixels.
void ScrollSection(QPainter& dc, const ViewSection* s, int32_t dx) {
  QImage* image = dc.device() && dc.device()->devType() == QInternal::Image ? static_cast<QImage*>(dc.device()) : nullptr;
  if (!image) return;
  const int32_t w = s->vs_Width + 1 - std::abs(dx), h = s->vs_Height + 2;
  if (w <= 0) return;
  const int32_t fromX = dx < 0 ? s->vs_X - dx : s->vs_X, toX = dx < 0 ? s->vs_X : s->vs_X + dx;
  QImage part = image->copy(fromX, s->vs_Y, w, h);
  QPainter::CompositionMode mode = dc.compositionMode();
  dc.setCompositionMode(QPainter::CompositionMode_Source);
  dc.drawImage(toX, s->vs_Y, part);
  dc.setCompositionMode(mode);
}

// The section redraw of a changed section: a soft scroll where allowed, else
// whole. Gives false when the span moved by less than a pixel: the picture
// and its inverted overlays stay as they were, and nothing may be put back.
bool RedrawSection(QPainter& dc, ProjektInfo* p, SampleInfo* tr, int t, ViewSection* s, int ruler, bool vchange) {
  if (SoftScrollAllowed(p, s, vchange)) {
    const bool later = s->vs_StartSample > s->vs_DrawnStartSample;
    const int32_t moved = later ? SampleToX(s, s->vs_EndSample) - SampleToX(s, s->vs_DrawnEndSample)
                                : SampleToX(s, s->vs_DrawnStartSample) - SampleToX(s, s->vs_StartSample);
    // The span moves by whole pixels only; less than one pixel leaves it where it was drawn.
    const int32_t width = s->vs_DrawnEndSample - s->vs_DrawnStartSample;
    if (moved == 0) {
      s->vs_StartSample = s->vs_DrawnStartSample;
      s->vs_EndSample = s->vs_DrawnEndSample;
      CommitViewSection(s);
      return false;
    }
    ViewSection drawn = *s;
    drawn.vs_StartSample = s->vs_DrawnStartSample;
    drawn.vs_EndSample = s->vs_DrawnEndSample;
    // The selection and the play cursor go and come back; a VIP's object
    // marks move with its picture and are drawn with its objects where those
    // are drawn anew.
    const bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
    DrawRange(dc, p, t, &drawn, &p->pi_RangeInfo);
    XorPlayCursor(dc, p, &drawn);
    const int32_t samples = WidthToSamples(s, moved);
    if (later) {
      ScrollSection(dc, s, -moved);
      s->vs_StartSample = s->vs_DrawnStartSample + samples;
      s->vs_EndSample = s->vs_DrawnEndSample + samples;
    } else {
      ScrollSection(dc, s, moved);
      int64_t start = static_cast<int64_t>(s->vs_DrawnStartSample) - samples;
      if (start < 0) {
        s->vs_StartSample = 0;
        s->vs_EndSample = width;
      } else {
        s->vs_StartSample = static_cast<int32_t>(start);
        s->vs_EndSample = s->vs_DrawnEndSample - samples;
      }
    }
    // The uncovered strip, widened by 16 pixels, drawn anew.
    const int32_t x1 = later ? s->vs_X + s->vs_Width - moved - 16 : s->vs_X;
    const int32_t x2 = later ? s->vs_X + s->vs_Width : s->vs_X + moved + 16;
    if (vip) {
      // Objects are no wave of the track: they are drawn where the strip
      // shows them and wherever one no longer is its old picture moved.
      DrawVipTrackColumns(dc, p, tr, s, ScrolledVipColumns(p, tr, s, &drawn, later ? moved : -moved, {x1, x2}));
    } else {
      const int32_t from = XToSample(s, x1), to = x2 >= s->vs_X + s->vs_Width ? s->vs_EndSample : XToSample(s, x2);
      DrawSpanWave(dc, p, tr, s, from, to);
    }
    DrawTrackAutomation(dc, p, tr, s);
    CommitViewSection(s);
    return true;
  }
  DrawWave(dc, p, tr, s, ruler, TheSettings.ForeGround, TheSettings.BackGround, 1, 1);
  DrawTrackAutomation(dc, p, tr, s);
  return true;
}

// A thumb is a raised header button without a label, in the window colour.
void RaisedThumb(QPainter& dc, ProjektInfo* p, const DrawRect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HeaderButton thumb{};
  thumb.hb_X = r.left;
  thumb.hb_Y = r.top;
  thumb.hb_Width = r.right - r.left;
  thumb.hb_Height = r.bottom - r.top;
  thumb.hb_RaisedColor = TheSettings.Window;
  DrawHeaderButton(dc, thumb, p);
}

}  // namespace

void DrawSectionFrame(QPainter& dc, ProjektInfo* p, const ViewSection* s) {
  if (!p || !s || !(DrawModeWord(p) & WINFLAG_FRAME) || s->vs_Width < 1 || s->vs_Height < 1) return;
  const int32_t x = s->vs_X, y = s->vs_Y, w = s->vs_Width, h = s->vs_Height;
  const QColor light = s->vs_Height >= 6 ? QColor(Qt::white) : QColor(Qt::black);
  OrientedLine(dc, x + w, y - 1, x + w, y + h + 2, light, p);
  OrientedLine(dc, x + w, y + h + 2, x - 1, y + h + 2, light, p);
  OrientedLine(dc, x - 1, y + h + 2, x - 1, y - 1, Qt::black, p);
  OrientedLine(dc, x - 1, y - 1, x + w, y - 1, Qt::black, p);
}

void DrawScrollBar(QPainter& dc, ProjektInfo* p, int d, bool vertical) {
  if (!p || d < 0 || d >= Displays(p)) return;
  int start, end;
  Visible(p, d, &start, &end);
  if (start >= end) return;
  const ViewSection* s = &GetTrack(p, start)->si_Sections[d];
  ViewSection bar = p->pi_SectionBars[vertical ? d : 3 + d];
  const int32_t x = bar.vs_X, y = bar.vs_Y, w = bar.vs_Width, h = bar.vs_Height;
  if (w < 3 || h < 3) return;
  const DrawRect back{x - 2, y - 2, x + w + 4, y + h + 3};
  if (vertical) FillColorRect(p, dc, back, TheSettings.Window);
  else TileBackground(p, dc, back);
  OrientedLine(dc, x + w + 3, y - 2, x + w + 3, y + h + 2, Qt::white, p);
  OrientedLine(dc, x + w + 3, y + h + 2, x - 2, y + h + 2, Qt::white, p);
  OrientedLine(dc, x - 2, y + h + 2, x - 2, y - 2, Qt::black, p);
  OrientedLine(dc, x - 2, y - 2, x + w + 3, y - 2, Qt::black, p);
  if (vertical) {
    SampleInfo* first = GetTrack(p, 0);
    int32_t top, bottom;
    if (p->pi_Kind == PROJEKT_VIRTUAL) {
      bar.vs_MaxValue = static_cast<float>(p->pi_Tracks.count);
      bar.vs_MinValue = 0;
      top = ValueToY(&bar, p->pi_Tracks.count - p->pi_VisibleStartChannels[d]);
      bottom = ValueToY(&bar, p->pi_Tracks.count - p->pi_VisibleEndChannels[d]);
    } else {
      bar.vs_MaxValue = static_cast<float>(first ? first->si_Max : 0);
      bar.vs_MinValue = static_cast<float>(first ? first->si_Min : 0);
      top = ValueToY(&bar, s->vs_MaxValue);
      bottom = ValueToY(&bar, s->vs_MinValue);
    }
    RaisedThumb(dc, p, {x, std::min(top, bottom), x + w, std::max(top, bottom)});
    return;
  }
  if (p->pi_Size == 0) return;
  bar.vs_MaxValue = 16000;
  bar.vs_MinValue = -16000;
  bar.vs_StartSample = 0;
  bar.vs_EndSample = HorizontalExtent(p);
  if (bar.vs_EndSample <= 0) bar.vs_EndSample = 16000;
  int32_t left = SampleToX(&bar, s->vs_StartSample), right = SampleToX(&bar, s->vs_EndSample);
  if (right - left < 6) right = left + 6;
  RaisedThumb(dc, p, {left, y, right, y + h});
}

void DrawScrollBarsOn(QPainter& dc, ProjektInfo* p) {
  if (!p) return;
  for (int d = 0; d < Displays(p); d++) {
    DrawScrollBar(dc, p, d, false);
    DrawScrollBar(dc, p, d, true);
  }
}

void DrawProjektButtons(QPainter& dc, ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL || !(DrawModeWord(p) & WINFLAG_HEADERS)) return;
  DrawViewMemoryButtons(dc, p);
}

void DrawStatusLine(QPainter& dc, ProjektInfo* p, const std::string& text, bool fillWindow) {
  if (!p || (p->pi_Kind != PROJEKT_PHYSICAL && p->pi_Kind != PROJEKT_VIRTUAL)) return;
  const bool vertical = IsVertical(p);
  if (fillWindow) {
    // Given unswapped: the rectangle already lies where the line is.
    DrawRect r = vertical ? DrawRect{0, 0, 300, 18} : DrawRect{0, 0, 300, 15};
    FillColorRect(p, dc, r, TheSettings.Window);
  } else {
    TileBackground(p, dc, vertical ? DrawRect{0, 0, 18, 300} : DrawRect{0, 0, 800, 15});
  }
  DrawShadowText(p, dc, 5, 1, text);
}

void DrawProjektOn(QPainter& dc, ProjektInfo* p, const QRegion* visible) {
  if (!p || p->pi_Tracks.count == 0) return;
  RemoveEmptyObjects(p);
  const bool vertical = IsVertical(p);
  for (int d = 0; d < Displays(p); d++) {
    int start, end;
    Visible(p, d, &start, &end);
    SampleInfo* tr = GetTrack(p, start);
    for (int t = start; t < end && tr; t++, tr = NextEntry(tr)) {
      const ViewSection& s = tr->si_Sections[d];
      QRect row = vertical ? QRect(s.vs_Y, s.vs_X, s.vs_Height, s.vs_Width) : QRect(s.vs_X, s.vs_Y, s.vs_Width, s.vs_Height);
      if (!visible || visible->intersects(row)) DrawRow(dc, p, tr, t, d, t == start);
      if (d == 0) DrawTrackHeader(dc, p, tr, &tr->si_Sections[0], t);
    }
  }
  DrawProjektButtons(dc, p);
  if (p->pi_Kind == PROJEKT_VIRTUAL && (DrawModeWord(p) & WINFLAG_HEADERS) && !vertical) {
    int start, end;
    Visible(p, 0, &start, &end);
    if (start < end) {
      const ViewSection& s = GetTrack(p, start)->si_Sections[0];
      const int32_t r = p->pi_ShowGrid ? RulerHeight() : 0;
      DrawFittedTextOnDC(p, dc, s.vs_X - 70, s.vs_Y - r - 35, "Track", 70, 0, false);
      DrawFittedTextOnDC(p, dc, s.vs_X - 70, s.vs_Y - r - 25, "SubIndex", 70, 0, false);
      if (p->pi_ShowGrid) DrawFittedTextOnDC(p, dc, s.vs_X - 20, s.vs_Y - r - 10, "dB", 70, 0, false);
    }
  }
  const int32_t playCursor = EnginePlayCursorPosition(p);
  if (p->pi_RangeInfo.ri_Left >= 0 || playCursor >= 0)
    DrawStatusLine(dc, p, PositionLineText(p, playCursor), false);
  DrawCursorBars(dc, p);
  DrawScrollBarsOn(dc, p);
  const RangeInfo& r = p->pi_RangeInfo;
  DrawVideoFrames(dc, p, 1, std::min(r.ri_Left, r.ri_Right), std::max(r.ri_Left, r.ri_Right));
}

void DrawTrackOn(QPainter& dc, ProjektInfo* p, SampleInfo* track) {
  if (!p || !track) return;
  int t = 0;
  for (SampleInfo* tr = GetTrack(p, 0); tr && tr != track; tr = NextEntry(tr)) t++;
  if (t >= p->pi_Tracks.count) return;
  for (int d = 0; d < Displays(p); d++)
    if (IsTrackInSection(p, t, d)) DrawRow(dc, p, track, t, d, 0);
}

void DrawSectionSpanOn(QPainter& dc, ProjektInfo* p, SampleInfo* tr, ViewSection* s, int32_t from, int32_t to) {
  if (!p || !tr || !s || from >= s->vs_EndSample || s->vs_StartSample >= to) return;
  int t = 0;
  for (SampleInfo* x = GetTrack(p, 0); x && x != tr; x = NextEntry(x)) t++;
  const RangeInfo& r = p->pi_RangeInfo;
  // The selection (and a play-cursor line) is taken out of the whole section
  // and put back after the strip is drawn: inverted only inside the narrowed
  // strip, whose mapping rounds its own way, its edge columns would stay half
  // inverted. The strip's last waveform column may cover the frame's right
  // line, so the frame is drawn again before the selection returns (as in a
  // whole redraw).
  DrawRange(dc, p, t, s, &r);
  XorPlayCursor(dc, p, s);
  DrawSpanWave(dc, p, tr, s, from, to);
  if (p->pi_ShowGrid) DrawGrid(dc, p, s, 1, 0);
  DrawSectionFrame(dc, p, s);
  DrawRange(dc, p, t, s, &r);
  XorPlayCursor(dc, p, s);
}

void DrawChangedSectionsOn(QPainter& dc, ProjektInfo* p, int bars) {
  if (!p) return;
  RemoveEmptyObjects(p);
  for (int d = 0; d < Displays(p); d++) {
    int start, end;
    Visible(p, d, &start, &end);
    SampleInfo* tr = GetTrack(p, start);
    for (int t = start; t < end && tr; t++, tr = NextEntry(tr)) {
      ViewSection* s = &tr->si_Sections[d];
      const bool vchange = s->vs_MinValue != s->vs_DrawnMinValue || s->vs_MaxValue != s->vs_DrawnMaxValue ||
                           s->vs_WaveZoom != s->vs_DrawnWaveZoom;
      const bool hchange = s->vs_StartSample != s->vs_DrawnStartSample || s->vs_EndSample != s->vs_DrawnEndSample;
      if (!vchange && !hchange) continue;
      if (!RedrawSection(dc, p, tr, t, s, t == start, vchange)) continue;
      DrawSectionFrame(dc, p, s);
      DrawRange(dc, p, t, s, &p->pi_RangeInfo);
      XorPlayCursor(dc, p, s);
      if (t == start) {
        DrawSectionCursorBar(dc, p, s);
        if (bars && vchange) DrawScrollBar(dc, p, d, true);
        if (bars && hchange) DrawScrollBar(dc, p, d, false);
        if (d == 0 && hchange) {
          const RangeInfo& r = p->pi_RangeInfo;
          DrawVideoFrames(dc, p, 0, std::min(r.ri_Left, r.ri_Right), std::max(r.ri_Left, r.ri_Right));
        }
      }
    }
  }
}
