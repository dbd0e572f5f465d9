// The filter bank's offline runs: their span, pre-roll and ends, stereo,
// the noise-reduction frame operation, values that are no numbers, and a
// run the user stops.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/services.h"
#include "shell/long_action.h"
#include "spectral/filter_bank.h"
#include "spectral/state.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

class FilterBankRunTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    PrepareStore(2048);
    FFTSettings.Filter_Precision = 3;
  }
};

TEST_F(FilterBankRunTest, SpanPreRollAndLastSample) {
  // Half gain everywhere:
  // inside the span every sample is halved once the bank has warmed up,
  // outside nothing changes.
  SetCurve(1, [](int32_t) { return 0.5f; });
  constexpr int32_t kFrames = 60000, kLength = 6000, kW = 2048;
  const std::vector<float> in = Sine(kFrames, 1000.0, 44100.0, 20000.0f);
  const struct {
    int32_t start;
    int64_t preRoll;
  } rows[] = {{0, 0}, {3000, 3000}, {16 * kW - 1, 16 * kW - 1}, {16 * kW, 4 * kW}, {kFrames - kLength, 4 * kW}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.start);
    ProjektInfo* p = MakeProject(Mono, kFrames);
    Fill(GetTrack(p, 0), in);
    ASSERT_EQ(FilterPass(p, r.start, kLength), 1);
    EXPECT_EQ(TheFilterBank.preRoll, r.preRoll);
    const std::vector<float> out = Read(GetTrack(p, 0));
    // Without a pre-roll the first 2L samples are the bank's warm-up.
    const int32_t from = r.start + (r.preRoll == 0 ? 2 * kW : 0);
    int wrong = 0;
    for (int32_t i = 0; i < kFrames; ++i) {
      const bool inside = i >= r.start && i < r.start + kLength;
      if (!inside) wrong += out[size_t(i)] != in[size_t(i)];
      else if (i >= from) wrong += std::fabs(out[size_t(i)] - in[size_t(i)] * 0.5f) > 2.0f;
    }
    EXPECT_EQ(wrong, 0);
    // The span's last sample is written too.
    const size_t last = size_t(r.start + kLength - 1);
    EXPECT_NEAR(out[last], in[last] * 0.5f, 2.0f);
    EXPECT_NE(out[last], in[last]);
    DeleteAllProjekts();
  }
}

TEST_F(FilterBankRunTest, StereoChannelsShareTheMorphPosition) {
  // A morphing filter on two equal channels: any difference between the
  // channels would come from their frames seeing different positions.
  FFTSettings.Mode = 2;
  FFTSettings.Morph_Mode = 1;
  SetCurve(2, [](int32_t k) { return k < 200 ? 1.0f : 0.0f; });
  SetCurve(3, [](int32_t k) { return k < 30 ? 1.0f : 0.2f; });
  constexpr int32_t kFrames = 30000;
  const std::vector<float> mono = Noise(kFrames, 15000.0f);
  for (Layout layout : {Interleaved, TwoTracks}) {
    SCOPED_TRACE(layout);
    ProjektInfo* p = MakeProject(layout, kFrames);
    std::vector<float> pairs;
    for (float v : mono) pairs.insert(pairs.end(), {v, v});
    if (layout == Interleaved) {
      Fill(GetTrack(p, 0), pairs);
    } else {
      Fill(GetTrack(p, 0), mono);
      Fill(GetTrack(p, 1), mono);
    }
    ASSERT_EQ(FilterPass(p, 0, kFrames), 1);
    std::vector<float> left, right;
    if (layout == Interleaved) {
      const std::vector<float> out = Read(GetTrack(p, 0));
      for (size_t i = 0; i < out.size(); i += 2) {
        left.push_back(out[i]);
        right.push_back(out[i + 1]);
      }
    } else {
      left = Read(GetTrack(p, 0));
      right = Read(GetTrack(p, 1));
    }
    EXPECT_EQ(left, right);
    EXPECT_NE(left, mono);
    // One step per frame pair: K frames and a few past the end.
    EXPECT_GE(MorphPosition, MorphSteps);
    DeleteAllProjekts();
  }
}

TEST_F(FilterBankRunTest, MorphBeyondTheRunHoldsTheEndCurve) {
  // 1 -> 0.1: frames past K (the tail) and runs shorter than one frame
  // step keep 0.1 instead of turning the signal over.
  FFTSettings.Mode = 2;
  FFTSettings.Morph_Mode = 1;
  SetCurve(2, [](int32_t) { return 1.0f; });
  SetCurve(3, [](int32_t) { return 0.1f; });
  for (int32_t length : {40000, 1000, 300}) {
    SCOPED_TRACE(length);
    ProjektInfo* p = MakeProject(Mono, 50000);
    const std::vector<float> in = Noise(50000, 20000.0f);
    Fill(GetTrack(p, 0), in);
    ASSERT_EQ(FilterPass(p, 5000, length), 1);
    EXPECT_GE(MorphSteps, 1.0f);
    const std::vector<float> out = Read(GetTrack(p, 0));
    // Over the span's last tenth the output follows the input at 0.1 or
    // more, never against it.
    double dot = 0, norm = 0;
    for (int32_t i = 5000 + length * 9 / 10; i < 5000 + length; ++i) {
      dot += double(out[size_t(i)]) * in[size_t(i)];
      norm += double(in[size_t(i)]) * in[size_t(i)];
    }
    EXPECT_GT(dot / norm, 0.05);
    DeleteAllProjekts();
  }
}

TEST_F(FilterBankRunTest, NoNumbersAreWrittenAsZero) {
  SetCurve(1, [](int32_t k) {
    return k == 100 ? std::numeric_limits<float>::quiet_NaN()
                    : (k == 101 ? std::numeric_limits<float>::infinity() : 1.0f);
  });
  for (int32_t bits : {16, 24}) {
    SCOPED_TRACE(bits);
    ProjektInfo* p = MakeProject(Mono, 20000, bits);
    std::vector<float> in = Noise(20000, bits == 24 ? 2e6f : 8000.0f);
    Fill(GetTrack(p, 0), in);
    ASSERT_EQ(FilterPass(p, 2000, 10000), 1);
    const std::vector<float> out = Read(GetTrack(p, 0));
    for (int32_t i = 2000; i < 12000; ++i) ASSERT_EQ(out[size_t(i)], 0.0f) << i;
    EXPECT_EQ(out[1999], in[1999]);
    EXPECT_EQ(out[12000], in[12000]);
    DeleteAllProjekts();
  }
}

// Which state each frame of type 3 was handed, and the frame's size.
std::vector<NoiseChannel> gSeen;
int32_t gSeenN = 0, gSeenHalf = 0;
void RecordFrame(float*, int32_t n, int32_t half, float* bins1, float* bins2, NoiseChannel channel) {
  gSeen.push_back(channel);
  gSeenN = n;
  gSeenHalf = half;
  EXPECT_NE(bins1, nullptr);
  EXPECT_NE(bins2, nullptr);
}

TEST_F(FilterBankRunTest, NoiseReductionFramesGetTheirChannelsState) {
  SetFFTFilterType(3, RecordFrame);
  const struct {
    Layout layout;
    std::vector<NoiseChannel> pattern;
  } rows[] = {
      {Mono, {NoiseChannel::Mono}},
      {Interleaved, {NoiseChannel::Left, NoiseChannel::Right}},
      {TwoTracks, {NoiseChannel::Left, NoiseChannel::Right}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.layout);
    gSeen.clear();
    ProjektInfo* p = MakeProject(r.layout, 8000);
    const std::vector<float> before = Read(GetTrack(p, 0));
    ASSERT_EQ(FilterPass(p, 0, 8000), 1);
    ASSERT_GT(gSeen.size(), 4u);
    for (size_t i = 0; i < gSeen.size(); ++i) ASSERT_EQ(gSeen[i], r.pattern[i % r.pattern.size()]) << i;
    EXPECT_EQ(gSeenN, 2048);
    EXPECT_EQ(gSeenHalf, 1024);
    DeleteAllProjekts();
  }
}

TEST_F(FilterBankRunTest, StoppedRunsLeaveTheSpanAsItWas) {
  SetCurve(1, [](int32_t k) { return k < 100 ? 1.0f : 0.0f; });
  constexpr int32_t kFrames = 120000;
  const std::vector<float> in = Noise(kFrames * 2, 20000.0f);
  const struct {
    const char* name;
    int escapeAt, abortAt;
    UiAnswer answer;
    int result;
    Layout layout;
  } rows[] = {
      {"Escape, Cancel", 40, -1, UiAnswer::Button2, 0, Interleaved},
      {"Escape, Continue", 40, -1, UiAnswer::Button1, 1, Interleaved},
      {"abort command", -1, 60, UiAnswer::Button2, 0, Interleaved},
      {"two tracks, Escape, Cancel", 70, -1, UiAnswer::Button2, 0, TwoTracks},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    StoppingUi* s = UseStoppingUi();
    s->escapeAt = r.escapeAt;
    s->abortAt = r.abortAt;
    s->Answer(r.answer);
    ProjektInfo* p = MakeProject(r.layout, kFrames);
    const std::vector<float> second(in.begin() + kFrames, in.end());
    if (r.layout == Interleaved) {
      Fill(GetTrack(p, 0), in);
    } else {
      Fill(GetTrack(p, 0), std::vector<float>(in.begin(), in.begin() + kFrames));
      Fill(GetTrack(p, 1), second);
    }
    EXPECT_EQ(FilterPass(p, 1000, kFrames - 2000), r.result);
    std::vector<float> out = Read(GetTrack(p, 0));
    if (r.layout == TwoTracks) {
      EXPECT_EQ(Read(GetTrack(p, 1)) == second, r.result == 0);
      const std::vector<float> right = Read(GetTrack(p, 1));
      out.insert(out.end(), right.begin(), right.end());
    }
    if (r.result == 0) {
      EXPECT_EQ(out, in);
      // Within the frame where the stop came.
      EXPECT_EQ(TheFilterBank.frameCount, (r.escapeAt > 0 ? r.escapeAt : r.abortAt) - 1);
    } else {
      EXPECT_NE(out, in);
      EXPECT_GT(s->polls, 100);
    }
    EXPECT_EQ(ui->Ids(), std::vector<int>{0});
    EXPECT_EQ(ActionBusy, 0);
    DeleteAllProjekts();
  }
}

}  // namespace
