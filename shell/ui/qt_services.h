#pragma once
// The Qt implementation of the services the core calls. ui thread.
#include <QObject>
#include <QElapsedTimer>
#include <set>

#include "platform/ui/services.h"

class CMainFrame;
class QWidget;

class QtUiServices : public UiServices, public QObject {
 public:
  explicit QtUiServices(CMainFrame* frame);
  ~QtUiServices() override;
  UiAnswer ShowMessageBox(const MessageBoxRequest& request) override;
  UiAnswer ShowQuestion(const QuestionRequest& request) override;
  void ShowStatusText(int pane, const std::string& text) override;
  void StartProgress(const std::string& text) override;
  void SetProgress(int64_t done, int64_t total) override;
  void EndProgress() override;
  void DrawPointerProgress(int64_t start, int64_t end, int64_t position) override;
  // The state of a key. Polled by long operations on this thread: when the
  // event loop has not run for a while, the window system may deliver what
  // arrived meanwhile, but only paints, the Escape key and the abort command
  // get through; everything else the user did then is dropped. Called from
  // ordinary event handling, it only reports the keys held down.
  bool IsKeyDown(int virtualKey) override;
  // Escape and the right mouse button as a recording polls them at each
  // buffer: 0x8000 while down, 0x1 when pressed since the last call for it
  // (a press between two buffers is not missed).
  int AsyncKeyState(int virtualKey) override;
  void ForgetKey(int virtualKey) override;
  void KeepResponsive() override;
  // Through the window system; refused where it ignores such moves (the
  // pointer is then not where it was sent).
  bool MovePointer(ProjektInfo* projekt, int32_t clientX, int32_t clientY) override;
  bool OpenProjektWindow(ProjektInfo* projekt, bool minimised) override;
  bool CloseProjektWindow(ProjektInfo* projekt) override;
  bool ActivateProjektWindow(ProjektInfo* projekt) override;
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest& request) override;
  std::optional<std::string> ChooseDirectory(const std::string& title,
                                             const std::string& initialPath) override;
  ScreenSize GetScreenSize() override;
  std::optional<uint32_t> ChooseColor(uint32_t initial) override;
  std::optional<UiFont> ChooseFont(const UiFont& initial, int maxPoints) override;
  std::optional<std::vector<int>> RunChoiceDialog(const ChoiceDialogRequest& request) override;
  std::optional<WindowPlacement> GetWindowPlacement(ProjektInfo* projekt) override;
  bool SetWindowPlacement(ProjektInfo* projekt, const WindowPlacement& placement) override;
  // The frame the services reach, once it exists (the settings are read
  // before it is made, and their defaults follow the screen).
  void SetFrame(CMainFrame* frame);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* Parent() const;
  bool Polling() const;
  CMainFrame* frame_;
  std::set<int> held_;     // keys down now
  std::set<int> latched_;  // keys pressed during polls, until reported
  std::set<int> pressedSince_;  // Escape and the right button since AsyncKeyState asked
  qint64 lastIdleMs_ = 0;  // when the event loop last waited for events
  QElapsedTimer clock_;
};

// Lets the Qt event loop drain the core's message queue: a post from any
// thread wakes it, and a timer follows the next due window timer. The queue
// waits while a long operation polls the keyboard.
void ConnectMessageQueueToEventLoop(QObject* context);
