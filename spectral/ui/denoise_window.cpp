/*
 * Lays out the noise reduction dialog and passes each control's change to the rules object. Most
 * handlers then call Paint(), which sets the controls again from the shared dialog settings and
 * denoise state, with the fader position and strength text coming from the rules. That way one
 * choice, such as a preset, can show its effect on the other controls. OK closes the dialog only
 * if the rules agree, while leaving it any other way cancels through them first.
 */
#include "spectral/ui/denoise_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "spectral/denoise.h"
#include "spectral/denoise_dialog.h"
#include "spectral/denoise_presets.h"
#include "spectral/ui/setup_foot.h"
#include "widgets/fader_scroll.h"

namespace {

using spectral::SubtractionDialog;

// Returns the pointer with its own type, so a widget can be created, named and stored in one
// expression.
template <typename T>
T* Named(T* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = Named(new QPushButton(text, parent), id);
  b->setAutoDefault(false);
  return b;
}

// A group of three (or four) radios, each exclusive and named by its id.
QGroupBox* Group(QWidget* parent, const char* title, const int* ids, const char* const* texts, int count,
                 QRadioButton** out) {
  // ids, texts and out run in parallel and must each hold at least count entries; out receives the
  // radios in display order, and that index is what the handlers turn into a setting.
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  // The explicit group is needed later: Paint() reaches it through a radio to switch exclusivity
  // off for a moment.
  auto* group = new QButtonGroup(box);
  for (int i = 0; i < count; ++i) {
    out[i] = Named(new QRadioButton(texts[i], box), ids[i]);
    group->addButton(out[i]);
    layout->addWidget(out[i]);
  }
  return box;
}

}  // namespace

CDenoiseDlg::CDenoiseDlg(SubtractionDialog& rules, QWidget* parent) : QDialog(parent), rules_(rules) {
  setObjectName(QString::number(SubtractionDialog::kId));
  setWindowTitle("Noise Reduction");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Noise Sample:", this));
  noise_ = Named(new QComboBox(this), SubtractionDialog::kNoiseSample);
  // Filled before the selection signal is connected, because adding the first item moves the index
  // from -1 to 0 and would otherwise call Select().
  for (const std::string& e : rules_.Entries()) noise_->addItem(QString::fromStdString(e));
  top->addWidget(noise_);
  auto* play = Button(this, SubtractionDialog::kPlay, "Play");
  top->addWidget(play);
  layout->addLayout(top);

  static const char* const kPrecisionTexts[] = {"Test", "Normal", "High"};
  static const char* const kResolutionTexts[] = {"Low", "Medium", "Fine"};
  static const char* const kAbsorptionTexts[] = {"Low", "Medium", "Hard"};
  static const char* const kPresetTexts[] = {"Fast Performance", "Noise Tones", "Low Bandwidth Noise",
                                             "Medium Bandwidth Noise"};
  auto* groups = new QHBoxLayout;
  groups->addWidget(Group(this, "Precision:", SubtractionDialog::kPrecision, kPrecisionTexts, 3, precision_));
  groups->addWidget(Group(this, "Resolution:", SubtractionDialog::kResolution, kResolutionTexts, 3, resolution_));
  groups->addWidget(Group(this, "Absorption", SubtractionDialog::kAbsorption, kAbsorptionTexts, 3, absorption_));
  groups->addWidget(Group(this, "Presets", SubtractionDialog::kPresets, kPresetTexts, 4, presets_));
  layout->addLayout(groups);

  auto* fine = new QGridLayout;
  fader_ = Named(new QScrollBar(Qt::Vertical, this), SubtractionDialog::kFader);
  strength_ = Named(new QLineEdit(this), SubtractionDialog::kStrength);
  newLearn_ = Named(new QCheckBox("On", this), SubtractionDialog::kNewLearn);
  fade_ = Named(new QCheckBox("On", this), SubtractionDialog::kFade);
  fine->addWidget(new QLabel("Fine", this), 0, 0);
  fine->addWidget(strength_, 0, 1);
  fine->addWidget(fader_, 0, 2, 3, 1);
  fine->addWidget(new QLabel("NewLearn:", this), 1, 0);
  fine->addWidget(newLearn_, 1, 1);
  fine->addWidget(new QLabel("Fade In/Out:", this), 2, 0);
  fine->addWidget(fade_, 2, 1);
  layout->addLayout(fine);
  createCopy_ = Named(new QCheckBox("Create Copy", this), SubtractionDialog::kCreateCopy);
  // Set before its signal is connected, and not refreshed by Paint() afterwards.
  createCopy_->setChecked(rules_.createCopy);
  layout->addWidget(createCopy_);

  QPushButton* preview = nullptr;
  layout->addLayout(AddSetupFoot(this,
                                 {SubtractionDialog::kPreview, "Preview", SubtractionDialog::kLoadSetup,
                                  SubtractionDialog::kSaveSetup, 9},
                                 &preview, [this] { return rules_.LoadSetup(); }, [this] { rules_.SaveSetup(); },
                                 [this] { Paint(); }));

  connect(noise_, &QComboBox::currentIndexChanged, this, [this](int i) {
    rules_.Select(i);
    Paint();
  });
  // Precision counts from 0, while resolution and absorption count from 1. "High" precision is i =
  // 2 and sends 2; "Fine" resolution is also i = 2 but sends 3. Paint() compares with the same
  // offsets, so both places must change together. clicked is not emitted by setChecked, so the
  // repaint does not loop.
  for (int i = 0; i < 3; ++i) {
    connect(precision_[i], &QRadioButton::clicked, this, [this, i] { rules_.SetPrecision(i); Paint(); });
    connect(resolution_[i], &QRadioButton::clicked, this, [this, i] { rules_.SetResolution(i + 1); Paint(); });
    connect(absorption_[i], &QRadioButton::clicked, this, [this, i] { rules_.SetAbsorption(i + 1); Paint(); });
  }
  // Presets count from 1 as well, so "Noise Tones" at i = 1 sends 2, and a value of 0 matches no
  // radio.
  for (int i = 0; i < 4; ++i)
    connect(presets_[i], &QRadioButton::clicked, this, [this, i] { rules_.Preset(i + 1); Paint(); });
  // The 40 here must stay equal to the one Paint() gives to SetFaderRange().
  ConnectFader(fader_, [] { return 40; }, [this] { return rules_.FaderPosition(); },
               [this](int v) {
                 rules_.SetFader(v);
                 Paint();
               });
  // No Paint() here, since it would replace the text under the user's cursor while typing.
  connect(strength_, &QLineEdit::textEdited, this,
          [this](const QString& t) { rules_.StrengthTyped(t.toStdString()); });
  connect(newLearn_, &QCheckBox::clicked, this, [this](bool on) { rules_.SetNewLearn(on); });
  connect(fade_, &QCheckBox::clicked, this, [this](bool on) { rules_.SetFade(on); Paint(); });
  connect(createCopy_, &QCheckBox::toggled, this, [this](bool on) { rules_.createCopy = on; });
  connect(preview, &QPushButton::clicked, this, [this] { rules_.Preview(); Paint(); });
  connect(play, &QPushButton::clicked, this, [this] { rules_.PlayNoise(); });
  Paint();
}

// Reads the shared settings directly, so it must run after the rules have taken a change, not
// before.
void CDenoiseDlg::Paint() {
  const spectral::DenoiseDialogSettings& s = spectral::DenoiseDialog;
  const DenoiseState& d = TheDenoiseState;
  // Qt ignores setChecked(false) on the marked radio of an exclusive group, so the mark moves when
  // the matching one is set. Going from precision 0 to 2, the first pass leaves radio 0 on and the
  // third turns radio 2 on, which clears radio 0.
  for (int i = 0; i < 3; ++i) {
    precision_[i]->setChecked(d.precision == i);
    resolution_[i]->setChecked(s.resolution == i + 1);
    absorption_[i]->setChecked(s.absorption == i + 1);
  }
  // No radio of the group stays on when no preset matches.
  presets_[0]->group()->setExclusive(false);
  // With exclusivity off, false really clears a radio, so a preset of 0 leaves all four empty.
  for (int i = 0; i < 4; ++i) presets_[i]->setChecked(s.preset == i + 1);
  // Switched back on so that the user's next click again clears the other presets.
  presets_[0]->group()->setExclusive(true);
  // Needed above all for the fader, whose range and value changes would otherwise be reported like
  // a user's move.
  const QSignalBlocker a(fader_), b(strength_), c(newLearn_), e(fade_);
  SetFaderRange(fader_, 40, rules_.FaderPosition());
  strength_->setText(QString::fromStdString(rules_.StrengthText()));
  // Only the value 1 shows as on; the fade box follows the same rule.
  newLearn_->setChecked(d.learn == 1);
  fade_->setChecked(d.fade == 1);
}

void CDenoiseDlg::accept() {
  // When the rules refuse, the dialog stays open with its contents.
  if (rules_.Ok()) QDialog::accept();
}

// Qt also calls this for Escape and the title bar's close button, so those undo through the rules
// just as Cancel does.
void CDenoiseDlg::reject() {
  rules_.Cancel();
  QDialog::reject();
}

bool RunSubtractionWindow(SubtractionDialog& rules) {
  // The rules are held by reference, and both they and the dialog are needed until exec() returns.
  CDenoiseDlg dialog(rules, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}
