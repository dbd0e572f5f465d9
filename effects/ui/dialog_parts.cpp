/*
 * Supplies the controls the effect dialogs share and the checks they make on their fields. A
 * refused field gets the focus with its text selected and the check returns false, which tells the
 * dialog to stay open. Widgets are made as children of the parent passed in, so Qt deletes them
 * with it. ConnectSetupButtons ties the Load and Save buttons to a file dialog and to the caller's
 * own read and write functions.
 */
#include "effects/ui/dialog_parts.h"

#include <QLabel>
#include <utility>

#include "effects/setup_files.h"
#include "platform/file/file.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "shell/dialog_exchange.h"

namespace {

constexpr int kSetupTitle = 203;
constexpr int kCannotOpen = 61223;

// The setup file chosen in the program's file dialog, starting in the data
// folder; empty when none was.
std::string ChooseSetupFile(bool save, const char* ext) {
  std::string dir = DataDirectory();
  std::string name = std::string("*.") + ext;
  // For "peq" this gives "(*.peq)|*.peq|(*.*)|*.*||": pairs of label and pattern, closed by a
  // double bar.
  const std::string filter = std::string("(*.") + ext + ")|*." + ext + "|(*.*)|*.*||";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, filter)) return {};
  // The chosen path comes back in FileDialogPath, so it is copied before another file dialog can
  // replace it.
  std::string path = FileDialogPath;
  if (save) path = effects::SetupFileName(path, ext);
  return path;
}

}  // namespace

QPushButton* DialogButton(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press the
  // one with the focus.
  b->setAutoDefault(false);
  return b;
}

QComboBox* SampleListRow(QWidget* parent, QBoxLayout* layout, const char* label, int id,
                         const std::vector<std::string>& entries) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(label, parent));
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::number(id));
  for (const std::string& e : entries) list->addItem(QString::fromStdString(e));
  list->setCurrentIndex(0);
  row->addWidget(list, 1);
  layout->addLayout(row);
  return list;
}

QLineEdit* PlacedField(QWidget* parent, int id, int x, int y, int w) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(QString::number(id));
  f->setGeometry(x, y, w, 24);
  return f;
}

QHBoxLayout* ClosingRow(QDialog* dialog, std::initializer_list<QPushButton*> others) {
  auto* row = new QHBoxLayout;
  for (QPushButton* b : others) row->addWidget(b);
  row->addStretch();
  auto* ok = DialogButton(dialog, 1, "OK");
  auto* cancel = DialogButton(dialog, 2, "Cancel");
  // DialogButton switched auto-default off, so the default has to be set here for Enter to mean
  // OK.
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

void SelectField(QLineEdit* edit) {
  edit->setFocus();
  edit->selectAll();
}

bool FieldIsRead(const QLineEdit* edit) { return edit->isEnabled(); }

bool ReadIntField(QLineEdit* edit, int32_t lo, int32_t hi, int32_t* value) {
  if (!FieldIsRead(edit) || ExchangeIntInRange(edit->text().toStdString(), lo, hi, value)) return true;
  SelectField(edit);
  return false;
}

bool ReadRealField(QLineEdit* edit, double lo, double hi, double* value) {
  if (!FieldIsRead(edit) || ExchangeRealInRange(edit->text().toStdString(), lo, hi, value)) return true;
  SelectField(edit);
  return false;
}

bool FieldsHoldNumbers(std::initializer_list<QLineEdit*> ints, std::initializer_list<QLineEdit*> reals) {
  int32_t i = 0;
  double r = 0.0;
  // The whole numbers are checked before the reals, so the first bad field is the first in that
  // order, not by its place in the dialog; i and r merely take the parsed values.
  for (QLineEdit* e : ints)
    if (FieldIsRead(e) && !ExchangeInt(e->text().toStdString(), &i)) return SelectField(e), false;
  for (QLineEdit* e : reals)
    if (FieldIsRead(e) && !ExchangeReal(e->text().toStdString(), &r)) return SelectField(e), false;
  return true;
}

SetupButtons MakeSetupButtons(QWidget* parent) {
  return {DialogButton(parent, 190, "&Load Setup..."), DialogButton(parent, 191, "&Save Setup...")};
}

void ConnectSetupButtons(QPushButton* load, QPushButton* save, const char* ext,
                         std::function<void(const std::string&)> read,
                         std::function<bool(const std::string&)> write, std::function<bool()> ready) {
  // The button is also the context object, so the connection and the captured functions go when it
  // does.
  QObject::connect(load, &QPushButton::clicked, load, [ext, read = std::move(read)] {
    const std::string path = ChooseSetupFile(false, ext);
    if (!path.empty()) read(path);
  });
  QObject::connect(save, &QPushButton::clicked, save, [ext, write = std::move(write), ready = std::move(ready)] {
    if (ready && !ready()) return;
    const std::string path = ChooseSetupFile(true, ext);
    if (!path.empty() && !write(path)) MessageBoxText(FillResText(kCannotOpen, {path}));
  });
}
