/*
 * Builds the two modal windows as thin shells: the controls hand their text to ApplyBarFields or
 * to the SnapDefinition in rules_, and what is shown is read back from there. A rule that refuses
 * an entry returns a FieldPrompt; the dialog then shows its message, selects the field and stays
 * open. In the snap window the handlers that act on the rules end in UpdateButtons, so that the
 * radio buttons and enabled states follow the rules and not the click. InstallEditDialogs
 * registers the windows for the editing commands and has to run before these ask for one.
 */
#include "edit/ui/bar_snap_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "edit/services/dialogs.h"
#include "edit/ui/object_dialogs.h"
#include "edit/ui/range_editor_dialog.h"
#include "edit/ui/silence_dialogs.h"
#include "model/project/projekt.h"
#include "platform/ui/messages.h"

namespace {

// The limit of 32 characters also cuts the initial text if it is longer.
QLineEdit* Field(QWidget* parent, const char* name, const std::string& text) {
  auto* f = new QLineEdit(QString::fromStdString(text), parent);
  f->setObjectName(name);
  f->setMaxLength(32);
  return f;
}

// Qt makes the push buttons of a dialog auto-default, so that Enter presses the focused one; that
// is turned off here, and a default must be set explicitly.
QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// Shows the prompt and puts the focus into the field it names.
void Prompt(const FieldPrompt& prompt, QWidget* field) {
  MessageBoxText(prompt.prompt);
  // A widget that is no line edit gets the message only; the focus stays where it is.
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    edit->setFocus();
    edit->selectAll();
  }
}

}  // namespace

CBarDefinitionsDlg::CBarDefinitionsDlg(ProjektInfo* projekt, QWidget* parent)
    : QDialog(parent), projekt_(projekt) {
  setObjectName("BarDefinitions");
  setWindowTitle("Bar Definitions");
  // The texts are a snapshot taken at opening; nothing goes back to the project before accept().
  const BarFields f = BarFieldsOf(projekt);
  numerator_ = Field(this, "Numerator", f.numerator);
  denominator_ = Field(this, "Denominator", f.denominator);
  bpm_ = Field(this, "BPM", f.bpm);
  ppq_ = Field(this, "PPQ", f.ppq);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->addButton("&Help", QDialogButtonBox::HelpRole)->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout(this);
  form->addRow("Numerator:", numerator_);
  form->addRow("Denominator:", denominator_);
  form->addRow("BPM:", bpm_);
  form->addRow("PPQ:", ppq_);
  form->addRow(buttons);
}

// QDialog::accept() is reached only when ApplyBarFields returns no prompt. A refused BPM, for
// example, shows its message, selects the BPM text and leaves the window open with the other
// entries as typed.
void CBarDefinitionsDlg::accept() {
  const BarFields f{numerator_->text().toStdString(), denominator_->text().toStdString(),
                    bpm_->text().toStdString(), ppq_->text().toStdString()};
  if (auto prompt = ApplyBarFields(projekt_, f)) {
    QWidget* field = prompt->field == kBarNumeratorField     ? numerator_
                     : prompt->field == kBarDenominatorField ? denominator_
                     : prompt->field == kBarBpmField         ? bpm_
                                                             : ppq_;
    Prompt(*prompt, field);
    return;
  }
  QDialog::accept();
}

CSnapDefinitionDlg::CSnapDefinitionDlg(ProjektInfo* projekt, QWidget* parent)
    : QDialog(parent), projekt_(projekt), rules_(projekt) {
  setObjectName("SnapDefinition");
  setWindowTitle("Snap definition");
  const char* boxes[] = {"Object", "Range", "Fixed bar snap", "Free bar snap"};
  auto* layout = new QVBoxLayout(this);
  QGroupBox* groups[4];
  // Each radio button is alone in its group box, so Qt's exclusion among siblings does not link
  // the four; UpdateButtons does that. The index i is also the number that rules_.Radio() is
  // compared with.
  for (int i = 0; i < 4; ++i) {
    groups[i] = new QGroupBox(boxes[i], this);
    modes_[i] = new QRadioButton("on", groups[i]);
    modes_[i]->setObjectName(QString("Mode%1").arg(i));
    auto* row = new QHBoxLayout(groups[i]);
    row->addWidget(modes_[i]);
    layout->addWidget(groups[i]);
  }
  rangeGet_ = Button(groups[1], "RangeGetRange", "Get Range");
  groups[1]->layout()->addWidget(rangeGet_);
  bpm_ = Field(groups[2], "BPM", "");
  {
    // "%f" writes six decimals, so a tempo of 120 reads 120.000000. The text is set before
    // textChanged is connected, so opening the window does not count as a change of the BPM.
    char text[64];
    std::snprintf(text, sizeof text, "%f", rules_.Bpm());
    bpm_->setText(text);
  }
  groups[2]->layout()->addWidget(new QLabel("BPM:", groups[2]));
  groups[2]->layout()->addWidget(bpm_);
  beats_ = Field(groups[3], "Beats", "4");
  freeGet_ = Button(groups[3], "FreeGetRange", "Get Range");
  groups[3]->layout()->addWidget(new QLabel("The selected range is Beats:", groups[3]));
  groups[3]->layout()->addWidget(beats_);
  groups[3]->layout()->addWidget(freeGet_);
  auto* barDefs = Button(this, "BarDefinitions", "Bar Definitions...");
  auto* on = Button(this, "SnapOn", "Snap on");
  auto* off = Button(this, "SnapOff", "Snap off");
  // Enter means "Snap on", as no other button made here can become the default.
  on->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(on);
  buttons->addWidget(off);
  buttons->addWidget(barDefs);
  layout->addLayout(buttons);

  // clicked comes from the user and not from setChecked, so UpdateButtons can set the buttons
  // without choosing a mode again.
  connect(modes_[0], &QRadioButton::clicked, this, [this] { rules_.ChooseObject(); UpdateButtons(); });
  connect(modes_[1], &QRadioButton::clicked, this, [this] { rules_.ChooseRange(); UpdateButtons(); });
  connect(modes_[2], &QRadioButton::clicked, this, [this] {
    rules_.ChooseFixedBar(bpm_->text().toStdString());
    UpdateButtons();
  });
  connect(modes_[3], &QRadioButton::clicked, this, [this] { rules_.ChooseFreeBar(); UpdateButtons(); });
  // textChanged, unlike textEdited, also fires for setText; the BPM that the free bar's Get Range
  // puts into the field reaches the rules this way.
  connect(bpm_, &QLineEdit::textChanged, this, [this](const QString& t) {
    rules_.BpmChanged(t.toStdString());
    UpdateButtons();
  });
  connect(rangeGet_, &QPushButton::clicked, this, [this] {
    rules_.GetRangeGrid();
    UpdateButtons();
  });
  // Without a text from the rules the BPM field keeps what it has.
  connect(freeGet_, &QPushButton::clicked, this, [this] {
    // Setting the field is a change of it, as typing is.
    if (auto text = rules_.GetFreeBarRange(beats_->text().toStdString())) bpm_->setText(QString::fromStdString(*text));
    UpdateButtons();
  });
  connect(barDefs, &QPushButton::clicked, this, [this] {
    CBarDefinitionsDlg dialog(projekt_, this);
    dialog.exec();
  });
  connect(on, &QPushButton::clicked, this, &QDialog::accept);
  connect(off, &QPushButton::clicked, this, &QDialog::reject);
  UpdateButtons();
}

// Must follow every call that may change the rules' mode. At most one button ends up checked; a
// Radio() outside 0..3 leaves all four off.
void CSnapDefinitionDlg::UpdateButtons() {
  for (int i = 0; i < 4; ++i) {
    const QSignalBlocker block(modes_[i]);
    modes_[i]->setChecked(i == rules_.Radio());
  }
  // Both Get Range buttons hang on the same condition, and so do the range and free bar modes
  // below. The fixed bar mode is not touched here and stays available.
  rangeGet_->setEnabled(rules_.GetRangeEnabled());
  freeGet_->setEnabled(rules_.GetRangeEnabled());
  modes_[1]->setEnabled(rules_.GridModesEnabled());
  modes_[3]->setEnabled(rules_.GridModesEnabled());
  modes_[0]->setEnabled(rules_.ObjectEnabled());
}

// Both texts are passed whatever the mode. A prompt for any field but kSnapBeatsField goes to the
// BPM field.
void CSnapDefinitionDlg::accept() {
  if (auto prompt = rules_.SnapOn(beats_->text().toStdString(), bpm_->text().toStdString())) {
    Prompt(*prompt, prompt->field == kSnapBeatsField ? beats_ : bpm_);
    return;
  }
  QDialog::accept();
}

// Escape and closing the window also end here, so leaving the dialog by any way but "Snap on"
// calls SnapOff.
void CSnapDefinitionDlg::reject() {
  rules_.SnapOff();
  QDialog::reject();
}

// exec() returns only when the window is closed, and the dialog keeps the bare pointer until then,
// so the project must live that long.
void RunBarDefinitionsDialog(ProjektInfo* projekt) {
  if (!projekt) return;
  CBarDefinitionsDlg dialog(projekt, QApplication::activeWindow());
  dialog.exec();
}

void RunSnapDefinitionDialog(ProjektInfo* projekt) {
  if (!projekt) return;
  CSnapDefinitionDlg dialog(projekt, QApplication::activeWindow());
  dialog.exec();
}

namespace {

// Adapter from the service interface to the free functions, so that commands can open the windows
// without including Qt.
struct Dialogs final : EditDialogs {
  void RunBarDefinitions(ProjektInfo* p) override { RunBarDefinitionsDialog(p); }
  void RunSnapDefinition(ProjektInfo* p) override { RunSnapDefinitionDialog(p); }
  void RunRangeEditor(ProjektInfo* p) override { RunRangeEditorDialog(p); }
};

}  // namespace

void InstallEditDialogs() {
  // Static because the service is given its address, which must stay valid after this function
  // returns.
  static Dialogs dialogs;
  Service<EditDialogs>::Install(&dialogs);
  InstallManagerDialogs();
  InstallSilenceDialogs();
}
