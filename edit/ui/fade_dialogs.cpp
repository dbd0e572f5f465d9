/*
 * Lays out the two fade windows at fixed pixel positions and keeps the scroll bar, text field and
 * preview of each curve in step with the controls object, which holds the values. Input goes to
 * that object first; the widgets are then set from its answers and the preview is redrawn into
 * image_, which paintEvent copies to the window. CFadeCurveDlg builds the two curve sides, and the
 * derived constructors add their own controls and finish with Refresh, which fills in the first
 * values. The arrays fields_ and bars_ are indexed by the fadeIn flag: 0 is the fade-out, 1 the
 * fade-in.
 */
#include "edit/ui/fade_dialogs.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Size of both the window and the back buffer; they must agree, as the image is painted unscaled
// at 0,0.
constexpr int kWidth = 400;
constexpr int kHeight = 420;

}  // namespace

void DrawFadePreview(QImage& image, const FadePreview& p) {
  QPainter dc(&image);
  dc.setCompositionMode(QPainter::CompositionMode_Source);
  dc.setBackgroundMode(Qt::TransparentMode);
  dc.setPen(QColor(0, 128, 0));
  dc.setBrush(Qt::black);
  // A one pixel pen covers one pixel more than the given width and height, hence the - 1: left 10
  // and right 110 fill the columns 10 to 109. The black brush also wipes the curves of the
  // previous drawing.
  dc.drawRect(p.left, p.top, p.right - p.left - 1, p.bottom - p.top - 1);
  dc.setPen(QColor(0, 255, 0));
  // The points are joined pairwise from the second on, so a curve with none or one draws nothing.
  for (const PreviewCurve& c : p.curves)
    for (size_t i = 1; i < c.points.size(); ++i)
      dc.drawLine(c.points[i - 1].first, c.points[i - 1].second, c.points[i].first, c.points[i].second);
}

CFadeCurveDlg::CFadeCurveDlg(FadeCurveControls& controls, bool crossfade, QWidget* parent)
    : QDialog(parent), controls_(controls), crossfade_(crossfade),
      image_(kWidth, kHeight, QImage::Format_RGB32) {
  setFixedSize(kWidth, kHeight);
  // The image covers the whole client area, so what lies outside the preview needs the window's
  // own colour.
  image_.fill(palette().window().color());
  // The fade-out stands left in the crossfade dialog, right in the editor.
  CurveSide(!crossfade, 10, 10);
  CurveSide(crossfade, 276, 10);
}

QPushButton* CFadeCurveDlg::Button(int id, const char* text, int x, int y, int w) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::number(id));
  // No button made here becomes the default, so Enter in a text field does not close the window.
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, 24);
  return b;
}

QLineEdit* CFadeCurveDlg::Field(int id, int x, int y, int w) {
  auto* f = new QLineEdit(this);
  f->setObjectName(QString::number(id));
  f->setGeometry(x, y, w, 24);
  return f;
}

// A side is 122 pixels wide (the buttons start at x + 76 and are 46 wide); at x = 276 it ends at
// 398, just inside the 400 of the window.
void CFadeCurveDlg::CurveSide(bool fadeIn, int x, int y) {
  auto* label = new QLabel(fadeIn ? "Fade In" : "Fade Out", this);
  label->setGeometry(x, y, 100, 20);
  QLineEdit* field = Field(fadeIn ? kFadeInField : kFadeOutField, x, y + 24, 50);
  auto* bar = new QScrollBar(Qt::Vertical, this);
  bar->setObjectName(QString::number(fadeIn ? kFadeInScroll : kFadeOutScroll));
  // An inverted fader: the top is the maximum.
  bar->setRange(0, 200);
  bar->setSingleStep(1);
  bar->setPageStep(10);
  bar->setInvertedAppearance(true);
  bar->setInvertedControls(true);
  bar->setGeometry(x + 56, y + 24, 16, 150);
  // ids, texts and curves run in parallel: the same index must mean the same curve shape in all
  // three.
  const int ids[3] = {fadeIn ? kFadeInExp : kFadeOutExp, fadeIn ? kFadeInLinear : kFadeOutLinear,
                      fadeIn ? kFadeInLog : kFadeOutLog};
  const char* texts[3] = {"Exp.", "Linear", "Log."};
  const int curves[3] = {FADECURVE_EXP, FADECURVE_LINEAR, FADECURVE_LOG};
  for (int i = 0; i < 3; ++i) {
    QPushButton* b = Button(ids[i], texts[i], x + 76, y + 24 + 30 * i, 46);
    // The curve is captured by value, since the array is gone when the button is clicked.
    connect(b, &QPushButton::clicked, this, [this, fadeIn, curve = curves[i]] {
      controls_.Preset(fadeIn, curve);
      Refresh();
    });
  }
  fields_[fadeIn] = field;
  bars_[fadeIn] = bar;
  // A value that the controls already hold is not passed on as a scroll.
  connect(bar, &QScrollBar::valueChanged, this, [this, fadeIn](int value) {
    if (value == controls_.ScrollPosition(fadeIn)) return;
    controls_.Scrolled(fadeIn, value);
    Refresh();
  });
  // textEdited fires for typing only, so the setText in Refresh does not come back here. Refresh
  // is not called, because it would rewrite the field while the user is still typing in it.
  connect(field, &QLineEdit::textEdited, this, [this, fadeIn](const QString& text) {
    controls_.CurveFieldChanged(fadeIn, text.toStdString());
    const QSignalBlocker block(bars_[fadeIn]);
    bars_[fadeIn]->setValue(controls_.ScrollPosition(fadeIn));
    DrawPreview();
  });
}

void CFadeCurveDlg::Refresh() {
  for (bool side : {false, true}) {
    // With signals on, a position of 250 would be clamped to 200 by the bar and reported back as a
    // scroll by the user.
    const QSignalBlocker block(bars_[side]);
    bars_[side]->setValue(controls_.ScrollPosition(side));
    fields_[side]->setText(QString::fromStdString(controls_.CurveText(side)));
  }
  DrawPreview();
}

// Draws into the image only; update() then asks Qt for a paint event, which shows it.
void CFadeCurveDlg::DrawPreview() {
  DrawFadePreview(image_, crossfade_ ? CrossfadePreview() : ObjectFadePreview());
  update();
}

void CFadeCurveDlg::paintEvent(QPaintEvent*) {
  QPainter dc(this);
  dc.drawImage(0, 0, image_);
}

CCrossfadeDlg::CCrossfadeDlg(CrossfadeEditor& editor, QWidget* parent)
    : CFadeCurveDlg(editor, true, parent), editor_(editor) {
  setObjectName("1543");
  setWindowTitle("Crossfade Parameter");
  const int ids[4] = {kLengthSamples, kLengthMs, kLengthSmpte, kLengthBars};
  const char* labels[4] = {"Samples:", "Millisec.:", "SMPTE:", "Bars:"};
  auto* title = new QLabel("Crossfade Length", this);
  title->setGeometry(140, 10, 130, 20);
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(labels[i], this);
    label->setGeometry(140, 34 + 28 * i, 60, 24);
    length_[i] = Field(ids[i], 200, 34 + 28 * i, 68);
    // The length fields are read when they lose the focus, not at each key; eventFilter does this.
    length_[i]->installEventFilter(this);
  }
  connect(Button(173, "Get Range", 140, 150, 70), &QPushButton::clicked, this, [this] {
    editor_.GetRange();
    ShowLength();
  });
  // Get rereads both the length and the curves, while Get Range above rereads the length alone.
  connect(Button(270, "Get", 212, 150, 28), &QPushButton::clicked, this, [this] {
    editor_.GetGlobal();
    ShowLength();
    Refresh();
  });
  connect(Button(271, "Set", 240, 150, 28), &QPushButton::clicked, this, [this] { editor_.SetGlobal(); });
  connect(Button(1, "Crossfade on", 20, 380, 100), &QPushButton::clicked, this, [this] {
    editor_.CrossfadeOnButton();
    accept();
  });
  // Ends with reject() after the editor has acted, so the dialog's result does not tell this
  // button from Cancel.
  connect(Button(3, "Crossfade off", 130, 380, 100), &QPushButton::clicked, this, [this] {
    editor_.CrossfadeOffButton();
    reject();
  });
  connect(Button(2, "Cancel", 240, 380, 70), &QPushButton::clicked, this, &QDialog::reject);
  Button(9, "&Help", 320, 380, 60)->setEnabled(false);
  ShowLength();
  Refresh();
}

// All four units are rewritten together, so that a length entered in one shows in the others.
void CCrossfadeDlg::ShowLength() {
  const int ids[4] = {kLengthSamples, kLengthMs, kLengthSmpte, kLengthBars};
  for (int i = 0; i < 4; ++i) length_[i]->setText(QString::fromStdString(editor_.LengthText(ids[i])));
}

// Only a field the user has typed in is read. Merely tabbing through must not write back a length
// that its unit may show rounded. The event is still passed on, so the line edit handles its own
// loss of focus.
bool CCrossfadeDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut)
    for (QLineEdit* f : length_)
      if (watched == f && f->isModified()) {
        // The object name is the id given by Field, so toInt tells the editor which unit the text
        // is in.
        editor_.LeaveLengthField(f->objectName().toInt(), f->text().toStdString());
        f->setModified(false);
        ShowLength();
      }
  return CFadeCurveDlg::eventFilter(watched, event);
}

// The handlers hold a reference to the caller's editor, which must therefore outlive the window.
CObjectEditorDlg::CObjectEditorDlg(ObjectEditor& editor, QWidget* parent) : CFadeCurveDlg(editor, false, parent) {
  setObjectName("1556");
  setWindowTitle("Object Editor");
  connect(Button(199, "No Fade In ", 10, 184, 110), &QPushButton::clicked, this, [&editor] { editor.NoFadeIn(); });
  connect(Button(197, "No Fade Out", 276, 184, 110), &QPushButton::clicked, this, [&editor] { editor.NoFadeOut(); });
  connect(Button(200, "Set Object Volume to 0 dB", 90, 150, 180), &QPushButton::clicked, this,
          [&editor] { editor.VolumeTo0dB(); });
  connect(Button(270, "Get", 160, 100, 40), &QPushButton::clicked, this, [this, &editor] {
    editor.GetGlobal();
    Refresh();
  });
  connect(Button(271, "Set", 200, 100, 40), &QPushButton::clicked, this, [&editor] { editor.SetGlobal(); });
  // OK and Cancel set only the dialog's result; neither calls the editor.
  connect(Button(1, "OK", 60, 385, 80), &QPushButton::clicked, this, &QDialog::accept);
  connect(Button(2, "Cancel", 160, 385, 80), &QPushButton::clicked, this, &QDialog::reject);
  Button(9, "&Help", 260, 385, 80)->setEnabled(false);
  Refresh();
}
