#pragma once
// The keep-running flag of long sample operations and the abort command that
// clears it. An operation sets both flags when it starts, tests
// ContinueAction in its loops (KeepGoing lets the window system hand over
// the abort command meanwhile), and clears ActionBusy when it is done; the
// abort command asks the user only while ActionBusy is set. ui thread.
#include <cstdint>

// 1 while a long sample operation may go on; the abort command clears it.
extern int32_t ContinueAction;
// 1 while such an operation runs.
extern int32_t ActionBusy;

// ContinueAction = 1, ActionBusy = 1.
void StartLongAction();
// ActionBusy = 0.
void EndLongAction();
// Gives the user's abort a chance to arrive (the key of the abort command is
// taken while the operation runs), then whether the operation may go on.
bool KeepGoing();

// The abort command: only while ActionBusy is set, "Abort?" with Continue
// and Cancel; Cancel, Escape or closing the question clears ContinueAction.
void OnAbortAction();
