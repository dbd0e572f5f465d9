#pragma once
// The windows of the Range Manager (dialog 112), the Marker / CD Index
// Manager (131), the name dialogs (Range Name 120, Cursor Name 119) and Set
// Cursors on Silence (1550), over the rules of edit/range_managers.h and
// edit/silence_cursors.h. Every control carries its dialog id as object name.
// ui thread.
#include <QDialog>
#include <optional>
#include <string>

#include "edit/range_managers.h"
#include "edit/silence_cursors.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QScrollBar;
struct ProjektInfo;

class CRangeManagerDlg : public QDialog {
 public:
  CRangeManagerDlg(ProjektInfo* projekt, QWidget* parent = nullptr);
  CRangeManager& Rules() { return rules_; }

 private:
  void Refresh(bool nameField);
  CRangeManager rules_;
  QListWidget* list_;
  QLineEdit* name_;
};

class CMarkerManagerDlg : public QDialog {
 public:
  CMarkerManagerDlg(ProjektInfo* projekt, QWidget* parent = nullptr);
  CMarkerManager& Rules() { return rules_; }

 private:
  void Refresh(bool nameField);
  CMarkerManager rules_;
  QListWidget* list_;
  QLineEdit* name_;
  QCheckBox* copyProt_;
  QCheckBox* preemphasis_;
  QCheckBox* copyGen_;
  QLineEdit* isrc_;
};

// Dialog 120 (range) or 119 (cursor): the name typed, at most 29 characters,
// the field opening with "Range" or "Cursor"; nothing on Cancel.
class CEntryNameDlg : public QDialog {
 public:
  CEntryNameDlg(int dialogId, QWidget* parent = nullptr);
  std::string Name() const;

 private:
  QLineEdit* name_;
};
std::optional<std::string> RunEntryNameDialog(int dialogId, QWidget* parent);

class CSilenceCursorsDlg : public QDialog {
 public:
  CSilenceCursorsDlg(ProjektInfo* projekt, QWidget* parent = nullptr);
  CSilenceCursors& Rules() { return rules_; }
  void accept() override;

 private:
  void ShowValues();
  CSilenceCursors rules_;
  QScrollBar* thresholdBar_;
  QLineEdit* threshold_;
  QScrollBar* timeBar_;
  QLineEdit* time_;
  QLineEdit* number_;
  QLineEdit* prefix_;
};
