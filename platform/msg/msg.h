#pragma once
// The user-interface thread's message queue, window timers and clock.
//
// Threads other than the UI thread only post (PostMsg, PostCall); everything
// else is ui thread. In the program the Qt event loop drains the queue; tests
// drain it themselves with PumpMessages and drive timers and scheduled events
// with the simulated clock.
#include <cstdint>
#include <functional>

// Message numbers delivered through the queue.
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t MM_WOM_DONE = 0x03BD;
constexpr uint32_t MM_WIM_DATA = 0x03C0;
constexpr uint32_t MM_MIM_DATA = 0x03C3;
constexpr uint32_t WM_APP_FIRST = 0x8000;

// A message target: the id of a registered handler (the "window" that owns
// device callbacks and timers). 0 is no window.
using MsgWindow = uint64_t;

struct Message {
  MsgWindow window = 0;
  uint32_t msg = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

using MsgHandler = std::function<void(const Message&)>;

// ui thread. Registers a handler; messages and timers addressed to it arrive
// in PumpMessages. Messages for a window that was unregistered are dropped.
MsgWindow RegisterMsgWindow(MsgHandler handler);
void UnregisterMsgWindow(MsgWindow window);
bool IsMsgWindow(MsgWindow window);

// any thread. Queues a message; false when the window is 0.
bool PostMsg(MsgWindow window, uint32_t msg, uint64_t wParam = 0, int64_t lParam = 0);
// any thread. Queues a call to run on the UI thread, in order with messages.
void PostCall(std::function<void()> call);

// ui thread. Delivers every message queued so far, in order, and fires the
// timers that are due on the current clock. Returns how many were delivered.
int PumpMessages();
// ui thread. True while PumpMessages is delivering (so nested pumps are refused).
bool IsPumpingMessages();
// Number of queued messages and calls (any thread).
int PendingMessageCount();

// ui thread. A periodic timer: WM_TIMER with wParam = id reaches the window
// every period (ms), first one period after it is set. Setting an existing id
// of the window restarts it with the new period.
void SetMsgTimer(MsgWindow window, uint32_t id, uint32_t periodMs);
void KillMsgTimer(MsgWindow window, uint32_t id);
// Milliseconds until the next timer or scheduled event is due (0 when one is
// due now), or -1 when none is set.
int64_t MsUntilNextDue();

// ui thread. A one-shot call at a point of the clock (nanoseconds), fired by
// PumpMessages (real clock) or AdvanceSimulatedClock. Returns an id to cancel.
uint64_t ScheduleAt(int64_t timeNs, std::function<void()> call);
void CancelScheduled(uint64_t id);

// The clock of the queue: the monotonic clock, or a simulated one that only
// moves when a test advances it.
int64_t MsgClockNowNs();
inline int64_t MsgClockNowMs() { return MsgClockNowNs() / 1000000; }
void UseSimulatedClock(bool on);
bool IsSimulatedClock();
// ui thread. Moves the simulated clock forward by ns; every timer tick and
// scheduled event within the span fires at its own time, in time order
// (equal times in the order they were set), and the posted messages each one
// produces are delivered before the next fires.
void AdvanceSimulatedClock(int64_t ns);
inline void AdvanceSimulatedClockMs(int64_t ms) { AdvanceSimulatedClock(ms * 1000000); }

// any thread. Called after a post so that an event loop waiting elsewhere
// wakes up and pumps (the shell installs one; none in tests).
void SetMsgWakeHook(std::function<void()> wake);

// ui thread. Drops every window, message, timer and scheduled event and
// returns to the real clock: the state of a fresh program.
void ResetMessageQueue();
