#pragma once
// One application object for every spectral window test of the binary
// (offscreen), made by the first test that needs it.
#include <QApplication>

inline void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "spectral_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
