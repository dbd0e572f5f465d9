#include "spectral/declip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "tests/model/projekt_fixture.h"

namespace {

using spectral::Declip;
using spectral::TheDeclipState;

template <typename T>
void Fill(SampleInfo* t, const std::vector<T>& v) {
  VPointer* vp = CreateVPointer(t, 0, VP_READ | VP_WRITE, sizeof(T), "TEST", __LINE__, 0);
  ASSERT_NE(vp, nullptr);
  WriteSamples(vp, v.data(), static_cast<int32_t>(v.size()));
  FreeVPointer(vp, "TEST", __LINE__);
}

template <typename T>
std::vector<T> Values(SampleInfo* t) {
  std::vector<T> v(static_cast<size_t>(t->si_Length));
  VPointer* vp = CreateVPointer(t, 0, VP_READ, sizeof(T), "TEST", __LINE__, 0);
  ReadSamples(vp, v.data(), t->si_Length);
  FreeVPointer(vp, "TEST", __LINE__);
  return v;
}

// The cubic through four points, by Lagrange's form: another road than the
// engine's, in double.
double Lagrange(const double (&x)[4], const double (&y)[4], double u) {
  double sum = 0.0;
  for (int j = 0; j < 4; ++j) {
    double w = y[j];
    for (int k = 0; k < 4; ++k)
      if (k != j) w *= (u - x[k]) / (x[j] - x[k]);
    sum += w;
  }
  return sum;
}

void Set(int32_t minClipped, float dB, int32_t steady, int32_t flags) {
  TheDeclipState.settings = {minClipped, dB, steady, flags};
}

class DeclipTest : public ProjektTest {
 protected:
  ProjektInfo* Mono16(const std::vector<int16_t>& v) {
    ProjektInfo* p = ProjektBuilder("D.RAP").Length(static_cast<int32_t>(v.size())).Make();
    if (p) Fill(GetTrack(p, 0), v);
    return p;
  }
};

TEST(FitCubicTest, MatchesTheCubicThroughTheFourPointsAndRefusesCoincidingNodes) {
  double out[40];
  const double x[4] = {-3, -1, 17, 20};
  const double y[4] = {1200.5, 30001, -800, 25000};
  ASSERT_TRUE(spectral::FitCubic(out, 40, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]));
  for (int i = 0; i < 40; ++i) EXPECT_NEAR(out[i], Lagrange(x, y, i), 1e-6) << i;
  out[0] = 7.0;
  EXPECT_FALSE(spectral::FitCubic(out, 3, -3, 1, -1, 2, -1, 3, 2, 4));
  EXPECT_FALSE(spectral::FitCubic(out, 3, -3, 1, -1, 2, -3, 3, 2, 4));
  EXPECT_EQ(out[0], 7.0);
}

TEST(SteadyBufferTest, FallsRisesOrAnythingByTheReference) {
  spectral::SteadyBuffer b;
  // Reference above 0: strictly falling from position 0 to 2.
  EXPECT_FALSE(b.IsSteady(500, 1, 2));  // 0, 0, 500 -> shifted: 0, 500
  EXPECT_FALSE(b.IsSteady(400, 1, 2));  // 0, 500, 400 -> 500, 400
  EXPECT_TRUE(b.IsSteady(300, 1, 2));   // 500, 400, 300
  b.ClearOlder(2);
  EXPECT_EQ(b.values[0], 0.0f);
  EXPECT_EQ(b.values[1], 0.0f);
  // Below 0: strictly rising.
  EXPECT_TRUE(b.IsSteady(10, -1, 2) == false);
  EXPECT_TRUE(b.IsSteady(20, -1, 1));  // 10, 20
  // A reference of 0 takes anything.
  EXPECT_TRUE(b.IsSteady(-5, 0, 2));
}

// A clipped peak over a floor: a bell above full scale cut at 32767.
int16_t Bell(double d) { return static_cast<int16_t>(std::min(46000.0 * std::exp(-(d / 10) * (d / 10)) - 10000.0, 32767.0)); }
std::vector<int16_t> ClippedPeak(int32_t length, int32_t at) {
  std::vector<int16_t> v(static_cast<size_t>(length));
  for (int32_t k = 0; k < length; ++k) v[k] = Bell(k - at);
  return v;
}

TEST_F(DeclipTest, ARunIsRedrawnAlongTheCubicThroughTheSamplesAroundIt) {
  Set(3, -3.0f, 1, 0);
  const std::vector<int16_t> in = ClippedPeak(200, 100);
  ProjektInfo* p = Mono16(in);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(Declip(p, 0, 200), 1);
  const std::vector<int16_t> out = Values<int16_t>(GetTrack(p, 0));
  // The run: where the peak reaches the threshold.
  const float t = static_cast<float>(std::pow(10.0, -3.0f * 0.05) * 32767);
  int32_t s = 0;
  while (!(in[s] > t)) ++s;
  // Settling with S = 1: the first falling pair below T; the buffer holds
  // the sample before (the first one below T only fills the buffer).
  int32_t i = s;
  while (std::abs(in[i]) >= t) ++i;
  ++i;
  ASSERT_LT(in[i], in[i - 1]);
  const int32_t n = i - s;
  const double x[4] = {-3, -1, static_cast<double>(n - 1), static_cast<double>(n)};
  const double y[4] = {static_cast<double>(in[s - 3]), static_cast<double>(in[s - 1]),
                       static_cast<double>(in[i - 1]), static_cast<double>(in[i])};
  for (int32_t k = 0; k < 200; ++k) {
    if (k < s || k >= s + n) {
      EXPECT_EQ(out[k], in[k]) << k;
    } else {
      const double want = std::trunc(std::clamp(Lagrange(x, y, k - s), -32768.0, 32767.0));
      EXPECT_NEAR(out[k], want, 1.0) << k;
    }
  }
  EXPECT_GT(n, 10);
  EXPECT_NE(out, in);
  EXPECT_EQ(TheDeclipState.repairs, 1);
  EXPECT_EQ(ui->LastStatus(2), "Clippings: 1");
}

TEST_F(DeclipTest, EdgeCasesOfTheScan) {
  struct Row {
    const char* what;
    int32_t minClipped;
    int32_t steady;
    std::vector<int16_t> in;   // a 32767 is a clipped sample
    int32_t repairs;
    std::vector<int> changed;  // indexes that must change (others stay)
  };
  const std::vector<Row> rows = {
      {"one sample beyond never counts, minimum 1", 1, 1, {0, 100, 200, 32767, 200, 100, 0, 0}, 0, {}},
      {"two samples do with minimum 2", 2, 1, {0, 100, 0, 32767, 32767, 0, -5, 0, 0}, 1, {3, 4}},
      {"reference 0 repairs at the first sample below", 3, 1, {5, 9, 0, 32767, 32767, 32767, 40, 0}, 1, {3, 4, 5}},
      // Coinciding nodes: n = 3 with S = 4 puts node 3 on node 2 (n - S = -1).
      {"n - S = -1 leaves the run", 3, 4, {5, 9, 0, 32767, 32767, 32767, 40, 0}, 0, {}},
      {"n - S = -3 leaves the run", 3, 6, {5, 9, 0, 32767, 32767, 32767, 40, 0}, 0, {}},
      {"n - S = -2 is a cubic", 3, 5, {5, 9, 0, 32767, 32767, 32767, 40, 0}, 1, {3, 4, 5}},
      {"a run still clipped at the end stays", 3, 1, {0, 100, 0, 32767, 32767, 32767, 32767}, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Set(r.minClipped, -0.1f, r.steady, 0);
    ProjektInfo* p = Mono16(r.in);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(Declip(p, 0, static_cast<int32_t>(r.in.size())), 1);
    const std::vector<int16_t> out = Values<int16_t>(GetTrack(p, 0));
    EXPECT_EQ(TheDeclipState.repairs, r.repairs);
    for (size_t k = 0; k < r.in.size(); ++k) {
      const bool mustChange = std::find(r.changed.begin(), r.changed.end(), static_cast<int>(k)) != r.changed.end();
      if (mustChange) EXPECT_NE(out[k], r.in[k]) << k;
      else EXPECT_EQ(out[k], r.in[k]) << k;
      EXPECT_GT(out[k], -32768) << k;
    }
    DeleteAllProjekts();
  }
}

TEST_F(DeclipTest, ARunSettlingAfter1000SamplesIsRepairedAfter1001Not) {
  for (int32_t run : {1000, 1001}) {
    SCOPED_TRACE(run);
    Set(3, -0.1f, 1, 0);
    std::vector<int16_t> in(run + 20, 0);
    for (int32_t k = 10; k < 10 + run; ++k) in[k] = 32767;
    in[9] = 0;  // reference 0: steady at the first sample below
    in[8] = 3000;  // not a node of the cubic
    ProjektInfo* p = Mono16(in);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(Declip(p, 0, static_cast<int32_t>(in.size())), 1);
    const std::vector<int16_t> out = Values<int16_t>(GetTrack(p, 0));
    EXPECT_EQ(TheDeclipState.repairs, run == 1000 ? 1 : 0);
    EXPECT_EQ(out[10 + run / 2] != 32767, run == 1000);
    DeleteAllProjekts();
  }
}

TEST_F(DeclipTest, TheFirstPassLowersTheSpanSoThePeakFits) {
  // No clipping at all: still every value times 0.999.
  Set(3, -0.1f, 1, 1);
  std::vector<int16_t> quiet = {1000, -1000, 30000, -30000, 7};
  ProjektInfo* p = Mono16(quiet);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(Declip(p, 0, 5), 1);
  EXPECT_EQ(Values<int16_t>(GetTrack(p, 0)), (std::vector<int16_t>{999, -999, 29970, -29970, 6}));
  EXPECT_FLOAT_EQ(TheDeclipState.headroomGain, 0.999f);
  DeleteAllProjekts();

  // A clipped peak: the gain makes the redrawn peak fit; it is then found
  // again below the lowered threshold and redrawn below full scale.
  const std::vector<int16_t> in = ClippedPeak(200, 100);
  p = Mono16(in);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(Declip(p, 0, 200), 1);
  const float gain = TheDeclipState.headroomGain;
  EXPECT_LT(gain, 0.999f);
  EXPECT_GT(gain, 0.5f);
  const std::vector<int16_t> out = Values<int16_t>(GetTrack(p, 0));
  EXPECT_EQ(TheDeclipState.repairs, 1);
  EXPECT_EQ(out[0], static_cast<int16_t>(in[0] * gain));
  EXPECT_LT(*std::max_element(out.begin(), out.end()), 32767);
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 32000);
}

TEST_F(DeclipTest, StereoChannelsAreScannedApartAndCountedTogether) {
  // Below full scale, so that the redrawn runs show.
  Set(3, -3.0f, 1, 0);
  const std::vector<int16_t> left = ClippedPeak(300, 60);
  const std::vector<int16_t> right = ClippedPeak(300, 203);
  std::vector<int16_t> both(600);
  for (int k = 0; k < 300; ++k) {
    both[2 * k] = left[k];
    both[2 * k + 1] = right[k];
  }
  ProjektInfo* p = ProjektBuilder("S.RAP").Stereo().Length(300).Make();
  ASSERT_NE(p, nullptr);
  Fill(GetTrack(p, 0), both);
  ProjektInfo* l = Mono16(left);
  ProjektInfo* r = ProjektBuilder("R.RAP").Length(300).Make();
  Fill(GetTrack(r, 0), right);
  ASSERT_EQ(Declip(p, 0, 300), 1);
  EXPECT_EQ(TheDeclipState.repairs, 2);
  ASSERT_EQ(Declip(l, 0, 300), 1);
  ASSERT_EQ(Declip(r, 0, 300), 1);
  const auto out = Values<int16_t>(GetTrack(p, 0));
  const auto outL = Values<int16_t>(GetTrack(l, 0));
  const auto outR = Values<int16_t>(GetTrack(r, 0));
  for (int k = 0; k < 300; ++k) {
    ASSERT_EQ(out[2 * k], outL[k]) << k;
    ASSERT_EQ(out[2 * k + 1], outR[k]) << k;
  }
  EXPECT_NE(outL, left);
  EXPECT_NE(outR, right);
}

TEST_F(DeclipTest, AFloatTrackIsReadOnTheSixteenBitScaleAndNoNumberIsWrittenAsSilence) {
  Set(3, -0.1f, 1, 0);
  const std::vector<int16_t> peak = ClippedPeak(200, 100);
  ProjektInfo* ints = Mono16(peak);
  ProjektInfo* floats = ProjektBuilder("F.RAP").Bits(24).Length(200).Make();
  ASSERT_NE(floats, nullptr);
  ASSERT_EQ(GetTrack(floats, 0)->si_BytesPerSample, 4);
  std::vector<float> in(200);
  for (int k = 0; k < 200; ++k) in[k] = peak[k] * 256.0f;
  Fill(GetTrack(floats, 0), in);
  ASSERT_EQ(Declip(ints, 0, 200), 1);
  ASSERT_EQ(Declip(floats, 0, 200), 1);
  const auto a = Values<int16_t>(GetTrack(ints, 0));
  const auto b = Values<float>(GetTrack(floats, 0));
  for (int k = 0; k < 200; ++k) EXPECT_NEAR(std::clamp(b[k] / 256.0f, -32768.0f, 32767.0f), a[k], 1.0f) << k;
  EXPECT_GT(*std::max_element(b.begin(), b.end()), 32767.0f * 256.0f);

  // A sample that is no number before the run makes the cubic none: the run
  // becomes silence, not a NaN in the track.
  in[98] = std::numeric_limits<float>::quiet_NaN();
  Fill(GetTrack(floats, 0), in);
  ASSERT_EQ(Declip(floats, 0, 200), 1);
  const auto c = Values<float>(GetTrack(floats, 0));
  int zeros = 0;
  for (int k = 99; k < 200; ++k) {
    ASSERT_TRUE(std::isfinite(c[k])) << k;
    zeros += c[k] == 0.0f;
  }
  EXPECT_GE(zeros, 4);
}

// Many clipped peaks over several pages.
std::vector<int16_t> ManyPeaks(int32_t length, int32_t every) {
  std::vector<int16_t> v(static_cast<size_t>(length));
  for (int32_t k = 0; k < length; ++k) v[k] = Bell((k % every) - every / 2.0);
  return v;
}

TEST_F(DeclipTest, AStereoHDProjectOverALimitedCacheEndsAsItsRAMCopy) {
  Set(3, -0.5f, 2, 1);
  const int32_t frames = 150000;  // 300000 values: about ten pages a track
  std::vector<int16_t> v(2 * static_cast<size_t>(frames));
  const std::vector<int16_t> l = ManyPeaks(frames, 997), r = ManyPeaks(frames, 1409);
  for (int32_t k = 0; k < frames; ++k) {
    v[2 * k] = l[k];
    v[2 * k + 1] = static_cast<int16_t>(-r[k] / 2 - r[k] / 2);
  }
  TheSampleBase->sb_PageLimit = 3;
  ProjektInfo* hd = ProjektBuilder("H.HDP").Hd().Stereo().Tracks(2).Length(frames).Folder(TempDir()).Make();
  ProjektInfo* ram = ProjektBuilder("R.RAP").Stereo().Tracks(2).Length(frames).Make();
  ASSERT_NE(hd, nullptr);
  ASSERT_NE(ram, nullptr);
  for (int t = 0; t < 2; ++t) {
    Fill(GetTrack(hd, t), v);
    Fill(GetTrack(ram, t), v);
  }
  ASSERT_EQ(Declip(hd, 1000, frames - 2000), 1);
  const int32_t hdRepairs = TheDeclipState.repairs;
  ASSERT_EQ(Declip(ram, 1000, frames - 2000), 1);
  EXPECT_EQ(TheDeclipState.repairs, hdRepairs);
  EXPECT_GT(hdRepairs, 400);
  for (int t = 0; t < 2; ++t) {
    const auto a = Values<int16_t>(GetTrack(hd, t));
    ASSERT_EQ(a, Values<int16_t>(GetTrack(ram, t)));
    EXPECT_EQ(a[10], v[10]);  // before the span
    EXPECT_NE(a[5000], v[5000]);
  }
}

// The abort command arrives while the run polls for the first time.
class AbortingUi : public ScriptedUi {
 public:
  bool IsKeyDown(int key) override {
    if (key == VK_ESCAPE && ActionBusy && !aborted_) {
      aborted_ = true;
      OnAbortAction();
    }
    return ScriptedUi::IsKeyDown(key);
  }

 private:
  bool aborted_ = false;
};

// Escape pressed once while the run goes (the press is taken by the first
// look at it): the second look of the run, after its pointer was made.
class OnePressUi : public ScriptedUi {
 public:
  bool IsKeyDown(int key) override {
    if (key != VK_ESCAPE || !ActionBusy) return false;
    return ++looks_ == 2;
  }

 private:
  int looks_ = 0;
};

TEST_F(DeclipTest, EscapeAndTheAbortCommandStopWithinAPage) {
  // A page of 16-bit values.
  const int32_t page = kBlockSize / 2;
  const int32_t length = 5 * page;
  const std::vector<int16_t> in = ManyPeaks(length, 1000);
  // Road 0: Escape held, Continue once, then Cancel; 1: Escape held, Cancel;
  // 2: the abort command, Cancel; 3: Escape pressed once as a run is
  // repaired, Cancel.
  for (int road = 0; road < 4; ++road) {
    SCOPED_TRACE(road);
    Set(3, -3.0f, 1, 0);
    ui->shown.clear();
    if (road >= 2) {
      ui.reset();
      if (road == 2) ui = std::make_unique<AbortingUi>();
      else ui = std::make_unique<OnePressUi>();
    } else {
      ui->AnswerKeys({VK_ESCAPE});
    }
    if (road == 0) ui->Answer(UiAnswer::Button1);
    ui->Answer(UiAnswer::Button2);
    ProjektInfo* p = Mono16(in);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Declip(p, 0, length), 0);
    EXPECT_EQ(ActionBusy, 0);
    const auto out = Values<int16_t>(GetTrack(p, 0));
    // Pages before the stop are repaired, those after it untouched.
    const int32_t pages = road == 0 ? 2 : 1;
    EXPECT_EQ(TheDeclipState.repairs, (pages * page + 500) / 1000);
    EXPECT_NE(std::vector<int16_t>(out.begin(), out.begin() + page),
              std::vector<int16_t>(in.begin(), in.begin() + page));
    EXPECT_EQ(std::vector<int16_t>(out.begin() + pages * page, out.end()),
              std::vector<int16_t>(in.begin() + pages * page, in.end()));
    int asked = 0;
    for (const auto& s : ui->shown) asked += s.kind == ScriptedUi::Shown::Question && s.text == "Abort?";
    EXPECT_EQ(asked, pages == 2 ? 2 : 1);
    EXPECT_EQ(ui->LastStatus(2), "");
    DeleteAllProjekts();
  }
}

}  // namespace
