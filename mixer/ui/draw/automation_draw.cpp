/*
 * Draws automation curves into a project's canvas and inverts them while points are being moved.
 * ForEachSegment is the common path: it walks a curve's points, clips each segment to the visible
 * samples and hands pixel coordinates to a callback, which paints either coloured lines or a mask.
 * MixerDrawing serves two interfaces with one object; its redraw and inversion calls open the
 * canvas through OnCanvas and then use the same drawing functions. InstallMixerDrawing must run
 * before the views or the mixer can reach it.
 */
#include "mixer/ui/draw/automation_draw.h"

#include <algorithm>
#include <cmath>

#include "mixer/automation.h"
#include "mixer/services/automation_screen.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_drawing.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// The polyline of a curve clipped to the section's sample span, each
// segment handed to draw in section pixels.
template <typename Fn>
void ForEachSegment(ProjektInfo* p, SampleInfo* t, int n, const ViewSection* s, Fn&& draw) {
  const int64_t lo = s->vs_StartSample, hi = s->vs_EndSample;
  const int32_t anchor = GetCurveAnchor(t, n);
  auto segment = [&](int64_t p1, int32_t w1, int64_t p2, int32_t w2) {
    if (p2 < lo || p1 > hi) return;
    auto at = [&](int64_t x) {
      // Two points on one sample have no length to divide by; the later level is taken.
      if (p2 == p1) return static_cast<double>(w2);
      return w1 + (static_cast<double>(w2) - w1) * static_cast<double>(x - p1) / static_cast<double>(p2 - p1);
    };
    // With levels 100 at sample 0 and 200 at sample 1000, a section from 250 to 750 gets the piece
    // from 125 to 175.
    const int64_t a = std::max(p1, lo), b = std::min(p2, hi);
    const auto y = [&](int64_t x) {
      return AutomationValueToY(s, n, static_cast<int32_t>(std::clamp(std::trunc(at(x)), -2147483648.0, 2147483647.0)));
    };
    draw(SampleToX(s, static_cast<int32_t>(a)), y(a), SampleToX(s, static_cast<int32_t>(b)), y(b));
  };
  int64_t p1 = 0;
  int32_t w1 = anchor;
  for (auto* e = FirstEntry<PlayListEntry>(&t->si_Automation[n].as_Points.list); e; e = NextEntry(e)) {
    segment(p1, w1, e->ple_Position, e->ple_LevelHigh);
    p1 = e->ple_Position;
    w1 = e->ple_LevelHigh;
  }
  // The curve returns to its anchor level at the project's end; max keeps that end from lying
  // before a last point beyond it. Without points this is one flat line at the anchor.
  segment(p1, w1, std::max<int64_t>(p->pi_Size, p1), anchor);
}

void XorMark(QPainter& dc, ProjektInfo* p, int32_t x, int32_t y) { InvertRectangle(dc, p, x - 2, y - 2, x + 2, y + 2); }

// The picture of one canvas painted and shown again.
template <typename Fn>
void OnCanvas(ProjektInfo* p, Fn&& paint) {
  ViewCanvas* canvas = CanvasOf(p);
  if (!canvas || !canvas->Paint(paint)) return;
  canvas->Flush();
}

struct MixerDrawing final : AutomationDrawing, AutomationScreen {
  void DrawTrackAutomation(QPainter& dc, ProjektInfo* p, SampleInfo* t, ViewSection* s) override {
    DrawTrackAutomationOn(dc, p, t, s);
  }
  void XorAutomationMark(ProjektInfo* p, ViewSection*, int32_t x, int32_t y) override {
    OnCanvas(p, [&](QPainter& dc) { XorMark(dc, p, x, y); });
  }
  void XorAutomationCurve(ProjektInfo* p, SampleInfo* t, int n) override {
    OnCanvas(p, [&](QPainter& dc) { DrawAutomationCurve(dc, p, t, n, nullptr); });
  }
  void RedrawTrackAutomation(ProjektInfo* p, SampleInfo* t) override {
    OnCanvas(p, [&](QPainter& dc) { DrawTrackOn(dc, p, t); });
  }
  void RedrawAllAutomation(ProjektInfo* p) override {
    OnCanvas(p, [&](QPainter& dc) {
      for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) DrawTrackOn(dc, p, t);
    });
  }
};

MixerDrawing g_drawing;

}  // namespace

void DrawTrackAutomationOn(QPainter& dc, ProjektInfo* p, SampleInfo* t, ViewSection* s) {
  if (!IsVip(p) || !t || !s || s->vs_Width < 3 || s->vs_Height < 3) return;
  for (int n = 0; n < kAutomationSlots; n++) {
    if (!IsCurveShown(t, n)) continue;
    const QColor colour = ColorOf(GetCurveColor(t, n));
    ForEachSegment(p, t, n, s, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
      DrawSegment(dc, x1, y1, x2, y2, colour, p);
    });
    for (auto* e = FirstEntry<PlayListEntry>(&t->si_Automation[n].as_Points.list); e; e = NextEntry(e)) {
      if (e->ple_Position < s->vs_StartSample || e->ple_Position > s->vs_EndSample) continue;
      const int32_t x = SampleToX(s, e->ple_Position), y = AutomationValueToY(s, n, e->ple_LevelHigh);
      // Lines leave their end point out: each edge runs one pixel on.
      DrawSegment(dc, x - 1, y - 1, x + 2, y - 1, colour, p);
      DrawSegment(dc, x - 1, y + 1, x + 2, y + 1, colour, p);
      DrawSegment(dc, x - 1, y - 1, x - 1, y + 2, colour, p);
      DrawSegment(dc, x + 1, y - 1, x + 1, y + 2, colour, p);
      if (e->ple_Flags & 0x1) {
        // The inversion acts on what is already there, so it comes after the square's edges.
        XorMark(dc, p, x, y);
        e->ple_Flags |= 0x2;
      }
    }
  }
}

void DrawAutomationCurve(QPainter& dc, ProjektInfo* p, SampleInfo* t, int n, ViewSection* only) {
  if (!IsVip(p) || !t || n < 0 || n >= kAutomationSlots) return;
  QPaintDevice* device = dc.device();
  if (!device) return;
  // The curve is drawn once into a mask and every pixel it covers inverted
  // once, so segments that meet invert their common pixel only once.
  QImage mask(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    // This painter must be finished before the mask's pixels are read, which the enclosing block
    // ensures.
    QPainter m(&mask);
    ViewSection* sections[kDisplays];
    const int count = ShownSections(p, t, sections);
    for (int i = 0; i < count; i++) {
      ViewSection* s = sections[i];
      if (only && s != only) continue;
      // Each clip replaces the last, keeping a curve inside its own section.
      m.setClipRect(QRect(s->vs_X, s->vs_Y, s->vs_Width, s->vs_Height));
      ForEachSegment(p, t, n, s, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        DrawSegment(m, x1, y1, x2, y2, Qt::black, p);
      });
    }
  }
  dc.save();
  // This mode flips the target's bits and ignores the brush, so black serves merely to fill the
  // run. save and restore keep the mode from later drawing by the caller.
  dc.setCompositionMode(QPainter::RasterOp_NotDestination);
  for (int y = 0; y < mask.height(); y++) {
    const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < mask.width(); x++) {
      int run = 0;
      while (x + run < mask.width() && qAlpha(row[x + run]) != 0) run++;
      // If pixels 3 to 6 are covered, x is 3 and run 4; x then moves to 7 and the loop to 8,
      // skipping pixel 7, already seen to be clear.
      if (run) dc.fillRect(QRect(x, y, run, 1), Qt::black);
      x += run;
    }
  }
  dc.restore();
}

void InstallMixerDrawing() {
  Service<AutomationDrawing>::Install(&g_drawing);
  Service<AutomationScreen>::Install(&g_drawing);
}
