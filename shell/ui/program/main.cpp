#include <QApplication>
#include <QSessionManager>

#include "platform/sys/folders.h"
#include "platform/sys/sys.h"
#include "shell/install.h"
#include "shell/ui/app.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "spectral/fft/fft.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("Tessaroven");
  QApplication::setDesktopFileName("tessaroven");
  MarkUiThread();
  // Each transform length is measured once per machine; the wisdom of the
  // runs before spares this run the measuring.
  UseMeasuredFFTPlans(CacheDirectory());
  StartProgramServices();
  std::vector<std::string> args(argv + 1, argv + argc);
  CTev4App app;
  if (!app.InitInstance(args)) return 1;
  // A log-out closes every project window first; one that refuses stops it.
  QObject::connect(&qapp, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
    if (TheMainFrame && !TheMainFrame->OnQueryEndSession()) manager.cancel();
  });
  QApplication::exec();
  return app.ExitInstance();
}
