#pragma once
// A push or toggle button drawn from one or two of the program's pictures
// with an optional centred label, painted through a buffer of its own. It
// tells its parent about clicks by posting a DibButtonCommand event: code 0
// for a click released inside, 5 for a double click, 2 for a right click.
// ui thread.
#include <QEvent>
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

#include "shell/ui/dib.h"

constexpr int DIBBUTTON_TOGGLE = 1;
constexpr int DIBBUTTON_LABEL_FROM_TEXT = 2;
constexpr int DIBBUTTON_SHADOW = 4;
constexpr int DIBBUTTON_PICTURE_SIZE = 8;

struct DibButtonSetup {
  int id = 0;
  int normalPicture = 0;
  int pressedPicture = 0;  // 0: one picture, pressed it sits one pixel in
  QString label;
  int flags = 0;
};

// What the button posts to its parent.
class DibButtonCommand : public QEvent {
 public:
  static QEvent::Type EventType();
  DibButtonCommand(int id, int code, QWidget* button)
      : QEvent(EventType()), id(id), code(code), button(button) {}
  int id;
  int code;
  QWidget* button;
};

class CDibButton : public QWidget {
  Q_OBJECT
 public:
  // text: the control's own text, which flag 2 takes as the label.
  explicit CDibButton(QWidget* parent, const QString& text = QString());

  void Setup(const DibButtonSetup& setup);
  // Toggle buttons only: the state and the look.
  void SetCheck(int state);
  // The toggle state; -1 for a push button.
  int GetCheck() const;

  // The button's messages.
  int OnSetCheckMessage(uintptr_t state);  // BM_SETCHECK: 0 or 1, else ignored
  int OnGetCheckMessage() const;           // BM_GETCHECK: 1 when the toggle state is set
  int OnSetText(const QString& text);      // WM_SETTEXT: the label

  bool DrawnPressed() const { return drawnPressed_; }
  // The picture as last painted.
  const QImage& Buffer() const { return buffer_; }
  QRect ButtonRect() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void Post(int code);
  void RepaintNow();
  void Render();
  bool Inside(const QPoint& p) const { return ButtonRect().contains(p); }

  bool leftHeld_ = false;
  bool rightHeld_ = false;
  bool drawnPressed_ = false;
  bool hasLabel_ = false;
  bool toggleState_ = false;
  bool singlePicture_ = true;
  bool toggle_ = false;
  bool shadow_ = false;
  bool pictureSize_ = false;
  QImage buffer_;
  CDIB normal_;
  CDIB pressed_;
  QString label_;
  QString text_;
  uint16_t id_ = 0;
};
