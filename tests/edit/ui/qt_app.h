#pragma once
// The one QApplication of the editing window tests, made by the first test
// that needs it.
#include <QApplication>

inline void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "edit_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
