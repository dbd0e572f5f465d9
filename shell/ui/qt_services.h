#pragma once
// The Qt implementation of the services the core calls. ui thread.
#include "platform/ui/services.h"

class QObject;
class QStatusBar;
class QWidget;

class QtUiServices : public UiServices {
 public:
  explicit QtUiServices(QWidget* parent, QStatusBar* status) : parent_(parent), status_(status) {}
  UiAnswer ShowMessageBox(const MessageBoxRequest& request) override;
  UiAnswer ShowQuestion(const QuestionRequest& request) override;
  void ShowStatusText(int pane, const std::string& text) override;
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest& request) override;
  std::optional<std::string> ChooseDirectory(const std::string& title,
                                             const std::string& initialPath) override;
  ScreenSize GetScreenSize() override;

 private:
  QWidget* parent_;
  QStatusBar* status_;
};

// Lets the Qt event loop drain the core's message queue: a post from any
// thread wakes it, and a timer follows the next due window timer.
void ConnectMessageQueueToEventLoop(QObject* context);
