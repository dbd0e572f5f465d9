#pragma once
// The modal dialog shown while a job runs on a worker thread: a progress bar
// and a Cancel button over a shared CProgressState. It polls the state every
// 400 ms and ends with the worker's result once the worker is done; Cancel,
// Escape and the window's close button only ask the worker to stop. ui thread.
#include <QDialog>
#include <QString>

#include "platform/msg/progress_state.h"

class QProgressBar;
class QPushButton;
class QTimer;

class CProgressDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 400;

  explicit CProgressDlg(QWidget* parent = nullptr);
  // Over a state the caller shares with its worker.
  explicit CProgressDlg(CProgressState& shared, QWidget* parent = nullptr);
  CProgressState& State() { return state_; }
  void SetCaption(const QString& caption) { caption_ = caption; }
  QProgressBar* Bar() const { return bar_; }
  QPushButton* CancelButton() const { return cancel_; }

 public slots:
  void reject() override;  // Cancel and Escape
  // One poll of the state (the timer's handler).
  void Poll();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Both constructors end here: the dialog's own state may be named only once
  // the dialog's construction has begun.
  CProgressDlg(CProgressState* shared, QWidget* parent);

  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer* timer_;
  CProgressState own_;
  CProgressState& state_;
  QString caption_;
};

// Installs the dialog as the one the model's jobs wait in (area "progress
// dialog"): modal over the active window until the worker is done.
void InstallJobDialog();
