/*
 * Two small modal windows that ask before work on sample data, and the service object through
 * which commands reach them. Both get their buttons from one helper, which ties the clicks to
 * accept and reject; the run functions turn the result of exec into the caller's answer, a bool
 * for one window and a number for the other.
 */
#include "edit/ui/silence_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "edit/services/sample_dialogs.h"
#include "edit/ui/id_controls.h"

namespace {

constexpr int kSilenceBarIds[2] = {301, 302};

const char kWarningText[] =
    "This operation changes all physical projects and needs a long time!\n\n Undo is not available after this "
    "operation.";

// Button 1 (the default) accepts, button 2 rejects, as Escape does.
QHBoxLayout* ButtonRow(QDialog* dialog, const char* proceedText) {
  auto* proceed = IdButton(dialog, 1, proceedText);
  auto* cancel = IdButton(dialog, 2, "Cancel");
  proceed->setDefault(true);
  QObject::connect(proceed, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The row has no parent yet; it gets one when the caller adds it to the dialog's layout.
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(proceed);
  row->addWidget(cancel);
  return row;
}

}  // namespace

CRemoveSilenceDlg::CRemoveSilenceDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("209");
  setWindowTitle("Dialog");
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < 2; ++i) {
    bars_[i] = new QScrollBar(Qt::Horizontal, this);
    bars_[i]->setObjectName(QString::number(kSilenceBarIds[i]));
    // An empty range: the bars show where they stand and offer no levels to
    // choose, since the scan's are fixed.
    bars_[i]->setRange(0, 0);
    bars_[i]->setValue(0);
    bars_[i]->setMinimumWidth(200);
    layout->addWidget(bars_[i]);
  }
  layout->addLayout(ButtonRow(this, "OK"));
}

CWarningDlg::CWarningDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("167");
  setWindowTitle("Warning !");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(kWarningText, this);
  // Without this Qt guesses the format from the text; as plain text the line breaks show as
  // written.
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  layout->addLayout(ButtonRow(this, "Continue"));
}

bool RunRemoveSilenceDialog() {
  CRemoveSilenceDlg dialog(QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

int RunWarningDialogWindow() {
  CWarningDlg dialog(QApplication::activeWindow());
  // The answers are the ids of the two buttons.
  return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

namespace {

struct SilenceDialogs final : EditSilenceDialogs {
  // The leading :: is needed: inside the struct the bare name is this method, which would call
  // itself without end.
  bool RunRemoveSilenceDialog() override { return ::RunRemoveSilenceDialog(); }
  int RunWarningDialog() override { return RunWarningDialogWindow(); }
};

}  // namespace

void InstallSilenceDialogs() {
  // Install is given a pointer, so the object is static and stays valid after this function
  // returns.
  static SilenceDialogs dialogs;
  Service<EditSilenceDialogs>::Install(&dialogs);
}
