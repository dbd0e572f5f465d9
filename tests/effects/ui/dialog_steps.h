#pragma once
// The effects' window tests drive a modal dialog from a timer: the dialog
// named is found once its modal loop runs, and the user's steps are taken in
// turn, the loop running between them. Controls are found by their ids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/modal_guard.h"

namespace dialog_steps {

inline void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "effects_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

inline void WhenUp(const char* name, std::vector<std::function<void(QDialog*)>> steps) {
  auto* timer = new QTimer;
  auto left = std::make_shared<std::vector<std::function<void(QDialog*)>>>(std::move(steps));
  AnswersWhileRunning(timer, [name](const QWidget* w) { return w->objectName() == name; });
  QObject::connect(timer, &QTimer::timeout, [timer, name, left] {
    auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!w || w->objectName() != name) return;
    auto step = left->front();
    left->erase(left->begin());
    if (left->empty()) {
      timer->stop();
      timer->deleteLater();
    }
    step(w);
  });
  timer->start(5);
}

template <class T>
T* Child(QWidget* w, int id) {
  T* c = w->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

inline void Press(QDialog* d, int id) {
  if (auto* b = Child<QPushButton>(d, id)) b->click();
}

}  // namespace dialog_steps
