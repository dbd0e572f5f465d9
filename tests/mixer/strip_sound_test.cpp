// What the strips do to sound: the EQ bands against their own coefficients
// and against sox, the dynamics against their level lines and envelope
// times, the echo against sox.
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include "effects/eq.h"
#include "mixer/chain.h"
#include "mixer/kernels.h"
#include "mixer/strips.h"
#include "tests/mixer/dsp_support.h"
#include "tests/mixer/mixer_fixture.h"

namespace {

using StripSoundTest = MixerTest;

// |H(e^jw)| of a band's stored coefficients.
double Response(const EQFilterState& s, double freq, int rate) {
  // z1 is one sample of delay at this frequency and z2 two. The sums run in double so that float
  // rounding does not blur the comparison.
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * freq / rate), z2 = z1 * z1;
  // An allpass: the numerator has the denominator's coefficients in reverse order, so it turns the
  // phase and leaves the level alone.
  const std::complex<double> a = (double(s.flt_AllpassB) + double(s.flt_AllpassC) * z1 + z2) /
                                 (1.0 + double(s.flt_AllpassC) * z1 + double(s.flt_AllpassB) * z2);
  // Dry and wet weigh the sum and the difference of input and allpass. At 0 Hz, z1 is 1 and so is
  // a, the wet part drops out, and the gain is 2 * flt_InGain * flt_DryMix.
  return std::abs(double(s.flt_InGain) * (double(s.flt_DryMix) * (1.0 + a) + double(s.flt_WetMix) * (1.0 - a)));
}

// The steady gain of one band on a sine (second half of a second).
double SineGain(EQFilterState s, double freq, int rate, double amplitude) {
  // The filter is taken by value, so each measurement starts from the caller's state and leaves it
  // unchanged for the next frequency.
  auto b = dsp::StereoSine(rate, freq, rate, amplitude, true, false);
  const auto in = b;
  RunEQFilter(&s, b.data(), rate, 1, 2);
  // Measured in the second half, when the filter has settled, and against the input measured in
  // the same way, so that errors of the measurement cancel.
  return dsp::Amplitude(b, 0, freq, rate, rate / 2, rate) / dsp::Amplitude(in, 0, freq, rate, rate / 2, rate);
}

TEST_F(StripSoundTest, EqBandsRespondAsTheirCoefficientsWithTheBandLevelAtTheCentre) {
  const double probes[] = {60, 100, 250, 1000, 3000, 10000, 16000};
  for (int rate : {44100, 48000})
    for (float level : {3.0f, -3.0f, 12.0f, -12.0f})
      for (float freq : {100.0f, 1000.0f, 10000.0f})
        for (float q : {0.5f, 1.0f, 4.0f}) {
          SCOPED_TRACE(testing::Message() << rate << " Hz, " << level << " dB at " << freq << " Hz, Q " << q);
          MixTrack m = MixStripTemplate;
          m.mt_EQ[1] = {level, freq, q};
          CalcStripEQAt(&m, rate);
          const EQFilterState& s = m.mt_EQState[2];
          // Band 1 has the states 2 and 3. They must be equal to the byte, so what is shown for
          // one below holds for both.
          EXPECT_EQ(std::memcmp(&m.mt_EQState[2], &m.mt_EQState[3], sizeof s), 0);
          EXPECT_NEAR(dsp::Db(Response(s, freq, rate)), level, 0.1);
          // Amplitude 8000 leaves room for the largest boost: 12 dB makes it about 31850, still
          // under 32767, so clipping cannot bend the measured gain.
          for (double f : probes)
            EXPECT_NEAR(dsp::Db(SineGain(s, f, rate, 8000)), dsp::Db(Response(s, f, rate)), 0.05) << f << " Hz";
        }
}

TEST_F(StripSoundTest, AOneKilohertzBandGivesSoxsEqualizerGain) {
  ASSERT_EQ(std::system("sox --version >/dev/null 2>&1"), 0) << "sox is needed (scripts/deps.sh)";
  const int rate = 44100;
  for (float level : {6.0f, -6.0f, 12.0f}) {
    SCOPED_TRACE(level);
    MixTrack m = MixStripTemplate;
    m.mt_EQ[1] = {level, 1000, 1};
    CalcStripEQAt(&m, rate);
    const auto in = dsp::StereoSine(rate, 1000, rate, 6000, true, false);
    std::vector<int16_t> mono(rate);
    for (int i = 0; i < rate; i++) mono[i] = in[2 * i];
    // "1q" gives the width as a Q of 1, the same as the band's own setting.
    const auto sox = dsp::Sox(TempDir(), mono, 1, rate, "equalizer 1k 1q " + std::to_string(level));
    // Has to stop the test here, as the measurement below reads sox's output up to the last frame.
    ASSERT_EQ(sox.size(), mono.size());
    const double soxGain = dsp::Amplitude(sox, 0, 1000, rate, rate / 2, rate, 1) / 6000;
    EXPECT_NEAR(dsp::Db(SineGain(m.mt_EQState[2], 1000, rate, 6000)), dsp::Db(soxGain), 0.3);
  }
}

// --- dynamics

DynamicsRecord Dynamics(int type, float thres, float ratio, float attack, float release, float gate = -100) {
  // Starts from the strip's defaults. SetupDynamicsAt comes last because it works out levels and
  // block length from the settings above it. A gate of -100 counts as off.
  DynamicsRecord d = MixStripTemplate.mt_Dynamics;
  d.dyn_Typ = type;
  d.dyn_Thres = thres;
  d.dyn_Ratio = ratio;
  d.dyn_Attack = attack;
  d.dyn_Release = release;
  d.dyn_Gate = gate;
  SetupDynamicsAt(&d, 44100);
  return d;
}

// The output level of the block peak level x on the type's line.
double Line(const DynamicsRecord& d, double x) {
  const double t = d.dyn_ThresLevel / 32767.0;
  switch (d.dyn_Typ) {
    case DYNTYPE_COMPRESSOR: {
      // Below the knee k the gain is the full ratio; above it a straight line leads to 1 at full
      // scale. With -20 dB and 4:1, t is 0.1 and k 0.025, so 0.025 comes out as 0.1 and 1 stays 1.
      const double k = t / d.dyn_Ratio;
      return x <= k ? x * d.dyn_Ratio : t + (x - k) * (1 - t) / (1 - k);
    }
    case DYNTYPE_EXPANDER:
      // Divided by the ratio up to the threshold, then a straight line back to 1 at full scale.
      // With -20 dB and 2:1, 0.1 comes out as 0.05.
      return x <= t ? x / d.dyn_Ratio : t / d.dyn_Ratio + (x - t) * (1 - t / d.dyn_Ratio) / (1 - t);
    case DYNTYPE_LIMITER:
    case DYNTYPE_LIMITER100: {
      // Unchanged up to the threshold. Above it the rest is scaled so that full scale ends at t +
      // 1 / ratio: about 0.25 + 0.25 = 0.5 for -12 dB and 4:1.
      const double y = x <= t ? x : t + (x - t) / ((1 - t) * d.dyn_Ratio);
      // The make-up gain lifts by the threshold less 2 dB: at -12 dB that is 10 dB, a factor of
      // about 3.16.
      return d.dyn_Typ == DYNTYPE_LIMITER100 ? y * std::pow(0.1, (d.dyn_Thres + 2) * 0.05) : y;
    }
    default:
      return x < d.dyn_GateLevel / 32767.0 ? 0 : x;
  }
}

TEST_F(StripSoundTest, SteadyLevelsFollowEachTypesLine) {
  const struct {
    const char* what;
    DynamicsRecord d;
  } rows[] = {
      {"compressor", Dynamics(DYNTYPE_COMPRESSOR, -20, 4, 5, 5)},
      {"expander", Dynamics(DYNTYPE_EXPANDER, -20, 2, 5, 5)},
      {"limiter", Dynamics(DYNTYPE_LIMITER, -12, 4, 5, 5)},
      {"gate", Dynamics(DYNTYPE_GATE, -10, 1, 5, 5, -30)},
      {"limiter 100", Dynamics(DYNTYPE_LIMITER100, -12, 8, 5, 5)},
  };
  for (const auto& row : rows)
    for (double inDb : {-40.0, -25.0, -20.0, -12.0, -6.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << row.what << " at " << inDb << " dBFS");
      // A fresh copy for each level, so no envelope is carried over from the level before.
      DynamicsRecord d = row.d;
      const int frames = 44100;
      auto b = dsp::StereoSine(frames, 1000, 44100, 32767 * std::pow(10, inDb / 20));
      int peakIn = 0;
      for (int16_t s : b) peakIn = std::max(peakIn, std::abs(static_cast<int>(s)));
      const auto in = b;
      RunDynamicsLinked(&d, b.data(), frames);
      int peakOut = 0;
      // Only the second half counts; attack and release of 5 ms are long over by then.
      for (size_t i = b.size() / 2; i < b.size(); i++) peakOut = std::max(peakOut, std::abs(static_cast<int>(b[i])));
      const double expected = Line(d, peakIn / 32767.0) * 32767;
      // The gate's case: -40 dBFS lies under its -30 dB and must give true silence, for which a
      // ratio in decibels has no value.
      if (expected < 0.5) {
        EXPECT_EQ(peakOut, 0);
        continue;
      }
      // Happens with limiter 100 at -1 dBFS: the line gives about 0.36, and make-up by 3.16 brings
      // it to about 1.13. A negative peak may reach 32768, hence "at least".
      if (expected > 32767) {  // made up past full scale: clipped
        EXPECT_GE(peakOut, 32767);
        continue;
      }
      EXPECT_TRUE(std::abs(dsp::Db(peakOut / expected)) < 0.1 || std::abs(peakOut - expected) <= 1)
          << peakOut << " against " << expected;
    }
}

TEST_F(StripSoundTest, ACompressorAttacksWithinABlockAndReleasesOverItsReleaseTime) {
  DynamicsRecord d = Dynamics(DYNTYPE_COMPRESSOR, -20, 4, 10, 100);
  const int block = d.dyn_BlockLen;  // values, both channels
  // 10 ms of attack are 441 frames, or 882 values. The block counts below rest on this.
  ASSERT_EQ(block, 882);
  const double quiet = 32767 * std::pow(10, -40 / 20.0), loud = 32767 * std::pow(10, -6 / 20.0);
  // A square wave of both levels, so every block's peak is the level.
  auto levels = [&](int values, double a) {
    // i / 2 is the frame, so both channels get the same value. A period is 20 frames, so each
    // block holds both halves of the wave.
    std::vector<int16_t> v(values);
    for (int i = 0; i < values; i++) v[i] = static_cast<int16_t>(std::lround((i / 2) % 20 < 10 ? a : -a));
    return v;
  };
  // d is shared by all the runs, so the envelope goes on from one to the next and their order
  // matters.
  auto run = [&](std::vector<int16_t> v) { RunDynamicsLinked(&d, v.data(), static_cast<int32_t>(v.size() / 2)); };
  // At rest the first value ends a block; the loud part starts on a block edge.
  run(levels(1 + 20 * block, quiet));
  const double quietGain = d.dyn_GainNow;
  // -40 dB is 0.01 and lies below the knee at 0.025, so the gain is the whole ratio.
  EXPECT_NEAR(quietGain, 4.0, 1e-3);
  run(levels(2 * block, loud));  // one block sees the rise, one attack follows
  const double x = loud / 32767 < 1 ? std::trunc(loud) / 32767 : 1;
  // The gain is output over input on the line: 0.501 comes out as about 0.540, a gain of about
  // 1.08.
  const double loudGain = Line(d, x) / x;
  EXPECT_NEAR(dsp::Db(d.dyn_GainNow / loudGain), 0, 0.1);
  run(levels(18 * block, loud));
  // 8820 values are 4410 frames, the 100 ms of the release.
  run(levels(block + 8820, quiet));  // the block that sees the drop, then one release
  const double back = (d.dyn_GainNow - loudGain) / (quietGain - loudGain);
  // An exponential return covers 1 - 1/e of the way, about 0.63, in one time constant.
  EXPECT_NEAR(back, 0.63, 0.05);
}

// Played as it comes, a loud onset after a quiet stretch meets the quiet
// stretch's gain: the compressor's 4 (12 dB) and the Limiter 100%'s make-up
// would put it past full scale for a block. No value comes out over the
// line of its block's loudest value so far, and none is clipped.
TEST_F(StripSoundTest, AnOnsetAfterQuietComesOutNoLouderThanItsLine) {
  const struct {
    const char* what;
    DynamicsRecord d;
  } rows[] = {
      {"compressor -20 dB, 4:1", Dynamics(DYNTYPE_COMPRESSOR, -20, 4, 50, 500)},
      {"limiter 100 at -6 dB", Dynamics(DYNTYPE_LIMITER100, -6, 100, 20, 100)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DynamicsRecord d = row.d;
    auto quiet = dsp::StereoSine(44100, 1000, 44100, 32767 * std::pow(10, -40 / 20.0));
    // A second of quiet sound brings the gain up to its highest, so the loud part meets the worst
    // case.
    RunDynamicsLinked(&d, quiet.data(), 44100);
    auto loud = dsp::StereoSine(22050, 1000, 44100, 32767 * std::pow(10, -1 / 20.0));
    int peakIn = 0;
    for (int16_t s : loud) peakIn = std::max(peakIn, std::abs(static_cast<int>(s)));
    // The counter is global, so it is cleared after the quiet run to count the onset alone.
    ClipCountBoth = 0;
    RunDynamicsLinked(&d, loud.data(), 22050);
    EXPECT_EQ(ClipCountBoth, 0);
    // Unlike the steady levels, the peak is taken from the very first value, as the onset is what
    // counts. One step is allowed for rounding.
    int peakOut = 0;
    for (int16_t s : loud) peakOut = std::max(peakOut, std::abs(static_cast<int>(s)));
    EXPECT_LE(peakOut, Line(d, peakIn / 32767.0) * 32767 + 1);
    EXPECT_LT(peakOut, 32767);
  }
}

TEST_F(StripSoundTest, AtRestTheEnvelopeIsUntouchedUnlessTheGateOrRatioWork) {
  DynamicsRecord d = Dynamics(DYNTYPE_COMPRESSOR, -20, 1, 10, 100);
  EXPECT_FALSE(DynamicsActive(d));
  d.dyn_Gate = -99;
  EXPECT_TRUE(DynamicsActive(d));
  d.dyn_Gate = -100;
  d.dyn_Ratio = 1.5f;
  EXPECT_TRUE(DynamicsActive(d));
}

TEST_F(StripSoundTest, SettingsThatWouldDivideByZeroGiveFiniteGains) {
  const struct {
    const char* what;
    DynamicsRecord d;
  } rows[] = {
      {"attack under 1 ms", Dynamics(DYNTYPE_COMPRESSOR, -20, 4, 0.2f, 0.5f)},
      {"NaN times", Dynamics(DYNTYPE_COMPRESSOR, -20, 4, NAN, NAN)},
      {"ratio 0", Dynamics(DYNTYPE_LIMITER, -20, 0, 5, 5)},
      {"limiter at full scale", Dynamics(DYNTYPE_LIMITER, 0, 4, 5, 5)},
      {"limiter 100 at full scale", Dynamics(DYNTYPE_LIMITER100, 0, 4, 5, 5)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DynamicsRecord d = row.d;
    // 88 values are 44 frames, about 1 ms: the shortest block, which attacks under 1 ms and NaN
    // must be held to.
    EXPECT_GE(d.dyn_BlockLen, 88);
    // -32768 has a magnitude one above 32767, so the block peak lies just past full scale, where
    // the limiter's 1 - t is 0 for a threshold of 0 dB.
    std::vector<int16_t> b(2 * 4410, -32768);
    RunDynamicsLinked(&d, b.data(), 4410);
    EXPECT_TRUE(std::isfinite(d.dyn_GainNow));
    EXPECT_LT(d.dyn_GainNow, 2.0f);
    // The sound must keep its sign: neither silenced nor wrapped round to positive.
    EXPECT_LT(b.back(), 0);
  }
}

TEST_F(StripSoundTest, SingleEchoGivesSoxsEcho) {
  ASSERT_EQ(std::system("sox --version >/dev/null 2>&1"), 0) << "sox is needed (scripts/deps.sh)";
  const int rate = 44100, frames = 22050;
  EchoRecord e{};
  e.echo_Delay = 100;  // 4410 frames; the echo comes one frame less late
  e.echo_Mode = ECHOMODE_SINGLE;
  SetEchoDelayAt(&e, 0.5, rate, 1);
  std::vector<int16_t> mono(frames);
  // A fixed seed gives the same noise in every run. Values stay within 10000, so with the echo at
  // half level the sum is at most 15000 and cannot clip.
  uint32_t seed = 7;
  for (int16_t& s : mono) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 20001 - 10000);
  }
  std::vector<int16_t> b(2 * frames);
  for (int i = 0; i < frames; i++) b[2 * i] = mono[i];
  RunEcho(&e, b.data(), frames, 1);
  // The delay is given in milliseconds. The tiny addition keeps it from falling to 4408 frames
  // when it is turned back into whole samples.
  const auto sox = dsp::Sox(TempDir(), mono, 1, rate, "echo 1 1 " + std::to_string(4409 * 1000.0 / rate + 1e-5) + " 0.5");
  // sox adds the echo's tail at the end, so its output may be longer; only the first frames are
  // compared.
  ASSERT_GE(sox.size(), mono.size());
  int worst = 0;
  for (int i = 0; i < frames; i++) worst = std::max(worst, std::abs(b[2 * i] - sox[i]));
  EXPECT_LE(worst, 1);
  MixTrack holder{};
  // The ring belongs to the echo record, but the call that frees it takes a whole track. The
  // holder is otherwise zero and e must not be used after this.
  holder.mt_Echo = e;
  FreeMixTrackBuffers(&holder);
}

}  // namespace
