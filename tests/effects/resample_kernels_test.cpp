// The linear, sinc and splice kernels against the sample-by-sample forms
// of their steps: mono and stereo, 8-bit, 16-bit and float tracks, ranges
// inside a track and whole tracks, output counts, what lies around the
// output left alone, reads past the range, and the failures.
#include "effects/resample_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "shell/long_action.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/resample_reference.h"

namespace {

using resample_ref::Signal;

enum class Kind { Linear, SincDown, SincUp, Splice };

struct Case {
  const char* name;
  Kind kind;
  int bits;
  bool stereo;
  int32_t start, end;  // the range; the track holds it plus the output
  double factor;
  int param;  // taps or fade range
};

float Scale(int bits) { return bits <= 8 ? 100.0f : bits <= 16 ? 20000.0f : 6.0e6f; }

Signal Noise(size_t n, int bits, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  Signal v(n);
  for (size_t i = 0; i < n; ++i) {
    const float x = 0.7f * std::sin(0.05f * static_cast<float>(i)) + 0.3f * d(gen);
    v[i] = bits > 16 ? x * Scale(bits) : std::trunc(x * Scale(bits));
  }
  return v;
}

int RunKernel(Kind kind, const KernelSpan& s, double f, int param) {
  switch (kind) {
    case Kind::Linear: return ResampleLinearRange(s, f);
    case Kind::SincDown: return ResampleSincDown(s, f, param);
    case Kind::SincUp: return ResampleSincUp(s, f, param);
    case Kind::Splice: return StretchSpliceRange(s, f, param);
  }
  return 0;
}

std::vector<Signal> Reference(Kind kind, const std::vector<Signal>& in, int64_t m, double f, int param, int bytes) {
  if (kind == Kind::Splice) return resample_ref::Splice(in, m, f, param, bytes);
  std::vector<Signal> out;
  for (const Signal& x : in)
    out.push_back(kind == Kind::Linear ? resample_ref::Linear(x, m, f, bytes)
                                       : resample_ref::Sinc(x, m, f, param, kind == Kind::SincDown, bytes));
  return out;
}

}  // namespace

class ResampleKernelsTest : public EffectTest {
 protected:
  // The kernels run inside a long action, which an abort ends.
  void SetUp() override {
    EffectTest::SetUp();
    StartLongAction();
  }
  // A one-track project of frames frames filled with noise.
  ProjektInfo* MakeTrack(int bits, bool stereo, int32_t frames, bool hd = false) {
    ProjektBuilder b("kernel");
    b.Tracks(1).Length(frames).Bits(bits).Folder(hd ? TempDir() : "/tmp/");
    if (hd) b.Hd();
    if (stereo) b.Stereo();
    ProjektInfo* p = b.Make();
    if (p) resample_ref::WriteValues(GetTrack(p, 0), Noise(static_cast<size_t>(GetTrack(p, 0)->si_Length), bits, 3));
    return p;
  }
};

TEST_F(ResampleKernelsTest, EachKernelEqualsItsStepsWithinOneStep) {
  const Case cases[] = {
      {"linear 16 mono up", Kind::Linear, 16, false, 100, 20100, 1.0884, 0},
      {"linear 16 stereo down", Kind::Linear, 16, true, 0, 30000, 0.37, 0},
      {"linear 8 mono", Kind::Linear, 8, false, 7, 9000, 1.5, 0},
      {"linear 8 stereo", Kind::Linear, 8, true, 0, 5000, 0.9, 0},
      {"linear float stereo", Kind::Linear, 24, true, 33, 12000, 2.3, 0},
      {"linear factor 1", Kind::Linear, 16, false, 0, 1000, 1.0, 0},
      {"sinc down 24 mono", Kind::SincDown, 16, false, 500, 25000, 0.5, 24},
      {"sinc down 64 stereo", Kind::SincDown, 16, true, 0, 12000, 0.9187, 64},
      {"sinc up 24 stereo", Kind::SincUp, 16, true, 17, 15000, 1.0884, 24},
      {"sinc up 64 mono", Kind::SincUp, 16, false, 0, 9000, 2.0, 64},
      {"sinc up odd taps", Kind::SincUp, 16, false, 0, 3000, 1.3, 7},
      {"sinc up 8-bit", Kind::SincUp, 8, false, 0, 4000, 1.7, 24},
      {"sinc down float", Kind::SincDown, 24, false, 0, 8000, 0.45, 24},
      {"sinc up float stereo", Kind::SincUp, 24, true, 0, 6000, 1.5, 24},
      {"splice shorten mono", Kind::Splice, 16, false, 100, 40100, 0.8, 1000},
      {"splice shorten stereo", Kind::Splice, 16, true, 0, 30000, 0.55, 500},
      {"splice lengthen mono", Kind::Splice, 16, false, 50, 30050, 1.7, 800},
      {"splice lengthen stereo", Kind::Splice, 16, true, 0, 20000, 1.25, 300},
      {"splice 8-bit shorten", Kind::Splice, 8, false, 0, 20000, 0.6, 400},
      {"splice 8-bit lengthen", Kind::Splice, 8, true, 0, 9000, 2.0, 250},
      {"splice float", Kind::Splice, 24, true, 0, 12000, 0.7, 600},
      {"splice short lengthening range", Kind::Splice, 16, false, 0, 300, 2.0, 1000},
      {"splice fade 1", Kind::Splice, 16, false, 0, 4000, 1.5, 1},
      {"splice fade 0 is 1000", Kind::Splice, 16, false, 0, 20000, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t n = c.end - c.start, m = ScaledFrames(n, c.factor);
    const int64_t dest = c.end + 50;
    ProjektInfo* p = MakeTrack(c.bits, c.stereo, static_cast<int32_t>(dest + m + 60));
    ASSERT_TRUE(p);
    SampleInfo* t = GetTrack(p, 0);
    const int ch = c.stereo ? 2 : 1;
    const std::vector<float> before = resample_ref::ReadValues(t, 0, t->si_Length);
    std::vector<Signal> in;
    for (int k = 0; k < ch; ++k) in.push_back(resample_ref::Channel(t, k, c.start, n));
    KernelSpan s{t, t, c.start, c.end, dest, m};
    ASSERT_EQ(RunKernel(c.kind, s, c.factor, c.param), 1);
    const std::vector<Signal> want = Reference(c.kind, in, m, c.factor, c.param, t->si_BytesPerSample);
    const float tolerance = c.bits > 16 ? 4.0f : 1.0f;
    for (int k = 0; k < ch; ++k) {
      const Signal got = resample_ref::Channel(t, k, dest, m);
      ASSERT_EQ(want[k].size(), static_cast<size_t>(m));
      int64_t bad = 0, first = -1;
      for (int64_t i = 0; i < m; ++i)
        if (std::fabs(got[i] - want[k][i]) > tolerance && bad++ == 0) first = i;
      EXPECT_EQ(bad, 0) << "channel " << k << " first at " << first << ": " << (first >= 0 ? got[first] : 0)
                        << " want " << (first >= 0 ? want[k][first] : 0);
    }
    // Nothing outside the output changed.
    const std::vector<float> after = resample_ref::ReadValues(t, 0, t->si_Length);
    for (int64_t i = 0; i < t->si_Length; ++i)
      if (i < dest * ch || i >= (dest + m) * ch) { ASSERT_EQ(after[i], before[i]) << "value " << i; }
  }
}

TEST_F(ResampleKernelsTest, KnownOutputs) {
  ProjektInfo* p = MakeTrack(16, false, 4000);
  SampleInfo* t = GetTrack(p, 0);
  resample_ref::WriteValues(t, {10, 20, 30, 40, 50, 60});
  // Factor 1 through the linear resampler: the second value twice, then on.
  KernelSpan s{t, t, 0, 6, 100, 6};
  ASSERT_EQ(ResampleLinearRange(s, 1.0), 1);
  EXPECT_EQ(resample_ref::ReadValues(t, 100, 6), (std::vector<float>{20, 20, 30, 40, 50, 60}));
  // Factor 1 through the splice stretcher copies the range.
  const Signal range = resample_ref::Channel(t, 0, 0, 3000);
  ASSERT_EQ(StretchSpliceRange({t, t, 0, 1000, 2000, 1000}, 1.0, 10), 1);
  EXPECT_EQ(resample_ref::Channel(t, 0, 2000, 1000), Signal(range.begin(), range.begin() + 1000));
  // Shortening a range shorter than the fade range splices nothing.
  ASSERT_EQ(StretchSpliceRange({t, t, 0, 500, 3000, 250}, 0.5, 1000), 1);
  EXPECT_EQ(resample_ref::Channel(t, 0, 3000, 250), Signal(range.begin(), range.begin() + 250));
  // The sinc kernel of 24 taps at factor 0.5, normalised over its 25 entries.
  float h[25];
  BuildSincKernel(h, 24, 0.5, true);
  double sum = 1;
  for (int i = 1; i <= 12; ++i) sum += 2 * std::sin(i * 1.5707963) / (i * 1.5707963);
  EXPECT_NEAR(h[12], 1 / sum, 1e-6);
  EXPECT_NEAR(h[13], std::sin(1.5707963) / 1.5707963 / sum, 1e-6);
  EXPECT_NEAR(h[0], h[24], 1e-7);
}

// Every kernel writes trunc(n x f) frames, computed in 64 bits, and reads
// nothing past the range: what follows it does not reach the output.
TEST_F(ResampleKernelsTest, LengthsAndTheRangeEnd) {
  EXPECT_EQ(ScaledFrames(1001, 48000.0 / 44100.0), 1089);
  EXPECT_EQ(ScaledFrames(int64_t{3} << 30, 2.0), int64_t{6} << 30);
  EXPECT_EQ(ScaledFrames(100, std::nan("")), 0);
  ProjektInfo* p = MakeTrack(16, true, 30000);
  SampleInfo* t = GetTrack(p, 0);
  for (Kind kind : {Kind::Linear, Kind::SincUp, Kind::SincDown, Kind::Splice}) {
    for (double f : {0.5, 0.75, 1.0884, 1.5, 2.0}) {
      SCOPED_TRACE(f);
      const int64_t m = ScaledFrames(4000, f);
      // The same range once followed by loud noise, once by silence.
      resample_ref::WriteValues(t, std::vector<float>(2 * 6000, 0.0f), 2 * 4000);
      ASSERT_EQ(RunKernel(kind, KernelSpan{t, t, 0, 4000, 10000, m}, f, kind == Kind::Splice ? 300 : 24), 1);
      const Signal quiet = resample_ref::Channel(t, 1, 10000, m);
      resample_ref::WriteValues(t, Noise(2 * 6000, 16, 9), 2 * 4000);
      resample_ref::WriteValues(t, std::vector<float>(2 * 9000, 1234.0f), 2 * 10000);
      ASSERT_EQ(RunKernel(kind, KernelSpan{t, t, 0, 4000, 10000, m}, f, kind == Kind::Splice ? 300 : 24), 1);
      EXPECT_EQ(resample_ref::Channel(t, 1, 10000, m), quiet);
      // Exactly m frames: the frame after the output is untouched.
      EXPECT_EQ(resample_ref::Channel(t, 0, 10000 + m, 1)[0], 1234.0f);
    }
  }
}

TEST_F(ResampleKernelsTest, FailuresAnswerZero) {
  ProjektInfo* p = MakeTrack(16, false, 20000);
  ProjektInfo* eight = MakeTrack(8, false, 20000);
  SampleInfo* t = GetTrack(p, 0);
  EXPECT_EQ(ResampleLinearRange({nullptr, t, 0, 100, 0, 100}, 1.0), 0);
  EXPECT_EQ(ResampleSinc({t, nullptr, 0, 100, 0, 100}, 1.0, 24), 0);
  // Tracks of unlike widths, a factor that is no number, splices above 250.
  EXPECT_EQ(StretchSpliceRange({t, GetTrack(eight, 0), 0, 100, 0, 100}, 1.0, 10), 0);
  EXPECT_EQ(ResampleLinearRange({t, t, 0, 100, 200, 100}, std::nan("")), 0);
  EXPECT_EQ(StretchSpliceRange({t, t, 0, 10, 200, 2510}, 251.0, 10), 0);
  // An abort between chunks.
  StartLongAction();
  ContinueAction = 0;
  EXPECT_EQ(ResampleLinearRange({t, t, 0, 9000, 9000, 9000}, 1.0), 0);
  EXPECT_EQ(StretchSpliceRange({t, t, 0, 9000, 9000, 9000}, 1.0, 100), 0);
}

// An HD track of more pages than the cache holds equals its RAM twin.
TEST_F(ResampleKernelsTest, HdPageByPage) {
  ProjektInfo* ram = MakeTrack(16, true, 150000);
  ProjektInfo* hd = MakeTrack(16, true, 150000, true);
  ASSERT_TRUE(ram && hd);
  TheSampleBase->sb_PageLimit = 8;
  for (ProjektInfo* p : {ram, hd}) {
    SampleInfo* t = GetTrack(p, 0);
    ASSERT_EQ(ResampleSinc({t, t, 0, 60000, 60000, 65306}, 1.0884, 24), 1);
    ASSERT_EQ(StretchSpliceRange({t, t, 0, 40000, 126000, 24000}, 0.6, 700), 1);
    EXPECT_LE(TheSampleBase->sb_Pages.count, 8 + 3);
  }
  EXPECT_EQ(resample_ref::ReadValues(GetTrack(hd, 0), 0, 300000), resample_ref::ReadValues(GetTrack(ram, 0), 0, 300000));
}
