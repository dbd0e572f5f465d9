#pragma once
// The main frame: a QMainWindow around the MDI area that holds the project
// windows. ui thread.
#include <QMainWindow>

class QMdiArea;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  QMdiArea* MdiArea() const { return mdi_; }

 private:
  QMdiArea* mdi_;
};
