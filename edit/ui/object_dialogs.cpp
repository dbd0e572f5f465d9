/*
 * Edits object copies, locks and times on data the caller owns, and makes these windows and the
 * managers available to the editing commands as services. A time entry runs through CTimeFields: a
 * changed field is converted to samples and handed to the dialog's callback, which stores it and
 * calls Show to rewrite all four fields. The copy dialog changes its rules while the user edits,
 * whereas the lock dialog writes only on OK. InstallManagerDialogs registers the objects through
 * which the dialogs are opened.
 */
#include "edit/ui/object_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "edit/services/object_dialogs.h"
#include "edit/ui/manager_dialogs.h"
#include "edit/ui/id_controls.h"
#include "platform/ui/messages.h"
#include "view/services/view_dialogs.h"

namespace {

// OK and Cancel in a row under the dialog's fields.
void AddOkCancel(QDialog* dialog, QBoxLayout* layout) {
  auto* ok = IdButton(dialog, 1, "OK");
  auto* cancel = IdButton(dialog, 2, "Cancel");
  ok->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  // accept() is virtual, so the click runs the dialog's own override where there is one.
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// The field is found by its object name, so a line edit must be named with the id the rules use.
// If none matches, only the message appears.
void Prompt(const FieldPrompt& prompt, QWidget* dialog) {
  MessageBoxText(prompt.prompt);
  if (auto* field = dialog->findChild<QLineEdit*>(QString::number(prompt.field))) {
    field->setFocus();
    field->selectAll();
  }
}

}  // namespace

// ---- time fields

CTimeFields::CTimeFields(const int (&ids)[4], QWidget* parent, std::function<void(int64_t)> changed)
    : QWidget(parent) {
  const char* units[4] = {"Samples", "ms", "SMPTE", "Bars"};
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  for (int unit = 0; unit < 4; ++unit) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::number(ids[unit]));
    field->setMaxLength(19);
    field->setToolTip(units[unit]);
    fields_[unit] = field;
    row->addWidget(field);
    // Only a field the user changed is read back: a field that merely
    // passes the focus on keeps the value to the sample.
    connect(field, &QLineEdit::editingFinished, this, [this, unit, changed] {
      if (!fields_[unit]->isModified()) return;
      // The flag is cleared before the callback, so a further editingFinished without new typing
      // does nothing.
      fields_[unit]->setModified(false);
      // The text is read through the value last shown, so Show() must have run before the user's
      // first edit.
      changed(shown_.Read(unit, fields_[unit]->text().toStdString()));
    });
  }
}

// Keeps the value for later reads and marks the four fields as unchanged, so that leaving one does
// not count as an edit.
void CTimeFields::Show(const TimeValue& value) {
  shown_ = value;
  for (int unit = 0; unit < 4; ++unit) {
    fields_[unit]->setText(QString::fromStdString(value.Text(unit)));
    fields_[unit]->setModified(false);
  }
}

// ---- Multiple Object Copy

CMultipleObjectCopyDlg::CMultipleObjectCopyDlg(CMultipleObjectCopy& rules, QWidget* parent)
    : QDialog(parent), rules_(rules) {
  setObjectName("162");
  setWindowTitle("Multiple Object Copy");
  auto* layout = new QVBoxLayout(this);
  auto* numberRow = new QHBoxLayout;
  number_ = new QLineEdit(this);
  number_->setObjectName("263");
  numberRow->addWidget(new QLabel("Number of Objects", this));
  numberRow->addWidget(number_);
  layout->addLayout(numberRow);
  auto* deltaGroup = new QGroupBox("Delta Time", this);
  // After a change all values are shown again from the rules, the number and the other time
  // included.
  delta_ = new CTimeFields(kTimeFieldIds, deltaGroup, [this](int64_t v) {
    rules_.SetDelta(v);
    ShowValues();
  });
  (new QVBoxLayout(deltaGroup))->addWidget(delta_);
  layout->addWidget(deltaGroup);
  auto* durationGroup = new QGroupBox("Duration", this);
  duration_ = new CTimeFields(kSecondTimeFieldIds, durationGroup, [this](int64_t v) {
    rules_.SetDuration(v);
    ShowValues();
  });
  (new QVBoxLayout(durationGroup))->addWidget(duration_);
  layout->addWidget(durationGroup);
  AddOkCancel(this, layout);
  connect(number_, &QLineEdit::editingFinished, this, [this] {
    if (!number_->isModified()) return;
    // A message box takes the focus and can raise editingFinished again; with the flag already
    // cleared that second call returns above.
    number_->setModified(false);
    if (auto prompt = rules_.ReadNumber(number_->text().toStdString())) return Prompt(*prompt, this);
    ShowValues();
  });
  ShowValues();
}

void CMultipleObjectCopyDlg::ShowValues() {
  number_->setText(QString::number(rules_.Number()));
  number_->setModified(false);
  delta_->Show(rules_.DeltaTime());
  duration_->Show(rules_.DurationTime());
}

void CMultipleObjectCopyDlg::accept() {
  // Takes over a typed number that editingFinished has not yet handled, so Check() below judges
  // the current one. A refused number prompts and keeps the dialog open.
  if (number_->isModified()) {
    number_->setModified(false);
    if (auto prompt = rules_.ReadNumber(number_->text().toStdString())) return Prompt(*prompt, this);
    ShowValues();
  }
  if (auto prompt = rules_.Check()) return Prompt(*prompt, this);
  QDialog::accept();
}

// ---- Object Lock Definition

CObjectLockDlg::CObjectLockDlg(CObjectLock& rules, QWidget* parent) : QDialog(parent), rules_(rules) {
  setObjectName("170");
  setWindowTitle("Object Lock Definition");
  auto* layout = new QVBoxLayout(this);
  // The order of this table is the order of boxes_, which accept() reads by index: 0 move, 1
  // volume, 2 fade, 3 length. Changing one needs the other changed too.
  const struct {
    int id;
    const char* text;
    bool on;
  } boxes[4] = {{277, "Disable Moving", rules.noMove},
                {278, "Disable Volume Changes", rules.noVolume},
                {280, "Disable Fade-In/Out", rules.noFade},
                {281, "Disable Length Changes", rules.noLength}};
  for (int i = 0; i < 4; ++i) {
    boxes_[i] = new QCheckBox(boxes[i].text, this);
    boxes_[i]->setObjectName(QString::number(boxes[i].id));
    boxes_[i]->setChecked(boxes[i].on);
    layout->addWidget(boxes_[i]);
  }
  AddOkCancel(this, layout);
}

void CObjectLockDlg::accept() {
  // The caller's lock is written here and nowhere else in the dialog, so Cancel leaves it as it
  // was.
  rules_.noMove = boxes_[0]->isChecked();
  rules_.noVolume = boxes_[1]->isChecked();
  rules_.noFade = boxes_[2]->isChecked();
  rules_.noLength = boxes_[3]->isChecked();
  QDialog::accept();
}

// ---- Move Objects and pause length

CTimeDlg::CTimeDlg(int dialogId, TimeValue& value, QWidget* parent) : QDialog(parent), value_(value) {
  // Every id other than 1552 gets the pause texts.
  const bool move = dialogId == 1552;
  setObjectName(QString::number(dialogId));
  setWindowTitle(move ? "Move Objects to..." : "Set length of pause...");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(move ? "New Start Position" : "New length of Pause", this);
  // Each edit goes straight into the caller's value, before OK. The lambda reads fields_ through
  // this when it runs, so it may be made before fields_ is assigned.
  fields_ = new CTimeFields(kTimeFieldIds, group, [this](int64_t v) {
    value_.samples = v;
    fields_->Show(value_);
  });
  (new QVBoxLayout(group))->addWidget(fields_);
  layout->addWidget(group);
  AddOkCancel(this, layout);
  fields_->Show(value_);
}

namespace {

// The windows behind the editing commands, modal over the active window.
struct ManagerDialogs final : EditObjectDialogs {
  void RunRangeManager(ProjektInfo* p) override {
    // The dialog lives on the stack and exec() blocks until it closes, so the rules it holds end
    // with it.
    CRangeManagerDlg dialog(p, QApplication::activeWindow());
    dialog.exec();
  }
  void RunCursorManager(ProjektInfo* p) override {
    CMarkerManagerDlg dialog(p, QApplication::activeWindow());
    dialog.exec();
  }
  void RunSilenceCursors(ProjektInfo* p) override {
    CSilenceCursorsDlg dialog(p, QApplication::activeWindow());
    dialog.exec();
  }
  bool RunMultipleObjectCopy(CMultipleObjectCopy& rules) override {
    CMultipleObjectCopyDlg dialog(rules, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunObjectLock(CObjectLock& rules) override {
    CObjectLockDlg dialog(rules, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunMoveObjects(TimeValue& start) override { return RunTime(1552, start); }
  bool RunPauseLength(TimeValue& pause) override { return RunTime(1555, pause); }

 private:
  // The value changes only on OK.
  static bool RunTime(int id, TimeValue& value) {
    // CTimeDlg writes to its value while the user edits, so it gets a copy. After Cancel the copy
    // is dropped and the caller's value is unchanged.
    TimeValue edited = value;
    CTimeDlg dialog(id, edited, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    value = edited;
    return true;
  }
};

// The name dialogs of Store Range > Other... and Store Cursor > Other...
struct NameDialogs final : ViewDialogs {
  std::optional<std::string> AskEntryName(int dialogId) override {
    return RunEntryNameDialog(dialogId, QApplication::activeWindow());
  }
};

}  // namespace

void InstallManagerDialogs() {
  // Static, because the services get the addresses of these objects and use them after this
  // function has returned. A repeated call installs the same objects.
  static ManagerDialogs dialogs;
  Service<EditObjectDialogs>::Install(&dialogs);
  static NameDialogs names;
  Service<ViewDialogs>::Install(&names);
}
