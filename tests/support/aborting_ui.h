#pragma once
// Users who stop a long operation part way, for the tests of its abort: one
// presses the abort key and answers the question that follows with Cancel,
// the other only has the key go down.
#include <memory>
#include <utility>

#include "shell/long_action.h"
#include "tests/support/scripted_ui.h"

// Presses the abort key at the abortAt-th look at it and answers the abort
// question with Cancel.
class CancellingUi final : public ScriptedUi {
 public:
  explicit CancellingUi(int at) : abortAt(at) {}
  int abortAt;
  int polls = 0;
  bool IsKeyDown(int) override {
    if (++polls == abortAt) {
      Answer(UiAnswer::Button2);
      OnAbortAction();
    }
    return false;
  }
};

// The abort key goes down at the chosen look of a long operation.
class AbortKeyUi : public ScriptedUi {
 public:
  int looks = 0;
  int abortAt = -1;
  bool IsKeyDown(int key) override {
    if (++looks == abortAt) ContinueAction = 0;
    return ScriptedUi::IsKeyDown(key);
  }
};

// A user of type T put in place of the test's scripted one (which goes
// first); the test keeps the returned pointer to steer it.
template <class T, class... Args>
T* UseUi(std::unique_ptr<ScriptedUi>& ui, Args&&... args) {
  ui.reset();
  auto user = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = user.get();
  ui = std::move(user);
  return raw;
}
