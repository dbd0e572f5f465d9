// The phase vocoder: its set-up for the qualities and rates, the pitch and
// length of stretched sines over the factors, qualities and rates, where a
// burst lands, and its failures.
#include "effects/phase_vocoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "effects/resample_kernels.h"
#include "shell/long_action.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/resample_reference.h"

namespace {

using resample_ref::Signal;

Signal Sine(double hz, double rate, size_t n, size_t silence = 0) {
  Signal x(n, 0.0f);
  for (size_t i = silence; i < n; ++i) x[i] = static_cast<float>(std::trunc(12000.0 * std::sin(2 * M_PI * hz * i / rate)));
  return x;
}

}  // namespace

class PhaseVocoderTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    StartLongAction();
  }
  // The signal stretched into m frames; the run's answer in *result.
  Signal Stretch(const Signal& x, int64_t m, int rate, int quality, int* result = nullptr, int threads = 0,
                 int bits = 16) {
    const auto n = static_cast<int64_t>(x.size());
    ProjektBuilder b("vocoder");
    b.Tracks(1).Length(static_cast<int32_t>(n + m)).Bits(bits).Rate(rate).Folder("/tmp/");
    ProjektInfo* p = b.Make();
    SampleInfo* t = GetTrack(p, 0);
    resample_ref::WriteValues(t, x);
    VocoderCall v;
    v.source = v.target = t;
    v.inFrames = n;
    v.outFrames = m;
    v.targetStart = n;
    v.rate = rate;
    v.quality = quality;
    v.threads = threads;
    const int r = RunPhaseVocoder(v);
    if (result) *result = r;
    return resample_ref::Channel(t, 0, n, m);
  }
};

TEST_F(PhaseVocoderTest, SetUpOfTheQualitiesAndRates) {
  const struct {
    int64_t in, out;
    int rate, quality;
    int n, w, d, i;
    float overlap, ratio;
  } rows[] = {
      {100000, 100000, 44100, 3, 1024, 2047, 340, 340, 6.0f, 1.001f},
      {100000, 200000, 22050, 5, 2048, 2047, 127, 254, 8.0f, 2.0f * 1.0013f},
      {100000, 20000, 44100, 3, 1024, 2047, 341, 74, 6.0f, 0.21856f * 1.001f},
      {100000, 100000, 22050, 1, 128, 511, 42, 42, 12.0f, 1.0066f},
      {100000, 100000, 44100, 1, 256, 1023, 84, 84, 12.0f, 1.0066f},
      {100000, 100000, 44100, 5, 4096, 4095, 511, 511, 8.0f, 1.0013f},
      {100000, 100000, 22050, 2, 256, 1023, 127, 127, 8.0f, 1.0041f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.out << "/" << r.in << " q" << r.quality << " " << r.rate);
    const VocoderPlan p = PlanPhaseVocoder(r.in, r.out, r.rate, r.quality);
    EXPECT_EQ(p.fftLength, r.n);
    EXPECT_EQ(p.window, r.w);
    EXPECT_EQ(p.half, (r.w - 1) / 2);
    EXPECT_EQ(p.overlap, r.overlap);
    EXPECT_NEAR(p.ratio, r.ratio, 2e-5);
    EXPECT_EQ(p.analysisHop, r.d);
    EXPECT_EQ(p.synthesisHop, r.i);
  }
  float window[7];
  BuildHammingWindow(window + 3, 3);
  EXPECT_FLOAT_EQ(window[3], 1.0f);
  EXPECT_FLOAT_EQ(window[0], 0.08f);
  EXPECT_FLOAT_EQ(window[4], static_cast<float>(0.54 + 0.46 * std::cos(M_PI / 3)));
  EXPECT_EQ(window[2], window[4]);
}

// A steady sine keeps its pitch to a tenth of a cent whatever the factor,
// the quality and the rate, and the output has exactly the frames asked.
TEST_F(PhaseVocoderTest, SinesKeepTheirPitch44k) {
  for (double hz : {440.0, 3000.0})
    for (double f : {0.2, 0.5, 0.9, 1.5, 2.5, 4.0})
      for (int q = 1; q <= 5; ++q) {
        SCOPED_TRACE(testing::Message() << hz << " Hz x" << f << " q" << q);
        const auto out = static_cast<int64_t>(1.4 * 44100);
        const Signal x = Sine(hz, 44100, static_cast<size_t>(out / f) + 1);
        const Signal y = Stretch(x, ScaledFrames(static_cast<int64_t>(x.size()), f), 44100, q);
        ASSERT_EQ(static_cast<int64_t>(y.size()), ScaledFrames(static_cast<int64_t>(x.size()), f));
        const double measured = resample_ref::MeasureFrequency(y, hz, 44100, 8000, 8000 + 44100, 4096);
        EXPECT_LE(std::fabs(resample_ref::Cents(measured, hz)), 0.1);
      }
}

TEST_F(PhaseVocoderTest, SinesKeepTheirPitch22k) {
  for (double hz : {440.0, 3000.0})
    for (double f : {0.2, 0.7, 1.25, 4.0})
      for (int q = 1; q <= 5; ++q) {
        SCOPED_TRACE(testing::Message() << hz << " Hz x" << f << " q" << q);
        const auto out = static_cast<int64_t>(1.4 * 22050);
        const Signal x = Sine(hz, 22050, static_cast<size_t>(out / f) + 1);
        const Signal y = Stretch(x, ScaledFrames(static_cast<int64_t>(x.size()), f), 22050, q);
        const double measured = resample_ref::MeasureFrequency(y, hz, 22050, 4000, 4000 + 22050, 2048);
        EXPECT_LE(std::fabs(resample_ref::Cents(measured, hz)), 0.1);
      }
}

// A tone starting after a second of silence reaches half its level at f
// seconds, within a window's length.
TEST_F(PhaseVocoderTest, BurstLandsAtTheStretchedTime) {
  for (double f : {0.5, 1.0, 2.0})
    for (int q : {1, 3, 5}) {
      SCOPED_TRACE(testing::Message() << "x" << f << " q" << q);
      const Signal x = Sine(3000, 44100, 3 * 44100, 44100);
      const Signal y = Stretch(x, ScaledFrames(static_cast<int64_t>(x.size()), f), 44100, q);
      const VocoderPlan plan = PlanPhaseVocoder(static_cast<int64_t>(x.size()), static_cast<int64_t>(y.size()), 44100, q);
      // The level over 64-frame steps; the steady level after the onset.
      const auto level = [&](size_t at) {
        double s = 0;
        for (size_t i = at; i < at + 64; ++i) s += double{y[i]} * y[i];
        return std::sqrt(s / 64);
      };
      const auto onset = static_cast<size_t>(f * 44100);
      double steady = 0;
      const size_t from = onset + 2 * plan.window;
      for (size_t at = from; at < from + 8192; at += 64) steady += level(at);
      steady /= 8192 / 64;
      size_t half = 0;
      while (half + 64 < y.size() && level(half) < steady / 2) half += 8;
      EXPECT_NEAR(static_cast<double>(half + 32), static_cast<double>(onset), plan.window);
    }
}

// A long pass with the longer FFTs shares the analysis of its frames with a
// second thread: the output is the one-thread output to the bit (on a float
// track, which keeps every bit), shrunk and stretched, whichever thread
// analyses a frame: the second thread from the start, the caller the first
// frames, or the caller every frame (a second thread that never gets its
// turn).
TEST_F(PhaseVocoderTest, SecondThreadGivesTheSameBits) {
  Signal x = Sine(440, 44100, 60000, 5000);
  const Signal high = Sine(5100, 44100, 60000, 30000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * x[i] + 0.25f * high[i] * static_cast<float>(i % 97) / 97.0f;
  for (double f : {0.6, 1.25})
    for (int q : {4, 5}) {
      const int64_t m = ScaledFrames(static_cast<int64_t>(x.size()), f);
      int one = -1;
      const Signal alone = Stretch(x, m, 44100, q, &one, 1, 24);
      EXPECT_EQ(one, 1);
      for (int32_t callerFirst : {0, 40, 1 << 30}) {
        SCOPED_TRACE(testing::Message() << "x" << f << " q" << q << ", the caller's first frames " << callerFirst);
        SetVocoderCallerFramesFirstForTests(callerFirst);
        int two = -1;
        const Signal paired = Stretch(x, m, 44100, q, &two, 0, 24);
        SetVocoderCallerFramesFirstForTests(0);
        EXPECT_EQ(two, 1);
        ASSERT_EQ(alone.size(), paired.size());
        size_t differ = 0;
        for (size_t i = 0; i < alone.size(); ++i) differ += std::memcmp(&alone[i], &paired[i], sizeof(float)) != 0;
        EXPECT_EQ(differ, 0u);
      }
    }
}

TEST_F(PhaseVocoderTest, FailuresAnswerZero) {
  VocoderCall none;
  EXPECT_EQ(RunPhaseVocoder(none), 0);
  // An abort ends a short pass and a long one (with its second thread).
  for (const auto& [n, q] : {std::pair{20000, 3}, std::pair{200000, 5}}) {
    int result = -1;
    ContinueAction = 0;
    Stretch(Sine(440, 44100, n), n, 44100, q, &result);
    EXPECT_EQ(result, 0);
  }
}
