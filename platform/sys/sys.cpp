/*
 * Asks the system for time, disk space, memory and its name, and keeps the identity of the
 * user-interface thread. The tick count is derived from MonotonicNanos, so both run on one clock.
 * The disk override and the thread mark are process-wide state.
 */
#include "platform/sys/sys.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

uint32_t GetTickCountMs() {
  // The cast keeps the low 32 bits, so the count starts again at 0 after 4294967296 ms, about 49.7
  // days.
  return static_cast<uint32_t>(MonotonicNanos() / 1000000);
}

int64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

namespace {
std::atomic<int64_t> g_freeDiskOverride{-1};
}  // namespace

void SetFreeDiskBytesForTests(int64_t bytes) { g_freeDiskOverride.store(bytes, std::memory_order_relaxed); }

int64_t FreeDiskBytes(const std::string& path) {
  // 0 is a forced figure too and stands for a full disk; only negative values ask the file system.
  if (const int64_t forced = g_freeDiskOverride.load(std::memory_order_relaxed); forced >= 0) return forced;
  struct statvfs st {};
  if (statvfs(path.c_str(), &st) != 0) return -1;
  // statvfs counts its blocks in units of f_frsize, not f_bsize.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

int64_t PhysicalMemoryBytes() {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  return static_cast<int64_t>(si.totalram) * si.mem_unit;
}

int64_t FreeMemoryBytes() {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  return (static_cast<int64_t>(si.freeram) + static_cast<int64_t>(si.freeswap)) * si.mem_unit;
}

std::string SystemDescription() {
  struct utsname u {};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

namespace {
std::atomic<bool> g_uiMarked{false};
std::thread::id g_uiThread;
}  // namespace

void MarkUiThread() {
  g_uiThread = std::this_thread::get_id();
  // Stored after the id with release order, so a thread that sees the flag in IsUiThread also sees
  // the id.
  g_uiMarked.store(true, std::memory_order_release);
}

bool IsUiThread() {
  if (!g_uiMarked.load(std::memory_order_acquire)) return true;
  return std::this_thread::get_id() == g_uiThread;
}

int LowerThreadPriority() {
  // A thread's nice value is its own on Linux: raise it for this thread only.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  // A higher nice value means a lower priority; two steps are added to what the thread has now.
  return setpriority(PRIO_PROCESS, tid, getpriority(PRIO_PROCESS, tid) + 2) == 0 ? 0 : -1;
}

bool HasWideVectors() {
#if defined(__x86_64__) || defined(__i386__)
  // Asked once: the answer never changes while the program runs.
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
#else
  return false;
#endif
}
