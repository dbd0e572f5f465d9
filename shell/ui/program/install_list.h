#pragma once
// The program's one list of what it is built with: every area's Install
// function, in the order they depend on each other. The program's start
// calls it once, before anything runs; the install-list test calls it too.
// ui thread.
void InstallProgramServices();

// The program's start: every area's run-time state set as a fresh run has it
// (the registered resets; a record's static initial value is not always its
// starting value, the mixer's strips point at its scratch strips only after
// the reset), then InstallProgramServices(). ui thread, once, before anything
// runs.
void StartProgramServices();
