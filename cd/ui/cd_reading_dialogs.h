#pragma once
// The windows of CD reading over the rules of cd/cd_reading.h: the drive list
// (1671), a drive's configuration (1670), the track list (1672) and the
// window of an extraction (1669). Object names are the dialog ids. ui thread.
#include <QDialog>

#include "cd/cd_reading.h"
#include "cd/services/dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CDriveListDlg final : public QDialog {
 public:
  CDriveListDlg(CDriveListRules& rules, QWidget* parent);

 private:
  void Refill();
  int Selected() const;
  CDriveListRules& rules_;
  QListWidget* list_;
};

class CDriveConfigDlg final : public QDialog {
 public:
  CDriveConfigDlg(const CdDriveInfo& record, QWidget* parent);
  DriveConfigValues Values() const;

 private:
  QLineEdit *name_, *adapter_, *target_, *lun_, *perRead_, *sync_;
  QComboBox* type_;
  QRadioButton* modes_[3];
};

class CTrackListDlg final : public QDialog {
 public:
  CTrackListDlg(CTrackListRules& rules, QWidget* parent);
  ~CTrackListDlg() override;

 private:
  void Show();
  std::vector<int> Selection() const;
  CTrackListRules& rules_;
  QListWidget* list_;
  QLabel *status_, *summary_;
};

class CCopyAudioDlg final : public QDialog, public CdCopyWindow {
 public:
  CCopyAudioDlg();
  void Show(const std::string& title) override;
  void SetProgress(int percent, const std::string& text) override;
  void SetLamp(int id, bool on) override;
  void AddReport(const std::string& line) override;
  void Hide() override { hide(); }
  void Pump() override;
  bool Cancelled() const override { return cancelled_; }

 private:
  QProgressBar* bar_;
  QLabel* percent_;
  QListWidget* reports_;
  bool cancelled_ = false;
};
