#include "view/ui/widget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <QApplication>
#include <algorithm>
#include <QCursor>
#include <QWheelEvent>
#include <utility>

#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/projfile/session.h"
#include "model/soundfile/openfile.h"
#include "model/state/state.h"
#include "platform/ui/services.h"
#include "view/keys.h"
#include "view/mouse.h"
#include "view/redraw.h"
#include "view/services/play.h"
#include "view/ui/view.h"

namespace {

// The key flags of a mouse message: Shift 0x4, Ctrl 0x8, right button 0x2.
uint32_t KeyFlags(const QMouseEvent* e) {
  uint32_t f = 0;
  if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFTKEY;
  if (e->modifiers() & Qt::ControlModifier) f |= MK_CTRLKEY;
  if (e->buttons() & Qt::RightButton) f |= MK_RIGHTBUTTON;
  return f;
}

// The point in section coordinates of the project's window.
void SectionPoint(const ProjektInfo* p, QPoint pt, int32_t* x, int32_t* y) {
  *x = pt.x();
  *y = pt.y();
  if (IsVertical(p)) std::swap(*x, *y);
}

// During a drag that may end elsewhere: the project window under the mouse
// and the point in it (the own window when none).
ProjektViewWidget* TargetUnder(ProjektViewWidget* self, const QPointF& global, QPoint* local) {
  const QPoint g = global.toPoint();
  for (QWidget* w = QApplication::widgetAt(g); w; w = w->parentWidget())
    if (auto* view = dynamic_cast<ProjektViewWidget*>(w)) {
      *local = view->mapFromGlobal(g);
      return view;
    }
  *local = self->mapFromGlobal(g);
  return self;
}

struct HoverState {
  void (*hook)() = nullptr;
  bool done = false;
  void (*popup)(ProjektInfo*, const char*, QPoint) = nullptr;
};
HoverState g_hover;
void ResetHover() { g_hover = HoverState{}; }
const bool kRegistered = RegisterStateReset(&ResetHover);

// The project a move or release goes to (the one under the mouse during a
// drag that may end elsewhere) and the point in its section coordinates.
ProjektInfo* DragTarget(ProjektViewWidget* self, const QMouseEvent* e, int32_t* x, int32_t* y) {
  QPoint local = e->position().toPoint();
  ProjektViewWidget* target = CrossWindowDragActive() ? TargetUnder(self, e->globalPosition(), &local) : self;
  ProjektInfo* p = target->Projekt();
  if (p) SectionPoint(p, local, x, y);
  return p;
}

Qt::CursorShape ShapeOf(MouseCursor c) {
  switch (c) {
    case MouseCursor::SizeWE: return Qt::SizeHorCursor;
    case MouseCursor::SizeNS: return Qt::SizeVerCursor;
    case MouseCursor::Pencil: return Qt::CrossCursor;
    case MouseCursor::ObjectHand: return Qt::OpenHandCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

ProjektViewWidget::ProjektViewWidget(ProjektInfo* projekt, QWidget* parent)
    : QWidget(parent), projekt_(projekt) {
  setFocusPolicy(Qt::StrongFocus);
  // The back buffer covers every pixel; nothing is to be erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves without a button show the track under the mouse and the cursor shape.
  setMouseTracking(true);
  setAcceptDrops(true);
}

void ProjektViewWidget::paintEvent(QPaintEvent* event) {
  QPainter screen(this);
  PaintProjektView(projekt_, this, screen, event->rect());
}

void ProjektViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeProjektView(projekt_, this);
}

void ProjektViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  ActivateProjektView(projekt_, true);
}

void ProjektViewWidget::mousePressEvent(QMouseEvent* event) {
  // A click into a window that has the focus already activates nothing anew.
  if (!hasFocus()) ActivateProjektView(projekt_, false);
  if (event->button() == Qt::MiddleButton) {
    if (projekt_) EngineTogglePlay(projekt_, 0);
    event->accept();
    return;
  }
  if (!projekt_) return QWidget::mousePressEvent(event);
  int32_t x, y;
  SectionPoint(projekt_, event->position().toPoint(), &x, &y);
  if (event->button() == Qt::LeftButton) {
    ProjektLButtonDown(projekt_, x, y, KeyFlags(event));
  } else if (event->button() == Qt::RightButton) {
    if (!ProjektRButtonDown(projekt_, x, y, KeyFlags(event)) && g_hover.popup) {
      int32_t w = width(), h = height();
      if (IsVertical(projekt_)) std::swap(w, h);
      if (const char* menu = ProjektPopupMenuName(projekt_, w, h, x, y))
        g_hover.popup(projekt_, menu, event->globalPosition().toPoint() - QPoint(10, 22));
    }
  }
  event->accept();
}

void SetFirstViewHoverHook(void (*hook)()) { g_hover.hook = hook; }
void SetProjektPopupHook(void (*hook)(ProjektInfo*, const char*, QPoint)) { g_hover.popup = hook; }

void ProjektViewWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!projekt_) return;
  if (!g_hover.done) {
    // Once per run, not once per window.
    g_hover.done = true;
    if (g_hover.hook) g_hover.hook();
  }
  int32_t x, y;
  ProjektInfo* p = DragTarget(this, event, &x, &y);
  if (!p) return;
  ProjektMouseMove(p, x, y, KeyFlags(event));
  if (!(event->buttons() & Qt::LeftButton)) setCursor(ShapeOf(CursorShapeAt(p, x, y)));
  event->accept();
}

void ProjektViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!projekt_) return;
  int32_t x, y;
  ProjektInfo* p = DragTarget(this, event, &x, &y);
  if (!p) return;
  if (event->button() == Qt::LeftButton) ProjektLButtonUp(p, x, y, KeyFlags(event));
  else if (event->button() == Qt::RightButton) ProjektRButtonUp(p, KeyFlags(event));
  event->accept();
}

void ProjektViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!projekt_) return;
  int32_t x, y;
  SectionPoint(projekt_, event->position().toPoint(), &x, &y);
  if (event->button() == Qt::LeftButton) ProjektLButtonDblClk(projekt_, x, y);
  else if (event->button() == Qt::RightButton) ProjektRButtonDblClk(projekt_, x, y, KeyFlags(event));
  event->accept();
}

void ProjektViewWidget::wheelEvent(QWheelEvent* event) {
  if (!projekt_) return;
  // Shift and Ctrl as the keyboard holds them at this moment.
  constexpr int kVkShift = 0x10, kVkControl = 0x11;
  ProjektMouseWheel(projekt_, event->angleDelta().y(), Ui().IsKeyDown(kVkShift), Ui().IsKeyDown(kVkControl));
  event->accept();
}

namespace {
// The virtual key of a key event, for the keys a project window knows.
int VirtualKeyOfEvent(const QKeyEvent* e) {
  if (e->key() == Qt::Key_0 && (e->modifiers() & Qt::KeypadModifier)) return VK_NUMPAD0_KEY;
  switch (e->key()) {
    case Qt::Key_Space: return VK_SPACE_KEY;
    case Qt::Key_Insert: return VK_INSERT_KEY;
    case Qt::Key_K: return VK_K_KEY;
    default: return e->key();
  }
}
bool MouseIn(ProjektViewWidget* w, int32_t* x, int32_t* y) {
  const QPoint m = w->mapFromGlobal(QCursor::pos());
  if (!w->rect().contains(m)) return false;
  SectionPoint(w->Projekt(), m, x, y);
  return true;
}
}  // namespace

void ProjektViewWidget::keyPressEvent(QKeyEvent* event) {
  if (!projekt_) return QWidget::keyPressEvent(event);
  const int vk = VirtualKeyOfEvent(event);
  int32_t x = 0, y = 0;
  const bool mouse = MouseIn(this, &x, &y);
  ProjektKeyDown(projekt_, vk, 1, event->isAutoRepeat() ? KEY_REPEAT : 0, mouse, x, y);
  if (vk == VK_SPACE_KEY || vk == VK_INSERT_KEY || vk == VK_NUMPAD0_KEY || vk == VK_K_KEY) event->accept();
  else QWidget::keyPressEvent(event);
}

void ProjektViewWidget::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats as release and press pairs: only the last release counts.
  if (!projekt_ || event->isAutoRepeat()) return QWidget::keyReleaseEvent(event);
  const bool wasScrubbing = ScrubbingActive();
  ProjektKeyUp(projekt_, VirtualKeyOfEvent(event), 1, 0);
  if (wasScrubbing && !ScrubbingActive()) unsetCursor();
  QWidget::keyReleaseEvent(event);
}

bool ProjektViewWidget::DropPlace(QPoint at, int* track, int32_t* sample) const {
  if (!projekt_ || projekt_->pi_Kind != PROJEKT_VIRTUAL) return false;
  int32_t x, y;
  SectionPoint(projekt_, at, &x, &y);
  ViewSection* s = FindViewSectionAt(projekt_, x, y);
  *track = FindTrackAt(projekt_, x, y);
  if (!s || *track < 0) return false;
  *sample = std::max(XToSample(s, x), 0);
  return true;
}

void ProjektViewWidget::dragEnterEvent(QDragEnterEvent* event) {
  int track;
  int32_t sample;
  // Ignored, the drag goes on to the frame, which opens the files.
  if (event->mimeData()->hasUrls() && DropPlace(event->position().toPoint(), &track, &sample))
    event->acceptProposedAction();
  else
    event->ignore();
}

void ProjektViewWidget::dragMoveEvent(QDragMoveEvent* event) {
  int track;
  int32_t sample;
  if (DropPlace(event->position().toPoint(), &track, &sample))
    event->acceptProposedAction();
  else
    event->ignore();
}

void ProjektViewWidget::dropEvent(QDropEvent* event) {
  int track;
  int32_t sample;
  if (!DropPlace(event->position().toPoint(), &track, &sample)) return event->ignore();
  event->acceptProposedAction();
  ProjektInfo* vip = projekt_;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) continue;
    // Opened as its own window minimised, as a source of a VIP opens; a
    // file that is no physical project (a VIP) opens as it would anywhere.
    ProjektInfo* opened = OpenProjektByName(url.toLocalFile().toStdString(), 0, 1);
    if (!opened || opened->pi_Kind != PROJEKT_PHYSICAL) continue;
    // Several files one after the other on the track.
    if (InsertOpenedIntoVIPAt(opened, vip, sample, track)) sample = static_cast<int32_t>(
        std::min<int64_t>(int64_t{sample} + opened->pi_Size, INT32_MAX));
  }
}
