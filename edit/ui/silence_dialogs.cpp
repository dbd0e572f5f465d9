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

QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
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
  auto* ok = IdButton(this, 1, "OK");
  auto* cancel = IdButton(this, 2, "Cancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addLayout(ButtonRow(ok, cancel));
}

CWarningDlg::CWarningDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("167");
  setWindowTitle("Warning !");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(kWarningText, this);
  text->setObjectName("Text");
  layout->addWidget(text);
  auto* proceed = IdButton(this, 1, "Continue");
  auto* cancel = IdButton(this, 2, "Cancel");
  proceed->setDefault(true);
  connect(proceed, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addLayout(ButtonRow(proceed, cancel));
}

bool RunRemoveSilenceDialog() {
  CRemoveSilenceDlg dialog(QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

int RunWarningDialogWindow() {
  CWarningDlg dialog(QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

namespace {

struct SilenceDialogs final : EditSilenceDialogs {
  bool RunRemoveSilenceDialog() override { return ::RunRemoveSilenceDialog(); }
  int RunWarningDialog() override { return RunWarningDialogWindow(); }
};

}  // namespace

void InstallSilenceDialogs() {
  static SilenceDialogs dialogs;
  Service<EditSilenceDialogs>::Install(&dialogs);
}
