#pragma once
// For tests: how the file instrumentation (SetFileInstrumentation) fails
// what it fails. Any thread.

// The error with which denyWritesUnder refuses opens for writing: EACCES (the
// default, also for 0) stands for a place the user may read but not write,
// EROFS for a file system mounted read-only, which the superuser cannot
// write either.
void SetDeniedWriteError(int error);

// With true, the simulated full disk (failWritesAfterBytes) behaves as a real
// one: it takes writes over bytes a file holds on the disk, and a write that
// needs new blocks (a file's new end, a hole of a lengthened sparse file)
// costs a whole block for each block it touches, so that a disk without free
// blocks refuses even a few bytes there. False (the default) counts bytes and
// fails every write once they are used up, as a disk that writes every
// change to new blocks does.
void SetFullDiskTakesOverwrites(bool takes);
