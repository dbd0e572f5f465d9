/*
 * Drives the message queue on a simulated clock. Each test registers a window whose handler
 * records what arrives, queues messages, calls, timers or scheduled events, and then lets
 * PumpMessages or AdvanceSimulatedClockMs deliver them. The queue and clock are shared by the
 * whole process, so the fixture resets the queue on both sides of each test.
 */
#include "platform/msg/msg.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Msg : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMessageQueue();
    // Tests compare absolute times such as 20 ms, so the simulated clock has to stand at 0 here.
    UseSimulatedClock(true);
  }
  void TearDown() override { ResetMessageQueue(); }
};

TEST_F(Msg, PostedMessagesArriveInOrder) {
  std::vector<uint64_t> seen;
  MsgWindow w = RegisterMsgWindow([&](const Message& m) { seen.push_back(m.wParam); });
  for (uint64_t i = 0; i < 5; ++i) PostMsg(w, MM_WOM_DONE, i);
  // Calls share one queue with messages, so 99 must land between 4 and 5.
  PostCall([&] { seen.push_back(99); });
  PostMsg(w, MM_WOM_DONE, 5);
  EXPECT_EQ(PendingMessageCount(), 7);
  EXPECT_EQ(PumpMessages(), 7);
  EXPECT_EQ(seen, (std::vector<uint64_t>{0, 1, 2, 3, 4, 99, 5}));
}

TEST_F(Msg, PostsFromOtherThreadsKeepEachThreadsOrder) {
  std::vector<std::pair<int64_t, uint64_t>> seen;
  MsgWindow w = RegisterMsgWindow([&](const Message& m) { seen.push_back({m.lParam, m.wParam}); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([w, t] {
      for (uint64_t i = 0; i < 1000; ++i) PostMsg(w, MM_WOM_DONE, i, t);
    });
  for (auto& th : threads) th.join();
  // The handler runs inside this call, which is why seen needs no lock.
  PumpMessages();
  ASSERT_EQ(seen.size(), 4000u);
  // Threads may interleave freely; only each sender's own count, kept in next[t], has to rise by
  // one.
  uint64_t next[4] = {};
  for (auto& [t, i] : seen) EXPECT_EQ(i, next[t]++);
}

TEST_F(Msg, MessagesForAGoneWindowAreDropped) {
  int count = 0;
  MsgWindow w = RegisterMsgWindow([&](const Message&) { ++count; });
  PostMsg(w, MM_WOM_DONE);
  UnregisterMsgWindow(w);
  PumpMessages();
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(PostMsg(0, MM_WOM_DONE));
}

TEST_F(Msg, TimersFireByPeriodOnSimulatedClock) {
  std::vector<std::pair<uint64_t, int64_t>> ticks;  // timer id, time ms
  MsgWindow w = RegisterMsgWindow([&](const Message& m) {
    if (m.msg == WM_TIMER) ticks.push_back({m.wParam, MsgClockNowMs()});
  });
  SetMsgTimer(w, 1, 20);
  SetMsgTimer(w, 2, 50);
  AdvanceSimulatedClockMs(19);
  EXPECT_TRUE(ticks.empty());
  AdvanceSimulatedClockMs(81);  // to 100 ms
  // At 100 ms both are due: timer 2, last fired at 50, precedes timer 1, last fired at 80.
  EXPECT_EQ(ticks, (std::vector<std::pair<uint64_t, int64_t>>{
                       {1, 20}, {1, 40}, {2, 50}, {1, 60}, {1, 80}, {2, 100}, {1, 100}}));
  // A new period restarts the timer; killing it stops it.
  ticks.clear();
  SetMsgTimer(w, 1, 10);
  KillMsgTimer(w, 2);
  AdvanceSimulatedClockMs(30);
  EXPECT_EQ(ticks, (std::vector<std::pair<uint64_t, int64_t>>{{1, 110}, {1, 120}, {1, 130}}));
  EXPECT_EQ(MsUntilNextDue(), 10);
}

TEST_F(Msg, ScheduledEventsAndTheirPostsRunInTimeOrder) {
  std::vector<int> order;
  MsgWindow w = RegisterMsgWindow([&](const Message& m) { order.push_back(int(m.wParam)); });
  // Times are in nanoseconds, so this is 5 ms; its post arrives before the 7 ms event.
  ScheduleAt(5'000'000, [&] { order.push_back(1); PostMsg(w, 0x401, 2); });
  uint64_t cancelled = ScheduleAt(6'000'000, [&] { order.push_back(100); });
  ScheduleAt(7'000'000, [&] { order.push_back(3); });
  CancelScheduled(cancelled);
  AdvanceSimulatedClockMs(10);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(MsgClockNowMs(), 10);
}

TEST_F(Msg, WakeHookIsCalledOnPost) {
  int wakes = 0;
  SetMsgWakeHook([&] { ++wakes; });
  PostCall([] {});
  EXPECT_EQ(wakes, 1);
  PumpMessages();
}

}  // namespace
