#pragma once
// The shell's small dialogs: memory survey, system information, the system,
// undo and dither options, track information, project and VIP information
// and the project comment. Each works on a record of shell/ (diagnostics.h,
// option_dialogs.h, dither.h, track_info.h, project_info.h) and runs through
// RunModal. ui thread.
#include <string>

#include "shell/option_dialogs.h"
#include "shell/project_info.h"
#include "shell/track_info.h"
#include "shell/ui/small_dialog.h"

class QPlainTextEdit;

// Memory Survey (143): the consistency check of every project first.
class CMemorySurveyDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CMemorySurveyDlg(QWidget* parent = nullptr);
};

// System Information (1544).
class CSystemInfoDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CSystemInfoDlg(QWidget* parent = nullptr);
};

// System (1546).
class CSystemDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CSystemDlg(const SystemDlgRecord& r, QWidget* parent = nullptr);
  SystemDlgRecord record;

 protected:
  bool Validate() override;

 private:
  void ShowInt(int editId, int32_t value);
};

// Undo Options (133).
class CUndoOptionsDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CUndoOptionsDlg(const UndoDlgRecord& r, QWidget* parent = nullptr);
  UndoDlgRecord record;

 protected:
  bool Validate() override;
};

// Dithering Options (1675): the stored depth and mode go back into the
// controls at every expose.
class CDitherDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CDitherDlg(QWidget* parent = nullptr);

 protected:
  bool Validate() override;
  void OnExpose() override;
};

// Track Info (155).
class CTrackInfoDlg : public SmallDialog {
  Q_OBJECT
 public:
  CTrackInfoDlg(const TrackInfoRecord& r, QWidget* parent = nullptr);
  TrackInfoRecord record;

 protected:
  bool Validate() override;
};

// Project information of a physical project (1673).
class CPhysProjektInfoDlg : public SmallDialog {
  Q_OBJECT
 public:
  CPhysProjektInfoDlg(const PhysInfoRecord& r, QWidget* parent = nullptr);
  PhysInfoRecord record;

 protected:
  bool Validate() override;
};

// Project information of a VIP (1542).
class CVipInfoDlg : public SmallDialog {
  Q_OBJECT
 public:
  CVipInfoDlg(const VipInfoRecord& r, QWidget* parent = nullptr);
  VipInfoRecord record;

 protected:
  bool Validate() override;
};

// The comment of a project (124): Escape cuts (it is the Cut button), only OK
// ends it; every expose puts the text read from the file back into the edit.
class CProjektCommentDlg : public SmallDialog {
  Q_OBJECT
 public:
  CProjektCommentDlg(const CommentRecord& r, QWidget* parent = nullptr);
  CommentRecord record;
  QPlainTextEdit* Edit() const { return edit_; }

 protected:
  bool Validate() override;
  void OnExpose() override;
  void OnCancel() override;

 private:
  void ApplyReadOnly();
  QPlainTextEdit* edit_;
};

void ShowMemorySurvey();
void ShowSystemInformation();
void ShowSystemDialog();
void ShowUndoOptions();
void ShowDitherOptions();
void ShowTrackInfo(ProjektInfo* projekt, SampleInfo* track);
void ShowPhysProjektInfo(ProjektInfo* projekt);
void ShowVipInfo(ProjektInfo* vip);
void ShowProjektComment(ProjektInfo* projekt);
// Installs the dialogs behind the shell's services (dialogs, info dialogs).
void InstallShellDialogs();
