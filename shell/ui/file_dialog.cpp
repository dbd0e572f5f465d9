#include "shell/ui/file_dialog.h"

#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

ProgramFileDialog::ProgramFileDialog(QWidget* parent, const QString& caption, const QString& directory)
    : QFileDialog(parent, caption, directory) {
  setOption(QFileDialog::DontUseNativeDialog);
  HookNameBox();
}

void ProgramFileDialog::showEvent(QShowEvent* event) {
  HookNameBox();
  QFileDialog::showEvent(event);
}

// Connected after the dialog's own handler (its widgets are made with the
// dialog, or at the latest when it shows), so it runs after that has selected
// what it selects; the selection's change then has the dialog weigh OK again.
void ProgramFileDialog::HookNameBox() {
  if (hooked_) return;
  if (auto* name = findChild<QLineEdit*>("fileNameEdit")) {
    connect(name, &QLineEdit::textChanged, this, [this] { DropRowsNotNamed(); });
    hooked_ = true;
  }
}

void ProgramFileDialog::DropRowsNotNamed() {
  auto* name = findChild<QLineEdit*>("fileNameEdit");
  // The detail view shares the list's selection.
  auto* list = findChild<QListView*>("listView");
  QItemSelectionModel* rows = list ? list->selectionModel() : nullptr;
  if (!name || !rows || name->text().isEmpty()) return;
  const QString text = name->text();
  // Rows the name box does not name (the folders a typed path went through)
  // are no part of the answer.
  for (const QModelIndex& row : rows->selectedRows()) {
    const QString shown = row.data().toString();
    const QString path = row.data(QFileSystemModel::FilePathRole).toString();
    const bool named = text == shown || text == path || text.contains(QLatin1Char('"') + shown + QLatin1Char('"'));
    if (!named) rows->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
}

void ProgramFileDialog::accept() {
  DropRowsNotNamed();
  QFileDialog::accept();
}
