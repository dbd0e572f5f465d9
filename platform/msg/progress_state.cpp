/*
 * Reduces the worker's position to a whole percent and hands it, with the final result, to the
 * dialog through atomic flags.
 */
#include "platform/msg/progress_state.h"

void CProgressState::SetRange(uint32_t start, uint32_t end) {
  rangeStart_.store(start, std::memory_order_relaxed);
  rangeEnd_.store(end, std::memory_order_relaxed);
}

void CProgressState::SetPos(uint32_t p) {
  const uint32_t start = rangeStart_.load(std::memory_order_relaxed);
  const uint32_t end = rangeEnd_.load(std::memory_order_relaxed);
  if (p < start || p > end) return;
  position_.store(p, std::memory_order_relaxed);
  if (end == start) return;
  // For a range of 10 to 60, position 35 gives 25 * 100 / 50 = 50. The product is 64-bit because
  // it can exceed 32 bits.
  const uint64_t percent = (static_cast<uint64_t>(p - start) * 100u) / (end - start);
  if (static_cast<int32_t>(percent) != percent_.load(std::memory_order_relaxed)) {
    percent_.store(static_cast<int32_t>(percent), std::memory_order_relaxed);
    changed_.store(1, std::memory_order_release);
  }
}

int32_t CProgressState::SetDone(int32_t result) {
  result_.store(result, std::memory_order_relaxed);
  done_.store(1, std::memory_order_release);
  return result;
}

int32_t CProgressState::TakePercent() {
  // Lowered before the percent is read; the other way round, an update between the two would lose
  // its flag.
  changed_.store(0, std::memory_order_relaxed);
  return percent_.load(std::memory_order_relaxed);
}

int32_t CProgressState::GetResult() const {
  if (done_.load(std::memory_order_acquire) == 0) return 0;
  return result_.load(std::memory_order_relaxed);
}
