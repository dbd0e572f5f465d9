// The fade loops against plain per-value code of the ramp law (16-bit in
// double precision, 8-bit in integers, float unclipped), a linear fade in
// and out against sox's "fade t", the 8-bit step past 2^27 values, the plot's
// points, and an HD project larger than the page cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/fade.h"
#include "model/base/samplebase.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "tests/model/projekt_fixture.h"

namespace {

using Values = std::vector<double>;

// Writes v from the track's first value on. The length isn't checked here, so v must not hold more
// values than the track.
void Fill(SampleInfo* t, const Values& v) {
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (double x : v) WriteSample(vp, static_cast<float>(x));
  FreeVPointer(vp, "TEST", __LINE__);
}

Values Read(SampleInfo* t) {
  Values out;
  VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < t->si_Length; ++i) out.push_back(ReadSample(vp));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

Values Noise(size_t n, uint32_t seed, double amplitude) {
  Values v(n);
  for (double& x : v) {
    // The unsigned product wraps at 2^32 by design. Only the upper 24 bits are used, as the low
    // bits of such a generator repeat after a few steps.
    seed = seed * 1664525u + 1013904223u;
    x = std::trunc((static_cast<double>(seed >> 8) / 16777215.0 * 2.0 - 1.0) * amplitude);
  }
  return v;
}

// The ramp law value by value, as plainly as it reads.
Values PlainFade(Values v, size_t from, size_t to, int startPct, int endPct, int curve, int bits) {
  // 100 percent is 134217700, just under 2^27 = 134217728, which stands for a gain of 1. A whole
  // value at full level therefore loses one when it is cut: 20000 becomes 19999.
  const double s = startPct * 1342177.0, e = endPct * 1342177.0;
  // The sign turns for a falling ramp, so that one curve setting gives mirrored shapes for in and
  // out.
  const int c = endPct < startPct ? -curve : curve;
  const double n = static_cast<double>(to - from);
  if (bits == 8) {
    // b becomes the smallest number with 2^b > n, 10 for 1000 values. The sum carries that many
    // extra fraction bits, so a small step per value isn't lost.
    int b = 0;
    while ((int64_t{1} << b) <= static_cast<int64_t>(n)) ++b;
    const int64_t a = static_cast<int64_t>(e - s) * (int64_t{1} << b) / static_cast<int64_t>(n);
    // a is the mean step. Curve 0 keeps it throughout; 100 starts at 2a and slows to nothing; -100
    // starts at 0 and speeds up. delta is chosen so that the steps add up to a * n in each case.
    int64_t inc = static_cast<int64_t>(static_cast<double>(a) * (c + 100) * 0.01);
    const int64_t delta = (a - inc) * 2 / static_cast<int64_t>(n);
    int64_t sum = static_cast<int64_t>(s) << b;
    for (size_t k = from; k < to; ++k) {
      const int64_t g = sum >> b;
      // The two shifts take off 27 bits in all, the scale of a gain of 1. A right shift rounds
      // down, not toward zero: at 100 percent 127 gives 126, while -1 stays -1.
      v[k] = static_cast<double>(std::clamp<int64_t>(((g >> 16) * static_cast<int64_t>(v[k])) >> 11, -128, 127));
      sum += inc;
      inc += delta;
    }
    return v;
  }
  const double h = (e - s) / n / 134217728.0;
  double d1 = h * (c + 100) * 0.01;
  const double d2 = (h - d1) * 2.0 / n;
  double g = s / 134217728.0;
  for (size_t k = from; k < to; ++k) {
    if (bits == 16) {
      v[k] = std::clamp(std::trunc(v[k] * g), -32768.0, 32767.0);
    } else {
      // Rounded to float as the track stores it, with no limit, so a start level of 200 may go
      // beyond full scale.
      v[k] = static_cast<float>(static_cast<float>(v[k]) * g);
    }
    g += d1;
    d1 += d2;
  }
  return v;
}

class FadeTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    StartLongAction();  // as the fade command does
  }
  ProjektInfo* Make(int bits, bool stereo, int32_t frames, uint32_t mode = MEM_RAM, const char* name = "F.RAP") {
    ProjektBuilder b(name);
    b.Bits(bits).Length(frames).Storage(mode).Folder(mode & MEM_HD ? TempDir() : "/tmp/");
    if (stereo) b.Stereo();
    ProjektInfo* p = b.Make();
    EXPECT_NE(p, nullptr);
    return p;
  }
};

TEST_F(FadeTest, EveryWidthFollowsTheRampLawValueByValue) {
  struct Row {
    const char* name;
    int bits;
    int start, end, curve;
    double amplitude;
    int32_t values, from, to;
  };
  const Row rows[] = {
      {"fade in, 16", 16, 0, 100, 0, 30000, 4000, 100, 3900},
      {"fade out exp., 16", 16, 100, 0, 100, 30000, 4000, 0, 4000},
      {"log. in, 16", 16, 0, 100, -100, 30000, 70000, 1000, 69000},
      {"start 200 clips, 16", 16, 200, 200, 0, 32767, 3000, 0, 3000},
      {"start = end, 16", 16, 50, 50, 30, 30000, 3000, 10, 2000},
      {"1000 values, 8", 8, 0, 100, 0, 127, 1000, 0, 1000},
      {"exp. out, 8", 8, 100, 0, 100, 127, 5000, 17, 4999},
      {"start 200 clips, 8", 8, 200, 150, -40, 127, 3000, 0, 3000},
      {"float, unclipped", 24, 200, 10, 50, 8e6, 9000, 5, 8000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ProjektInfo* p = Make(r.bits, false, r.values);
    SampleInfo* t = GetTrack(p, 0);
    const Values v = Noise(static_cast<size_t>(r.values), 3, r.amplitude);
    Fill(t, v);
    ASSERT_EQ(effects::FadeChannel(t, r.from, r.to, MakeFadeRamp(r.start, r.end, r.curve), 0, 1), 1);
    const Values want = PlainFade(v, size_t(r.from), size_t(r.to), r.start, r.end, r.curve, r.bits);
    const Values got = Read(t);
    // Covers the values outside from and to as well, which PlainFade leaves alone. Integer widths
    // have to match exactly; float gets a tolerance relative to the value.
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_NEAR(got[i], want[i], r.bits == 24 ? std::fabs(want[i]) * 1e-6 : 0.0) << i;
    // Proves that the row really went past the 24-bit maximum, or it would say nothing about
    // clipping.
    if (r.bits == 24) { EXPECT_GT(*std::max_element(got.begin(), got.end()), 8388607.0); }
    DeleteAllProjekts();
  }
}

TEST_F(FadeTest, FourValuesOfAFadeInTakeAQuarterStepEachAndNeverTheEndLevel) {
  ProjektInfo* p = Make(16, false, 4);
  SampleInfo* t = GetTrack(p, 0);
  Fill(t, {20000, 20000, 20000, 20000});
  ASSERT_EQ(FadeChannel16(t, 0, 4, MakeFadeRamp(0, 100, 0), 0, 1), 1);
  // Slightly below 1, so the wanted values are 4999, 9999 and 14999 and not the round quarters of
  // 20000.
  const double unit = 1342177.0 * 100 / 134217728.0;
  EXPECT_EQ(Read(t), (Values{0, std::trunc(20000 * 0.25 * unit), std::trunc(20000 * 0.5 * unit),
                             std::trunc(20000 * 0.75 * unit)}));
  // An empty span does nothing.
  EXPECT_EQ(FadeChannel16(t, 2, 2, MakeFadeRamp(0, 0, 0), 0, 1), 1);
  // A ramp from 0 to 0 would have silenced this value, had the empty span touched it.
  EXPECT_EQ(Read(t)[2], std::trunc(20000 * 0.5 * unit));
}

// A fade-out with Exp. is the mirror image of a fade-in with Exp.
TEST(FadeRampTest, OneCurveGivesMirroredShapesForInAndOut) {
  EXPECT_EQ(MakeFadeRamp(100, 0, 100).curve, -100);
  EXPECT_EQ(MakeFadeRamp(0, 100, 100).curve, 100);
  const FadePlotPoints in = FadePlot(0, 100, 100), out = FadePlot(100, 0, 100);
  for (int i = 0; i <= 400; i += 50) EXPECT_NEAR(in[400 - i], out[i], 1) << i;
}

// The 8-bit step past 2^27 values: still a fade (the gain reaches the end).
TEST(FadeRampTest, EightBitGainStillFadesPastTwoToTheTwentySeventhValues) {
  // 201326592 values: the mean step is 134217700 / 201326592, about 0.67. Without extra fraction
  // bits it would be cut to 0 and the gain would never leave its start.
  const int64_t n = (int64_t{1} << 27) + (int64_t{1} << 26);
  Fade8Gain g(MakeFadeRamp(0, 100, 0), n);
  EXPECT_EQ(g.Gain(), 0);
  for (int64_t k = 0; k < n / 2; ++k) g.Step();
  EXPECT_NEAR(static_cast<double>(g.Gain()), 50 * 1342177.0, 1342177.0 * 0.01);
}

// sox -D in out fade t L 0 L (in) and fade t 0 L L (out) over 100 000
// stereo frames: the gain of frame k is k / L and (L - k) / L, sox rounds.
TEST_F(FadeTest, LinearFadeInAndOutEqualSoxFadeWithinOneLsb) {
  const int32_t frames = 100000;
  for (bool in : {true, false}) {
    ProjektInfo* p = Make(16, true, frames);
    SampleInfo* t = GetTrack(p, 0);
    const Values v = Noise(size_t(frames) * 2, 17, 32000);
    Fill(t, v);
    ASSERT_EQ(FadeChannel16(t, 0, 2 * frames, in ? MakeFadeRamp(0, 100, 0) : MakeFadeRamp(100, 0, 0), 0, 1), 1);
    const Values got = Read(t);
    // The ramp moves on by value, not by frame, so the right channel is half a frame's step ahead
    // of k / L. That is at most 0.16 at an amplitude of 32000, within the tolerance of 1.
    for (int32_t k = 0; k < frames; ++k) {
      const double g = in ? double(k) / frames : double(frames - k) / frames;
      for (int ch = 0; ch < 2; ++ch) ASSERT_NEAR(got[2 * k + ch], std::round(v[2 * k + ch] * g), 1) << k;
    }
    DeleteAllProjekts();
  }
}

TEST(FadePlotTest, StartsAtTheStartLevelAndStepsAPixelPerPercent) {
  const FadePlotPoints p = FadePlot(30, 130, 0);
  EXPECT_EQ(p[0], 425 - 30);
  // Halfway along a straight ramp the level is the mean, (30 + 130) / 2 = 80.
  EXPECT_NEAR(p[200], 425 - 80, 1);
  EXPECT_NEAR(p[400], 425 - 130, 1);
  const FadePlotPoints flat = FadePlot(200, 200, 50);
  EXPECT_EQ(flat[0], 225);
  EXPECT_EQ(flat[400], 225);
}

// Whatever is typed into the levels and the curve (the plot follows every
// keystroke) gives the ramp and the plot of the nearest values in range.
TEST(FadePlotTest, TypedValuesOutOfRangeAreHeldToTheRanges) {
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  // Typed values and the values they must be held to. At 1342177 per percent, 1600 still fits into
  // 32 bits and 1601 doesn't, so the levels have to be limited before they are multiplied.
  struct Case {
    int32_t start, end, curve;
    int32_t heldStart, heldEnd, heldCurve;
  };
  for (const Case c : {Case{2000, 0, 0, 200, 0, 0}, Case{0, 1601, 50, 0, 200, 50},
                       Case{1600, 1601, 0, 200, 200, 0}, Case{kMax, kMin, 0, 200, 0, 0},
                       Case{kMin, kMax, 100, 0, 200, 100}, Case{-1, 201, kMin, 0, 200, -100},
                       Case{100, 0, kMax, 100, 0, 100}, Case{200, 0, -101, 200, 0, -100}}) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end) + " " + std::to_string(c.curve));
    const FadeRamp r = MakeFadeRamp(c.start, c.end, c.curve), held = MakeFadeRamp(c.heldStart, c.heldEnd, c.heldCurve);
    EXPECT_EQ(r.startGain, c.heldStart * kFadeGainPerPercent);
    EXPECT_EQ(r.endGain, c.heldEnd * kFadeGainPerPercent);
    EXPECT_EQ(r.curve, held.curve);
    const FadePlotPoints p = FadePlot(c.start, c.end, c.curve);
    EXPECT_EQ(p, FadePlot(c.heldStart, c.heldEnd, c.heldCurve));
    EXPECT_EQ(p[0], kFadePlotBottom - c.heldStart);
    for (int32_t y : p) ASSERT_TRUE(y >= kFadePlotTop - 1 && y <= kFadePlotBottom) << y;
  }
}

TEST_F(FadeTest, HdProjectLargerThanTheCacheEqualsItsRamCopy) {
  const int32_t frames = 200000;
  ProjektInfo* hd = Make(16, true, frames, MEM_HD, "H.HDP");
  ProjektInfo* ram = Make(16, true, frames, MEM_RAM, "R.RAP");
  ASSERT_TRUE(hd && ram);
  TheSampleBase->sb_PageLimit = 6;
  const Values v = Noise(size_t(frames) * 2, 23, 20000);
  Fill(GetTrack(hd, 0), v);
  Fill(GetTrack(ram, 0), v);
  for (ProjektInfo* p : {hd, ram}) {
    // Positions count values, so the fade starts at an odd one, in the right channel of frame 388,
    // and ends five values before the end.
    ASSERT_EQ(effects::FadeChannel(GetTrack(p, 0), 777, 2 * frames - 5, MakeFadeRamp(20, 180, -60), 0, 1), 1);
    ASSERT_LE(TheSampleBase->sb_Pages.count, 6 + 2);
  }
  // The project in memory is the reference; a page lost or written back wrongly on disk would show
  // as a difference.
  EXPECT_EQ(Read(GetTrack(hd, 0)), Read(GetTrack(ram, 0)));
}

}  // namespace
