/*
 * Counts the places passed and kills the process when an armed countdown runs out.
 */
#include "platform/sys/kill_points.h"

#include <signal.h>

#include <atomic>

namespace {
std::atomic<int64_t> g_passed{0};
std::atomic<int64_t> g_countdown{0};
}  // namespace

void KillPoint() {
  g_passed.fetch_add(1, std::memory_order_relaxed);
  // Armed with 2, the first place leaves 1 and the second takes it to 0 and dies.
  if (g_countdown.load(std::memory_order_relaxed) > 0 &&
      g_countdown.fetch_sub(1, std::memory_order_relaxed) == 1)
    ::raise(SIGKILL);
}

void ArmKillPoint(int64_t placesFromNow) {
  g_countdown.store(placesFromNow > 0 ? placesFromNow : 0, std::memory_order_relaxed);
}

int64_t KillPointsPassed() { return g_passed.load(std::memory_order_relaxed); }
