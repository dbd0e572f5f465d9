#pragma once
// The application object: brings the program up in its fixed order and takes
// it down again. The Qt event loop runs between the two. ui thread.
#include <QFont>
#include <memory>
#include <string>
#include <vector>

#include "shell/commands.h"

class CMainFrame;
class QtUiServices;

class CTev4App {
 public:
  CTev4App();
  ~CTev4App();

  // args: the arguments after the program name. False ends the program.
  bool InitInstance(const std::vector<std::string>& args);
  // After the main frame has closed. Gives the exit code.
  int ExitInstance();

  CMainFrame* Frame() const { return frame_; }
  const CommandTable& Commands() const { return commands_; }
  // The font the project windows write with (none when no font was chosen).
  const QFont* DisplayQFont() const { return font_.get(); }
  // The companion program started at start-up (empty when none was).
  const std::string& StartedCompanion() const { return companion_; }

 private:
  CMainFrame* frame_ = nullptr;
  std::unique_ptr<QtUiServices> services_;
  CommandTable commands_{"application"};
  std::unique_ptr<QFont> font_;
  std::string companion_;
  bool sampleBase_ = false;
};

extern CTev4App* theApp;

// The companion mixing program in the program's own folder, or empty when it
// is not there.
std::string CompanionProgramPath();
