/*
 * Checks a progress record that a worker thread fills and another thread reads. SetPos and
 * OffsetPos move the position within the range, HasChanged reports a new whole percent, and
 * TakePercent reads it and clears that mark. SetDone publishes the result, and Cancel asks the
 * worker to stop.
 */
#include "platform/msg/progress_state.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ProgressState, NewRecord) {
  CProgressState s;
  EXPECT_FALSE(s.HasChanged());
  EXPECT_FALSE(s.IsDone());
  EXPECT_FALSE(s.IsCancelled());
  EXPECT_EQ(s.GetResult(), 0);
  EXPECT_EQ(s.GetTaskData(), nullptr);
  // The default range is 0..100.
  s.SetPos(42);
  EXPECT_TRUE(s.HasChanged());
  EXPECT_EQ(s.TakePercent(), 42);
  EXPECT_FALSE(s.HasChanged());
}

TEST(ProgressState, PositionsOutsideTheRangeAreIgnored) {
  CProgressState s;
  s.SetRange(1000, 2000);
  s.SetPos(1500);
  EXPECT_EQ(s.TakePercent(), 50);
  for (uint32_t p : {999u, 2001u}) {
    s.SetPos(p);
    EXPECT_EQ(s.Position(), 1500u);
    EXPECT_FALSE(s.HasChanged());
  }
  // The same whole percent again does not count as a change.
  s.SetPos(1504);
  // 504 of 1000 is 50.4, still 50 whole percent, though the position itself moves.
  EXPECT_FALSE(s.HasChanged());
  EXPECT_EQ(s.Position(), 1504u);
}

TEST(ProgressState, GigabyteRangesRiseFromZeroToHundred) {
  CProgressState s;
  s.SetRange(0, 4000000000u);
  int last = 0;  // a new record starts at 0 %
  for (uint32_t i = 0; i <= 100; ++i) {
    // The product needs 64 bits: 4000000000 * 2 already exceeds 32.
    s.SetPos(static_cast<uint32_t>(uint64_t{4000000000u} * i / 100));
    // At i = 0 the percent stays 0, so nothing is reported and last keeps its start value.
    if (s.HasChanged()) last = s.TakePercent();
    EXPECT_EQ(last, static_cast<int>(i));
  }
}

TEST(ProgressState, EmptyRangeKeepsThePercent) {
  CProgressState s;
  s.SetRange(7, 7);
  s.SetPos(7);
  EXPECT_EQ(s.Position(), 7u);
  EXPECT_FALSE(s.HasChanged());
  // The range has zero width, so no share can be computed and the percent stays where it was.
  EXPECT_EQ(s.Percent(), 0);
}

TEST(ProgressState, OffsetPosAndResult) {
  CProgressState s;
  s.SetRange(0, 10);
  s.OffsetPos(3);
  s.OffsetPos(3);
  EXPECT_EQ(s.Position(), 6u);
  EXPECT_EQ(s.TakePercent(), 60);
  EXPECT_EQ(s.GetResult(), 0);  // not done yet
  EXPECT_EQ(s.SetDone(8), 8);
  EXPECT_TRUE(s.IsDone());
  EXPECT_EQ(s.GetResult(), 8);
}

// The worker's last percent and its result are never seen stale once the
// flags that guard them are seen.
TEST(ProgressState, WorkerAndReaderAgreeAcrossThreads) {
  for (int round = 0; round < 20; ++round) {
    CProgressState s;
    int data = 5;
    s.SetTaskData(&data);
    std::thread worker([&s] {
      int* d = static_cast<int*>(s.GetTaskData());
      s.SetRange(0, 100000);
      for (int i = 0; i < 100000 && !s.IsCancelled(); ++i) s.OffsetPos(1);
      s.SetDone(*d);
    });
    int seen = 0;
    while (!s.IsDone())
      if (s.HasChanged()) {
        int p = s.TakePercent();
        EXPECT_GE(p, seen);
        seen = p;
      }
    worker.join();
    EXPECT_EQ(s.GetResult(), 5);
    // The loop can end on IsDone before the last change was taken, so one more look is needed to
    // reach 100.
    if (s.HasChanged()) seen = s.TakePercent();
    EXPECT_EQ(seen, 100);
  }
}

TEST(ProgressState, CancelStopsTheWorker) {
  CProgressState s;
  std::thread worker([&s] {
    s.SetRange(0, 0xFFFFFFFFu);
    while (!s.IsCancelled()) s.OffsetPos(1);
    s.SetDone(8);
  });
  // This may come before the worker has even started; the worker must still finish and leave its
  // result.
  s.Cancel();
  worker.join();
  EXPECT_EQ(s.GetResult(), 8);
}

}  // namespace
