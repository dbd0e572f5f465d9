/*
 * Runs the UI thread's work from three sources: a locked queue of posted messages and calls,
 * periodic timers, and one-shot scheduled calls, with their state in the one State that S()
 * returns. Posting appends under postLock and then calls the wake hook. DrainQueue takes entries
 * off one at a time and runs them unlocked, while FireDue picks the earliest due timer or event,
 * fires it and drains the queue before looking again. PumpMessages drives both by the real clock;
 * under the simulated clock it only drains, and AdvanceSimulatedClock does the firing.
 */
#include "platform/msg/msg.h"

#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <variant>

#include "platform/sys/sys.h"

namespace {

struct Posted {
  Message m;
  std::function<void()> call;  // set for PostCall
};

struct Timer {
  uint32_t periodNs = 0;
  int64_t dueNs = 0;
  uint64_t seq = 0;
};

struct State {
  std::mutex postLock;  // guards queue and wake only: posting is the one cross-thread path
  std::deque<Posted> queue;
  std::function<void()> wake;

  // ui thread only
  std::unordered_map<MsgWindow, MsgHandler> windows;
  MsgWindow nextWindow = 1;
  std::map<std::pair<MsgWindow, uint32_t>, Timer> timers;
  std::map<uint64_t, std::pair<int64_t, std::function<void()>>> scheduled;  // id -> (due, call)
  // Shared by timers and scheduled ids, so equal due times can be ordered across both kinds.
  uint64_t nextSeq = 1;
  bool simulated = false;
  int64_t simNow = 0;
  bool pumping = false;
};

State& S() {
  // Never destroyed: objects destroyed with the process's statics (an audio
  // device left open) still cancel their timers and events here.
  static State* const s = new State;
  return *s;
}

void Deliver(const Message& m) {
  auto& s = S();
  auto it = s.windows.find(m.window);
  if (it == s.windows.end()) return;  // the window went away: drop, as a closed window would
  MsgHandler h = it->second;          // a handler may unregister itself
  h(m);
}

// The lock is held only while an entry is taken off, so the code it runs may post again; such new
// entries are run by this same loop.
int DrainQueue() {
  auto& s = S();
  int n = 0;
  for (;;) {
    Posted p;
    {
      std::lock_guard lock(s.postLock);
      if (s.queue.empty()) break;
      p = std::move(s.queue.front());
      s.queue.pop_front();
    }
    if (p.call)
      p.call();
    else
      Deliver(p.m);
    ++n;
  }
  return n;
}

// The earliest due timer or scheduled event at or before limit; false if none.
struct Due {
  bool isTimer = false;
  std::pair<MsgWindow, uint32_t> timerKey{};
  uint64_t schedId = 0;
  int64_t at = 0;
  uint64_t seq = 0;
};

// Ties on time go to the lower sequence number, and a scheduled event's id is its sequence number.
// When nothing is due by limit, out stays untouched.
bool NextDue(int64_t limit, Due& out) {
  auto& s = S();
  bool found = false;
  for (auto& [key, t] : s.timers) {
    if (t.dueNs > limit) continue;
    if (!found || t.dueNs < out.at || (t.dueNs == out.at && t.seq < out.seq)) {
      out = Due{true, key, 0, t.dueNs, t.seq};
      found = true;
    }
  }
  for (auto& [id, ev] : s.scheduled) {
    if (ev.first > limit) continue;
    if (!found || ev.first < out.at || (ev.first == out.at && id < out.seq)) {
      out = Due{false, {}, id, ev.first, id};
      found = true;
    }
  }
  return found;
}

int FireDue(int64_t limit) {
  auto& s = S();
  int n = 0;
  Due d;
  // The search starts afresh each round because a handler may have added, restarted or removed
  // timers and events.
  while (NextDue(limit, d)) {
    // The handler sees its own due time as the current time; an overdue event never moves the
    // clock back.
    if (s.simulated && d.at > s.simNow) s.simNow = d.at;
    if (d.isTimer) {
      auto& t = s.timers[d.timerKey];
      // Rearming comes before delivery, so a handler that kills or restarts its own timer has the
      // last word.
      t.dueNs += t.periodNs;
      t.seq = s.nextSeq++;
      // With a 10 ms period, a tick due at 100 and a limit of 135, the next due time 110 has
      // passed too, so it becomes 145: one tick instead of four.
      if (!s.simulated && t.dueNs <= limit) t.dueNs = limit + t.periodNs;  // coalesce missed ticks
      Deliver(Message{d.timerKey.first, WM_TIMER, d.timerKey.second, 0});
    } else {
      // Moved out and erased first, so the call can schedule or cancel events while it runs.
      auto call = std::move(s.scheduled[d.schedId].second);
      s.scheduled.erase(d.schedId);
      call();
    }
    ++n;
    n += DrainQueue();
  }
  return n;
}

}  // namespace

MsgWindow RegisterMsgWindow(MsgHandler handler) {
  auto& s = S();
  MsgWindow w = s.nextWindow++;
  s.windows.emplace(w, std::move(handler));
  return w;
}

void UnregisterMsgWindow(MsgWindow window) {
  auto& s = S();
  s.windows.erase(window);
  for (auto it = s.timers.begin(); it != s.timers.end();)
    it = it->first.first == window ? s.timers.erase(it) : std::next(it);
}

bool IsMsgWindow(MsgWindow window) { return S().windows.count(window) != 0; }

bool PostMsg(MsgWindow window, uint32_t msg, uint64_t wParam, int64_t lParam) {
  if (window == 0) return false;
  auto& s = S();
  std::function<void()> wake;
  {
    std::lock_guard lock(s.postLock);
    s.queue.push_back(Posted{Message{window, msg, wParam, lParam}, {}});
    // Copied under the lock but called after it is released, so a hook that posts or reads the
    // queue count does not deadlock.
    wake = s.wake;
  }
  if (wake) wake();
  return true;
}

void PostCall(std::function<void()> call) {
  auto& s = S();
  std::function<void()> wake;
  {
    std::lock_guard lock(s.postLock);
    s.queue.push_back(Posted{{}, std::move(call)});
    wake = s.wake;
  }
  if (wake) wake();
}

int PumpMessages() {
  auto& s = S();
  if (s.pumping) return 0;
  s.pumping = true;
  int n = DrainQueue();
  if (!s.simulated) n += FireDue(MsgClockNowNs());
  s.pumping = false;
  return n;
}

bool IsPumpingMessages() { return S().pumping; }

int PendingMessageCount() {
  auto& s = S();
  std::lock_guard lock(s.postLock);
  return static_cast<int>(s.queue.size());
}

void SetMsgTimer(MsgWindow window, uint32_t id, uint32_t periodMs) {
  auto& s = S();
  if (periodMs == 0) periodMs = 1;
  Timer t;
  t.periodNs = periodMs * 1000000u;
  t.dueNs = MsgClockNowNs() + t.periodNs;
  t.seq = s.nextSeq++;
  s.timers[{window, id}] = t;
}

void KillMsgTimer(MsgWindow window, uint32_t id) { S().timers.erase({window, id}); }

int64_t MsUntilNextDue() {
  auto& s = S();
  int64_t best = -1;
  for (auto& [k, t] : s.timers)
    if (best < 0 || t.dueNs < best) best = t.dueNs;
  for (auto& [id, ev] : s.scheduled)
    if (best < 0 || ev.first < best) best = ev.first;
  if (best < 0) return -1;
  int64_t d = best - MsgClockNowNs();
  // Rounds up, so 1500000 ns gives 2 ms; rounding down would end a wait before the event is due.
  return d <= 0 ? 0 : (d + 999999) / 1000000;
}

uint64_t ScheduleAt(int64_t timeNs, std::function<void()> call) {
  auto& s = S();
  uint64_t id = s.nextSeq++;
  s.scheduled.emplace(id, std::make_pair(timeNs, std::move(call)));
  return id;
}

void CancelScheduled(uint64_t id) { S().scheduled.erase(id); }

int64_t MsgClockNowNs() {
  auto& s = S();
  return s.simulated ? s.simNow : MonotonicNanos();
}

void UseSimulatedClock(bool on) {
  auto& s = S();
  if (on && !s.simulated) s.simNow = 0;
  s.simulated = on;
}

bool IsSimulatedClock() { return S().simulated; }

void AdvanceSimulatedClock(int64_t ns) {
  auto& s = S();
  if (!s.simulated || ns < 0) return;
  // The target is fixed before anything runs, since FireDue moves simNow along the way. Events
  // that callbacks add inside the span fire too.
  int64_t target = s.simNow + ns;
  DrainQueue();
  FireDue(target);
  s.simNow = target;
}

void SetMsgWakeHook(std::function<void()> wake) {
  auto& s = S();
  std::lock_guard lock(s.postLock);
  s.wake = std::move(wake);
}

// nextWindow and nextSeq keep counting, so an id from before the reset cannot match a later window
// or event.
void ResetMessageQueue() {
  auto& s = S();
  {
    std::lock_guard lock(s.postLock);
    s.queue.clear();
    s.wake = nullptr;
  }
  s.windows.clear();
  s.timers.clear();
  s.scheduled.clear();
  s.simulated = false;
  s.simNow = 0;
  s.pumping = false;
}
