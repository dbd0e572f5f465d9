/*
 * Builds dialogs from top to bottom and runs them. Each Add function names its control by its id
 * and puts it into the open row or, without one, into the current column, which belongs to a group
 * box between BeginGroup and EndGroup; closing buttons go into a separate row at the bottom. The
 * order of calls in a dialog's constructor is thus its layout. OK passes through accept and
 * Validate, Cancel and Escape through reject and OnCancel. RunModal either executes the dialog or
 * hands it to the installed script.
 */
#include "shell/ui/small_dialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QExposeEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <utility>

#include "model/state/state.h"

namespace {

ModalScript g_script;
void ResetModalScript() { g_script = nullptr; }
// The initialiser registers the reset at program start; after a state reset the script is gone and
// dialogs run through exec again.
const bool kRegistered = RegisterStateReset(&ResetModalScript);

}  // namespace

SmallDialog::SmallDialog(const QString& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(caption);
  auto* outer = new QVBoxLayout(this);
  rows_ = new QVBoxLayout;
  buttons_ = new QHBoxLayout;
  buttons_->addStretch();
  outer->addLayout(rows_);
  outer->addLayout(buttons_);
}

void SmallDialog::Place(QWidget* w) {
  if (row_) {
    row_->addWidget(w);
  } else {
    rows_->addWidget(w);
  }
}

void SmallDialog::BeginRow() {
  row_ = new QHBoxLayout;
  rows_->addLayout(row_);
}

void SmallDialog::EndRow() { row_ = nullptr; }

QGroupBox* SmallDialog::BeginGroup(const QString& title) {
  auto* group = new QGroupBox(title, this);
  rows_->addWidget(group);
  // Only one outer column is remembered, so a group must be ended before the next begins, and any
  // open row before that.
  outerRows_ = rows_;
  rows_ = new QVBoxLayout(group);
  return group;
}

void SmallDialog::EndGroup() {
  // The exchange also clears the remembered column, so an EndGroup without a group does nothing.
  if (outerRows_) rows_ = std::exchange(outerRows_, nullptr);
}

QLabel* SmallDialog::AddStatic(int id, const QString& label) {
  auto* value = new QLabel(this);
  value->setObjectName(IdName(id));
  if (label.isEmpty()) {
    Place(value);
    return value;
  }
  // Caption and value need a common row. One is opened only if the caller has none, and only that
  // one is closed again, so a caller's row can take further controls.
  const bool inRow = row_ != nullptr;
  if (!inRow) BeginRow();
  auto* caption = new QLabel(label, this);
  caption->setObjectName(IdName(id) + "label");
  row_->addWidget(caption);
  row_->addWidget(value, 1);
  if (!inRow) EndRow();
  return value;
}

QLineEdit* SmallDialog::AddEdit(int id, const QString& label, int maxChars) {
  const bool inRow = row_ != nullptr;
  if (!inRow) BeginRow();
  if (!label.isEmpty()) row_->addWidget(new QLabel(label, this));
  auto* edit = new QLineEdit(this);
  edit->setObjectName(IdName(id));
  if (maxChars > 0) edit->setMaxLength(maxChars);
  row_->addWidget(edit, 1);
  if (!inRow) EndRow();
  return edit;
}

QCheckBox* SmallDialog::AddCheck(int id, const QString& text) {
  auto* box = new QCheckBox(text, this);
  box->setObjectName(IdName(id));
  Place(box);
  return box;
}

QRadioButton* SmallDialog::AddRadio(int id, const QString& text, QButtonGroup* group) {
  auto* radio = new QRadioButton(text, this);
  radio->setObjectName(IdName(id));
  // The control id doubles as the button's id in the group, so checkedId gives the chosen control
  // directly.
  group->addButton(radio, id);
  Place(radio);
  return radio;
}

QComboBox* SmallDialog::AddCombo(int id, const QString& label) {
  const bool inRow = row_ != nullptr;
  if (!inRow) BeginRow();
  row_->addWidget(new QLabel(label, this));
  auto* combo = new QComboBox(this);
  combo->setObjectName(IdName(id));
  row_->addWidget(combo, 1);
  if (!inRow) EndRow();
  return combo;
}

QListWidget* SmallDialog::AddList(int id, const QString& label, bool sorted) {
  if (!label.isEmpty()) Place(new QLabel(label, this));
  auto* list = new QListWidget(this);
  list->setObjectName(IdName(id));
  list->setSortingEnabled(sorted);
  Place(list);
  return list;
}

QPlainTextEdit* SmallDialog::AddTextEdit(int id) {
  auto* edit = new QPlainTextEdit(this);
  edit->setObjectName(IdName(id));
  Place(edit);
  return edit;
}

QPushButton* SmallDialog::AddButton(int id, const QString& text, std::function<void()> onClick) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(IdName(id));
  // Push buttons in a QDialog are auto-default: with the focus here, Enter would press this button
  // instead of the default one.
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [onClick] { onClick(); });
  Place(button);
  return button;
}

QPushButton* SmallDialog::AddClosing(int id, const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(IdName(id));
  if (id == kIdOk) {
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &SmallDialog::accept);
  } else if (id == kIdCancel) {
    connect(button, &QPushButton::clicked, this, &SmallDialog::reject);
  }
  // A button with any other id gets no action here; the caller connects it.
  buttons_->addWidget(button);
  return button;
}

void SmallDialog::Press(int id) {
  // An unknown id is ignored, and click does nothing on a disabled button.
  if (auto* b = Ctl<QPushButton>(id)) b->click();
}

void SmallDialog::accept() {
  // A failed check leaves the dialog open with its contents.
  if (Validate()) done(kIdOk);
}

// Does not close by itself: OnCancel decides, so a dialog can give Escape another meaning.
void SmallDialog::reject() { OnCancel(); }

void SmallDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The native window does not exist before the dialog is shown, so the filter cannot be installed
  // in the constructor.
  if (!watching_ && windowHandle()) {
    windowHandle()->installEventFilter(this);
    watching_ = true;
  }
}

bool SmallDialog::eventFilter(QObject* watched, QEvent* event) {
  // Qt also sends Expose when a window becomes hidden, hence isExposed. The event can come many
  // times, so OnExpose must bear repetition.
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
    OnExpose();
  return QDialog::eventFilter(watched, event);
}

void SetModalScript(ModalScript script) { g_script = std::move(script); }

int RunModal(QDialog& dialog) {
  if (!g_script) return dialog.exec();
  // Clears the result of an earlier run. The events processed before the script let the dialog
  // appear first, those after it let the script's posted events take effect.
  dialog.setResult(0);
  dialog.show();
  QApplication::processEvents();
  // A dialog opened while the script runs comes through RunModal too and gets the same script,
  // which has to tell them apart.
  g_script(dialog);
  QApplication::processEvents();
  // Calls done directly, past OnCancel, so even a dialog that does not close on Cancel ends here.
  if (dialog.isVisible()) dialog.done(kIdCancel);
  return dialog.result();
}

void ExposeDialog(QDialog& dialog) {
  // A dialog never shown has no window handle, and nothing is sent. Otherwise sendEvent delivers
  // at once, through the dialog's event filter to OnExpose.
  if (QWindow* w = dialog.windowHandle()) {
    QExposeEvent expose(QRegion(QRect(QPoint(0, 0), w->size())));
    QCoreApplication::sendEvent(w, &expose);
  }
}
