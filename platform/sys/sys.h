#pragma once
// Clocks, thread identity and system information. Any thread.
#include <cstdint>
#include <string>

// Milliseconds of the monotonic clock (the tick count); wraps like a 32-bit
// tick counter would, so differences are taken in unsigned 32 bits.
uint32_t GetTickCountMs();
// Monotonic time in nanoseconds, for measurements.
int64_t MonotonicNanos();

// Bytes free for an unprivileged user on the file system holding path, or -1
// when the path cannot be examined.
int64_t FreeDiskBytes(const std::string& path);
// Tests: while set, FreeDiskBytes gives this figure for every path (a disk
// about to fill); -1 goes back to asking the file system.
void SetFreeDiskBytesForTests(int64_t bytes);

// Physical memory of the machine in bytes (0 when unknown).
int64_t PhysicalMemoryBytes();
// True when the processor and the system run 256-bit integer vector code
// (AVX2): the sample kernels then take their wide variants. Any thread.
bool HasWideVectors();
// Memory a program may still take: free RAM and free swap, in bytes (0 when unknown).
int64_t FreeMemoryBytes();
// "Linux 6.1.0 x86_64" or similar.
std::string SystemDescription();

// The user-interface thread: the thread that called MarkUiThread last (the
// program's main thread at start). IsUiThread is true on it, and on every
// thread until some thread has been marked.
void MarkUiThread();
bool IsUiThread();
// Gives the calling thread a lower scheduling priority than the user-interface
// thread (a worker that must not slow the windows down): 0, or -1 when the
// system refused.
int LowerThreadPriority();
