#include "shell/ui/file_dialog.h"

#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

ProgramFileDialog::ProgramFileDialog(QWidget* parent, const QString& caption, const QString& directory)
    : QFileDialog(parent, caption, directory) {
  setOption(QFileDialog::DontUseNativeDialog);
}

void ProgramFileDialog::accept() {
  auto* name = findChild<QLineEdit*>("fileNameEdit");
  // The detail view shares the list's selection.
  auto* list = findChild<QListView*>("listView");
  QItemSelectionModel* rows = list ? list->selectionModel() : nullptr;
  if (name && rows && !name->text().isEmpty()) {
    const QString text = name->text();
    // Rows the name box does not name (the folders a typed path went
    // through) are no part of the answer.
    for (const QModelIndex& row : rows->selectedRows()) {
      const QString shown = row.data().toString();
      const QString path = row.data(QFileSystemModel::FilePathRole).toString();
      const bool named = text == shown || text == path || text.contains(QLatin1Char('"') + shown + QLatin1Char('"'));
      if (!named) rows->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
  }
  QFileDialog::accept();
}
