#pragma once
// The About box: the program's texts and its logo as a button over which a
// sweep of inverted dots runs, two rows every 10 ms, each sweep one column
// further right. ui thread.
#include <QImage>
#include <QPushButton>

#include "platform/msg/msg.h"
#include "shell/ui/small_dialog.h"

// The logo button: its four pictures (up, down, focused, disabled) are drawn
// here; what it shows is a buffer the animation inverts dots in, which an
// expose puts back to the picture.
class LogoButton : public QPushButton {
  Q_OBJECT
 public:
  explicit LogoButton(QWidget* parent = nullptr);
  static constexpr int kWidth = 186;
  static constexpr int kHeight = 73;
  // Picture 0 up, 1 down, 2 focused, 3 disabled.
  static QImage Picture(int which);
  // Where the program's name stands in the pictures, and the largest font
  // (up to 22 pixels, bold) in which it fits there whole.
  static QRect TitleRect();
  static QFont TitleFont();
  const QImage& Shown() const { return shown_; }
  void InvertPixel(int x, int y);
  // Back to the picture of the button's state (the expose of the button).
  void Restore();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage shown_;
};

class CAboutBoxDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CAboutBoxDlg(QWidget* parent = nullptr);
  ~CAboutBoxDlg() override;
  LogoButton* Logo() const { return logo_; }
  // One animation tick: two rows of dots.
  void Tick();

 protected:
  void OnExpose() override;

 private:
  void Step();
  LogoButton* logo_;
  MsgWindow timerWindow_ = 0;
  int row_ = 0;
  int shift_ = 0;
};

void ShowAboutBox();
