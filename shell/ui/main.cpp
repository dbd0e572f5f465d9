#include <QApplication>

#include "model/samplebase.h"
#include "platform/msg/msg.h"
#include "platform/sys/sys.h"
#include "platform/ui/messages.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  MarkUiThread();
  CMainFrame frame;
  QtUiServices services(&frame, frame.statusBar());
  SetUiServices(&services);
  ConnectMessageQueueToEventLoop(&frame);
  if (!InitSampleBase()) {
    MessageBoxText("Tessaroven cannot start: out of memory.");
    return 1;
  }
  frame.show();
  int rc = app.exec();
  FreeSampleBase();
  SetUiServices(nullptr);
  return rc;
}
