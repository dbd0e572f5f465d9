#include <QPainter>
#include <QWidget>
#include <map>
#include <memory>

#include "model/services/views.h"
#include "model/services/engine.h"
#include "model/services/mixer.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/project/viewsection.h"
#include "platform/file/file.h"
#include "platform/ui/services.h"
#include "view/layout.h"
#include "view/mouse.h"
#include "view/redraw.h"
#include "view/services/control.h"
#include "view/services/play.h"
#include "view/services/project_operations.h"
#include "view/services/play_parameters.h"
#include "view/services/recording.h"
#include "view/services/time_display.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"
#include "view/ui/view.h"
#include "view/ui/draw/vip_drawing.h"

namespace {

// Draws on a project's back buffer and shows it afterwards.
template <typename Fn>
void WithCanvas(ProjektInfo* p, Fn fn) {
  ViewCanvas* c = CanvasOf(p);
  if (!c || !c->Paint(fn)) return;
  c->Flush();
}

class QtViewPainter : public ViewPainter {
 public:
  void RedrawProjekt(ProjektInfo* p) override {
    // Laid out anew first: the tracks may have changed since the window was
    // last laid out (an opened file's track takes the place of the empty one
    // its window was made, sized and perhaps painted with).
    if (ViewCanvas* c = CanvasOf(p); c && p->pi_View && !c->Image().isNull() && !c->Painting())
      LayoutProjektWindow(p, c->Image().width(), c->Image().height(), nullptr);
    // From a clean picture, as a new size draws it: what the window showed
    // before (an empty project while its file was read) leaves nothing. A
    // project without tracks draws nothing at all.
    WithCanvas(p, [&](QPainter& dc) {
      if (p->pi_Tracks.count > 0) TileBackground(p, dc, {0, 0, dc.device()->width(), dc.device()->height()});
      DrawProjektOn(dc, p, nullptr);
    });
    UpdateProjektTitle(p, 1);
  }
  void RedrawTrack(ProjektInfo* p, SampleInfo* t) override {
    WithCanvas(p, [&](QPainter& dc) { DrawTrackOn(dc, p, t); });
  }
  void RedrawSectionSpan(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t from, int32_t to) override {
    WithCanvas(p, [&](QPainter& dc) { DrawSectionSpanOn(dc, p, t, s, from, to); });
  }
  void RedrawCursorBar(ProjektInfo* p) override {
    WithCanvas(p, [&](QPainter& dc) { DrawCursorBars(dc, p); });
  }
  void RedrawChangedSections(ProjektInfo* p, int bars) override {
    WithCanvas(p, [&](QPainter& dc) { DrawChangedSectionsOn(dc, p, bars); });
  }
  void DrawScrollBars(ProjektInfo* p) override {
    WithCanvas(p, [&](QPainter& dc) { DrawScrollBarsOn(dc, p); });
  }
  void DrawSectionScrollBar(ProjektInfo* p, int d, bool vertical) override {
    WithCanvas(p, [&](QPainter& dc) { DrawScrollBar(dc, p, d, vertical); });
  }
  void ShowStatusLine(ProjektInfo* p, const std::string& text, bool fillWindow) override {
    WithCanvas(p, [&](QPainter& dc) { DrawStatusLine(dc, p, text, fillWindow); });
  }
  void SetTitle(ProjektInfo* p, const std::string& title) override {
    if (auto* frame = static_cast<QWidget*>(p->pi_Frame)) frame->setWindowTitle(QString::fromStdString(title));
  }
  void RedrawProjektWindow(ProjektInfo* p) override {
    auto* widget = static_cast<QWidget*>(p->pi_View);
    if (!widget || !CanvasOf(p)) return;
    OnDraw(p, widget);
    widget->repaint();
  }
  void DrawVideoStrip(ProjektInfo* p, int full, int32_t from, int32_t to) override {
    WithCanvas(p, [&](QPainter& dc) { DrawVideoFrames(dc, p, full, from, to); });
  }
  void RedrawHeaderButton(ProjektInfo* p, const HeaderButton& b) override {
    WithCanvas(p, [&](QPainter& dc) { DrawHeaderButton(dc, b, p); });
  }
  void XorMarkerDrag(ProjektInfo* p, int32_t a, int32_t b) override {
    WithCanvas(p, [&](QPainter& dc) {
      XorMarkerGlyphs(dc, p, a, b);
      XorPositionLines(dc, p, a, b);
    });
  }
  void XorDragOutline(ProjektInfo* p, const DragOutline& o) override {
    WithCanvas(p, [&](QPainter& dc) { XorDragOutlineOn(dc, p, o); });
  }
  void DrawObjectHandles(ProjektInfo* p) override {
    WithCanvas(p, [&](QPainter& dc) { DrawObjectHandlesOn(dc, p); });
  }
  void RedrawHeaderSlider(ProjektInfo* p, HeaderSlider* s, int32_t value, int framed) override {
    WithCanvas(p, [&](QPainter& dc) { DrawHeaderSlider(dc, p, s, value, framed); });
  }
};

void RangeChange(ProjektInfo* p, const RangeInfo* cur, const RangeInfo* nw) {
  WithCanvas(p, [&](QPainter& dc) { DrawRangeChange(dc, p, cur, nw); });
}

void RangeInSection(ProjektInfo* p, int display, int track, const RangeInfo* r) {
  SampleInfo* t = GetTrack(p, track);
  if (!t || display < 0 || display >= kDisplays) return;
  WithCanvas(p, [&](QPainter& dc) { DrawRange(dc, p, track, &t->si_Sections[display], r); });
}

// The back buffers, one per window widget, released with the widget.
std::map<const QWidget*, std::unique_ptr<ViewCanvas>>& Canvases() {
  static std::map<const QWidget*, std::unique_ptr<ViewCanvas>> canvases;
  return canvases;
}

ViewCanvas* CanvasFor(QWidget* widget) {
  auto& all = Canvases();
  auto it = all.find(widget);
  if (it != all.end()) return it->second.get();
  auto* c = new ViewCanvas([widget] { widget->update(); });
  all.emplace(widget, std::unique_ptr<ViewCanvas>(c));
  QObject::connect(widget, &QObject::destroyed, [widget] { Canvases().erase(widget); });
  return c;
}

}  // namespace

void InstallViewDrawing() {
  static QtViewPainter painter;
  SetViewPainter(&painter);
  RangeChangeHook = RangeChange;
  RangeSectionHook = RangeInSection;
  EngineSetPlayCursorHook(MovePlayCursor);
  EngineSetScrubMouseHook(ScrubMouseAt);
}

void OnDraw(ProjektInfo* p, QWidget* widget) {
  if (!p || !widget) return;
  ViewCanvas* c = CanvasFor(widget);
  // Drawing never starts inside a drawing of the same picture (the event
  // loop may run inside one): the window paints it whole afterwards.
  if (c->Painting()) {
    c->MarkStale();
    return;
  }
  if (p->pi_Name == "Undo") {
    // Before any painter is open: minimising resizes and so draws the
    // window on its own.
    if (auto* frame = static_cast<QWidget*>(p->pi_Frame); frame && !frame->isMinimized()) frame->showMinimized();
  }
  c->Resize(widget->width(), widget->height());
  c->ClearStale();
  p->pi_DC = c;
  p->pi_View = widget;
  LayoutProjektWindow(p, widget->width(), widget->height(), nullptr);
  c->Paint([&](QPainter& dc) {
    TileBackground(p, dc, {0, 0, c->Image().width(), c->Image().height()});
    DrawProjektOn(dc, p, nullptr);
  });
  UpdateProjektTitle(p, 1);
  if (IsRecording()) p->pi_Flags |= PIF_REDRAW;
}

void PaintProjektView(ProjektInfo* p, QWidget* widget, QPainter& screen, const QRect& area) {
  if (!p || !widget) return;
  ViewCanvas* c = CanvasFor(widget);
  if (c->Image().size() != widget->size() || p->pi_DC != c || c->Stale()) OnDraw(p, widget);
  screen.drawImage(area, c->Image(), area);
}

void ResizeProjektView(ProjektInfo* p, QWidget* widget) {
  if (!p || !widget) return;
  p->pi_View = widget;
  OnDraw(p, widget);
  widget->update();
}

void ActivateProjektView(ProjektInfo* p, bool full) {
  if (!p) return;
  if (p->pi_Kind == PROJEKT_PHYSICAL && TheSampleBase) TheSampleBase->sb_ActivePhysProjekt = p;
  if (full && Ui().GetWindowPlacement(p)) UpdateProjektTitle(p, 0);
  if (!(CurrentProjekt && IsProjektPlaying(CurrentProjekt))) {
    CurrentProjekt = p;
    if (p->pi_Kind == PROJEKT_VIRTUAL) SetMixerProjekt(p);
    std::string path;
    CmSendFileName(p, BuildPathTo(p->pi_Directory, p->pi_Name, path));
    ShowPlayRate(p);
    RefreshTimeDisplay();
  }
  // The click that completed a pending operation is no click in the window.
  if (full && CompletePendingProjektOperation(p)) SwallowNextClick();
}
