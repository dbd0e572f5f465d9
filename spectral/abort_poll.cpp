#include "spectral/abort_poll.h"

#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "shell/long_action.h"

bool SpectralKeepGoing() {
  // A pass run outside a long operation (an analysis) asks all the same.
  if (!ActionBusy) AskAbortOnEscape();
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
