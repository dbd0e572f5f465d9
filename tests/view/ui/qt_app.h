#pragma once
// One application object for every window test of the binary (offscreen).
#include <QApplication>

inline void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "view_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
