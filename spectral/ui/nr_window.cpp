#include "spectral/ui/nr_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "engine/playunit.h"
#include "spectral/fft_advanced_dialog.h"
#include "spectral/fft_display.h"
#include "spectral/nr_advanced_dialog.h"
#include "spectral/nr_dialog.h"
#include "spectral/nr_display.h"
#include "spectral/ui/fft_plot_image.h"
#include "widgets/fader_scroll.h"

namespace {

using spectral::NoiseReductionDialog;
using D = NoiseReductionDialog;
using A = spectral::FFTAdvancedSettings;

constexpr int kWidth = 720;
constexpr int kHeight = 560;

QLabel* Label(QWidget* parent, const char* text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  return l;
}

QPushButton* Button(QWidget* parent, int id, const char* text, int x, int y, int w = 90) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, 24);
  return b;
}

}  // namespace

// --- 200

CNoiseReductionDlg::CNoiseReductionDlg(NoiseReductionDialog& rules, QWidget* parent)
    : QDialog(parent), rules_(rules) {
  setObjectName(QString::number(D::kId));
  setWindowTitle("Noise Reduction");
  setFixedSize(kWidth, kHeight);
  buffer_ = QImage(kWidth, kHeight, QImage::Format_RGB32);
  buffer_.fill(palette().color(QPalette::Window));

  // The hidden level bar gives the display its height.
  auto* level = new QScrollBar(Qt::Vertical, this);
  level->setObjectName(QString::number(D::kLevelBar));
  level->setGeometry(4, kPlotTop, 16, kPlotBottom - kPlotTop);
  level->hide();

  auto radio = [this](int id, const char* text, int x, int y) {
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
  };
  auto command = [this](int id, const char* text, int x, int y, int w = 90) {
    QPushButton* b = Button(this, id, text, x, y, w);
    connect(b, &QPushButton::clicked, this, [this, id] {
      rules_.Command(id);
      Sync();
    });
    return b;
  };
  auto fader = [this](int bar, int edit, const char* text, int x, int y) {
    Label(this, text, x, y);
    auto* b = new QScrollBar(Qt::Vertical, this);
    b->setObjectName(QString::number(bar));
    b->setGeometry(x + 10, y + 20, 16, 90);
    ConnectFader(b, [this, bar] { return rules_.ScrollRange(bar); }, [this, bar] { return rules_.ScrollValue(bar); },
                 [this, bar](int v) {
                   rules_.Scroll(bar, v);
                   Sync();
                 });
    faders_.push_back({b, bar});
    if (edit) {
      auto* e = new QLineEdit(this);
      e->setObjectName(QString::number(edit));
      e->setGeometry(x, y + 114, 44, 22);
      connect(e, &QLineEdit::textEdited, this, [this, edit](const QString& t) {
        rules_.EditChanged(edit, t.toStdString());
        Sync();
      });
      edits_.push_back(e);
    }
    return b;
  };

  // The display's choices below it.
  int y = kPlotBottom + 76;
  Label(this, "Drawmode", 10, y);
  radio(D::kBars, "", 90, y);
  radio(D::kLine, "", 110, y);
  Label(this, "Freq lin/ log", 10, y + 20);
  radio(D::kFreqLin, "", 90, y + 20);
  radio(D::kFreqLog, "", 110, y + 20);
  Label(this, "dB lin/ log", 10, y + 40);
  radio(D::kDbLin, "", 90, y + 40);
  radio(D::kDbLog, "", 110, y + 40);

  Label(this, "Noise Sample:", 370, 10);
  noise_ = new QComboBox(this);
  noise_->setObjectName(QString::number(D::kNoiseSample));
  noise_->setGeometry(370, 28, 240, 24);
  command(D::kPlay, "Play", 620, 28, 80);
  Label(this, "Type of Noise", 370, 58);
  noiseType_ = new QComboBox(this);
  noiseType_->setObjectName(QString::number(D::kNoiseType));
  noiseType_->setGeometry(370, 76, 240, 24);
  for (const char* t : {"Medium Tonal Noise (e.g. Hum)", "Hard Tonal Noise (e.g. hum)", "Low Broadband Noise",
                        "Medium Broadband Noise", "Hard Broadband Noise", "Grammophone1 (Medium)",
                        "Grammophone2 (Hard)", "Impulsive Noise"})
    noiseType_->addItem(t);
  Label(this, "Type Audio:", 370, 106);
  audioType_ = new QComboBox(this);
  audioType_->setObjectName(QString::number(D::kAudioType));
  audioType_->setGeometry(370, 124, 240, 24);
  for (const char* t : {"Speaking Voice", "Singing Voice", "Fast Beats/ Percussion", "Songs", "Orchestral Instruments"})
    audioType_->addItem(t);

  Label(this, "Resolution:", 370, 160);
  radio(D::kResLow, "Low", 370, 178);
  radio(D::kResMedium, "Medium", 370, 198);
  radio(D::kResHigh, "High", 370, 218);
  Label(this, "Precision:", 460, 160);
  radio(D::kPrecLow, "Low", 460, 178);
  radio(D::kPrecNormal, "Normal", 460, 198);
  radio(D::kPrecHigh, "High", 460, 218);
  Label(this, "Precision Realtime:", 550, 160);
  radio(D::kRtTest, "Test", 550, 178);
  radio(D::kRtLow, "Low", 550, 198);
  radio(D::kRtNormal, "Normal", 550, 218);
  radio(D::kRtHigh, "High", 550, 238);
  Label(this, "Absorption", 370, 262);
  radio(D::kAbsLow, "Low", 370, 280);
  radio(D::kAbsMedium, "Medium", 370, 300);
  radio(D::kAbsHigh, "High", 370, 320);
  fader(D::kFine, 0, "Fine", 460, 262);
  auto* strength = new QLineEdit(this);
  strength->setObjectName(QString::number(D::kStrength));
  strength->setGeometry(500, 300, 80, 22);
  strength->setEnabled(false);
  edits_.push_back(strength);

  const int fy = kPlotBottom + 140;
  fader(D::kAttackBar, D::kAttack, "Smooth Attack:", 150, fy);
  fader(D::kReleaseBar, D::kRelease, "Smooth Release:", 250, fy);
  fader(D::kSmoothBar, D::kSmooth, "Static Filter Smooth:", 350, fy);
  fader(D::kMixBar, D::kMix, "Mix (Reduction) - dB", 490, fy);

  createCopy_ = new QCheckBox("Create Copy", this);
  createCopy_->setObjectName(QString::number(D::kCreateCopy));
  createCopy_->move(10, kPlotBottom + 150);
  createCopy_->setChecked(rules_.createCopy);
  connect(createCopy_, &QCheckBox::toggled, this, [this](bool on) { rules_.createCopy = on; });

  QPushButton* load = Button(this, D::kLoadSetup, "Load Setup", 10, kPlotBottom + 180);
  QPushButton* save = Button(this, D::kSaveSetup, "Save Setup", 10, kPlotBottom + 208);
  connect(load, &QPushButton::clicked, this, [this] {
    if (rules_.LoadSetup()) Sync();
  });
  connect(save, &QPushButton::clicked, this, [this] { rules_.SaveSetup(); });
  command(D::kPreview, "Preview ", 10, kPlotBottom + 240);
  command(D::kPlayOrig, "Play Orig.", 10, kPlotBottom + 268);
  command(D::kTestMono, "Test Mono", 620, 262, 90);
  command(D::kTestStereo, "Test Stereo", 620, 290, 90);
  command(D::kLeft, "Left", 620, 318, 44);
  command(D::kRight, "Right", 666, 318, 44);
  command(D::kAnalyseAll, "Analyse All", 250, kPlotBottom + 76);
  // Scaling the adjusted curve against clipping has no use here.
  Button(this, D::kPrevClip, "Prev. Clipp.", 250, kPlotBottom + 132)->hide();
  QPushButton* settings = Button(this, D::kSettings, " Settings...", 250, kPlotBottom + 104);
  connect(settings, &QPushButton::clicked, this, [this] {
    if (advanced_) return;
    advanced_ = new CNRAdvancedSettingsDlg(this);
    advanced_->show();
    rules_.AdvancedOpened();
    Sync();
  });
  ok_ = Button(this, D::kOk, "OK", 620, 460);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  QPushButton* cancel = Button(this, D::kCancel, "Cancel", 620, 490);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The program has no help pages.
  Button(this, D::kHelp, "Help", 620, 520)->setEnabled(false);

  // The test's buffers come back here to be refilled.
  window_ = RegisterMsgWindow([](const Message& m) {
    if (m.msg == MM_WOM_DONE) WomData(m);
  });
  rules_.Open(level->y(), level->y() + level->height(), window_);
  for (const std::string& e : rules_.Entries()) noise_->addItem(QString::fromStdString(e));
  connect(noise_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (syncing_) return;
    rules_.Select(i);
    Sync();
  });
  connect(noiseType_, &QComboBox::activated, this, [this](int i) {
    rules_.ComboChosen(D::kNoiseType, i);
    Sync();
  });
  connect(audioType_, &QComboBox::activated, this, [this](int i) {
    rules_.ComboChosen(D::kAudioType, i);
    Sync();
  });
  rules_.Redraw();
  Sync();
}

CNoiseReductionDlg::~CNoiseReductionDlg() {
  delete advanced_.data();
  UnregisterMsgWindow(window_);
}

void CNoiseReductionDlg::Paint() {
  FFTDisplay* display = spectral::NRDisplay();
  if (!display) return;
  PaintPlotScene(buffer_, display->Draw(FFTDisplay::kNRLeft, FFTDisplay::kNRRight), font());
  update();
}

void CNoiseReductionDlg::Sync() {
  if (syncing_) return;
  syncing_ = true;
  if (rules_.TakeRepaint()) Paint();
  const std::vector<int> on = rules_.CheckedRadios();
  for (QRadioButton* r : radios_) {
    const QSignalBlocker quiet(r);
    const int id = r->objectName().toInt();
    r->setChecked(std::find(on.begin(), on.end(), id) != on.end());
    if (id == D::kPrecLow || id == D::kPrecNormal || id == D::kPrecHigh) r->setEnabled(rules_.precisionEnabled);
  }
  for (auto& [bar, id] : faders_) SetFaderRange(bar, rules_.ScrollRange(id), rules_.ScrollValue(id));
  for (QLineEdit* e : edits_) {
    const QSignalBlocker quiet(e);
    const QString text = QString::fromStdString(rules_.EditText(e->objectName().toInt()));
    if (e->text() != text) e->setText(text);
  }
  {
    const QSignalBlocker a(noise_), b(noiseType_), c(audioType_);
    noise_->setCurrentIndex(rules_.Selected());
    noiseType_->setCurrentIndex(rules_.NoiseType());
    audioType_->setCurrentIndex(rules_.AudioType());
  }
  ok_->setEnabled(rules_.okEnabled);
  syncing_ = false;
}

void CNoiseReductionDlg::AdvancedClosed() {
  rules_.AdvancedClosed();
  Sync();
}

void CNoiseReductionDlg::done(int result) {
  // Nothing closes while the test or a preview plays.
  if (result == QDialog::Accepted ? !rules_.Ok() : !rules_.Cancel()) return;
  delete advanced_.data();
  QDialog::done(result);
}

void CNoiseReductionDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, buffer_);
}

// --- 222

CNRAdvancedSettingsDlg::CNRAdvancedSettingsDlg(CNoiseReductionDlg* owner)
    : QDialog(owner), owner_(owner), rules_(std::make_unique<spectral::NRAdvancedSettings>(&owner->rules())) {
  setObjectName("222");
  setWindowTitle("Advanced Settings");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(520, 360);
  rules_->Open();
  auto radio = [this](int id, const char* text, int x, int y) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(QString::number(id));
    r->setAutoExclusive(false);
    r->move(x, y);
    connect(r, &QRadioButton::clicked, this, [this, id] {
      rules_->Radio(id);
      Sync();
      owner_->Sync();
    });
    radios_.push_back(r);
    return r;
  };
  auto edit = [this](int id, int x, int y) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setGeometry(x, y, 60, 22);
    e->setMaxLength(10);
    connect(e, &QLineEdit::textEdited, this, [this, id](const QString& t) {
      rules_->EditChanged(id, t.toStdString());
      owner_->Sync();
    });
    edits_.push_back(e);
    return e;
  };
  Label(this, "Analysis Parameters", 10, 6);
  Label(this, "Analysis Precision", 10, 26);
  radio(A::kNormal, "Normal", 10, 44);
  radio(A::kHigh, "High", 80, 44);
  Label(this, "Analysis Accuracy", 10, 68);
  radio(A::kNoise, "Noise", 10, 86);
  radio(A::kTones, "Tones", 80, 86);
  Label(this, "Channels", 10, 110);
  for (QRadioButton* r : {radio(A::kChannelLeft, "Left ", 10, 128), radio(A::kChannelRight, "Right ", 70, 128),
                          radio(A::kChannelBoth, "Both", 130, 128)})
    r->setEnabled(rules_->channelsEnabled);
  Label(this, "Resolution", 10, 196);
  resolution_ = new QComboBox(this);
  resolution_->setObjectName(QString::number(A::kResolution));
  resolution_->setGeometry(10, 214, 80, 22);
  for (const char* r : {"256", "512", "1024", "2048", "4096", "8192", "16384", "32768"}) resolution_->addItem(r);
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
  Label(this, "Precision Real Time", 200, 68);
  radio(A::kRtTest, "Test", 200, 86);
  radio(A::kRtLow, "Low", 250, 86);
  radio(A::kRtNormal, "Normal", 300, 86);
  radio(A::kRtHigh, "High", 370, 86);
  Label(this, "max. Range (dB)", 200, 112);
  edit(A::kMaxRange, 320, 110);
  Label(this, "min. Range (dB)", 200, 138);
  edit(A::kMinRange, 320, 136);
  Label(this, "Threshold (dB)", 200, 164);
  edit(A::kThreshold, 320, 162);
  Label(this, "Draw Grid", 200, 212);
  radio(A::kGridOff, "Off", 280, 212);
  radio(A::kGridOn, "On", 330, 212);
  Label(this, "Curve numbers", 200, 236);
  radio(A::kCurves1, "1", 300, 236);
  radio(A::kCurves2, "2", 340, 236);
  radio(A::kCurves3, "3", 380, 236);

  QPushButton* load = Button(this, A::kLoadSetup, "&Load Setup...", 10, 250, 100);
  QPushButton* save = Button(this, A::kSaveSetup, "&Save Setup...", 10, 280, 100);
  QPushButton* ok = Button(this, 1, "OK", 410, 320, 100);
  QPushButton* cancel = Button(this, 2, "Cancel", 300, 320, 100);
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

CNRAdvancedSettingsDlg::~CNRAdvancedSettingsDlg() = default;

void CNRAdvancedSettingsDlg::Sync() {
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
    const QSignalBlocker quiet(resolution_);
    resolution_->setCurrentIndex(rules_->ResolutionItem());
  }
  syncing_ = false;
}

void CNRAdvancedSettingsDlg::done(int result) {
  owner_->AdvancedClosed();
  QDialog::done(result);
}

bool RunNoiseReductionWindow(NoiseReductionDialog& rules) {
  CNoiseReductionDlg dialog(rules, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}
