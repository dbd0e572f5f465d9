#include "shell/state.h"

#include "model/state.h"
#include "res/strings.h"
#include "shell/app.h"

ShellState TheShellState;

MsgWindow& FrameMsgWindow = TheShellState.frameMsgWindow;
ProjektInfo* (*&OpenProjektByNameCall)(const std::string&, int, int) = TheShellState.openProjektByNameCall;
int (*&ReadSessionCall)(const std::string&, int, int) = TheShellState.readSessionCall;

namespace {
const bool kRegistered = RegisterStateReset(&ResetShellState);
}  // namespace

void ResetShellState() {
  if (TheShellState.languageLoaded) LoadResStringFile("");
  TheShellState = ShellState{};
}
