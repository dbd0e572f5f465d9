#pragma once
// The places where a crash test lets a process die: right after each change a
// file layer makes on the disk (a write, a length change, a sync, a rename, a
// new or removed name). A test arms a countdown in a child process, which then
// kills itself with SIGKILL at the place it aimed at, so the moment of every
// kill is chosen by the test and not by the load of the machine. Unarmed, as
// in the program, a place costs one atomic increment. Any thread.
#include <cstdint>

// Marks one place; the armed countdown that reaches zero here kills the process.
void KillPoint();

// Arms the countdown: the process dies at the placesFromNow-th place from now
// (1 is the next one). 0 disarms.
void ArmKillPoint(int64_t placesFromNow);

// The places passed since the process started (a child inherits its parent's
// count): two readings around some work tell how many places it has.
int64_t KillPointsPassed();
