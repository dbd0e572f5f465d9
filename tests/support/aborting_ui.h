#pragma once
// Users who stop a long operation part way, for the tests of its abort: one
// presses the abort key and answers the question that follows with Cancel,
// the other only has the key go down.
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
