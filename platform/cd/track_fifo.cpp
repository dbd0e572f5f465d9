/*
 * Moves bytes through a ring given by head_, the oldest byte, and used_, the fill count, both
 * guarded by m_. Push and PushZeros feed Put, and Put and Pull signal the same condition variable
 * after each step, so either side wakes the other. After Close, Pull still drains what is left;
 * after Abort it gives nothing.
 */
#include "platform/cd/track_fifo.h"

#include <algorithm>
#include <chrono>
#include <cstring>

TrackFifo::TrackFifo(size_t capacity) : ring_(std::max<size_t>(capacity, 4096)) {}

bool TrackFifo::Put(const uint8_t* data, size_t n, const std::function<bool()>& idle) {
  while (n) {
    std::unique_lock<std::mutex> lock(m_);
    while (used_ == ring_.size() && !aborted_) {
      if (idle) {
        // idle runs unlocked, so Pull can make room meanwhile and idle may itself call Abort.
        lock.unlock();
        if (!idle()) return false;
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(5));
      } else {
        changed_.wait(lock);
      }
    }
    if (aborted_) return false;
    const size_t tail = (head_ + used_) % ring_.size();
    // Stops at the ring's end: with 4096 bytes, head_ 4000 and used_ 50, tail is 4050 and 46 bytes
    // fit before the next pass starts at 0.
    const size_t step = std::min({n, ring_.size() - used_, ring_.size() - tail});
    if (data) {
      std::memcpy(ring_.data() + tail, data, step);
      data += step;
    } else {
      std::memset(ring_.data() + tail, 0, step);
    }
    used_ += step;
    pushed_ += step;
    n -= step;
    changed_.notify_all();
  }
  return true;
}

bool TrackFifo::Push(const uint8_t* data, size_t n, const std::function<bool()>& idle) {
  // Null is refused here because Put takes it to mean silence.
  return data ? Put(data, n, idle) : false;
}

bool TrackFifo::PushZeros(uint64_t n, const std::function<bool()>& idle) {
  while (n) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(n, 1u << 30));
    if (!Put(nullptr, step, idle)) return false;
    n -= step;
  }
  return true;
}

void TrackFifo::Close() {
  std::lock_guard<std::mutex> lock(m_);
  closed_ = true;
  changed_.notify_all();
}

void TrackFifo::Abort() {
  std::lock_guard<std::mutex> lock(m_);
  aborted_ = true;
  changed_.notify_all();
}

size_t TrackFifo::Pull(uint8_t* out, size_t n) {
  size_t got = 0;
  std::unique_lock<std::mutex> lock(m_);
  while (got < n) {
    changed_.wait(lock, [&] { return used_ > 0 || closed_ || aborted_; });
    // Bytes already copied by this call are discarded too.
    if (aborted_) return 0;
    if (used_ == 0) break;  // closed and empty
    const size_t step = std::min({n - got, used_, ring_.size() - head_});
    std::memcpy(out + got, ring_.data() + head_, step);
    head_ = (head_ + step) % ring_.size();
    used_ -= step;
    got += step;
    changed_.notify_all();
  }
  return got;
}

uint64_t TrackFifo::Pushed() const {
  std::lock_guard<std::mutex> lock(m_);
  return pushed_;
}

bool TrackFifo::Aborted() const {
  std::lock_guard<std::mutex> lock(m_);
  return aborted_;
}
