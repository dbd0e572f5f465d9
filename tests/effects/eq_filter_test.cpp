// The equalizer on sample data: the cascade against plain per-sample code
// (widths, layouts, buffer, bypass, no bands, volume), the band law's gain
// at and off the centre, the held band values, ApplyEQ's refusals, abort
// and HD pages, the real-time refill, and the effect through the
// dispatcher with its dialog steps.
#include "effects/eq_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "effects/eq.h"
#include "effects/eq_dynamics_effects.h"
#include "effects/eq_setup.h"
#include "effects/services/dialogs.h"
#include "engine/playunit.h"
#include "model/base/samplebase.h"
#include "model/store/mixrecords.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "tests/effects/effect_fixture.h"

namespace {

using sample_values::FillF;
using sample_values::Floats;
using sample_values::ReadF;

// A sine of 0.6 of full scale plus noise from -1000 to 999, in whole numbers. The same seed gives
// the same values, which lets two projects be filled alike; seed % 3 picks one, two or three times
// the base frequency.
Floats Noise(int n, float full, int seed) {
  Floats v(n);
  uint32_t s = 12345u + seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    v[i] = std::trunc(full * 0.6f * std::sin(0.05f * i * (1 + seed % 3)) + (static_cast<int32_t>(s >> 8) % 2000) - 1000);
  }
  return v;
}

// Replaces the engine's bands by triples of frequency, Q and level in dB. CalcEQResponse has to
// run last: it works out from these values the coefficients that Plain and CoefficientGain read.
void SetBands(std::initializer_list<std::array<float, 3>> bands, int volume, int32_t rate) {
  EQEngine& e = TheEQEngine;
  e.bandCount = 0;
  for (const auto& b : bands) {
    EQBandEntry& x = e.bands[e.bandCount++];
    x = EQBandEntry{};
    x.eb_Freq = b[0];
    x.eb_Level = b[2];
    // The width in Hz for a given Q: at 1000 Hz and Q 1 a boost gets 1000, a cut 2000. Level 0
    // takes the cut's branch.
    x.eb_Width = b[2] > 0 ? b[0] / b[1] : 2 * b[0] / b[1];
  }
  // dB to a factor: 6 gives about 1.995, -6 about 0.501, 0 exactly 1.
  e.volumeFactor = std::pow(10.0f, volume * 0.05f);
  CalcEQResponse(rate);
}

// The band law per value in plain code, each channel its own states.
Floats Plain(const Floats& in, int channels, float v, bool bypass) {
  const EQEngine& e = TheEQEngine;
  struct S {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  // One set of states for each band and channel, so left and right of interleaved data never mix.
  // Mono uses only the first of the two.
  std::vector<std::vector<S>> st(static_cast<size_t>(e.bandCount), std::vector<S>(2));
  Floats out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const int ch = channels == 2 ? static_cast<int>(i % 2) : 0;
    float y = in[i];
    for (int b = 0; b < e.bandCount; ++b) {
      const EQBandEntry& B = e.bands[b];
      S& s = st[static_cast<size_t>(b)][static_cast<size_t>(ch)];
      const float xp = y * B.eb_Norm;
      const float d = B.eb_Pole, dc = (1 + B.eb_Pole) * B.eb_Cos;
      const float a = d * (xp - s.y2) + dc * (s.x1 - s.y1) + s.x2;
      // The older state has to be moved on before the newer one is overwritten, otherwise both
      // would hold the current value.
      s.x2 = s.x1;
      s.x1 = xp;
      s.y2 = s.y1;
      // Tiny results go into the state as 0, so the feedback dies out after the signal ends
      // instead of running on in ever smaller numbers. The output below still uses the unrounded
      // a.
      s.y1 = std::fabs(a) <= 0.001f ? 0.0f : a;
      // This equals xp + (2K - 1) a with K = eb_Mix, so at K = 0.5 the allpass drops out and the
      // band passes its scaled input.
      y = (1 - B.eb_Mix) * (xp - a) + B.eb_Mix * (xp + a);
    }
    // The volume applies under bypass too, so a caller that expects the bare input has to pass v =
    // 1.
    out[i] = v * (bypass ? in[i] : y);
  }
  return out;
}

// Cuts toward zero and limits to 16 bits: 1.9 gives 1, -1.9 gives -1, 40000 gives 32767. A value
// that is no number fails both comparisons and ends at -32768.
float Store16(float v) { return v > 32767 ? 32767 : v >= -32768 ? std::trunc(v) : -32768; }

// Answers the equalizer dialogs from callbacks a test sets. Without a callback the dialog returns
// false, and calls goes up either way, so a test can prove that no dialog was opened.
struct FakeDialogs final : EffectEQDialogs {
  std::function<bool(ParaEQDialogRecord&)> para;
  std::function<bool(GrafEQDialogRecord&)> graf;
  int calls = 0;
  bool RunParaEQ(ParaEQDialogRecord& r) override {
    ++calls;
    return para && para(r);
  }
  bool RunGrafEQ(GrafEQDialogRecord& r) override {
    ++calls;
    return graf && graf(r);
  }
  bool RunDynamics(DynamicsDialogRecord&) override { return false; }
};

class EQFilterTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Service<EffectEQDialogs>::Install(&dialogs);
    ContinueAction = 1;
  }
  ProjektInfo* Build(const char* name, int bits, bool stereo, int32_t frames, int tracks = 1, bool hd = false) {
    ProjektBuilder b(name);
    b.Bits(bits).Length(frames).Tracks(tracks).Folder(hd ? TempDir() : "/tmp/");
    if (hd) b.Hd();
    if (stereo) b.Stereo();
    return b.Make();
  }
  FakeDialogs dialogs;
};

TEST_F(EQFilterTest, TheCascadeIsPlainPerValueCode) {
  struct Row {
    const char* name;
    int bits;
    bool stereo, intoCopy, buffer, bypass;
    int bands;  // 0..5
    int volume;
  };
  const std::vector<Row> rows = {
      {"16-bit mono in place, three bands", 16, false, false, false, false, 3, 0},
      {"16-bit stereo into a copy, volume", 16, true, true, false, false, 3, 6},
      {"five bands, clipping volume", 16, true, false, false, false, 5, 12},
      {"float stereo into a buffer", 24, true, false, true, false, 2, -3},
      {"16-bit into a buffer, bypass plays the input", 16, true, false, true, true, 3, 6},
      {"no bands into a buffer: the volume", 16, false, false, true, false, 0, -6},
      {"no bands in place: unchanged", 16, false, false, false, false, 0, 6},
      {"one band, 8-bit", 8, false, false, false, false, 1, 0},
  };
  // Frequency, Q and level. A row with n bands takes the first n of them.
  const std::array<float, 3> all[5] = {{100, 1, 6}, {1000, 0.5f, -12}, {10000, 4, 12}, {300, 2, -6}, {5000, 1, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ProjektInfo* p = Build("EQ.RAP", r.bits, r.stereo, 6000);
    SampleInfo* t = GetTrack(p, 0);
    const int c = r.stereo ? 2 : 1;
    FillF(t, Noise(t->si_Length, static_cast<float>(t->si_Max), 1));
    // The engine is global, so bypass, read position and bands of the row before have to go first.
    TheEQEngine = EQEngine{};
    for (int i = 0; i < r.bands; ++i) {
      EQBandEntry& x = TheEQEngine.bands[TheEQEngine.bandCount++];
      x.eb_Freq = all[i][0];
      x.eb_Level = all[i][2];
      x.eb_Width = all[i][2] > 0 ? all[i][0] / all[i][1] : 2 * all[i][0] / all[i][1];
    }
    TheEQEngine.volumeFactor = std::pow(10.0f, r.volume * 0.05f);
    TheEQEngine.bypass = r.bypass;
    CalcEQResponse(44100);
    // Frames, turned into values by the factor c: in stereo the range is values 200 to 5800. A
    // copy goes to frames 2910 to 5710, behind the source and still inside the 6000.
    const int32_t start = 100, end = 2900;
    // Read back from the track instead of taken from Noise, because the 8-bit row's noise runs far
    // beyond what 8 bits hold; the reference has to start from the stored values.
    const Floats in = ReadF(t, start * c, (end - start) * c);
    Floats before = ReadF(t);
    if (r.buffer) {
      const bool isFloat = t->si_BytesPerSample == 4;
      float v = r.bypass ? 1.0f : TheEQEngine.volumeFactor;
      // Float samples are on a 24-bit scale, so 1/256 brings 8388608 down to 32768 for the 16-bit
      // buffer.
      if (isFloat) v *= 1.0f / 256;
      std::vector<int16_t> out(in.size());
      TheEQEngine.readPos = start * c;
      TheEQEngine.readCount = static_cast<int32_t>(in.size());
      ASSERT_EQ(ProcessEQ(t, nullptr, 0, 0, 0, 0, 1, out.data(), 1), 1);
      Floats want;
      // Without bands the value is cut to a whole number before the volume as well as after it;
      // with bands only the result is cut.
      if (r.bands == 0)
        for (float x : in) want.push_back(std::clamp(std::trunc(std::trunc(x) * v), -32768.0f, 32767.0f));
      else
        for (float y : Plain(in, c, v, r.bypass))
          want.push_back(std::trunc(std::clamp(y, isFloat ? -32768.0f : static_cast<float>(t->si_Min),
                                               isFloat ? 32767.0f : static_cast<float>(t->si_Max))));
      EXPECT_TRUE(Floats(out.begin(), out.end()) == want);
      EXPECT_EQ(ReadF(t), before);
    } else {
      const int32_t dest = r.intoCopy ? end + 10 : start;
      ASSERT_EQ(ProcessEQ(t, t, start * c, end * c, dest * c, 0, 1, nullptr, 1), 1);
      // Without bands, processing in place leaves the track as it is, even with a volume of 6 dB,
      // so before already is the wanted result.
      if (r.bands > 0) {
        const float v = TheEQEngine.volumeFactor;
        const Floats y = Plain(in, c, v, false);
        // The wanted values are laid over the old content of the whole track, so the comparison
        // also catches a write outside the range or into the source of a copy.
        for (size_t i = 0; i < y.size(); ++i)
          before[dest * c + i] = r.bits == 8 ? std::clamp(std::trunc(y[i]), -128.0f, 127.0f) : Store16(y[i]);
      }
      EXPECT_TRUE(ReadF(t) == before);
    }
    DeleteAllProjekts();
  }
}

// The steady gain of a sine of frequency f through the engine's bands, dB.
double MeasuredGain(double f, int32_t rate) {
  const int n = 32768;
  Floats in(n);
  for (int i = 0; i < n; ++i) in[i] = static_cast<float>(3276.7 * std::sin(2 * M_PI * f * i / rate));
  const Floats out = Plain(in, 1, 1.0f, false);
  double a = 0, b = 0;
  // Only the second half is measured, when the filters have settled after the sine's sudden start.
  // Input and output peaks come from the same stretch; an output twice as high gives 6.02 dB.
  for (int i = n / 2; i < n; ++i) a = std::max(a, std::fabs(static_cast<double>(in[i]))), b = std::max(b, std::fabs(static_cast<double>(out[i])));
  return 20 * std::log10(b / a);
}

// |H| of the stored coefficients in double: norm (1 + (2K - 1) A(z)).
double CoefficientGain(double f, int32_t rate) {
  // The bands run in series, so their complex gains multiply.
  std::complex<double> h = 1;
  for (int i = 0; i < TheEQEngine.bandCount; ++i) {
    const EQBandEntry& b = TheEQEngine.bands[i];
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / rate), z2 = z1 * z1;
    const double d = b.eb_Pole, c = b.eb_Cos;
    // Numerator and denominator hold the same coefficients in reverse order, so a has magnitude 1
    // and only its phase moves. At 0 Hz and half the rate a is 1 and the band's gain is norm * 2K;
    // where the cosine of the angle is -c, a is -1 and the gain is norm * (2 - 2K).
    const std::complex<double> a = (d + c * (1 + d) * z1 + z2) / (1.0 + c * (1 + d) * z1 + d * z2);
    h *= static_cast<double>(b.eb_Norm) * (1.0 + (2.0 * b.eb_Mix - 1.0) * a);
  }
  return 20 * std::log10(std::abs(h));
}

TEST_F(EQFilterTest, CentreGainIsTheLevelAndTheResponseThatOfTheCoefficients) {
  for (float f : {100.0f, 1000.0f, 10000.0f})
    for (float q : {0.5f, 1.0f, 4.0f})
      for (float level : {-12.0f, -6.0f, 6.0f, 12.0f}) {
        SCOPED_TRACE(testing::Message() << f << " Hz, Q " << q << ", " << level << " dB");
        SetBands({{f, q, level}}, 0, 44100);
        EXPECT_NEAR(MeasuredGain(f, 44100), level, 0.05);
        // Below, above and near the centre. The limit leaves out only the octave above 10000 Hz;
        // 5000 and 13000 Hz are still measured there.
        for (double at : {f / 2.0, f * 2.0, f * 1.3})
          if (at < 20000) { EXPECT_NEAR(MeasuredGain(at, 44100), CoefficientGain(at, 44100), 0.05) << at; }
      }
  // A cut is twice as wide as the boost at the same Q; a +6 dB band at Q 1
  // gives about 2.8 dB an octave below.
  SetBands({{1000, 1, 6}}, 0, 44100);
  EXPECT_NEAR(MeasuredGain(500, 44100), 2.82, 0.1);
  SetBands({{1000, 1, -20}}, 0, 44100);
  EXPECT_NEAR(TheEQEngine.bands[0].eb_Width, 2000.0f, 1e-3);
}

TEST_F(EQFilterTest, BandValuesOutsideTheLawAreHeld) {
  // At half the rate or above a band works at 0.48 of the rate (the default
  // 16 kHz band at 22,050 Hz no longer mirrors down to 6,050 Hz).
  SetBands({{16000, 1, 6}}, 0, 22050);
  // 16000 Hz lies above half the rate, 11025 Hz, so the band is held at 10584 Hz.
  EXPECT_NEAR(TheEQEngine.bands[0].eb_Freq, 0.48f * 22050, 0.5f);
  EXPECT_NEAR(MeasuredGain(0.48 * 22050, 22050), 6.0, 0.1);
  EXPECT_LT(MeasuredGain(6050, 22050), 5.0);
  // Q 0 or not a number is 0.1, in the dialogs' table and the mixer's;
  // levels beyond 30 dB are 30.
  for (float q : {0.0f, -1.0f, NAN}) {
    ParaEQDialogRecord r;
    r.settings.level[0] = 6;
    r.settings.freq[0] = 1000;
    r.settings.q[0] = q;
    ApplyParaEQ(r, 44100);
    // The level is a boost, so a Q held at 0.1 gives a width of 1000 / 0.1 = 10000 Hz.
    EXPECT_NEAR(TheEQEngine.bands[0].eb_Width, 10000.0f, 1.0f) << q;
    MixTrack strip{};
    strip.mt_EQ[0] = {6, 1000, q};
    strip.mt_EQ[1] = {0, 1000, 1};
    strip.mt_EQ[2] = {0, 1000, 1};
    CalcStripEQAt(&strip, 44100);
    EXPECT_NEAR(TheEQEngine.bands[0].eb_Width, 10000.0f, 1.0f) << q;
    EXPECT_LT(strip.mt_EQState[0].flt_AllpassB, 1.0f);
  }
  SetBands({{1000, 1, 80}}, 0, 44100);
  EXPECT_EQ(TheEQEngine.bands[0].eb_Level, 30.0f);
  for (double v : TheEQEngine.response) EXPECT_TRUE(std::isfinite(v));
  // A band at 0 Hz or below passes the signal as it is (-100 Hz gave
  // silence, -1 Hz full-scale values).
  for (float f : {-100.0f, -1.0f, 0.0f, NAN}) {
    // NAN is in the list because it compares false with everything: a test for f <= 0 alone would
    // let it through.
    SetBands({{f, 1, 12}}, 0, 44100);
    for (double at : {50.0, 1000.0, 15000.0}) EXPECT_NEAR(MeasuredGain(at, 44100), 0.0, 0.05) << f << " " << at;
  }
}

TEST_F(EQFilterTest, ApplyRefusesEightBitAndAnAbortedRunReportsIt) {
  SetBands({{1000, 1, 6}}, 0, 44100);
  ProjektInfo* eight = Build("Eight.RAP", 8, false, 1000);
  FillF(GetTrack(eight, 0), Floats(1000, 50));
  EXPECT_EQ(ApplyEQ(eight, eight, 0, 1000, 0), 0);
  EXPECT_EQ(ReadF(GetTrack(eight, 0)), Floats(1000, 50));
  EXPECT_EQ(ui->Ids().back(), 61417);
  ProjektInfo* p = Build("Two.RAP", 16, false, 2000, 2);
  ContinueAction = 1;
  EXPECT_EQ(ApplyEQ(p, p, 0, 2000, 0), 1);
}

TEST_F(EQFilterTest, AnHDProjectLargerThanTheCacheEqualsItsRAMCopy) {
  SetBands({{100, 1, 6}, {1000, 2, -6}, {8000, 1, 3}}, 2, 44100);
  const int32_t limit = TheSampleBase->sb_PageLimit;
  // The length follows the limit, so the data outgrow the cache whatever limit is set: a limit of
  // 6 gives 8192 * 10 = 81920 frames.
  const int32_t frames = 8192 * (limit + limit / 2 + 1);
  const Floats in = Noise(2 * frames, 32767, 3);
  Floats result[2];
  for (bool hd : {false, true}) {
    // Twice the frames of the signal: the first ApplyEQ works in place, the second reads that
    // result and writes its output from frames on, into the empty half.
    ProjektInfo* p = Build(hd ? "Big.HDP" : "Big.RAP", 16, true, 2 * frames, 1, hd);
    FillF(GetTrack(p, 0), in);
    ASSERT_EQ(ApplyEQ(p, p, 100, frames - 100, 100), 1);
    ASSERT_EQ(ApplyEQ(p, p, 0, frames, frames), 1);
    EXPECT_LE(TheSampleBase->sb_Pages.count, limit);
    // Index 0 takes the result of the project in memory, index 1 that of the one on disk.
    result[hd] = ReadF(GetTrack(p, 0));
    DeleteAllProjekts();
  }
  EXPECT_TRUE(result[0] == result[1]);
}

TEST_F(EQFilterTest, TheRealTimeRefillRepeatsTheRangeWithTheStatesRunningOn) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo);
    SetBands({{1000, 1, 12}, {5000, 2, -6}}, 3, 44100);
    ProjektInfo* p = Build("Test.RAP", 16, stereo, 3000);
    SampleInfo* t = GetTrack(p, 0);
    const int c = stereo ? 2 : 1;
    FillF(t, Noise(t->si_Length, 32767, 2));
    Select(p, 1000, 1700);
    int16_t buffers[2][1024];
    PlayUnit unit{};
    unit.pu_Projekt = p;
    unit.pu_BufferCount = 2;
    unit.pu_Buffers[0] = buffers[0];
    unit.pu_Buffers[1] = buffers[1];
    unit.pu_BufferBytes = sizeof buffers[0];
    unit.pu_Channels = c;
    // The span repeated, through the cascade whose states run on.
    const Floats span = ReadF(t, 1000 * c, 700 * c);
    Floats repeated;
    // Four buffers of 1024 need 4096 values. Six mono spans of 700 give 4200, where five would
    // give only 3500.
    for (int k = 0; k < 6; ++k) repeated.insert(repeated.end(), span.begin(), span.end());
    const Floats want = Plain(repeated, c, TheEQEngine.volumeFactor, false);
    // Sets the test back to the start of the selection with empty states, where Plain starts too.
    BeginEQTest(p);
    for (int b = 0; b < 4; ++b) {
      // The two buffers are used in turn, and a span may end inside one: in mono the first buffer
      // holds 700 values and 324 of the repeat, so the second goes on from value 324 of the span.
      unit.pu_RingIndex = b % 2;
      SendOneBufferEQ(&unit);
      for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(buffers[b % 2][i], static_cast<int16_t>(std::clamp(want[b * 1024 + i], -32768.0f, 32767.0f)))
            << "buffer " << b << " value " << i;
    }
    // Bypass plays the input, no volume.
    TheEQEngine.bypass = 1;
    // Started afresh, so the buffer has to match the repeated span from its first value.
    BeginEQTest(p);
    unit.pu_RingIndex = 0;
    SendOneBufferEQ(&unit);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(buffers[0][i], static_cast<int16_t>(repeated[i]));
    TheEQEngine.bypass = 0;
    DeleteAllProjekts();
  }
}

TEST_F(EQFilterTest, TheEffectRunsThroughItsDialogStep) {
  ProjektInfo* p = Build("Fx.RAP", 16, false, 4000);
  FillF(GetTrack(p, 0), Noise(4000, 32767, 5));
  Select(p, 500, 1500);
  const Floats before = ReadF(GetTrack(p, 0));
  // All levels 0: nothing is applied.
  dialogs.para = [](ParaEQDialogRecord&) { return true; };
  EXPECT_EQ(ApplyEffect(p, FX_PARAEQ), 0);
  EXPECT_EQ(p->pi_Size, 4000);
  // A boost into a copy behind the end.
  dialogs.para = [](ParaEQDialogRecord& r) {
    // The second band, whose frequency and Q keep the dialog's defaults of 1000 Hz and 1; the
    // SetBands call further down rebuilds the same band for the reference.
    r.settings.level[1] = 6;
    r.settings.createCopy = true;
    return true;
  };
  ASSERT_EQ(ApplyEffect(p, FX_PARAEQ), 1);
  EXPECT_EQ(p->pi_Size, 5000);
  SetBands({{1000, 1, 6}}, 0, p->pi_Rate);
  // The reference uses the values read before the effect ran and starts with empty states at the
  // first selected value, as the copy must.
  const Floats want = Plain(Floats(before.begin() + 500, before.begin() + 1500), 1, 1.0f, false);
  const Floats copy = ReadF(GetTrack(p, 0), 4000, 1000);
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(copy[i], Store16(want[i])) << i;
  EXPECT_TRUE(GetCreateCopyBit(FX_PARAEQ));
  // The graphic equalizer on an 8-bit project is refused before its dialog.
  ProjektInfo* eight = Build("Eight.RAP", 8, false, 1000);
  Select(eight, 0, 100);
  // The two runs above have already counted, so the count starts again for the project that must
  // not reach a dialog.
  dialogs.calls = 0;
  EXPECT_EQ(ApplyEffect(eight, FX_GRAFEQ), 0);
  EXPECT_EQ(dialogs.calls, 0);
}

}  // namespace
