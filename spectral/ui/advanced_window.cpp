/*
 * Builds a settings dialog from absolutely placed controls and keeps it in step with a rules
 * object that holds the values. A user action goes to the rules first, and then the controls are
 * filled again from what the rules answer, here and in the owner's window. Controls are told apart
 * by the number stored as their object name, which the refresh turns back into an id. A derived
 * class calls Build() and then Sync() from its own constructor, since Build() reaches that class's
 * additions through a virtual call and Sync() needs the resolution list that Build() makes.
 */
#include "spectral/ui/advanced_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "spectral/fft_advanced_dialog.h"
#include "spectral/plot_dialog_rules.h"
#include "spectral/ui/plot_window.h"

namespace {

// Both instances share the FFT filter's control ids.
using A = spectral::FFTAdvancedSettings;

}  // namespace

AdvancedSettingsWindow::AdvancedSettingsWindow(PlotWindow* owner,
                                               std::unique_ptr<spectral::AdvancedSettingsRules> rules)
    : QDialog(owner), owner_(owner), rules_(std::move(rules)) {
  setObjectName("222");
  setWindowTitle("Advanced Settings");
  setModal(false);
  // Because closing deletes the window, it has to be created with new and never on the stack.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(520, 360);
  // Opened before Build() and Sync() run, because both read state from the rules, such as
  // listsFilled and channelsEnabled.
  rules_->Open();
}

// Defined here because the header only forward-declares the rules class, and unique_ptr needs the
// complete type to delete it.
AdvancedSettingsWindow::~AdvancedSettingsWindow() = default;

QRadioButton* AdvancedSettingsWindow::Radio(int id, const char* text, int x, int y, bool shown) {
  auto* r = new QRadioButton(text, this);
  r->setObjectName(QString::number(id));
  // All radios share this dialog as parent, so Qt's automatic exclusion would let just one be on
  // in the whole window. With it off, the rules decide which are on. A click on a radio that is
  // already on switches it off in Qt, and the Sync() inside Changed() puts the mark back.
  r->setAutoExclusive(false);
  r->move(x, y);
  r->setVisible(shown);
  connect(r, &QRadioButton::clicked, this, [this, id] {
    rules_->Radio(id);
    Changed();
  });
  radios_.push_back(r);
  return r;
}

QLineEdit* AdvancedSettingsWindow::Edit(int id, int x, int y, bool shown) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::number(id));
  e->setGeometry(x, y, 60, 22);
  e->setMaxLength(10);
  e->setVisible(shown);
  // textEdited fires for typing but not for setText, so neither the correction below nor Sync()
  // comes back here.
  connect(e, &QLineEdit::textEdited, this, [this, e, id](const QString& t) {
    const std::string back = rules_->EditChanged(id, t.toStdString());
    // An empty answer leaves the typed text as it is; anything else replaces it.
    if (!back.empty()) {
      const QSignalBlocker quiet(e);
      e->setText(QString::fromStdString(back));
    }
    // Refreshes the owner alone. Calling Changed() would also rewrite the field being typed in and
    // move its cursor.
    owner_->Sync();
  });
  edits_.push_back(e);
  return e;
}

QPushButton* AdvancedSettingsWindow::Button(int id, const char* text, int x, int y) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::number(id));
  // Keeps Enter in a field from pressing a button, which auto-default buttons in a dialog would
  // allow.
  b->setAutoDefault(false);
  b->setGeometry(x, y, 100, 24);
  return b;
}

// Sync() is virtual, so a derived window's own controls are refreshed as well.
void AdvancedSettingsWindow::Changed() {
  Sync();
  owner_->Sync();
}

// Creation order matters beyond the layout: Qt's default tab order follows it, which is why each
// AddExtra() call stands between the controls it belongs with. Called from the base constructor,
// AddExtra() would resolve to the empty base version.
void AdvancedSettingsWindow::Build() {
  PlaceLabel(this, "Analysis Parameters", 10, 6);
  PlaceLabel(this, "Analysis Precision", 10, 26);
  Radio(A::kNormal, "Normal", 10, 44);
  Radio(A::kHigh, "High", 80, 44);
  AddExtra(Extra::kAnalysisPrecision);
  PlaceLabel(this, "Analysis Accuracy", 10, 68);
  Radio(A::kNoise, "Noise", 10, 86);
  Radio(A::kTones, "Tones", 80, 86);
  PlaceLabel(this, "Channels", 10, 110);
  for (QRadioButton* r : {Radio(A::kChannelLeft, "Left ", 10, 128), Radio(A::kChannelRight, "Right ", 70, 128),
                          Radio(A::kChannelBoth, "Both", 130, 128)})
    r->setEnabled(rules_->channelsEnabled);
  AddExtra(Extra::kAnalysisTime);
  PlaceLabel(this, "Resolution", 10, 196);
  resolution_ = new QComboBox(this);
  resolution_->setObjectName(QString::number(A::kResolution));
  resolution_->setGeometry(10, 214, 80, 22);
  // Without filled lists the box stays empty, and Sync() then selects index -1.
  if (rules_->listsFilled)
    for (const char* r : {"256", "512", "1024", "2048", "4096", "8192", "16384", "32768"}) resolution_->addItem(r);
  // activated reports the user's choice and not setCurrentIndex, so Sync() cannot trigger it.
  connect(resolution_, &QComboBox::activated, this, [this](int i) {
    rules_->ResolutionChosen(i);
    Changed();
  });

  PlaceLabel(this, "Filter Parameters", 200, 6);
  PlaceLabel(this, "Precision", 200, 26);
  Radio(A::kLow, "Low", 200, 44);
  Radio(A::kFilterNormal, "Normal", 250, 44);
  Radio(A::kFilterHigh, "High", 320, 44);
  AddExtra(Extra::kFilterPrecision);
  PlaceLabel(this, "Precision Real Time", 200, 68);
  Radio(A::kRtTest, "Test", 200, 86);
  Radio(A::kRtLow, "Low", 250, 86);
  Radio(A::kRtNormal, "Normal", 300, 86);
  Radio(A::kRtHigh, "High", 370, 86);
  AddExtra(Extra::kRealtimePrecision);
  PlaceLabel(this, "max. Range (dB)", 200, 112);
  Edit(A::kMaxRange, 320, 110);
  PlaceLabel(this, "min. Range (dB)", 200, 138);
  Edit(A::kMinRange, 320, 136);
  PlaceLabel(this, "Threshold (dB)", 200, 164);
  Edit(A::kThreshold, 320, 162);
  AddExtra(Extra::kDrawSettings);
  PlaceLabel(this, "Draw Grid", 200, 212);
  Radio(A::kGridOff, "Off", 280, 212);
  Radio(A::kGridOn, "On", 330, 212);
  PlaceLabel(this, "Curve numbers", 200, 236);
  Radio(A::kCurves1, "1", 300, 236);
  Radio(A::kCurves2, "2", 340, 236);
  Radio(A::kCurves3, "3", 380, 236);
  AddExtra(Extra::kMorph);

  QPushButton* load = Button(A::kLoadSetup, "&Load Setup...", 10, 250);
  QPushButton* save = Button(A::kSaveSetup, "&Save Setup...", 10, 280);
  AddExtra(Extra::kSetupButtons);
  QPushButton* ok = Button(1, "OK", 410, 320);
  QPushButton* cancel = Button(2, "Cancel", 300, 320);
  connect(load, &QPushButton::clicked, this, [this] {
    rules_->LoadSetup();
    Changed();
  });
  connect(save, &QPushButton::clicked, this, [this] { rules_->SaveSetup(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AdvancedSettingsWindow::Sync() {
  // A call arriving while a refresh is running returns at once instead of nesting.
  if (syncing_) return;
  syncing_ = true;
  const std::vector<int> on = rules_->CheckedRadios();
  for (QRadioButton* r : radios_) {
    const QSignalBlocker quiet(r);
    // A radio is on exactly when its id is in the list, so several groups can each have a mark at
    // the same time.
    r->setChecked(std::find(on.begin(), on.end(), r->objectName().toInt()) != on.end());
  }
  for (QLineEdit* e : edits_) {
    const QSignalBlocker quiet(e);
    e->setText(QString::fromStdString(rules_->EditText(e->objectName().toInt())));
  }
  {
    const QSignalBlocker quiet(resolution_);
    resolution_->setCurrentIndex(rules_->listsFilled ? rules_->ResolutionItem() : -1);
  }
  syncing_ = false;
}

// OK, Cancel, Escape and the title bar's close button all end up here. If the rules refuse OK, the
// window stays open and the owner hears nothing. Otherwise the owner is told before
// QDialog::done(), which sets off the deletion.
void AdvancedSettingsWindow::done(int result) {
  if (result == QDialog::Accepted) {
    if (!rules_->Ok()) return;
  } else {
    rules_->Cancel();
  }
  owner_->AdvancedClosed();
  QDialog::done(result);
}
