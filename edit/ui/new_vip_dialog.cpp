/*
 * Lets the user choose tracks, unit and options for a new VIP, with the values held both in the
 * controls and in a NewVipSetup. A layout click or leaving a count field runs in a fixed order:
 * ReadControls copies the controls into the rules, the rules act, and ShowRules copies the result
 * back. Without the first step ShowRules would overwrite a name, unit or option the user has just
 * changed. The caller's record is kept by reference, so it must outlive the dialog, and OK hands
 * it to the rules' Accept.
 */
#include "edit/ui/new_vip_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/ui/messages.h"

namespace {

const char* const kLayoutTexts[10] = {"1 Track",   "&2 Tracks", "2 Tracks (CD TOC)", "&4 Tracks", "4 Tracks",
                                      "&8 Tracks", "8 Tracks",  "1&6 Tracks",        "Custom:",   "Custom:"};
const char* const kUnitTexts[6] = {"Samples", "Milliseconds", "SMPTE 24 Frames", "SMPTE 25 Frames", "SMPTE 30 Frames",
                                   "Bars/Beats"};
const char* const kOptionTexts[6] = {"&Grid", "&Fix vertically", "&Snap to Objects", "Output &Mono",
                                     "&Lock recorded Objects", "Multi-IO Mode for VUD-Avoviru"};

}  // namespace

CNewVipDlg::CNewVipDlg(NewVipDialogRecord& record, QWidget* parent)
    : QDialog(parent), record_(record), rules_(record) {
  setObjectName("127");
  setWindowTitle("Setup for new VIP");
  auto* stereo = new QGroupBox("Stereo", this);
  auto* mono = new QGroupBox("Mono (L && R)", this);
  auto* stereoRows = new QVBoxLayout(stereo);
  auto* monoRows = new QVBoxLayout(mono);
  // The ten buttons lie in two group boxes, and Qt's own exclusion works only among buttons with
  // the same parent. This group makes them one choice; its ids are the layout indexes.
  auto* layoutGroup = new QButtonGroup(this);
  for (int i = 0; i < 10; ++i) {
    const bool inStereo = NewVipSetup::IsStereoLayout(i);
    layouts_[i] = new QRadioButton(kLayoutTexts[i], inStereo ? stereo : mono);
    layouts_[i]->setObjectName(QString::number(kNewVipLayoutIds[i]));
    layoutGroup->addButton(layouts_[i], i);
    (inStereo ? stereoRows : monoRows)->addWidget(layouts_[i]);
    connect(layouts_[i], &QRadioButton::clicked, this, [this, i] {
      ReadControls();
      rules_.ClickLayout(i);
      ShowRules();
    });
  }
  // The two count fields get their text here; ShowRules does not rewrite them.
  stereoCount_ = new QLineEdit(QString::fromStdString(rules_.stereoCount), stereo);
  stereoCount_->setObjectName(QString::number(kNewVipStereoCountField));
  stereoRows->addWidget(stereoCount_);
  monoCount_ = new QLineEdit(QString::fromStdString(rules_.monoCount), mono);
  monoCount_->setObjectName(QString::number(kNewVipMonoCountField));
  monoRows->addWidget(monoCount_);
  // The filter lets the dialog see when either count field loses the focus.
  stereoCount_->installEventFilter(this);
  monoCount_->installEventFilter(this);

  name_ = new QLineEdit(QString::fromStdString(rules_.name), this);
  name_->setObjectName(QString::number(kNewVipNameField));
  auto* units = new QGroupBox("Unit of measurement", this);
  auto* unitRows = new QVBoxLayout(units);
  auto* unitGroup = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    units_[i] = new QRadioButton(kUnitTexts[i], units);
    units_[i]->setObjectName(QString::number(kNewVipUnitIds[i]));
    unitGroup->addButton(units_[i], i);
    unitRows->addWidget(units_[i]);
  }
  auto* optionsBox = new QGroupBox(this);
  auto* optionRows = new QVBoxLayout(optionsBox);
  for (int i = 0; i < 6; ++i) {
    options_[i] = new QCheckBox(kOptionTexts[i], optionsBox);
    options_[i]->setObjectName(QString::number(kNewVipOptionIds[i]));
    optionRows->addWidget(options_[i]);
  }
  // The hidden box keeps its place, so index 3 is still read and shown like the others and its
  // value passes through unchanged.
  options_[3]->hide();  // Output Mono is not offered
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  buttons->addButton("&Help", QDialogButtonBox::HelpRole)->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Name:", this), 0, 0);
  grid->addWidget(name_, 0, 1, 1, 2);
  grid->addWidget(stereo, 1, 0);
  grid->addWidget(mono, 1, 1);
  grid->addWidget(units, 1, 2);
  grid->addWidget(optionsBox, 2, 0, 1, 3);
  grid->addWidget(buttons, 3, 0, 1, 3);
  // No radio button or box has been checked so far; this sets them from the rules.
  ShowRules();
  name_->setFocus();
}

void CNewVipDlg::ReadControls() {
  rules_.name = name_->text().toStdString();
  rules_.stereoCount = stereoCount_->text().toStdString();
  rules_.monoCount = monoCount_->text().toStdString();
  // Stays -1 when no unit is checked, and ShowRules then finds no button to check.
  rules_.unit = -1;
  for (int i = 0; i < 6; ++i) {
    if (units_[i]->isChecked()) rules_.unit = i;
    rules_.options[i] = options_[i]->isChecked();
  }
}

void CNewVipDlg::ShowRules() {
  name_->setText(QString::fromStdString(rules_.name));
  for (int i = 0; i < 10; ++i) {
    const QSignalBlocker block(layouts_[i]);
    // Checking one button switches off the one checked before, since the group is exclusive.
    layouts_[i]->setChecked(i == rules_.Layout());
  }
  for (int i = 0; i < 6; ++i) {
    units_[i]->setChecked(i == rules_.unit);
    options_[i]->setChecked(rules_.options[i]);
  }
}

// Leaving a count field lets the rules judge it. With a prompt the controls stay as typed; without
// one they are shown again, as the layout may have changed. The event still goes on to QDialog, so
// the field loses the focus as usual.
bool CNewVipDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == stereoCount_ || watched == monoCount_)) {
    ReadControls();
    const int field = watched == stereoCount_ ? kNewVipStereoCountField : kNewVipMonoCountField;
    if (auto prompt = rules_.LeaveCustomField(field)) MessageBoxText(prompt->prompt);
    else ShowRules();
  }
  return QDialog::eventFilter(watched, event);
}

void CNewVipDlg::accept() {
  // Reads the controls afresh, because the last edit may have changed only a control and not yet
  // the rules.
  ReadControls();
  if (auto prompt = rules_.Accept(record_)) {
    MessageBoxText(prompt->prompt);
    // A prompt for any field other than the stereo count puts the focus on the mono count.
    QLineEdit* field = prompt->field == kNewVipStereoCountField ? stereoCount_ : monoCount_;
    field->setFocus();
    field->selectAll();
    return;
  }
  QDialog::accept();
}
