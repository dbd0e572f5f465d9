#pragma once
// The progress of a job on a worker thread, shared with the progress dialog
// that the user-interface thread shows meanwhile. The worker writes range,
// position, percent, done and result; the dialog reads them and writes the
// cancel flag. No lock: each flag is published with release after the value
// it guards and read with acquire before it.
#include <atomic>
#include <cstdint>

class CProgressState {
 public:
  CProgressState() = default;
  CProgressState(const CProgressState&) = delete;
  CProgressState& operator=(const CProgressState&) = delete;

  // worker. Stores both bounds; nothing else changes.
  void SetRange(uint32_t start, uint32_t end);
  // worker. Ignored outside start..end; otherwise stores the position and,
  // when the whole percent changed, the percent and then the changed flag.
  // An empty range (end == start) keeps the percent.
  void SetPos(uint32_t position);
  // worker.
  void OffsetPos(uint32_t delta) { SetPos(position_.load(std::memory_order_relaxed) + delta); }
  // worker.
  bool IsCancelled() const { return cancel_.load(std::memory_order_acquire) != 0; }
  // worker. Stores the result, then the done flag; gives the result back.
  int32_t SetDone(int32_t result);
  // any thread.
  void* GetTaskData() const { return taskData_.load(std::memory_order_acquire); }
  void SetTaskData(void* data) { taskData_.store(data, std::memory_order_release); }

  // ui thread.
  bool HasChanged() const { return changed_.load(std::memory_order_acquire) != 0; }
  // ui thread. Clears the changed flag and gives the percent.
  int32_t TakePercent();
  bool IsDone() const { return done_.load(std::memory_order_acquire) != 0; }
  void Cancel() { cancel_.store(1, std::memory_order_release); }
  // ui thread. The worker's result once it is done, else 0.
  int32_t GetResult() const;

  uint32_t Position() const { return position_.load(std::memory_order_relaxed); }
  int32_t Percent() const { return percent_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> changed_{0};
  std::atomic<int32_t> percent_{0};
  std::atomic<uint32_t> rangeStart_{0};
  std::atomic<uint32_t> rangeEnd_{100};
  std::atomic<uint32_t> position_{0};
  std::atomic<void*> taskData_{nullptr};
  std::atomic<int32_t> cancel_{0};
  std::atomic<int32_t> done_{0};
  std::atomic<int32_t> result_{0};
};
