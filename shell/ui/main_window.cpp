#include "shell/ui/main_window.h"

#include <QMdiArea>
#include <QStatusBar>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
  setWindowTitle("Tessaroven");
  setCentralWidget(mdi_);
  statusBar();
  resize(1024, 700);
}
