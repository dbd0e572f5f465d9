#pragma once
// The windows of the Object Manager (dialog 144), Object Name (121) and
// Object Draw Mode (122) over the rules of edit/object_manager.h; controls
// are named by their ids. ui thread.
#include <QDialog>
#include <string>

#include "edit/object_manager.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

class CObjectManagerDlg : public QDialog {
 public:
  explicit CObjectManagerDlg(ObjectManager& manager, QWidget* parent = nullptr);
  QListWidget* List() const { return list_; }

 private:
  void ShowSelection(const std::vector<bool>& selected);
  ObjectManager& manager_;
  QListWidget* list_;
  QLineEdit* search_;
  bool showing_ = false;
};

class CObjectNameDlg : public QDialog {
 public:
  explicit CObjectNameDlg(const std::string& name, QWidget* parent = nullptr);
  std::string Name() const;

 private:
  QLineEdit* name_;
};

class CObjectDrawModeDlg : public QDialog {
 public:
  explicit CObjectDrawModeDlg(DrawModeSwitches& switches, QWidget* parent = nullptr);
  void accept() override;

 private:
  DrawModeSwitches& switches_;
  QCheckBox* boxes_[2][kDrawModeSwitches];
  QRadioButton* active_[2];
};
