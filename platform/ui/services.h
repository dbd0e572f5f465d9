#pragma once
// The services through which the core reaches the user. The core never shows
// a window itself: it asks the installed UiServices, which reports what the
// user did. Every method has a headless default (no window: the answer that
// keeps a caller on its refusal path), so an implementation overrides only
// what it shows. ui thread, unless a method says otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProjektInfo;

// What the user did with a box or question.
enum class UiAnswer {
  Button1,  // first button (leftmost in the button order of the box)
  Button2,
  Button3,
  Escape,   // the Escape key
  Closed,   // the window's close button
  Failed,   // the box could not be shown at all
};

struct MessageBoxRequest {
  int textId = 0;         // string id of the text, 0 for a text given directly
  std::string text;
  unsigned style = 0;     // MB_* button and icon flags
  int helpContext = 0;
  std::string caption;    // the box's title; empty for the program's name
};

// A question dialog with two buttons (OK/Cancel kind) or three (OK/Ignore/Cancel
// kind). captions[0] is on the OK button, captions[1] on the Cancel button and
// captions[2], when present, on the Ignore button; on screen the order is OK,
// Ignore, Cancel. Button1 means the OK button, Button2 the Cancel button and
// Button3 the Ignore button.
struct QuestionRequest {
  int textId = 0;
  std::string text;
  std::vector<std::string> captions;
};

struct FileDialogRequest {
  bool save = false;          // a save dialog (asks before overwriting) or an open dialog
  std::string title;
  std::string initialPath;    // folder or file the dialog starts at
  std::string filter;         // "Text|*.ext;*.ex2|Other|*.*" pairs
  int filterIndex = 1;        // 1-based, as shown first; the chosen one comes back
  std::string defaultExtension;
  // An open dialog takes only a file that exists; without this any name may
  // be typed, new or not, and the caller decides what it means.
  bool fileMustExist = true;
  std::string acceptLabel;    // the OK button's caption; empty: the dialog's own
};

struct FileDialogResult {
  std::string path;
  int filterIndex = 1;
};

// A small modal dialog of radio groups and check boxes (the format dialogs):
// the dialog's resource id and its members' values, in the dialog's member
// order, as the caller fills them (a radio group's 0-based index, -1 for none;
// a check box 0 or 1).
struct ChoiceDialogRequest {
  int dialogId = 0;
  std::vector<int> members;
};

// A window's placement: minimised and maximised positions, the normal
// rectangle, the placement flags and the show command.
struct WindowPlacement {
  int32_t minX = 0, minY = 0;
  int32_t maxX = 0, maxY = 0;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  int32_t flags = 0;
  int32_t showCmd = 0;
  bool operator==(const WindowPlacement&) const = default;
};

struct ScreenSize {
  int width = 1920;
  int height = 1080;
};

// A font as the font dialog shows it. A pixel height of 0 leaves the size
// to the point size; a point size of 0 to the pixel height.
struct UiFont {
  std::string face;
  int pointSize = 0;
  int pixelHeight = 0;
  int weight = 400;  // 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

class UiServices {
 public:
  virtual ~UiServices() = default;

  virtual UiAnswer ShowMessageBox(const MessageBoxRequest& request);
  virtual UiAnswer ShowQuestion(const QuestionRequest& request);

  // Paints a text into a pane of the main frame's status bar at once.
  virtual void ShowStatusText(int pane, const std::string& text);

  // Progress of a long operation on the UI thread (pane 0). Start with the
  // text shown in the pane; Set with a done count out of a total; End clears.
  virtual void StartProgress(const std::string& text);
  virtual void SetProgress(int64_t done, int64_t total);
  virtual void EndProgress();

  // Key state polled during long operations (virtual key codes: VK_ESCAPE...).
  virtual bool IsKeyDown(int virtualKey);
  // The asynchronous state of a key or mouse button: 0x8000 while it is
  // down, 0x1 when it was pressed since the last call for it, else 0. The
  // default knows only IsKeyDown.
  virtual int AsyncKeyState(int virtualKey);
  // A pass that polls a key starts here: what the key did before (a press,
  // even one whose release went to another window) is no longer reported.
  virtual void ForgetKey(int virtualKey);
  // Called over and over while the ui thread waits on something outside
  // (a helper process): once the event loop has starved, the windows are
  // painted and the menus answer, as during a long operation's key polls.
  virtual void KeepResponsive();

  // Opens the window of a newly created project; minimised for special
  // projects. False when no window could be made.
  virtual bool OpenProjektWindow(ProjektInfo* projekt, bool minimised);

  // File and directory dialogs: nothing when the user cancels.
  virtual std::optional<FileDialogResult> ChooseFile(const FileDialogRequest& request);
  virtual std::optional<std::string> ChooseDirectory(const std::string& title,
                                                     const std::string& initialPath);

  virtual ScreenSize GetScreenSize();

  // Asks the window of a project to close (its document then deletes the
  // project); the window may refuse. False when no window took the request.
  virtual bool CloseProjektWindow(ProjektInfo* projekt);
  // Brings the window of a project to the top and makes it the active one
  // (its commands are routed there). False when it has no window.
  virtual bool ActivateProjektWindow(ProjektInfo* projekt);

  // Progress of a run bound to a sample pointer (pane 0): the pointer's span
  // start..end (end below start when it runs backwards) and its position.
  // Drawn only between StartProgress and EndProgress.
  virtual void DrawPointerProgress(int64_t start, int64_t end, int64_t position);

  // Runs a choice dialog: the members as OK left them, nothing on Cancel.
  virtual std::optional<std::vector<int>> RunChoiceDialog(const ChoiceDialogRequest& request);

  // The placement of the main frame (projekt null) or of a project's window:
  // nothing when there is no such window. Setting it gives false when there
  // is no such window.
  virtual std::optional<WindowPlacement> GetWindowPlacement(ProjektInfo* projekt);
  virtual bool SetWindowPlacement(ProjektInfo* projekt, const WindowPlacement& placement);

  // The colour dialog, starting at a colour (0x00BBGGRR): the chosen one,
  // nothing on Cancel.
  virtual std::optional<uint32_t> ChooseColor(uint32_t initial);

  // The font dialog over the screen fonts, starting at a font: the chosen
  // one, its size held to maxPoints when that is above 0; nothing on Cancel.
  virtual std::optional<UiFont> ChooseFont(const UiFont& initial, int maxPoints);

  // Moves the mouse pointer to a point of a project window's client area;
  // false where the platform refuses it (some window systems do).
  virtual bool MovePointer(ProjektInfo* projekt, int32_t clientX, int32_t clientY);
};

// The installed services; a headless default when none is installed.
UiServices& Ui();
// Installs services (not owned) or, with null, the headless default. ui thread.
void SetUiServices(UiServices* services);

// Any non-zero value: the key is down or was pressed since the last poll.
inline int GetAsyncKeyState(int virtualKey) { return Ui().AsyncKeyState(virtualKey); }

// Virtual key codes the core polls.
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
