#include "spectral/ui/fft_filter_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "engine/playunit.h"
#include "spectral/fft_advanced_dialog.h"
#include "spectral/fft_filter_dialog.h"
#include "spectral/ui/fft_plot_image.h"
#include "widgets/fader_scroll.h"

namespace {

using spectral::FFTAdvancedSettings;
using spectral::FFTFilterDialog;
using D = FFTFilterDialog;
using A = FFTAdvancedSettings;

constexpr int kWidth = 760;
constexpr int kHeight = 610;

QLabel* Label(QWidget* parent, const char* text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  return l;
}

}  // namespace

// --- 226

QRadioButton* CFFTFilterDlg::Radio(int id, const char* text, int x, int y) {
  auto* r = new QRadioButton(text, this);
  r->setObjectName(QString::number(id));
  // The rules check the radios; a click only reports the choice.
  r->setAutoExclusive(false);
  r->move(x, y);
  connect(r, &QRadioButton::clicked, this, [this, id] {
    rules_.Command(id);
    Sync();
  });
  radios_.push_back(r);
  return r;
}

QPushButton* CFFTFilterDlg::Button(int id, const char* text, int x, int y, int w) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, 24);
  return b;
}

CFFTFilterDlg::CFFTFilterDlg(FFTFilterDialog& rules, QWidget* parent) : QDialog(parent), rules_(rules) {
  setObjectName("226");
  setWindowTitle("FFT Analyzer / Filter");
  setFixedSize(kWidth, kHeight);
  buffer_ = QImage(kWidth, kHeight, QImage::Format_RGB32);
  buffer_.fill(palette().color(QPalette::Window));

  // The level bar left of the plot gives the plot its height.
  auto bar = [this](int id, Qt::Orientation o, int x, int y, int w, int h) {
    auto* b = new QScrollBar(o, this);
    b->setObjectName(QString::number(id));
    b->setGeometry(x, y, w, h);
    ConnectFader(b, [this, id] { return rules_.ScrollRange(id); }, [this, id] { return rules_.ScrollValue(id); },
                 [this, id](int v) {
                   rules_.Scroll(id, v);
                   Sync();
                 });
    return b;
  };
  bars_[0] = bar(D::kZoomY, Qt::Vertical, 4, kPlotTop, 16, kPlotBottom - kPlotTop);
  bars_[1] = bar(D::kZoomFilter, Qt::Vertical, 700, kPlotTop, 16, 140);
  bars_[2] = bar(D::kVol, Qt::Vertical, 700, kPlotTop + 150, 16, kPlotBottom - kPlotTop - 150);
  bars_[3] = bar(D::kScrollX, Qt::Horizontal, 65, kPlotBottom + 40, 570, 16);

  int y = kPlotBottom + 66;
  Label(this, "Filter Mode", 10, y);
  Radio(D::kStatic, "Static ", 10, y + 18);
  Radio(D::kDynamicStart, "Dynamic Start", 10, y + 38);
  Radio(D::kDynamicEnd, "Dynamic End", 10, y + 58);
  Label(this, "Edit-Mode", 130, y);
  Radio(D::kAnalyse, "Analyse", 130, y + 18)->hide();
  Radio(D::kFilter, "Filter", 130, y + 18);
  Radio(D::kMatch, "Direct/  Match", 130, y + 38);
  Label(this, "Drawmode", 250, y);
  Radio(D::kBars, "", 330, y);
  Radio(D::kLine, "", 350, y);
  Label(this, "Hz/ Notes", 250, y + 20);
  Radio(D::kHz, "", 330, y + 20);
  Radio(D::kNotes, "", 350, y + 20);
  Label(this, "Freq lin/ log", 250, y + 40);
  Radio(D::kFreqLin, "", 330, y + 40);
  Radio(D::kFreqLog, "", 350, y + 40);
  Label(this, "dB lin/ log", 250, y + 60);
  Radio(D::kDbLin, "", 330, y + 60);
  Radio(D::kDbLog, "", 350, y + 60);
  Label(this, "Zoom", 390, y);
  const struct {
    int id;
    const char* text;
  } zoom[] = {{D::kZoomAll, "All"}, {D::kZoomOut, "Out"}, {D::kZoomIn, "In"}, {D::kZoomMax, "Max"}};
  for (int i = 0; i < 4; ++i) {
    QPushButton* b = Button(zoom[i].id, zoom[i].text, 390 + i * 44, y + 18, 42);
    const int id = zoom[i].id;
    connect(b, &QPushButton::clicked, this, [this, id] {
      rules_.Command(id);
      Sync();
    });
  }
  const struct {
    int id;
    const char* text;
    int x, y;
  } commands[] = {
      {D::kAnalyzeAll, "Analyze All", 390, 48},     {D::kAnalyzeToFilter, "Analyze->Filter", 484, 48},
      {D::kReset, "Reset", 390, 76},                {D::kInvert, "Invert. Filter", 484, 76},
      {D::kPrevClip, "Prev. Clipp.", 578, 76},      {D::kPreview, "Preview", 578, 0},
      {D::kPlayOrig, "Play Orig.", 578, 24},        {D::kTestMono, "Test Mono", 10, 110},
      {D::kTestStereo, "Test Stereo", 104, 110},    {D::kLeft, "Left", 198, 110},
      {D::kRight, "Right", 292, 110},
  };
  for (const auto& c : commands) {
    QPushButton* b = Button(c.id, c.text, c.x, y + c.y);
    if (c.id == D::kAnalyzeAll) analyzeAll_ = b;
    const int id = c.id;
    connect(b, &QPushButton::clicked, this, [this, id] {
      rules_.Command(id);
      Sync();
    });
  }
  createCopy_ = new QCheckBox("Create Copy ", this);
  createCopy_->setObjectName(QString::number(D::kCreateCopy));
  createCopy_->move(400, y + 112);
  createCopy_->setChecked(rules_.createCopy);
  connect(createCopy_, &QCheckBox::toggled, this, [this](bool on) { rules_.createCopy = on; });
  settings_ = Button(D::kSettings, " Settings...", 670, y, 80);
  connect(settings_, &QPushButton::clicked, this, [this] {
    if (advanced_) return;
    advanced_ = new CFFTAdvancedSettingsDlg(this);
    advanced_->show();
    rules_.AdvancedOpened();
    Sync();
  });
  ok_ = Button(D::kOk, "OK", 670, y + 56, 80);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  QPushButton* cancel = Button(D::kCancel, "Cancel", 670, y + 84, 80);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The program has no help pages.
  Button(D::kHelp, "Help", 670, y + 112, 80)->setEnabled(false);

  // The test's buffers come back here to be refilled.
  window_ = RegisterMsgWindow([](const Message& m) {
    if (m.msg == MM_WOM_DONE) WomData(m);
  });
  rules_.Open(bars_[0]->y(), bars_[0]->y() + bars_[0]->height(), window_);
  Paint(65, 635);
  Sync();
}

CFFTFilterDlg::~CFFTFilterDlg() {
  delete advanced_.data();
  UnregisterMsgWindow(window_);
}

void CFFTFilterDlg::Paint(int left, int right) {
  const PlotScene scene = rules_.plot().Draw(left, right);
  PaintPlotScene(buffer_, scene, font());
  if (scene.full)
    update();
  else
    update(QRect(QPoint(scene.clipLeft, scene.clipTop), QPoint(scene.clipRight, scene.clipBottom)));
}

void CFFTFilterDlg::Sync() {
  if (syncing_) return;
  syncing_ = true;
  const std::vector<PlotSpan> spans = rules_.TakeRepaints();
  const bool whole = std::any_of(spans.begin(), spans.end(), [](const PlotSpan& s) { return s.whole; });
  if (whole)
    Paint(65, 635);
  else
    for (const PlotSpan& s : spans) Paint(s.left, s.right);
  const std::vector<int> on = rules_.CheckedRadios();
  for (QRadioButton* r : radios_) {
    const QSignalBlocker quiet(r);
    r->setChecked(std::find(on.begin(), on.end(), r->objectName().toInt()) != on.end());
    if (r->objectName().toInt() == D::kNotes) r->setEnabled(rules_.notesEnabled);
  }
  ok_->setEnabled(rules_.okEnabled);
  settings_->setEnabled(rules_.settingsEnabled);
  analyzeAll_->setEnabled(rules_.analyzeAllEnabled);
  const int ids[4] = {D::kZoomY, D::kZoomFilter, D::kVol, D::kScrollX};
  for (int i = 0; i < 4; ++i) SetFaderRange(bars_[i], rules_.ScrollRange(ids[i]), rules_.ScrollValue(ids[i]));
  syncing_ = false;
}

void CFFTFilterDlg::AdvancedClosed() {
  rules_.AdvancedClosed();
  Sync();
}

void CFFTFilterDlg::done(int result) {
  // Nothing closes while the test or a preview plays.
  if (result == QDialog::Accepted ? !rules_.Ok() : !rules_.Cancel()) return;
  delete advanced_.data();
  QDialog::done(result);
}

void CFFTFilterDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, buffer_);
}

void CFFTFilterDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  rules_.ButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
  Sync();
}

void CFFTFilterDlg::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  rules_.MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
  Sync();
}

void CFFTFilterDlg::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  rules_.ButtonUp(e->position().toPoint().x(), e->position().toPoint().y());
  Sync();
}

void CFFTFilterDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  rules_.DoubleClick();
  Sync();
}

void CFFTFilterDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  rules_.Redraw();
  Sync();
}

// --- 222

CFFTAdvancedSettingsDlg::CFFTAdvancedSettingsDlg(CFFTFilterDlg* owner)
    : QDialog(owner), owner_(owner), rules_(std::make_unique<FFTAdvancedSettings>(&owner->rules())) {
  setObjectName("222");
  setWindowTitle("Advanced Settings");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(520, 360);
  rules_->Open();
  auto radio = [this](int id, const char* text, int x, int y, bool shown = true) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(QString::number(id));
    r->setAutoExclusive(false);
    r->move(x, y);
    r->setVisible(shown);
    connect(r, &QRadioButton::clicked, this, [this, id] {
      rules_->Radio(id);
      Sync();
      owner_->Sync();
    });
    radios_.push_back(r);
    return r;
  };
  auto edit = [this](int id, int x, int y, bool shown = true) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setGeometry(x, y, 60, 22);
    e->setMaxLength(10);
    e->setVisible(shown);
    connect(e, &QLineEdit::textEdited, this, [this, e, id](const QString& t) {
      const std::string back = rules_->EditChanged(id, t.toStdString());
      if (!back.empty()) {
        const QSignalBlocker quiet(e);
        e->setText(QString::fromStdString(back));
      }
      owner_->Sync();
    });
    edits_.push_back(e);
    return e;
  };
  Label(this, "Analysis Parameters", 10, 6);
  Label(this, "Analysis Precision", 10, 26);
  radio(A::kNormal, "Normal", 10, 44);
  radio(A::kHigh, "High", 80, 44);
  edit(A::kPrecisionEdit, 140, 44, false);
  Label(this, "Analysis Accuracy", 10, 68);
  radio(A::kNoise, "Noise", 10, 86);
  radio(A::kTones, "Tones", 80, 86);
  Label(this, "Channels", 10, 110);
  QRadioButton* ch[3] = {radio(A::kChannelLeft, "Left ", 10, 128), radio(A::kChannelRight, "Right ", 70, 128),
                         radio(A::kChannelBoth, "Both", 130, 128)};
  for (QRadioButton* r : ch) r->setEnabled(rules_->channelsEnabled);
  Label(this, "Analysis Time (s)", 10, 152);
  time_ = new QComboBox(this);
  time_->setObjectName(QString::number(A::kAnalysisTime));
  time_->setGeometry(10, 170, 80, 22);
  edit(A::kAnalysisTimeEdit, 100, 170, false);
  Label(this, "Resolution", 10, 196);
  resolution_ = new QComboBox(this);
  resolution_->setObjectName(QString::number(A::kResolution));
  resolution_->setGeometry(10, 214, 80, 22);
  if (rules_->listsFilled) {
    for (int i = 1; i <= 60; ++i) time_->addItem(QString::number(i));
    time_->addItem("");
    for (const char* r : {"256", "512", "1024", "2048", "4096", "8192", "16384", "32768"}) resolution_->addItem(r);
  }
  connect(time_, &QComboBox::activated, this, [this](int i) {
    rules_->AnalysisTimeChosen(i);
    Sync();
    owner_->Sync();
  });
  connect(resolution_, &QComboBox::activated, this, [this](int i) {
    rules_->ResolutionChosen(i);
    Sync();
    owner_->Sync();
  });

  Label(this, "Filter Parameters", 200, 6);
  Label(this, "Precision", 200, 26);
  radio(A::kLow, "Low", 200, 44);
  radio(A::kFilterNormal, "Normal", 250, 44);
  radio(A::kFilterHigh, "High", 320, 44);
  radio(A::kTest2, "Test2", 380, 44, false);
  Label(this, "Precision Real Time", 200, 68);
  radio(A::kRtTest, "Test", 200, 86);
  radio(A::kRtLow, "Low", 250, 86);
  radio(A::kRtNormal, "Normal", 300, 86);
  radio(A::kRtHigh, "High", 370, 86);
  radio(A::kTest1, "Test1", 420, 86, false);
  Label(this, "max. Range (dB)", 200, 112);
  edit(A::kMaxRange, 320, 110);
  Label(this, "min. Range (dB)", 200, 138);
  edit(A::kMinRange, 320, 136);
  Label(this, "Threshold (dB)", 200, 164);
  edit(A::kThreshold, 320, 162);
  Label(this, "Draw Settings", 200, 192);
  Label(this, "Draw Grid", 200, 212);
  radio(A::kGridOff, "Off", 280, 212);
  radio(A::kGridOn, "On", 330, 212);
  Label(this, "Curve numbers", 200, 236);
  radio(A::kCurves1, "1", 300, 236);
  radio(A::kCurves2, "2", 340, 236);
  radio(A::kCurves3, "3", 380, 236);
  Label(this, "Dynamic Filter Mode", 200, 262);
  radio(A::kMorph1, "1", 200, 280);
  radio(A::kMorph2, "2", 260, 280);
  radio(A::kMorph3, "3", 320, 280);
  radio(A::kMorph4, "4", 380, 280, false);
  Label(this, "Direct", 200, 298);
  Label(this, "Circle/Direct", 250, 298);
  Label(this, "Circle", 320, 298);

  auto button = [this](int id, const char* text, int x, int y) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    b->setGeometry(x, y, 100, 24);
    return b;
  };
  QPushButton* load = button(A::kLoadSetup, "&Load Setup...", 10, 250);
  QPushButton* save = button(A::kSaveSetup, "&Save Setup...", 10, 280);
  button(A::kActualize, "Actualize", 10, 310)->hide();
  QPushButton* ok = button(1, "OK", 410, 320);
  QPushButton* cancel = button(2, "Cancel", 300, 320);
  connect(load, &QPushButton::clicked, this, [this] {
    rules_->LoadSetup();
    Sync();
    owner_->Sync();
  });
  connect(save, &QPushButton::clicked, this, [this] { rules_->SaveSetup(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Sync();
}

CFFTAdvancedSettingsDlg::~CFFTAdvancedSettingsDlg() = default;

void CFFTAdvancedSettingsDlg::Sync() {
  if (syncing_) return;
  syncing_ = true;
  const std::vector<int> on = rules_->CheckedRadios();
  for (QRadioButton* r : radios_) {
    const QSignalBlocker quiet(r);
    r->setChecked(std::find(on.begin(), on.end(), r->objectName().toInt()) != on.end());
  }
  for (QLineEdit* e : edits_) {
    const QSignalBlocker quiet(e);
    e->setText(QString::fromStdString(rules_->EditText(e->objectName().toInt())));
  }
  {
    const QSignalBlocker a(time_), b(resolution_);
    time_->setCurrentIndex(rules_->listsFilled ? rules_->AnalysisTimeItem() : -1);
    resolution_->setCurrentIndex(rules_->listsFilled ? rules_->ResolutionItem() : -1);
  }
  syncing_ = false;
}

void CFFTAdvancedSettingsDlg::done(int result) {
  if (result == QDialog::Accepted) {
    if (!rules_->Ok()) return;
  } else {
    rules_->Cancel();
  }
  owner_->AdvancedClosed();
  QDialog::done(result);
}

bool RunFFTFilterWindow(FFTFilterDialog& rules) {
  CFFTFilterDlg dialog(rules, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}
