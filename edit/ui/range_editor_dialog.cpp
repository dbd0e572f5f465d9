/*
 * A grid of line edits, one row for each end of the selection and one for its length, with a
 * column per unit. A finished field hands its text to the rules object, and then the whole grid is
 * written again from the rules, so a change made in one unit shows in the other columns too. The
 * window itself stores no values; it holds only the rules and the fields.
 */
#include "edit/ui/range_editor_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CRangeEditorDlg::CRangeEditorDlg(ProjektInfo* projekt, QWidget* parent) : QDialog(parent), rules_(projekt) {
  setObjectName("RangeEditor");
  setWindowTitle("Range Editor");
  auto* grid = new QGridLayout;
  const char* units[] = {"Samples", "Millisec.", "SMPTE", "Bar"};
  const char* rows[] = {"Range Start", "Range Length", "Range End"};
  for (int u = 0; u < 4; ++u) grid->addWidget(new QLabel(units[u], this), 0, u + 1);
  for (int r = 0; r < 3; ++r) {
    grid->addWidget(new QLabel(rows[r], this), r + 1, 0);
    for (int u = 0; u < 4; ++u) {
      auto* f = new QLineEdit(this);
      // Row, then unit: the length in SMPTE is Field12.
      f->setObjectName(QString("Field%1%2").arg(r).arg(u));
      f->setMaxLength(edit::kRangeFieldChars);
      fields_[r][u] = f;
      grid->addWidget(f, r + 1, u + 1);
      // Read when the field loses the focus (or Return is pressed in it).
      connect(f, &QLineEdit::editingFinished, this, [this, r, u] {
        if (reading_) return;
        reading_ = true;
        rules_.FieldDone(r, u, fields_[r][u]->text().toStdString());
        // The rules have the last word: whatever was typed, the field now shows their text.
        Refill();
        reading_ = false;
      });
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  for (QAbstractButton* b : buttons->buttons())
    if (auto* p = qobject_cast<QPushButton*>(b)) p->setAutoDefault(false);
  // Every change is in the selection already: both only close.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  Refill();
}

// Fields whose text is already right are left alone, because setText would move the cursor and
// drop the field's undo history. It does not emit editingFinished, so filling never reads a field
// back.
void CRangeEditorDlg::Refill() {
  for (int r = 0; r < 3; ++r)
    for (int u = 0; u < 4; ++u) {
      const QString text = QString::fromStdString(rules_.Text(r, u));
      if (fields_[r][u]->text() != text) fields_[r][u]->setText(text);
    }
}

void RunRangeEditorDialog(ProjektInfo* projekt) {
  if (!projekt) return;
  CRangeEditorDlg dialog(projekt, QApplication::activeWindow());
  dialog.exec();
}
