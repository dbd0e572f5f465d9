/*
 * Edits a fade's start, end and curve values in a modal dialog that redraws the resulting curve on
 * each change. Buttons, faders and typed text all end in Set, which writes the record, brings the
 * other controls into line and redraws the image that paintEvent copies to the window. The record
 * is therefore changed while the dialog is open, so RunFadeDialogWindow hands it a working copy.
 * Accepting reads the edits once more and closes only if all three pass their checks.
 */
#include "effects/ui/fade_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "effects/ui/dialog_parts.h"

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 440;

// Auto default is switched off so that Enter goes to OK even when one of these buttons has the
// focus; the constructor turns it back on for OK alone.
QPushButton* Button(QWidget* parent, int id, const char* text, int x, int y, int w = 44) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, 24);
  return b;
}

// Leaves v untouched when the text is no int, so callers must test the result before using it.
bool ParseInt(const QString& text, int32_t& v) {
  bool ok = false;
  const int parsed = text.trimmed().toInt(&ok);
  if (ok) v = parsed;
  return ok;
}

}  // namespace

// Joins 401 points with 400 one pixel steps, so FadePlot has to fill indexes 0 to 400. Only the
// plot rectangle is cleared; the rest of the image keeps its background.
void DrawFadeCurve(QImage& image, int32_t startPercent, int32_t endPercent, int32_t curve) {
  QPainter dc(&image);
  dc.setPen(Qt::black);
  dc.setBrush(Qt::black);
  dc.drawRect(kFadePlotLeft, kFadePlotTop, kFadePlotRight - kFadePlotLeft, kFadePlotBottom - kFadePlotTop);
  dc.setPen(QPen(QColor(0, 255, 0), 1));
  const FadePlotPoints y = FadePlot(startPercent, endPercent, curve);
  for (int i = 1; i <= 400; ++i) dc.drawLine(kFadePlotLeft + i - 1, y[i - 1], kFadePlotLeft + i, y[i]);
}

CFadeDlg::CFadeDlg(FadeDialogRecord& record, QWidget* parent)
    : QDialog(parent), record_(record), image_(kWidth, kHeight, QImage::Format_RGB32) {
  setObjectName("115");
  setWindowTitle("Fade In/Out");
  setFixedSize(kWidth, kHeight);
  image_.fill(palette().window().color());

  // The offset shifts a value onto the fader's 0..200 range: levels use 0, the curve's -100..100
  // needs 100.
  auto makeValue = [&](int editId, int faderId, int x, const char* group, int offset, int32_t FadeDialogRecord::*m) {
    auto* box = new QGroupBox(group, this);
    box->setGeometry(x, 4, 130, 176);
    if (editId == 143) box->setObjectName("144");
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(editId));
    edit->setGeometry(x + 10, 28, 60, 24);
    auto* fader = new QScrollBar(Qt::Vertical, this);
    fader->setObjectName(QString::number(faderId));
    fader->setGeometry(x + 100, 24, 20, 150);
    fader->setRange(0, 200);
    return Value{edit, fader, offset, m};
  };
  values_[0] = makeValue(134, 137, 8, "Fade Start in %", 0, &FadeDialogRecord::startPercent);
  values_[1] = makeValue(131, 128, 146, "Fade End in %", 0, &FadeDialogRecord::endPercent);
  values_[2] = makeValue(143, 140, 284, "Fade Curve", 100, &FadeDialogRecord::curve);

  struct Preset {
    int id;
    const char* text;
    int value;
    int x, y;
  };
  const Preset starts[] = {{138, "0", 0, 18, 60}, {136, "50", 50, 18, 90}, {135, "100", 100, 18, 120}};
  const Preset ends[] = {{139, "0", 0, 156, 60}, {130, "50", 50, 156, 90}, {129, "100", 100, 156, 120}};
  const Preset curves[] = {{142, "Linear", 0, 294, 60}, {145, "Log.", -100, 294, 90}, {141, "Exp.", 100, 294, 120}};
  for (const Preset& p : starts)
    connect(Button(this, p.id, p.text, p.x, p.y), &QPushButton::clicked, this, [this, v = p.value] {
      Set(values_[0], v, true);
    });
  for (const Preset& p : ends)
    connect(Button(this, p.id, p.text, p.x, p.y), &QPushButton::clicked, this, [this, v = p.value] {
      Set(values_[1], v, true);
    });
  for (const Preset& p : curves)
    connect(Button(this, p.id, p.text, p.x, p.y, 60), &QPushButton::clicked, this, [this, v = p.value] {
      Set(values_[2], v, true);
    });
  connect(Button(this, 3, "Fade &In", 18, 190, 80), &QPushButton::clicked, this, [this] {
    Set(values_[0], 0, true);
    Set(values_[1], 100, true);
  });
  connect(Button(this, 4, "Fade &Out", 106, 190, 80), &QPushButton::clicked, this, [this] {
    Set(values_[0], 100, true);
    Set(values_[1], 0, true);
  });
  auto* ok = Button(this, 1, "OK", 270, 190, 70);
  auto* cancel = Button(this, 2, "Cancel", 350, 190, 70);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The handlers keep references to the elements of values_, so these must stay in place as long
  // as the dialog lives.
  for (Value& v : values_) {
    connect(v.edit, &QLineEdit::textEdited, this, [this, &v] { Edited(v); });
    connect(v.fader, &QScrollBar::valueChanged, this, [this, &v](int position) {
      // A vertical scroll bar has its minimum at the top, hence the inversion: position 50 gives
      // 150 for a level and 200 - 50 - 100 = 50 for the curve.
      if (!moving_) Set(v, 200 - position - v.offset, true);
    });
    Set(v, record_.*v.member, true);
  }
}

// The value into the record, its fader and (unless typed there) its edit;
// the curve follows.
void CFadeDlg::Set(Value& v, int32_t value, bool writeEdit) {
  record_.*v.member = value;
  // setValue emits valueChanged at once; without this flag the handler would call Set again with
  // the clamped position and overwrite the text being typed.
  moving_ = true;
  // The sum is 64 bit so a huge typed number can't overflow. A typed level of 300 puts the fader
  // at 0, its top, while the record keeps 300 until accept checks it.
  v.fader->setValue(200 - static_cast<int>(std::clamp<int64_t>(int64_t{value} + v.offset, 0, 200)));
  if (writeEdit) v.edit->setText(QString::number(value));
  moving_ = false;
  DrawCurve();
}

// Unfinished text such as a lone minus sign is ignored, leaving the record and the curve at the
// last number. The edit isn't rewritten, which would disturb the typing.
void CFadeDlg::Edited(Value& v) {
  int32_t value;
  if (ParseInt(v.edit->text(), value)) Set(v, value, false);
}

void CFadeDlg::DrawCurve() {
  DrawFadeCurve(image_, record_.startPercent, record_.endPercent, record_.curve);
  update();
}

void CFadeDlg::paintEvent(QPaintEvent*) {
  QPainter dc(this);
  dc.drawImage(0, 0, image_);
}

void CFadeDlg::accept() {
  // Every edit's text must be a number in its range.
  for (Value& v : values_) {
    int32_t value = 0;
    const bool curve = v.member == &FadeDialogRecord::curve;
    if (!ReadIntField(v.edit, curve ? -100 : 0, curve ? 100 : 200, &value)) return;
    if (!(curve ? FadeDialogRecord::CurveValid(value) : FadeDialogRecord::LevelValid(value)))
      return SelectField(v.edit);
    record_.*v.member = value;
  }
  QDialog::accept();
}

bool RunFadeDialogWindow(FadeDialogRecord& record) {
  // Copied back only on OK, so Cancel leaves the caller's record as it was.
  FadeDialogRecord working = record;
  CFadeDlg dialog(working, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  record = working;
  return true;
}
