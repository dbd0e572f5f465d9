#pragma once
// The window of "Setup for new VIP" (dialog 127) over the rules of
// edit/new_vip_setup.h; its controls are named by their ids. ui thread.
#include <QDialog>

#include "edit/new_vip_setup.h"

class QLineEdit;
class QRadioButton;
class QCheckBox;

class CNewVipDlg : public QDialog {
 public:
  CNewVipDlg(NewVipDialogRecord& record, QWidget* parent = nullptr);
  // OK: a count the rules refuse prompts and keeps the dialog open; else
  // the record is filled.
  void accept() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReadControls();
  void ShowRules();
  NewVipDialogRecord& record_;
  NewVipSetup rules_;
  QLineEdit* name_;
  QLineEdit* stereoCount_;
  QLineEdit* monoCount_;
  QRadioButton* layouts_[10];
  QRadioButton* units_[6];
  QCheckBox* options_[6];
};
