/*
 * Draws a picture button into an off-screen image and turns mouse input into events posted to the
 * parent. Setup chooses pictures, flags and label; the mouse handlers then update the state,
 * redraw at once and post a code. toggleState_ is the logical state and drawnPressed_ the look,
 * and the two may differ while the left button is held. Render goes by drawnPressed_ alone.
 */
#include "shell/ui/dib_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

QEvent::Type DibButtonCommand::EventType() {
  // The static registers the number once, so every event made here and every comparison by a
  // parent uses the same type.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

CDibButton::CDibButton(QWidget* parent, const QString& text) : QWidget(parent), text_(text) {
  // Qt no longer clears the background with this set, so paintEvent has to fill the whole widget,
  // including what lies beyond the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDibButton::Setup(const DibButtonSetup& s) {
  id_ = static_cast<uint16_t>(s.id);
  toggleState_ = false;
  toggle_ = s.flags & DIBBUTTON_TOGGLE;
  shadow_ = s.flags & DIBBUTTON_SHADOW;
  pictureSize_ = s.flags & DIBBUTTON_PICTURE_SIZE;
  // A picture that fails to load ends the setup early: the id and flags are already new, while
  // label, size and singlePicture_ stay as they were.
  if (!normal_.Load(s.normalPicture)) return;
  if (s.pressedPicture) {
    if (!pressed_.Load(s.pressedPicture)) return;
    singlePicture_ = false;
  } else {
    singlePicture_ = true;
  }
  if (!s.label.isEmpty()) {
    label_ = s.label;
    hasLabel_ = true;
  } else if (s.flags & DIBBUTTON_LABEL_FROM_TEXT) {
    label_ = text_;
    hasLabel_ = true;
  } else {
    hasLabel_ = false;
  }
  if (pictureSize_) resize(normal_.Width(), normal_.Height());
  updateGeometry();
  update();
}

void CDibButton::SetCheck(int state) {
  if (!toggle_) return;
  toggleState_ = state != 0;
  drawnPressed_ = toggleState_;
  update();
}

int CDibButton::GetCheck() const { return toggle_ ? (toggleState_ ? 1 : 0) : -1; }

int CDibButton::OnSetCheckMessage(uintptr_t state) {
  if (state == 0 || state == 1) SetCheck(static_cast<int>(state));
  return 0;
}

// A push button answers 0 here, where GetCheck answers -1.
int CDibButton::OnGetCheckMessage() const { return toggleState_ ? 1 : 0; }

int CDibButton::OnSetText(const QString& text) {
  label_ = text;
  update();
  return 1;
}

QRect CDibButton::ButtonRect() const {
  return pictureSize_ ? QRect(0, 0, normal_.Width(), normal_.Height()) : rect();
}

QSize CDibButton::sizeHint() const {
  return pictureSize_ ? QSize(normal_.Width(), normal_.Height()) : QWidget::sizeHint();
}

// Posted rather than sent, so the parent reacts from the event loop after the mouse handler has
// returned. Qt deletes the event once it is delivered.
void CDibButton::Post(int code) {
  if (QWidget* parent = parentWidget())
    QCoreApplication::postEvent(parent, new DibButtonCommand(id_, code, this));
}

void CDibButton::RepaintNow() {
  Render();
  repaint(ButtonRect());
}

void CDibButton::Render() {
  const QRect r = ButtonRect();
  if (r.isEmpty()) return;
  QImage img(r.size(), QImage::Format_RGB32);
  img.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter p(&img);
  if (drawnPressed_ && singlePicture_) {
    // The shift by one pixel leaves the top row and left column free for the dark edge.
    normal_.Paint(p, 1, 1);
    // A sunken edge: dark above and left, light below and right.
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(0, 0, r.width() - 1, 0);
    p.drawLine(0, 0, 0, r.height() - 1);
    p.setPen(Qt::white);
    p.drawLine(0, r.height() - 1, r.width() - 1, r.height() - 1);
    p.drawLine(r.width() - 1, 0, r.width() - 1, r.height() - 1);
  } else if (drawnPressed_) {
    pressed_.Paint(p, 0, 0);
  } else {
    normal_.Paint(p, 0, 0);
  }
  if (hasLabel_) {
    QFont f("DejaVu Sans");
    f.setPixelSize(14);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    const QFontMetrics m(f);
    const QSize text(m.horizontalAdvance(label_), m.height());
    // With a button 80 wide and a text 30 wide, x is 40 - 15 = 25: the black text starts at 24 and
    // the white shadow at 25. Pressed, both move one pixel right and down.
    int x = r.width() / 2 - text.width() / 2;
    int y = r.height() / 2 - text.height() / 2;
    if (drawnPressed_) ++x, ++y;
    if (shadow_) {
      p.setPen(Qt::white);
      p.drawText(QRect(QPoint(x, y), text), Qt::AlignLeft | Qt::AlignTop, label_);
    }
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(x - 1, y - 1), text), Qt::AlignLeft | Qt::AlignTop, label_);
  }
  p.end();
  buffer_ = img;
}

void CDibButton::paintEvent(QPaintEvent*) {
  Render();
  QPainter p(this);
  p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
  p.drawImage(ButtonRect().topLeft(), buffer_);
}

void CDibButton::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (!Inside(at)) return;
  if (e->button() == Qt::LeftButton) {
    grabMouse();
    leftHeld_ = true;
    drawnPressed_ = true;
    RepaintNow();
  } else if (e->button() == Qt::RightButton) {
    grabMouse();
    rightHeld_ = true;
  }
}

// Qt sends this in place of the second press, so it repeats the press work. A double click inside
// therefore posts 0, 5 and 0 again, the last from the second release.
void CDibButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !Inside(e->position().toPoint())) return;
  grabMouse();
  leftHeld_ = true;
  drawnPressed_ = true;
  RepaintNow();
  Post(5);
}

void CDibButton::mouseReleaseEvent(QMouseEvent* e) {
  const bool inside = Inside(e->position().toPoint());
  if (e->button() == Qt::LeftButton && leftHeld_) {
    releaseMouse();
    leftHeld_ = false;
    // Released inside, a toggle that was off turns on and stays drawn pressed; released outside,
    // it goes back to the look of its unchanged state.
    if (toggle_) {
      if (inside) toggleState_ = !toggleState_;
      drawnPressed_ = toggleState_;
    } else {
      drawnPressed_ = false;
    }
    RepaintNow();
    if (inside) Post(0);
  } else if (e->button() == Qt::RightButton && rightHeld_) {
    releaseMouse();
    rightHeld_ = false;
    if (inside) Post(2);
  }
}
