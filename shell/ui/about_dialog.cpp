/*
 * Draws the logo into an image buffer and animates it by inverting single pixels there from a
 * message timer. An expose restores the buffer and starts the timer; each tick then runs two
 * steps, and each step inverts one row of dots and asks for a repaint of just those pixels. The
 * sweep's position lives in the dialog, the pixels in the button, so redrawing the logo does not
 * reset the sweep.
 */
#include "shell/ui/about_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <cmath>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QString kProgramName = QStringLiteral("Tessaroven");
}  // namespace

// The width comes to 186 - 72 - 6 = 108 pixels, which is what TitleFont measures the name against.
QRect LogoButton::TitleRect() { return {72, 18, kWidth - 72 - 6, 30}; }

QFont LogoButton::TitleFont() {
  QFont f("DejaVu Sans");
  f.setBold(true);
  // Whatever the machine's fonts measure, the name is not cut.
  for (int pixels = 22; pixels > 8; --pixels) {
    // Sizes run from 22 down to 9 and the first that fits is kept; when none fits, 9 remains.
    f.setPixelSize(pixels);
    if (QFontMetrics(f).horizontalAdvance(kProgramName) <= TitleRect().width()) break;
  }
  return f;
}

LogoButton::LogoButton(QWidget* parent) : QPushButton(parent) {
  setObjectName(SmallDialog::IdName(113));
  setFixedSize(kWidth, kHeight);
  setFlat(true);
  shown_ = Picture(0);
}

QImage LogoButton::Picture(int which) {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kHeight);
  const bool disabled = which == 3;
  sky.setColorAt(0, disabled ? QColor(200, 200, 200) : QColor(28, 52, 96));
  sky.setColorAt(1, disabled ? QColor(160, 160, 160) : QColor(70, 120, 190));
  p.fillRect(img.rect(), sky);
  // A waveform swelling from the left, the program's mark.
  QPainterPath wave;
  wave.moveTo(8, 36);
  for (int x = 8; x < 70; ++x) {
    const double amp = (x - 8) * 0.4;
    wave.lineTo(x, 36 - amp * std::sin(x * 0.55));
  }
  p.setPen(QPen(disabled ? QColor(120, 120, 120) : QColor(250, 200, 60), 2));
  p.drawPath(wave);
  p.setFont(TitleFont());
  p.setPen(disabled ? QColor(110, 110, 110) : Qt::white);
  const int push = which == 1 ? 1 : 0;
  p.drawText(TitleRect().translated(push, push), Qt::AlignLeft | Qt::AlignVCenter, kProgramName);
  if (which == 1) {
    // A 2 pixel pen is centred on its line, so the inset of 1 keeps the whole frame inside the
    // image.
    p.setPen(QPen(QColor(0, 0, 0), 2));
    p.drawRect(img.rect().adjusted(1, 1, -1, -1));
  }
  if (which == 2) {
    p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
    p.drawRect(img.rect().adjusted(3, 3, -4, -4));
  }
  return img;
}

void LogoButton::InvertPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= shown_.width() || y >= shown_.height()) return;
  // The mask flips red, green and blue and leaves the top byte alone: 0xFFFAC83C becomes
  // 0xFF0537C3, and a second call brings it back.
  shown_.setPixel(x, y, shown_.pixel(x, y) ^ 0x00FFFFFF);
  update(x, y, 1, 1);
}

void LogoButton::Restore() {
  // The order decides when states overlap: disabled wins over down, and down over focused.
  shown_ = Picture(!isEnabled() ? 3 : isDown() ? 1 : hasFocus() ? 2 : 0);
  update();
}

void LogoButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, shown_);
}

CAboutBoxDlg::CAboutBoxDlg(QWidget* parent) : SmallDialog("About Tessaroven...", parent) {
  logo_ = new LogoButton(this);
  AddWidget(logo_);
  const char* lines[] = {"Tessaroven 0.1",
                         "A multitrack recorder, editor and CD mastering program for Linux.",
                         "Built with Qt, PortAudio and the GNU C++ library, each under its own licence."};
  for (const char* line : lines) AddWidget(new QLabel(line, this));
  AddClosing(kIdOk, "OK");
  // The handler captures this, so the registration must not outlive the dialog; the timer itself
  // starts in OnExpose.
  timerWindow_ = RegisterMsgWindow([this](const Message& m) {
    if (m.msg == WM_TIMER && m.wParam == 1) Tick();
  });
}

CAboutBoxDlg::~CAboutBoxDlg() {
  KillMsgTimer(timerWindow_, 1);
  UnregisterMsgWindow(timerWindow_);
}

void CAboutBoxDlg::OnExpose() {
  // Each expose restarts the one timer; the logo is drawn afresh, and the
  // sweep goes on where it was.
  logo_->Restore();
  SetMsgTimer(timerWindow_, 1, 10);
}

void CAboutBoxDlg::Step() {
  // Rows 0 to 70 make one sweep, and shifts 0 to 5 move its 11 dots across columns 0 to 55. Shift
  // 5 meets columns 5 to 50 of shift 0 again and turns those back; after twelve sweeps every dot
  // has been inverted an even number of times.
  if (row_ > 70) {
    row_ = 0;
    if (++shift_ > 5) shift_ = 0;
  }
  for (int k = 0; k <= 50; k += 5) logo_->InvertPixel(k + shift_, row_);
  ++row_;
}

void CAboutBoxDlg::Tick() {
  // A sweep has 71 rows, an odd number, so a new one can begin between these two calls.
  Step();
  Step();
}

void ShowAboutBox() {
  CAboutBoxDlg d;
  RunModal(d);
}
