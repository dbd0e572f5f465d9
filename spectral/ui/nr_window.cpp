/*
 * Builds the noise reduction window over a rules object and keeps the two in step. A user's action
 * goes to the rules first, and Sync then reads their state back into the controls, painting the
 * plot if a repaint is due. The constructor has to make the controls and open the rules before its
 * closing Sync, which uses the combo boxes and the OK button without checking them. The advanced
 * settings window works on the same rules object, through a pointer to it.
 */
#include "spectral/ui/nr_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "spectral/fft_display.h"
#include "spectral/nr_advanced_dialog.h"
#include "spectral/nr_dialog.h"
#include "spectral/nr_display.h"
#include "spectral/ui/fft_plot_image.h"
#include "widgets/fader_scroll.h"

namespace {

using spectral::NoiseReductionDialog;
using D = NoiseReductionDialog;

constexpr int kWidth = 720;
constexpr int kHeight = 560;

}  // namespace

// --- 200

CNoiseReductionDlg::CNoiseReductionDlg(NoiseReductionDialog& rules, QWidget* parent)
    : PlotWindow(rules, D::kId, "Noise Reduction", kWidth, kHeight, parent), rules_(rules) {
  // The hidden level bar gives the display its height.
  auto* level = new QScrollBar(Qt::Vertical, this);
  level->setObjectName(QString::number(D::kLevelBar));
  // The bar runs from 40 to 250, 210 pixels high; OpenRules below gets its top and bottom from
  // this geometry.
  level->setGeometry(4, kPlotTop, 16, kPlotBottom - kPlotTop);
  level->hide();

  auto fader = [this](int bar, int edit, const char* text, int x, int y) {
    PlaceLabel(this, text, x, y);
    QScrollBar* b = Bar(bar, Qt::Vertical, x + 10, y + 20, 16, 90);
    // The id is kept beside the bar, so Sync can ask the rules for range and value without reading
    // the object name.
    faders_.push_back({b, bar});
    // An edit id of 0 makes a fader without a field, as for Fine.
    if (edit) {
      auto* e = new QLineEdit(this);
      e->setObjectName(QString::number(edit));
      e->setGeometry(x, y + 114, 44, 22);
      // textEdited comes from the user's typing and not from setText, so the texts Sync writes do
      // not return here as input.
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
  ChoiceRow("Drawmode", 10, y, 90, D::kBars, D::kLine);
  ChoiceRow("Freq lin/ log", 10, y + 20, 90, D::kFreqLin, D::kFreqLog);
  ChoiceRow("dB lin/ log", 10, y + 40, 90, D::kDbLin, D::kDbLog);

  PlaceLabel(this, "Noise Sample:", 370, 10);
  noise_ = new QComboBox(this);
  noise_->setObjectName(QString::number(D::kNoiseSample));
  noise_->setGeometry(370, 28, 240, 24);
  CommandButton(D::kPlay, "Play", 620, 28, 80);
  PlaceLabel(this, "Type of Noise", 370, 58);
  noiseType_ = new QComboBox(this);
  noiseType_->setObjectName(QString::number(D::kNoiseType));
  noiseType_->setGeometry(370, 76, 240, 24);
  // The position in this list is the number handed to ComboChosen and expected back from
  // NoiseType(), so reordering the texts would change what a choice means. The same holds for the
  // audio types below.
  for (const char* t : {"Medium Tonal Noise (e.g. Hum)", "Hard Tonal Noise (e.g. hum)", "Low Broadband Noise",
                        "Medium Broadband Noise", "Hard Broadband Noise", "Grammophone1 (Medium)",
                        "Grammophone2 (Hard)", "Impulsive Noise"})
    noiseType_->addItem(t);
  PlaceLabel(this, "Type Audio:", 370, 106);
  audioType_ = new QComboBox(this);
  audioType_->setObjectName(QString::number(D::kAudioType));
  audioType_->setGeometry(370, 124, 240, 24);
  for (const char* t : {"Speaking Voice", "Singing Voice", "Fast Beats/ Percussion", "Songs", "Orchestral Instruments"})
    audioType_->addItem(t);

  RadioColumn("Resolution:", 370, 160, {{D::kResLow, "Low"}, {D::kResMedium, "Medium"}, {D::kResHigh, "High"}});
  RadioColumn("Precision:", 460, 160, {{D::kPrecLow, "Low"}, {D::kPrecNormal, "Normal"}, {D::kPrecHigh, "High"}});
  RadioColumn("Precision Realtime:", 550, 160,
              {{D::kRtTest, "Test"}, {D::kRtLow, "Low"}, {D::kRtNormal, "Normal"}, {D::kRtHigh, "High"}});
  RadioColumn("Absorption", 370, 262, {{D::kAbsLow, "Low"}, {D::kAbsMedium, "Medium"}, {D::kAbsHigh, "High"}});
  fader(D::kFine, 0, "Fine", 460, 262);
  auto* strength = new QLineEdit(this);
  strength->setObjectName(QString::number(D::kStrength));
  strength->setGeometry(500, 300, 80, 22);
  // The field is for display only, but it joins edits_ so that Sync fills it like the others.
  strength->setEnabled(false);
  edits_.push_back(strength);

  // With kPlotBottom at 250 this is 390: the bars run from 410 to 500 and their fields from 504 to
  // 526, inside the height of 560.
  const int fy = kPlotBottom + 140;
  fader(D::kAttackBar, D::kAttack, "Smooth Attack:", 150, fy);
  fader(D::kReleaseBar, D::kRelease, "Smooth Release:", 250, fy);
  fader(D::kSmoothBar, D::kSmooth, "Static Filter Smooth:", 350, fy);
  fader(D::kMixBar, D::kMix, "Mix (Reduction) - dB", 490, fy);

  CreateCopyBox(D::kCreateCopy, "Create Copy", 10, kPlotBottom + 150);

  QPushButton* load = Button(D::kLoadSetup, "Load Setup", 10, kPlotBottom + 180);
  QPushButton* save = Button(D::kSaveSetup, "Save Setup", 10, kPlotBottom + 208);
  connect(load, &QPushButton::clicked, this, [this] {
    // When LoadSetup returns false the controls are left as they stand.
    if (rules_.LoadSetup()) Sync();
  });
  connect(save, &QPushButton::clicked, this, [this] { rules_.SaveSetup(); });
  CommandButton(D::kPreview, "Preview ", 10, kPlotBottom + 240);
  CommandButton(D::kPlayOrig, "Play Orig.", 10, kPlotBottom + 268);
  CommandButton(D::kTestMono, "Test Mono", 620, 262, 90);
  CommandButton(D::kTestStereo, "Test Stereo", 620, 290, 90);
  CommandButton(D::kLeft, "Left", 620, 318, 44);
  CommandButton(D::kRight, "Right", 666, 318, 44);
  CommandButton(D::kAnalyseAll, "Analyse All", 250, kPlotBottom + 76);
  // Scaling the adjusted curve against clipping has no use here.
  Button(D::kPrevClip, "Prev. Clipp.", 250, kPlotBottom + 132)->hide();
  SettingsButton(D::kSettings, 250, kPlotBottom + 104, 90, [this] { return new CNRAdvancedSettingsDlg(this); });
  // This sets ok_, which Sync dereferences, so it must come before the first Sync.
  CloseButtons(D::kHelp, 620, 460, 90, 30);

  OpenRules(level->y(), level->y() + level->height());
  // The list is filled before its handler is connected: the first item added to an empty combo box
  // moves the index from -1 to 0, which would otherwise reach the rules as a selection.
  for (const std::string& e : rules_.Entries()) noise_->addItem(QString::fromStdString(e));
  // currentIndexChanged also fires when code sets the index, hence the syncing_ test; the other
  // two boxes use activated, which only the user causes.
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

CNoiseReductionDlg::~CNoiseReductionDlg() = default;

CNRAdvancedSettingsDlg* CNoiseReductionDlg::advanced() const {
  // The cast holds because the one `open` function this window passes to SettingsButton makes this
  // type. The result is null while no advanced window exists.
  return static_cast<CNRAdvancedSettingsDlg*>(advanced_.data());
}

// Draws the display's scene into the back buffer and schedules a paintEvent, which copies the
// buffer to the screen. Without a display the buffer keeps its last picture.
void CNoiseReductionDlg::Paint() {
  FFTDisplay* display = spectral::NRDisplay();
  if (!display) return;
  // The scene may cover only a span, so the buffer must still hold what was painted before.
  PaintPlotScene(buffer_, display->Draw(FFTDisplay::kNRLeft, FFTDisplay::kNRRight), font());
  update();
}

// Copies the rules' state into the controls. syncing_ makes a nested call return at once, since
// setting a control can run a handler that calls Sync again; a return added further down would
// have to clear the flag.
void CNoiseReductionDlg::Sync() {
  if (syncing_) return;
  syncing_ = true;
  if (rules_.TakeRepaint()) Paint();
  CheckRadios(rules_.CheckedRadios());
  for (QRadioButton* r : radios_) {
    const int id = r->objectName().toInt();
    // Only the three Precision radios follow precisionEnabled; the other radios keep their enabled
    // state.
    if (id == D::kPrecLow || id == D::kPrecNormal || id == D::kPrecHigh) r->setEnabled(rules_.precisionEnabled);
  }
  for (auto& [bar, id] : faders_) SetFaderRange(bar, rules_.ScrollRange(id), rules_.ScrollValue(id));
  for (QLineEdit* e : edits_) {
    const QSignalBlocker quiet(e);
    const QString text = QString::fromStdString(rules_.EditText(e->objectName().toInt()));
    // setText moves the cursor to the end, so a text that already matches is left alone; otherwise
    // typing in the middle of a number would lose its place at each key.
    if (e->text() != text) e->setText(text);
  }
  {
    // The block limits the blockers to these three calls; without them setCurrentIndex would
    // signal a change the user did not make.
    const QSignalBlocker a(noise_), b(noiseType_), c(audioType_);
    noise_->setCurrentIndex(rules_.Selected());
    noiseType_->setCurrentIndex(rules_.NoiseType());
    audioType_->setCurrentIndex(rules_.AudioType());
  }
  ok_->setEnabled(rules_.okEnabled);
  syncing_ = false;
}

// --- 222

CNRAdvancedSettingsDlg::CNRAdvancedSettingsDlg(CNoiseReductionDlg* owner)
    : AdvancedSettingsWindow(owner, std::make_unique<spectral::NRAdvancedSettings>(&owner->rules())) {
  // The base already owns the new rules object, which was given a pointer to the owner's rules;
  // those must outlive this window.
  Build();
  Sync();
}

CNRAdvancedSettingsDlg::~CNRAdvancedSettingsDlg() = default;

spectral::NRAdvancedSettings& CNRAdvancedSettingsDlg::rules() {
  // The cast holds because the constructor hands the base an NRAdvancedSettings.
  return static_cast<spectral::NRAdvancedSettings&>(*rules_);
}

bool RunNoiseReductionWindow(NoiseReductionDialog& rules) {
  // The active window becomes the parent; with none active the pointer is null and the dialog has
  // no parent.
  CNoiseReductionDlg dialog(rules, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}
