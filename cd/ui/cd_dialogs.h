#pragma once
// The CD area's modal dialogs over the records of cd/services/dialogs.h:
// Make CD (199), Length of Start Offset (1666), the outside CD program
// (1674), CD Disc Options (301), Recording Options (107), Select CD Drive
// (109), Recorder Information (1020), Compact Disc Information (1019) and the
// TOC text (1553). Object names are the dialog ids, controls carry their own.
// ui thread.
#include <QDialog>

#include "cd/services/dialogs.h"

class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

class CMakeCDDlg final : public QDialog {
 public:
  CMakeCDDlg(MakeCdChoice& choice, const MakeCdButtons& buttons, QWidget* parent);
  void accept() override;

 private:
  MakeCdChoice& choice_;
  QButtonGroup* modes_;
  QCheckBox* external_;
  QRadioButton* unicode_;
};

class CStartOffsetDlg final : public QDialog {
 public:
  CStartOffsetDlg(int frames, QWidget* parent);
  void accept() override;
  int Frames() const { return frames_; }

 private:
  QLineEdit* edit_;
  int frames_;
};

class CExtProgramDlg final : public QDialog {
 public:
  CExtProgramDlg(const std::string& path, QWidget* parent);
  std::string Path() const;

 private:
  QLineEdit* edit_;
};

class CCDDiscOptionsDlg final : public QDialog {
 public:
  CCDDiscOptionsDlg(CdDiscFields& fields, QWidget* parent);
  void accept() override;

 private:
  CdDiscFields& out_;
  CdDiscFields copy_;
  QLineEdit *title_, *catalog_, *first_;
};

class CRecordingOptionsDlg final : public QDialog {
 public:
  CRecordingOptionsDlg(RecordingOptions& options, QWidget* parent);
  void accept() override;

 private:
  RecordingOptions& options_;
  QButtonGroup* speeds_;
  QCheckBox* simulate_;
  QLineEdit* copies_;
};

class CSelectDriveDlg final : public QDialog {
 public:
  CSelectDriveDlg(const std::vector<CdDriveEntry>& table, QWidget* parent);
  int Chosen() const;

 private:
  QListWidget* list_;
};

class CRecorderInfoDlg final : public QDialog {
 public:
  CRecorderInfoDlg(const CdDevConf* conf, QWidget* parent);
};

class CDiscInfoDlg final : public QDialog {
 public:
  CDiscInfoDlg(const DiscInfoTexts& texts, QWidget* parent);
};

class CTOCTextDlg final : public QDialog {
 public:
  CTOCTextDlg(const std::string& text, QWidget* parent);

 protected:
  // Escape is the Cut button's key: it cuts the marked text and the dialog
  // stays open (OK and the title bar close it).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPlainTextEdit* edit_;
};
