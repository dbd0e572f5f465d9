#pragma once
// A modal window waits for its answer: one that comes up while no part of
// the test is there to answer it would wait for ever, and the test with it.
// Every window test program carries a guard (modal_guard.cpp, linked as an
// object, set on the QApplication as it is made) that fails the running test
// as such a window shows, naming its title and text, and closes it, so that
// the test goes on and ends. Whatever answers modal windows (the drive tests'
// User, a test's own timer) holds a ModalAnswerer while it is there to
// answer, naming the windows it answers. An answerer answers in the test
// that made it only: one a test left behind (a timer whose window never
// came) answers nothing in the next.
#include <QString>
#include <QWidget>
#include <functional>

class QTimer;

class ModalAnswerer {
 public:
  // Answers whichever modal window comes up.
  ModalAnswerer();
  // Answers those modal windows for which `answers` is true.
  explicit ModalAnswerer(std::function<bool(const QWidget*)> answers);
  // Answers the dialogs of that object name.
  explicit ModalAnswerer(const char* objectName);
  ~ModalAnswerer();
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

  // Whether the test that made it still runs.
  bool InItsTest() const;
  // Whether a live answerer answers the window.
  static bool Answered(const QWidget* window);

 private:
  std::function<bool(const QWidget*)> answers_;
  const void* test_;  // the test it was made in
};

// A timer that answers modal windows from its timeout answers, for the
// guard, those `answers` is true for (every one without it) while it runs;
// the registration goes with the timer.
void AnswersWhileRunning(QTimer* timer, std::function<bool(const QWidget*)> answers = nullptr);

// Runs fn once on the modal window titled `title` when it is the one on top,
// looked for from a timer of its own every few milliseconds (so that event
// loops run before it do not take the turn), for as long as the test runs;
// until then windows of that title are answered.
void WhenModal(const QString& title, std::function<void(QWidget*)> fn);
