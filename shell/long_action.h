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

// ContinueAction = 1, ActionBusy = 1; an Escape pressed before is forgotten.
void StartLongAction();
// ActionBusy = 0.
void EndLongAction();
// An Escape pressed since the operation started (and since the last look)
// asks "Abort?" with Continue and Cancel; Cancel, Escape or closing the
// question clears ContinueAction.
void AskAbortOnEscape();
// While an operation runs, an Escape asks as above; then gives the user's
// abort a chance to arrive (the key of the abort command and the menu
// command are taken while the operation runs), and says whether the
// operation may go on.
bool KeepGoing();

// The abort command: only while ActionBusy is set, "Abort?" with Continue
// and Cancel; Cancel, Escape or closing the question clears ContinueAction.
void OnAbortAction();
