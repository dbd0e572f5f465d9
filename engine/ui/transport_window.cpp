// The Transport window: seven buttons drawn into a back buffer in the
// track-header style, pressed with the mouse; keys go to the frame's
// shortcuts first, then to the current project as if typed in its window.
#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QWidget>

#include "engine/transport/state.h"
#include "engine/transport/transport.h"
#include "engine/ui/transport_windows.h"
#include "engine/ui/transport_windows_internal.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "shell/services/projekt_keys.h"
#include "shell/services/shortcuts.h"
#include "view/ui/draw/vip_draw.h"

namespace {

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. Reading it as an RGB
// hex value would swap red and blue.
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The bits add up: a key with Shift and Ctrl held gives 0x1 | 0x4 | 0x8 = 0xD.
uint8_t KeyFlagsOf(const QKeyEvent* e) {
  uint8_t flags = 0x1;  // a virtual key
  if (e->modifiers() & Qt::ShiftModifier) flags |= 0x4;
  if (e->modifiers() & Qt::ControlModifier) flags |= 0x8;
  return flags;
}

class CTransportDlg;
// The one open Transport window, or null. The constructor sets it and the destructor clears it;
// the window deletes itself on close, so nobody else may delete it.
CTransportDlg* g_transport = nullptr;

class CTransportDlg final : public QWidget {
 public:
  explicit CTransportDlg(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("Transport");
    setWindowTitle("Transport");
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    // The rules name the button that changed, but the whole picture is drawn again whichever it
    // was.
    rules_.redraw = [this](int) { Redraw(); };
    const TransportRect r = TransportPlacement();
    // An empty or tiny stored rectangle still gives a usable window: left 100 and right 100 become
    // a width of 60.
    const int w = std::max(r.right - r.left, 60), h = std::max(r.bottom - r.top, 30);
    setGeometry(r.left, r.top, w, h);
    g_transport = this;
  }
  ~CTransportDlg() override {
    if (g_transport == this) g_transport = nullptr;
  }
  TransportRules& Rules() { return rules_; }
  const QImage& Picture() const { return image_; }
  // The right and bottom edges lie one past the window: left 10 and width 200 give 210, where
  // QRect::right() would say 209. The constructor subtracts the same way, so a stored size comes
  // back unchanged. A minimised or maximised window reports its normal place.
  TransportRect Place() const {
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  }

 protected:
  // The layout must come before the drawing, which reads the button rectangles. Qt sends a resize
  // event before a window first shows, so this also makes the first picture.
  void resizeEvent(QResizeEvent*) override {
    rules_.Layout(width(), height());
    Redraw();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) rules_.LeftButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) rules_.LeftButtonUp();
  }
  // Keys are offered to the frame here, ahead of QWidget::event, which would otherwise use some of
  // them itself, such as Tab for moving the focus.
  bool event(QEvent* e) override {
    // The frame's shortcuts work here as in the frame.
    if (e->type() == QEvent::KeyPress && OfferFrameKey(static_cast<QKeyEvent*>(e))) return true;
    return QWidget::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // A key with no code (0), or no current project, sends nothing; the event still counts as
    // handled.
    if (uint16_t key = TransportVirtualKey(e); key && CurrentProjekt) ProjektKeyDown(CurrentProjekt, key, KeyFlagsOf(e));
    e->accept();
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    // Qt reports a held key as repeated release and press pairs. Passing those releases on would
    // tell the project that the key was let go while it is still down.
    if (e->isAutoRepeat()) return;
    if (uint16_t key = TransportVirtualKey(e); key && CurrentProjekt) ProjektKeyUp(CurrentProjekt, key, KeyFlagsOf(e));
    e->accept();
  }
  void closeEvent(QCloseEvent* e) override {
    // Stored while the window still exists; closing deletes it.
    StoreTransportPlacement(Place(), true);
    QWidget::closeEvent(e);
  }

 private:
  void Redraw() {
    // The buffer always has the window's size. A window without area gives a null image, on which
    // no painter can work, hence the return below.
    if (image_.size() != size()) image_ = QImage(size(), QImage::Format_RGB32);
    if (image_.isNull()) return;
    QPainter dc(&image_);
    dc.fillRect(image_.rect(), FromColorref(TheSettings.Window));
    for (int i = 0; i < kTransportButtons; ++i) {
      const HeaderButton& b = rules_.Button(i);
      // The button's face goes first, since its symbol is painted on top of it.
      DrawHeaderButton(dc, b, nullptr);
      const TransportSymbol s = TransportButtonSymbol(b, i);
      const QColor c = FromColorref(s.color);
      dc.setPen(c);
      dc.setBrush(c);
      for (int k = 0; k < s.shapes; ++k) {
        const TransportShape& sh = s.shape[k];
        if (sh.kind == TransportShape::kPolygon) {
          QPolygon poly;
          for (int n = 0; n < sh.points; ++n) poly << QPoint(sh.x[n], sh.y[n]);
          dc.drawPolygon(poly);
        } else {
          // QRect counts its second corner as inside, so the far edge is taken back by one: x from
          // 10 to 20 makes a rectangle 10 wide.
          const QRect r(QPoint(sh.x[0], sh.y[0]), QPoint(sh.x[1] - 1, sh.y[1] - 1));
          if (sh.kind == TransportShape::kRect) dc.drawRect(r);
          else dc.drawEllipse(r);
        }
      }
    }
    update();
  }

  TransportRules rules_;
  QImage image_;
};

}  // namespace

// A visible main window wins; a hidden one is the fallback, for instance before the frame is first
// shown.
QWidget* FrameWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

// Does nothing when the window is already open. The state is set after show(), when the buttons
// have been laid out, and must be set here because earlier play and stop notices found no window.
void OpenTransportWindowNow() {
  if (g_transport) return;
  auto* w = new CTransportDlg(FrameWindow());
  w->show();
  if (CurrentProjekt && IsProjektPlayingNow(CurrentProjekt)) w->Rules().ShowPlayState(CurrentProjekt);
  else w->Rules().ShowStopped();
}

int IsTransportOpenNow(int store) {
  if (!g_transport) return 0;
  if (store) StoreTransportPlacement(g_transport->Place(), true);
  return 1;
}

// These pointers lead into the window and die with it, so callers must fetch them again and not
// keep them.
QWidget* TransportWindow() { return g_transport; }
TransportRules* TransportWindowRules() { return g_transport ? &g_transport->Rules() : nullptr; }
const QImage* TransportPicture() { return g_transport ? &g_transport->Picture() : nullptr; }

// Translates to Windows virtual-key codes; F5, for example, is 0x70 + 4 = 0x74. Return and the
// keypad's Enter share one code, and 0 means that the key has none here.
uint16_t TransportVirtualKey(const QKeyEvent* e) {
  const int key = e->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    default: return 0;
  }
}
