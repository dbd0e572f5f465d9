// GoogleTest inside a QApplication on the offscreen platform. A binary built
// with TESS_TEST_SCREEN_WIDTH and TESS_TEST_SCREEN_HEIGHT gets one screen of
// that size (the platform's own is 800 by 800), so that the placement of
// windows is tested on a screen a user has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/sys/sys.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#if defined(TESS_TEST_SCREEN_WIDTH) && defined(TESS_TEST_SCREEN_HEIGHT)
  std::string config;
  if (std::string(std::getenv("QT_QPA_PLATFORM")) == "offscreen") {
    config = "/tmp/tess-screen-" + std::to_string(getpid()) + ".json";
    std::ofstream(config) << "{\"screens\":[{\"name\":\"test\",\"x\":0,\"y\":0,\"width\":"
                          << TESS_TEST_SCREEN_WIDTH << ",\"height\":" << TESS_TEST_SCREEN_HEIGHT
                          << ",\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  }
#endif
  QApplication app(argc, argv);
#if defined(TESS_TEST_SCREEN_WIDTH) && defined(TESS_TEST_SCREEN_HEIGHT)
  if (!config.empty()) unlink(config.c_str());
#endif
  MarkUiThread();
  ::testing::InitGoogleTest(&argc, argv);
  // A modal window that no answer of the test closes would hold the test
  // in its loop for ever: one still on top after kUnanswered fails the test
  // that showed it, named, and is closed, so that the run goes on. The
  // answers of a test come within milliseconds; the bound only tells a
  // window nobody answers from one answered late on a busy machine.
  constexpr qint64 kUnansweredMs = 120'000;
  QPointer<QWidget> onTop;
  QElapsedTimer since;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != onTop) {
      onTop = modal;
      since.start();
      return;
    }
    if (!modal || since.elapsed() < kUnansweredMs) return;
    std::string what = modal->windowTitle().toStdString();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) what += ": " + box->text().toStdString();
    ADD_FAILURE() << "A modal window nobody answers: " << what;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    onTop = nullptr;
  });
  watch.start(1000);
  return RUN_ALL_TESTS();
}
