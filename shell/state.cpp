/*
 * Holds the shell's single state record and the references through which other code reaches its
 * fields. ResetShellState assigns into the same object, so those references stay valid.
 */
#include "shell/state.h"

#include "model/state/state.h"
#include "res/strings.h"
#include "shell/app.h"
#include "shell/thread_locale.h"

ShellState TheShellState;

MsgWindow& FrameMsgWindow = TheShellState.frameMsgWindow;
int32_t& WindDirection = TheShellState.windDirection;
int32_t& WindStep = TheShellState.windStep;
ProjektInfo* (*&OpenProjektByNameCall)(const std::string&, int, int) = TheShellState.openProjektByNameCall;
int (*&ReadSessionCall)(const std::string&, int, int) = TheShellState.readSessionCall;

namespace {
const bool kRegistered = RegisterStateReset(&ResetShellState);
}  // namespace

void ResetShellState() {
  if (TheShellState.languageLoaded) LoadResStringFile("");
  // Must precede the assignment, which would overwrite the handle this call frees.
  ResetThreadLocale();
  TheShellState = ShellState{};
}
