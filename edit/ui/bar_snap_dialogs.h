#pragma once
// The windows of Bar Definitions (dialog 130) and Snap definition (dialog
// 132); their rules are edit/bar_snap.h's. ui thread.
#include <QDialog>
#include <memory>

#include "edit/bar_snap.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
struct ProjektInfo;

class CBarDefinitionsDlg : public QDialog {
 public:
  CBarDefinitionsDlg(ProjektInfo* projekt, QWidget* parent = nullptr);
  void accept() override;

 private:
  ProjektInfo* projekt_;
  QLineEdit* numerator_;
  QLineEdit* denominator_;
  QLineEdit* bpm_;
  QLineEdit* ppq_;
};

class CSnapDefinitionDlg : public QDialog {
 public:
  CSnapDefinitionDlg(ProjektInfo* projekt, QWidget* parent = nullptr);
  // "Snap on" is the dialog's OK, "Snap off" (and Escape) its Cancel.
  void accept() override;
  void reject() override;
  QLineEdit* BeatsField() const { return beats_; }
  QLineEdit* BpmField() const { return bpm_; }

 private:
  void UpdateButtons();
  ProjektInfo* projekt_;
  SnapDefinition rules_;
  QRadioButton* modes_[4];
  QPushButton* rangeGet_;
  QPushButton* freeGet_;
  QLineEdit* beats_;
  QLineEdit* bpm_;
};

// The project's dialogs, run modally over the active window.
void RunBarDefinitionsDialog(ProjektInfo* projekt);
void RunSnapDefinitionDialog(ProjektInfo* projekt);
// Installs them for the editing commands (edit/services/dialogs.h). Once, at
// program start.
void InstallEditDialogs();
