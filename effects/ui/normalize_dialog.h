#pragma once
// Dialog 105 "Normalize" over NormalizeDialogRecord (effects/normalize.h):
// the percent edit with its fader, the level in dB, the gain that will be
// applied, 100 % and 50 %, Create Copy and Preview. Controls are named by
// their ids. ui thread.
#include <QDialog>

#include "effects/normalize.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;

class CNormalizeDlg : public QDialog {
 public:
  explicit CNormalizeDlg(NormalizeDialogRecord& record, QWidget* parent = nullptr);

  void accept() override;

 private:
  // The percent set by the control named; the others follow.
  void PercentEdited();
  void LevelEdited();
  void FaderMoved(int percent);
  void ShowDerived();

  NormalizeDialogRecord& record_;
  QLineEdit* percent_;
  QLineEdit* level_;
  QScrollBar* fader_;
  QLabel* difference_;
  QCheckBox* copy_;
  bool moving_ = false;
};

// Runs the dialog modally; true on OK.
bool RunNormalizeDialogWindow(NormalizeDialogRecord& record);
