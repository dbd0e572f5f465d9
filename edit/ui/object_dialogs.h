#pragma once
// The windows of Multiple Object Copy (dialog 162), Object Lock Definition
// (170), Move Objects to... (1552) and Set length of pause... (1555) over the
// rules of edit/object_dialogs.h; the three time dialogs show a time in four
// fields (samples, ms, SMPTE, bars) that follow each other. Every control
// carries its dialog id as object name. ui thread.
#include <QDialog>
#include <QWidget>
#include <functional>

#include "edit/object_dialogs.h"

class QCheckBox;
class QLineEdit;

// Four fields of one time; a field that loses the focus is read back and
// changed() gets the samples; Show() writes all four.
class CTimeFields : public QWidget {
 public:
  CTimeFields(const int (&ids)[4], QWidget* parent, std::function<void(int64_t)> changed);
  void Show(const TimeValue& value);
  QLineEdit* Field(int unit) const { return fields_[unit]; }

 private:
  QLineEdit* fields_[4];
  TimeValue shown_{nullptr, 0, false};
};

class CMultipleObjectCopyDlg : public QDialog {
 public:
  CMultipleObjectCopyDlg(CMultipleObjectCopy& rules, QWidget* parent = nullptr);
  void accept() override;

 private:
  void ShowValues();
  CMultipleObjectCopy& rules_;
  QLineEdit* number_;
  CTimeFields* delta_;
  CTimeFields* duration_;
};

class CObjectLockDlg : public QDialog {
 public:
  CObjectLockDlg(CObjectLock& rules, QWidget* parent = nullptr);
  void accept() override;

 private:
  CObjectLock& rules_;
  QCheckBox* boxes_[4];
};

// Dialog 1552 (title "Move Objects to...", group "New Start Position") or
// 1555 ("Set length of pause...", "New length of Pause").
class CTimeDlg : public QDialog {
 public:
  CTimeDlg(int dialogId, TimeValue& value, QWidget* parent = nullptr);

 private:
  TimeValue& value_;
  CTimeFields* fields_;
};

// Installs the managers' and these dialogs' windows for the editing
// commands (edit/services/object_dialogs.h) and the name dialogs for the
// views' Store Range / Store Cursor > Other... (view/services/view_dialogs.h);
// part of InstallEditDialogs.
void InstallManagerDialogs();
