#include "spectral/sample_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/spectral/spectral_fixture.h"

namespace {

class SampleIoTest : public SpectralTest {
 protected:
  static SourceLayout LayoutOf(ProjektInfo* p, int32_t offset) {
    SourceLayout l;
    SampleInfo* t0 = GetTrack(p, 0);
    l.track[0] = t0;
    l.stride = t0->si_Channels == 2 ? 2 : 1;
    if (p->pi_Tracks.count == 2) l.track[1] = GetTrack(p, 1);
    l.offset = offset;
    l.floatTrack = t0->si_BytesPerSample == 4;
    l.bound = t0->si_Length / l.stride;
    return l;
  }
  std::vector<std::vector<float>> Contents(ProjektInfo* p) {
    std::vector<std::vector<float>> out;
    for (int32_t i = 0; i < static_cast<int32_t>(p->pi_Tracks.count); ++i) out.push_back(Read(GetTrack(p, i)));
    return out;
  }
};

// The batch forms the offline filter takes read and write what the calls
// per frame do, across block ends, in every layout and sample format: the
// same values (rounded, clipped, NaN as 0), the same journal to put back.
TEST_F(SampleIoTest, BatchesReadAndWriteAsFrameByFrame) {
  constexpr int32_t kFrames = 20000;  // more than a 16-bit block per channel
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (int32_t bits : {8, 16, 24}) {
    for (Layout layout : {Mono, Interleaved, TwoTracks}) {
      for (int32_t channels : {2, 1}) {
        for (int32_t offset : {0, 1}) {
          if ((layout != Interleaved && offset == 1) || (layout == Mono && channels == 2)) continue;
          SCOPED_TRACE(testing::Message() << "bits " << bits << " layout " << layout << " channels " << channels
                                          << " offset " << offset);
          const int32_t values = layout == Interleaved ? 2 * kFrames : kFrames;
          ProjektInfo* a = MakeProject(layout, kFrames, bits);
          ProjektInfo* b = MakeProject(layout, kFrames, bits);
          ASSERT_TRUE(a && b);
          for (ProjektInfo* p : {a, b})
            for (int32_t i = 0; i < static_cast<int32_t>(p->pi_Tracks.count); ++i)
              Fill(GetTrack(p, i), Noise(values, 20000.0f, 7 + i));
          const auto before = Contents(a);
          {
          // Reads from before the start to past the bound, in uneven batches.
          FrameReader one(LayoutOf(a, offset)), batch(LayoutOf(b, offset));
          std::vector<float> l1(9000), r1(9000), l2(9000), r2(9000);
          for (int64_t at = -7; at < kFrames + 7;) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(at % 3 ? 8191 : 333, kFrames + 7 - at));
            for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(one.Read(at + i, &l1[i], &r1[i]));
            ASSERT_TRUE(batch.ReadFrames(at, l2.data(), r2.data(), n));
            ASSERT_EQ(l1, l2) << at;
            ASSERT_EQ(r1, r2) << at;
            at += n;
          }

          // Writes from frame 1000 on: rounding, clipping, NaN and infinity.
          std::vector<float> left = Noise(kFrames, 40000.0f, 3), right = Noise(kFrames, 40000.0f, 4);
          for (int32_t i = 0; i < kFrames; i += 97) left[i] += 0.5f;
          left[5] = nan;
          right[6] = inf;
          constexpr int32_t kStart = 1000, kCount = 18000;
          FrameWriter w1(LayoutOf(a, offset), kStart, channels), w2(LayoutOf(b, offset), kStart, channels);
          ASSERT_TRUE(w1.Open() && w2.Open());
          for (int32_t i = 0; i < kCount; ++i) w1.Write(left[i], right[i]);
          for (int32_t at = 0; at < kCount;) {
            const int32_t n = std::min(at % 2 ? 5003 : 17, kCount - at);
            w2.WriteFrames(left.data() + at, right.data() + at, n);
            at += n;
          }
          w1.Close();
          w2.Close();
          const auto written = Contents(a);
          EXPECT_EQ(written, Contents(b));
          EXPECT_NE(written, before);
          w1.Restore();
          w2.Restore();
          EXPECT_EQ(Contents(a), before);
          EXPECT_EQ(Contents(b), before);
          }
          DeleteAllProjekts();
        }
      }
    }
  }
}

// A span longer than the journal keeps in memory is put back whole from its
// temporary file, in every sample form, values recorded one by one and run
// by run in one journal.
TEST_F(SampleIoTest, LongSpanComesBackFromTheSpilledJournal) {
  constexpr int32_t kFrames = 150000;  // 300,000 values: past the memory chunk at 8 bits too
  for (int32_t bits : {8, 16, 24}) {
    SCOPED_TRACE(testing::Message() << "bits " << bits);
    ProjektInfo* p = MakeProject(Interleaved, kFrames, bits);
    ASSERT_TRUE(p);
    Fill(GetTrack(p, 0), Noise(2 * kFrames, 20000.0f, 11));
    const auto before = Contents(p);
    const std::vector<float> left = Noise(kFrames, 40000.0f, 5), right = Noise(kFrames, 40000.0f, 6);
    FrameWriter w(LayoutOf(p, 0), 0, 2);
    ASSERT_TRUE(w.Open());
    for (int32_t at = 0; at < kFrames;) {
      const int32_t n = std::min(at % 3 ? 40000 : 7, kFrames - at);
      if (at % 2)
        for (int32_t i = at; i < at + n; ++i) w.Write(left[i], right[i]);
      else
        w.WriteFrames(left.data() + at, right.data() + at, n);
      at += n;
    }
    w.Close();
    EXPECT_NE(Contents(p), before);
    w.Restore();
    EXPECT_EQ(Contents(p), before);
    DeleteAllProjekts();
  }
}

}  // namespace
