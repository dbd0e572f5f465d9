#pragma once
// The window of the Range Editor (dialog 113): twelve fields, the
// selection's start, length and end in samples, milliseconds, SMPTE and bars;
// its rules are edit/range_editor.h's. ui thread.
#include <QDialog>

#include "edit/range_editor.h"

class QLineEdit;
struct ProjektInfo;

class CRangeEditorDlg : public QDialog {
 public:
  explicit CRangeEditorDlg(ProjektInfo* projekt, QWidget* parent = nullptr);
  // The field of a row (edit::RangeRow) and unit (edit::RangeUnit).
  QLineEdit* FieldAt(int row, int unit) const { return fields_[row][unit]; }

 private:
  void Refill();
  edit::RangeEditor rules_;
  QLineEdit* fields_[3][4];
  // A field being read: the box of a refused value takes the focus from the
  // field (Return pressed in it), which must not read it a second time.
  bool reading_ = false;
};

// Range > Range Editor...: modal over the active window; nothing without a project.
void RunRangeEditorDialog(ProjektInfo* projekt);
