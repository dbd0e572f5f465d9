#pragma once
// The status window of a CD job: a modeless bar over the active window, which
// it disables while it is up. Template 2108 has the animation 30001, the
// lines 3718 and 3719, the progress strip 2004 (filled red up to the painted
// width) and Cancel (2); template 106 the line 3718 and Cancel. What it shows
// comes from its MsgBarRules. ui thread.
#include <QDialog>
#include <QPointer>

#include "cd/services/status_window.h"

class QLabel;
class QPushButton;

class CdStatusWindow final : public QDialog, public CdStatusBar {
 public:
  explicit CdStatusWindow(bool withProgress, QWidget* parent);
  ~CdStatusWindow() override;

  MsgBarRules& Rules() override { return rules_; }
  void Refresh() override;
  void PumpCDWriteMessages() override;
  void StartAnimation() override { animating_ = true; }
  void StopAnimation() override { animating_ = false; }
  bool Animating() const { return animating_; }
  int AnimationFrame() const { return frame_; }

 private:
  MsgBarRules rules_;
  QLabel* line_ = nullptr;
  QLabel* second_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* animation_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPointer<QWidget> parent_;
  bool parentWasEnabled_ = false;
  bool animating_ = false;
  int frame_ = 0;
};

// Installs the status windows and the dialogs for the CD area
// (CdStatusWindows, CdDialogs).
void InstallCdDialogs();
void InstallCdModalDialogs();
