#pragma once
// For tests: how the file instrumentation (SetFileInstrumentation) fails
// what it fails. Any thread.

// The error with which denyWritesUnder refuses opens for writing: EACCES (the
// default, also for 0) stands for a place the user may read but not write,
// EROFS for a file system mounted read-only, which the superuser cannot
// write either.
void SetDeniedWriteError(int error);

// With true, the simulated full disk (failWritesAfterBytes) takes writes over
// bytes a file holds on the disk and counts only what needs new blocks (a
// file's new end, a hole of a lengthened file), as a disk without free
// blocks does; false (the default) fails every write once the bytes are used
// up.
void SetFullDiskTakesOverwrites(bool takes);
