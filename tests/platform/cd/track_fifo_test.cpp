// The FIFO between the ui thread and the recorder library's writing thread.
#include "platform/cd/track_fifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(TrackFifo, BytesArriveInOrderThroughASmallRing) {
  // Both rings are far smaller than the 300000 bytes sent, so Push has to wait for the reader
  // again and again.
  for (size_t capacity : {4096u, 10000u}) {
    TrackFifo f(capacity);
    const size_t total = 300000;
    std::vector<uint8_t> got;
    std::thread reader([&] {
      uint8_t buf[2352];
      size_t n;
      while ((n = f.Pull(buf, sizeof buf)) > 0) got.insert(got.end(), buf, buf + n);
    });
    std::vector<uint8_t> data(total);
    // The i / 977 term breaks the 256-byte period of i * 31, so a block lost or moved by a
    // multiple of 256 would still show.
    for (size_t i = 0; i < total; ++i) data[i] = static_cast<uint8_t>(i * 31 + i / 977);
    size_t at = 0;
    int idles = 0;
    while (at < total) {
      // 7001 bytes exceed the 4096 ring, so there one Push has to go through in parts.
      const size_t step = std::min<size_t>(7001, total - at);
      ASSERT_TRUE(f.Push(data.data() + at, step, [&] { return ++idles > 0; }));
      at += step;
    }
    ASSERT_TRUE(f.PushZeros(5000));
    // Has to come before the join: the reader leaves its loop when Pull returns 0.
    f.Close();
    reader.join();
    ASSERT_EQ(got.size(), total + 5000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_EQ(std::count(got.begin() + total, got.end(), 0), 5000);
    EXPECT_EQ(f.Pushed(), total + 5000);
  }
}

TEST(TrackFifo, AbortWakesAWaitingWriterAndReader) {
  TrackFifo f(4096);
  std::vector<uint8_t> data(20000, 1);
  std::atomic<bool> pushed{true};
  std::thread writer([&] { pushed = f.Push(data.data(), data.size()); });
  uint8_t buf[1000];
  EXPECT_EQ(f.Pull(buf, sizeof buf), sizeof buf);
  // At most 5096 of the 20000 bytes can have gone in by now, so Push cannot have finished.
  f.Abort();
  writer.join();
  EXPECT_FALSE(pushed);
  EXPECT_EQ(f.Pull(buf, sizeof buf), 0u);
  EXPECT_TRUE(f.Aborted());
  // A writer whose idle call says stop gives up while the ring is full.
  TrackFifo g(4096);
  EXPECT_FALSE(g.Push(data.data(), data.size(), [] { return false; }));
}

}  // namespace
