/*
 * Follows a worker through a shared state instead of signals from its thread. Showing the dialog
 * starts a timer whose Poll() moves the bar and, once the state is done, ends exec() with the
 * worker's result. A cancel goes the other way, through the same state, and the dialog then waits
 * for the worker like before.
 */
#include "shell/ui/progress_dialog.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QApplication>
#include <QVBoxLayout>

#include "model/services/avijobs.h"

CProgressDlg::CProgressDlg(QWidget* parent) : CProgressDlg(nullptr, parent) {}

CProgressDlg::CProgressDlg(CProgressState& shared, QWidget* parent) : CProgressDlg(&shared, parent) {}

// state_ is a reference, so a state passed in must outlive the dialog; null binds it to own_.
CProgressDlg::CProgressDlg(CProgressState* shared, QWidget* parent)
    : QDialog(parent), state_(shared ? *shared : own_) {
  setModal(true);
  setWindowTitle("Dialog");
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  cancel_ = new QPushButton("Cancel", this);
  connect(cancel_, &QPushButton::clicked, this, &CProgressDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar_);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &CProgressDlg::Poll);
}

void CProgressDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  setWindowTitle(caption_.isEmpty() ? QStringLiteral("running...") : caption_);
  timer_->start(kPollMs);
}

void CProgressDlg::Poll() {
  if (state_.HasChanged()) bar_->setValue(state_.TakePercent());
  if (state_.IsDone()) {
    // Stopped first, so that no later tick ends the dialog a second time. done() carries the
    // result out as exec()'s return value, which the overridden reject() would not.
    timer_->stop();
    done(state_.GetResult());
  }
}

void CProgressDlg::reject() {
  // The worker decides when the job ends; the dialog only passes the wish on.
  state_.Cancel();
  cancel_->setEnabled(false);
}

void CProgressDlg::closeEvent(QCloseEvent* e) {
  if (state_.IsDone()) {
    QDialog::closeEvent(e);
    return;
  }
  e->ignore();
  reject();
}

namespace {

struct JobDialog final : ModelJobDialog {
  void WaitInProgressDialog(CProgressState& state, const std::string& caption) override {
    // exec() returns before dlg goes, so the reference to state is not held past this call.
    CProgressDlg dlg(state, QApplication::activeWindow());
    dlg.SetCaption(QString::fromStdString(caption));
    dlg.exec();
  }
};

}  // namespace

void InstallJobDialog() {
  static JobDialog dialog;
  Service<ModelJobDialog>::Install(&dialog);
}
