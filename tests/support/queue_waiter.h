#pragma once
// Waiting for what other threads (a device's callback, a worker) post to the
// ui queue as the program's event loop waits for it: woken by the queue's
// wake hook or by the next timer that falls due, never by a poll of the
// clock. For tests on real devices and the real clock.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/msg/msg.h"

class QueueWaiter {
 public:
  // Install after ResetMessageQueue, which drops the hook.
  QueueWaiter() {
    SetMsgWakeHook([posts = posts_] {
      std::lock_guard lock(posts->lock);
      ++posts->count;
      posts->changed.notify_all();
    });
  }
  ~QueueWaiter() { SetMsgWakeHook(nullptr); }
  QueueWaiter(const QueueWaiter&) = delete;
  QueueWaiter& operator=(const QueueWaiter&) = delete;

  // Pumps the queue until done() holds after a pump. False when nothing was
  // posted for `quiet`: the thread that should post hangs.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds quiet = std::chrono::seconds(60)) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPost = Clock::now();
    uint64_t seen = PostCount();
    for (;;) {
      PumpMessages();
      if (done()) return true;
      const int64_t due = MsUntilNextDue();
      std::unique_lock lock(posts_->lock);
      const auto wait = due >= 0 ? std::min(quiet, std::chrono::milliseconds(due)) : quiet;
      posts_->changed.wait_for(lock, wait, [&] { return posts_->count != seen; });
      if (posts_->count != seen) {
        seen = posts_->count;
        lastPost = Clock::now();
      } else if (Clock::now() - lastPost >= quiet) {
        return false;
      }
    }
  }

 private:
  struct PostState {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t count = 0;
  };
  uint64_t PostCount() {
    std::lock_guard lock(posts_->lock);
    return posts_->count;
  }
  // Shared with the hook: a device thread may still run a copy of it while
  // the waiter goes.
  std::shared_ptr<PostState> posts_ = std::make_shared<PostState>();
};
