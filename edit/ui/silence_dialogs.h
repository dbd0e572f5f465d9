#pragma once
// The windows of Object > Remove Silence (dialog 209) and of the "Warning !"
// confirmation (dialog 167) that the whole-program operations on sample data
// ask before they run; the commands behind them are edit/remove_silence.h's
// and edit/vip_sample_data.h's. Every control carries its dialog id as object
// name. ui thread.
#include <QDialog>

class QScrollBar;

// Dialog 209: OK and Cancel, and two scroll bars (301, 302) that stand at 0
// and move nowhere: the scan runs with its fixed levels.
class CRemoveSilenceDlg : public QDialog {
 public:
  explicit CRemoveSilenceDlg(QWidget* parent = nullptr);
  QScrollBar* Bar(int index) const { return bars_[index]; }

 private:
  QScrollBar* bars_[2];
};

// Dialog 167: the warning text, "Continue" (the default) and "Cancel".
class CWarningDlg : public QDialog {
 public:
  explicit CWarningDlg(QWidget* parent = nullptr);
};

// Runs the dialogs modally over the active window: true on OK; 1 for
// Continue, 2 for Cancel, Escape or the window closed.
bool RunRemoveSilenceDialog();
int RunWarningDialogWindow();

// Installs them for the sample commands (edit/services/sample_dialogs.h);
// part of InstallEditDialogs.
void InstallSilenceDialogs();
