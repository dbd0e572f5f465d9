#include "shell/long_action.h"

#include "model/state/state.h"
#include "model/store/write_failure.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"

int32_t ContinueAction = 0;
int32_t ActionBusy = 0;

namespace {

void ResetLongAction() {
  ContinueAction = 0;
  ActionBusy = 0;
  ClearStoreWriteFailure();
  ClearStoreReadFailure();
}
const bool kRegistered = RegisterStateReset(&ResetLongAction);

// A sample file that the disk no longer takes, or that can no longer be read,
// ends the operation as an abort would, at the operation's next test.
void StopAtWriteFailure() { ContinueAction = 0; }
const bool kListening = (SetStoreWriteFailureListener(&StopAtWriteFailure), true);

}  // namespace

void StartLongAction() {
  ClearStoreWriteFailure();
  ClearStoreReadFailure();
  ContinueAction = 1;
  ActionBusy = 1;
  // Only an Escape pressed while the operation runs asks: the one that
  // closed a menu or a dialog before belongs to that.
  Ui().ForgetKey(VK_ESCAPE);
}

void EndLongAction() { ActionBusy = 0; }

void AskAbortOnEscape() {
  if ((Ui().AsyncKeyState(VK_ESCAPE) & 0x1) && AskQuestion("Abort?", 61247, 61248) == 0) ContinueAction = 0;
}

bool KeepGoing() {
  if (ActionBusy) AskAbortOnEscape();
  // The answer does not matter: asking lets a starved event loop deliver the
  // abort command (and the Escape the next look sees), which runs before
  // this returns.
  Ui().IsKeyDown(VK_ESCAPE);
  return ContinueAction != 0;
}

void OnAbortAction() {
  if (!ActionBusy) return;
  if (AskQuestion("Abort?", 61247, 61248) == 0) ContinueAction = 0;
}
