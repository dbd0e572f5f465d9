#pragma once
// The bytes of one track on their way from the ui thread, which writes them,
// to the recorder library's writing thread, which pulls them: a bounded ring.
// Push waits while the ring is full, calling `idle` between short waits (the
// ui thread pumps its messages there); Pull waits for bytes, and gives fewer
// only at the end. Abort wakes both sides for good. Any two threads.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TrackFifo {
 public:
  explicit TrackFifo(size_t capacity);
  // False when aborted (or when idle says to stop waiting).
  bool Push(const uint8_t* data, size_t n, const std::function<bool()>& idle = {});
  bool PushZeros(uint64_t n, const std::function<bool()>& idle = {});
  // No more bytes will come.
  void Close();
  void Abort();
  // Up to n bytes; 0 at the end (closed and empty) or when aborted.
  size_t Pull(uint8_t* out, size_t n);
  uint64_t Pushed() const;
  bool Aborted() const;

 private:
  bool Put(const uint8_t* data, size_t n, const std::function<bool()>& idle);
  mutable std::mutex m_;
  std::condition_variable changed_;
  std::vector<uint8_t> ring_;
  size_t head_ = 0, used_ = 0;
  uint64_t pushed_ = 0;
  bool closed_ = false, aborted_ = false;
};
