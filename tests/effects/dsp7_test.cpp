// DSP 7: its line table, the guards of its settings, and the offline pass
// against the lines' recurrence written out plainly.
#include "effects/dsp7.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/effects/effect_fixture.h"

namespace {

using effect_test::Values;

// v_g(p) = x(p - Lg) + Gg v_g(p - Lg), x silent before the track and v_g
// silent before the span; the output at p the mean of the used lines.
Values PlainDsp7(const Values& in, int32_t start, int32_t end, const Dsp7Lines& l) {
  Values out = in;
  std::vector<std::vector<float>> v(12, std::vector<float>(static_cast<size_t>(end - start), 0.0f));
  const auto x = [&](int64_t p) { return p < 0 ? 0.0f : static_cast<float>(in[static_cast<size_t>(p)]); };
  for (int32_t p = start; p < end; ++p) {
    float acc = 0.0f;
    for (int g = l.from; g < l.to; ++g) {
      const int32_t back = p - l.length[g];
      const float f = back >= start ? v[g][static_cast<size_t>(back - start)] : 0.0f;
      const float val = x(back) + l.gain[g] * f;
      v[g][static_cast<size_t>(p - start)] = val;
      const float y = l.algorithm == 2 ? -l.gain[g] * x(p) + (1.0f - l.gain[g] * l.gain[g]) * val : val;
      acc += y * l.scale;
    }
    out[static_cast<size_t>(p)] = static_cast<int>(std::clamp(std::trunc(acc), -32768.0f, 32767.0f));
  }
  return out;
}

}  // namespace

class Dsp7Test : public EffectTest {
 protected:
  ProjektInfo* MakeNoise(int32_t values, int amplitude, bool hd = false) {
    ProjektBuilder b("dsp7");
    b.Tracks(2).Length(values).Bits(16).Folder(hd ? TempDir() : "/tmp/");
    if (hd) b.Hd();
    ProjektInfo* p = b.Make();
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      Values v(static_cast<size_t>(values));
      for (int& x : v) x = d(gen);
      sample_values::Fill(t, v);
    }
    return p;
  }
};

TEST_F(Dsp7Test, LineTable) {
  const Dsp7Lines l = Dsp7LinesFor(Dsp7Settings{});
  EXPECT_EQ(l.length, (std::array<int32_t, 12>{185, 193, 201, 210, 218, 227, 235, 243, 252, 260, 269, 277}));
  EXPECT_FLOAT_EQ(l.gain[0], 0.9595f);
  EXPECT_NEAR(l.gain[1], 0.9818, 1e-4);
  EXPECT_NEAR(l.gain[11], 0.9640, 1e-4);
  EXPECT_FLOAT_EQ(l.scale, 1.0f / 12);
  Dsp7Settings neg;
  neg.dsp7_Feedback = -0.5f;
  const Dsp7Lines n = Dsp7LinesFor(neg);
  EXPECT_FLOAT_EQ(n.gain[0], -0.5f);
  EXPECT_NEAR(n.gain[11], -std::pow(0.5, 277.0 / 185) + 0.024, 1e-6);
}

TEST_F(Dsp7Test, SettingsAreHeldToWhatRuns) {
  struct Case {
    int16_t algorithm, delay;
    float feedback;
    int32_t from, to;
    int algorithmRun, l0, fromRun, toRun;
    float maxGain;
  };
  for (const Case& c : {Case{3, 0, 0.99f, 5, 5, 1, 1, 5, 6, 0.99f}, Case{2, -7, 1.5f, -3, 40, 2, 1, 0, 12, 0.999f},
                        Case{1, 185, 0.9595f, 0, 1, 1, 185, 0, 1, 0.9595f},
                        // No number passes a clamp: such a feedback is 0.
                        Case{1, 185, NAN, 0, 12, 1, 185, 0, 12, 0.0f}, Case{1, 185, -INFINITY, 0, 12, 1, 185, 0, 12, 0.0f}}) {
    Dsp7Settings s;
    s.dsp7_Algorithm = c.algorithm;
    s.dsp7_Delay = c.delay;
    s.dsp7_Feedback = c.feedback;
    s.dsp7_From = c.from;
    s.dsp7_To = c.to;
    const Dsp7Lines l = Dsp7LinesFor(s);
    EXPECT_EQ(l.algorithm, c.algorithmRun);
    EXPECT_EQ(l.length[0], c.l0);
    EXPECT_EQ(l.from, c.fromRun);
    EXPECT_EQ(l.to, c.toRun);
    EXPECT_FLOAT_EQ(l.scale, 1.0f / static_cast<float>(c.toRun - c.fromRun));
    for (float g : l.gain) EXPECT_LE(std::fabs(g), 0.999f + 1e-7f);
    EXPECT_FLOAT_EQ(l.gain[0], c.maxGain);
  }
}

// Both algorithms, a span at the track's start (silence before it), one
// shorter than 3 L11 and a loud one that saturates: every value of the span
// written as the plain recurrence gives it, nothing outside it touched.
TEST_F(Dsp7Test, OfflineEqualsPlainCodeOverEverySampleOfTheSpan) {
  struct Case {
    int16_t algorithm;
    float feedback;
    int32_t from, to, left, right, amplitude;
  };
  for (const Case& c : {Case{1, 0.9595f, 0, 12, 0, 3000, 8000}, Case{2, -0.8f, 2, 9, 500, 2500, 8000},
                        Case{1, 0.9595f, 0, 12, 1000, 1500, 8000}, Case{1, 0.99f, 0, 1, 300, 3500, 32000}}) {
    ProjektInfo* p = MakeNoise(4000, c.amplitude);
    TheDsp7Settings().dsp7_Algorithm = c.algorithm;
    TheDsp7Settings().dsp7_Feedback = c.feedback;
    TheDsp7Settings().dsp7_From = c.from;
    TheDsp7Settings().dsp7_To = c.to;
    Select(p, c.left, c.right);
    std::vector<Values> before;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) before.push_back(sample_values::Read(t));
    ASSERT_EQ(ApplyDSP7Reverb(p), 1);
    const Dsp7Lines l = Dsp7LinesFor(TheDsp7Settings());
    size_t i = 0;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), ++i)
      EXPECT_EQ(sample_values::Read(t), PlainDsp7(before[i], c.left, c.right, l)) << c.left << " " << i;
    EXPECT_EQ(p->pi_Changes, 1);
    DeleteAllProjekts();
  }
}

TEST_F(Dsp7Test, HdEqualsRam) {
  ProjektInfo* ram = MakeNoise(60000, 8000);
  ProjektInfo* hd = MakeNoise(60000, 8000, true);
  for (ProjektInfo* p : {ram, hd}) {
    Select(p, 100, 59000);
    ASSERT_EQ(ApplyDSP7Reverb(p), 1);
  }
  EXPECT_EQ(sample_values::Read(GetTrack(hd, 1)), sample_values::Read(GetTrack(ram, 1)));
}

// Without a range, and on a VIP (whose sources only its TEST plays), the
// command says why before its dialog.
TEST_F(Dsp7Test, RefusedWithoutARangeOrOnAVip) {
  ProjektInfo* p = MakeNoise(1000, 100);
  Select(p, 10, 10);
  EXPECT_TRUE(Dsp7Refused(p));
  EXPECT_EQ(ApplyDSP7Reverb(p), 0);
  EXPECT_EQ(ui->shown.size(), 2u);
  ui->shown.clear();
  EXPECT_EQ(RunDSP7Reverb(MakeVip()), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61254});
}
