#include "spectral/abort_poll.h"

#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "shell/long_action.h"

bool SpectralKeepGoing() {
  if (GetAsyncKeyState(VK_ESCAPE) != 0 && AskQuestion("Abort?", 61247, 61248) == 0)
    ContinueAction = 0;
  return KeepGoing();
}

bool BeginSpectralAction() {
  if (ActionBusy) return false;
  StartLongAction();
  return true;
}

void EndSpectralAction(bool started) {
  if (started) EndLongAction();
}
