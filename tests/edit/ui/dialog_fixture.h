#pragma once
// The editing dialogs' tests: one QApplication for the binary (offscreen),
// the core state fresh for each test and every project deleted after it.
#include <QApplication>

#include <gtest/gtest.h>

#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

inline void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "edit_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class EditDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
  }
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
};
