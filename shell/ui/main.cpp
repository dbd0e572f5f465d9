/*
 * Starts the program: it installs the parts, hands the command line to CTev4App, runs the Qt event
 * loop and returns what ExitInstance gives.
 */
#include <QApplication>
#include <QSessionManager>

#include "engine/install.h"
#include "engine/ui/preroll_dialog.h"
#include "mixer/install.h"
#include "platform/sys/sys.h"
#include "shell/install.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/play_commands.h"
#include "shell/ui/preload_note.h"
#include "view/install.h"
#include "view/ui/draw.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("Tessaroven");
  QApplication::setDesktopFileName("tessaroven");
  MarkUiThread();
  InstallShell();
  InstallView();
  InstallEngine();
  InstallMixer();
  InstallViewDrawing();
  InstallEngineDialogs();
  InstallPlayCommands();
  InstallPreloadNote();
  // Leaves out argv[0], the program's own name.
  std::vector<std::string> args(argv + 1, argv + argc);
  CTev4App app;
  // A failed start returns 1 without entering the event loop or calling ExitInstance.
  if (!app.InitInstance(args)) return 1;
  // A log-out closes every project window first; one that refuses stops it.
  QObject::connect(&qapp, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
    // The frame pointer is null before the frame exists and after its destruction.
    if (TheMainFrame && !TheMainFrame->OnQueryEndSession()) manager.cancel();
  });
  QApplication::exec();
  return app.ExitInstance();
}
