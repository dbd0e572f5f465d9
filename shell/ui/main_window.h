#pragma once
// The main frame: a QMainWindow around the MDI area that holds the project
// windows, with the five tool bars, the status bar, the menus built from the
// resource tables, the accelerator keys, dropped files, the mouse wheel and
// the close order. Every menu item, key and button goes through the command
// chain (view, document, child frame, main frame, application). ui thread.
#include <QMainWindow>
#include <QMdiSubWindow>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/services.h"
#include "res/menus.h"
#include "shell/commands.h"
#include "shell/shortcuts.h"
#include "view/ui/widget.h"

class QMdiArea;
class QToolBar;
class QMenu;
class QKeyEvent;
class CTevStatusBar;
class CTev4Doc;
struct ProjektInfo;

// The view of a project window: the views' drawing area (drawing, layout,
// activation, the space bar and middle button) carrying the view level of the
// command chain.
class CTev4View : public ProjektViewWidget {
  Q_OBJECT
 public:
  explicit CTev4View(ProjektInfo* projekt, QWidget* parent = nullptr);
  CommandTable& Commands() { return commands_; }

 private:
  CommandTable commands_{"view"};
};

// The commands of a project window that reach the engine (playback), added to
// its view's table and to its document's level when the window is made. The
// program installs them (InstallPlayCommands); the shell's window tests run
// without the engine and leave them out.
using ProjektWindowCommandsFn = void (*)(ProjektInfo* projekt, CommandTable& view,
                                         CommandTable& document);
void SetProjektWindowCommandsHook(ProjektWindowCommandsFn fn);
// The views' own commands of a project window (InstallViewCommands), added
// after the play commands.
void SetProjektViewCommandsHook(ProjektWindowCommandsFn fn);
// The virtual-key code of a key event as the shell's tables name keys; 0 for none.
uint16_t ShellVirtualKey(const QKeyEvent* e);

// A project window: the MDI child frame around the view; owns the document.
class CTevMDIChildWnd : public QMdiSubWindow {
  Q_OBJECT
 public:
  CTevMDIChildWnd(CTev4Doc* doc, QWidget* parent = nullptr);
  ~CTevMDIChildWnd() override;
  CTev4Doc* Doc() const { return doc_; }
  CTev4View* View() const { return view_; }
  const CommandTable& Commands() const { return commands_; }
  // The document's commands that reach the engine: routed right after the
  // document's own table, at the document's level of the chain.
  const CommandTable& EngineCommands() const { return engineCommands_; }
  // The last closeEvent's refusal (true when the window stayed).
  bool Refused() const { return refused_; }
  // The rectangle the window has when it is neither minimised nor maximised
  // (a child window has no normal geometry of its own in Qt).
  QRect NormalRect() const { return normalRect_.isValid() ? normalRect_ : geometry(); }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void KeepNormalRect();
  CTev4Doc* doc_;
  CTev4View* view_;
  CommandTable commands_{"child frame"};
  CommandTable engineCommands_{"document"};
  bool refused_ = false;
  QRect normalRect_;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  QMdiArea* MdiArea() const { return mdi_; }
  CTevStatusBar* StatusBar() const { return status_; }
  QToolBar* Bar(int barId) const;
  CommandTable& Commands() { return commands_; }
  void SetApplicationCommands(const CommandTable* app) { app_ = app; }

  // The chain of the active project window (or frame and application alone).
  CommandChain Chain() const;
  // Routes a command along the chain (update rule first). While a long
  // operation polls the keyboard only the abort command gets through.
  bool ExecuteCommand(int id);
  CmdUI QueryCommandState(int id) const;
  // The abort command, asked for by a long operation's key poll.
  bool RunAbortCommand();
  // Applies every update rule to the tool-bar buttons and visible menus.
  void UpdateCommandUI();
  // From now on the main menu lacks the entries a project window's first
  // hover takes out (also when it is built anew).
  void TrimMenus();

  // The project windows.
  CTevMDIChildWnd* CreateProjektWindow(ProjektInfo* projekt, bool minimised);
  static CTevMDIChildWnd* WindowOf(ProjektInfo* projekt);
  std::vector<CTevMDIChildWnd*> ProjektWindows() const;
  CTevMDIChildWnd* ActiveChild() const;

  void OnTile();
  void OnUntile();
  // A project window is going: Untile no longer knows it.
  void ForgetWindow(ProjektInfo* projekt) { tilePlacements_.erase(projekt); }
  // The accelerator of a key event, 0 when it has none.
  int AcceleratorOf(const QKeyEvent* e) const;
  // Runs the accelerator of a key press; false when the key has none. The
  // tool windows that keep the frame's keys offer their keys here first.
  bool TranslateAccelerator(const QKeyEvent* e);
  // The live key table (the default table until shortcuts are loaded).
  std::vector<AccelEntry>& Accelerators() { return accelerators_; }
  // The table becomes the live one and every item of the menu shown names
  // its keys after a tab ("Save Project\tS, Ctrl+S"); the context help of
  // the items and the bar buttons names them too.
  void ApplyAccelerators(std::vector<AccelEntry> table);
  // The menu shown, as the shortcut editor lists it.
  std::vector<MenuNode> MenuTree() const;

  // Window placements in the profile's "Windows" section under a prefix.
  static void SaveWindowPlacement(QWidget* window, const QString& prefix);
  static int LoadWindowPlacement(QWidget* window, const QString& prefix);
  // Once shown (when its title bar and edges are known): a normal window
  // moved and shrunk until all of it lies inside the screen.
  void KeepOnScreen();
  // The placement of the frame itself (null) or of a project's window, as the
  // session files keep it; nothing when the project has no window.
  std::optional<WindowPlacement> PlacementOf(ProjektInfo* projekt);
  // Moves and shows the window as the placement says; false without a window.
  bool ApplyPlacement(ProjektInfo* projekt, const WindowPlacement& placement);

  // The close order: bar state, tool windows, placement, then every project
  // window; true when the frame may close.
  bool CanCloseFrame();
  // The session manager asks before a log-out: every project window closes
  // (each asks its questions); true when none is left.
  bool OnQueryEndSession();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildToolBars();
  void BuildMenu(const std::vector<MenuEntry>& entries);
  void WriteMenuShortcuts();
  void ChildActivated(QMdiSubWindow* w);
  void FillFrameCommands();
  bool ForwardWheel(QObject* watched, QEvent* e);

  QMdiArea* mdi_;
  CTevStatusBar* status_;
  std::map<int, QToolBar*> bars_;
  std::vector<QAction*> barActions_;
  CommandTable commands_{"main frame"};
  const CommandTable* app_ = nullptr;
  std::vector<AccelEntry> accelerators_;
  const std::vector<MenuEntry>* shownMenu_ = nullptr;
  bool menusTrimmed_ = false;
  std::map<ProjektInfo*, QRect> tilePlacements_;
};

// The one main frame (null before it is made and after it is gone).
extern CMainFrame* TheMainFrame;

// True while a long operation polls the keyboard: no command but the abort
// command, no frame timer and no queue messages run then.
bool InsideOperationPoll();
void SetInsideOperationPoll(bool on);
// The abort command chosen during a poll (by its key or from the menu) runs
// right after the poll, where its question can be answered.
void RequestAbortAfterPoll();
bool TakeAbortRequest();
