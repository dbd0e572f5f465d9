// The dynamics processor: the block walk against plain per-sample code
// (ramps, gate, first block, partner, short span, widths, shaping), the
// static levels of steady sines, the held parameters, the offline run's
// refusals and abort, the real-time refill, the ".dyn" files.
#include "effects/dynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "effects/dynamics_table.h"
#include "effects/eq_setup.h"
#include "effects/services/dialogs.h"
#include "engine/playunit.h"
#include "model/base/samplebase.h"
#include "model/project/reserved_projekts.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "tests/effects/effect_fixture.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/aborting_ui.h"

namespace {

using sample_values::FillF;
using sample_values::Floats;
using sample_values::ReadF;

// Loud and quiet stretches, so the gain rises and falls and the gate closes.
Floats Bursts(int n, float full, int seed) {
  Floats v(n);
  for (int i = 0; i < n; ++i) {
    // Stretches of 700 values cycle through three levels, and seed picks the first. With seed 1
    // and full 32767 the peaks run near 1638, then 16, then 29490. In a stereo track a stretch is
    // 350 frames, because i counts interleaved values.
    const float env = ((i / 700 + seed) % 3 == 0) ? 0.9f : ((i / 700 + seed) % 3 == 1 ? 0.05f : 0.0005f);
    v[i] = std::trunc(full * env * std::sin(0.21f * i + seed));
  }
  return v;
}

float Store(float v, int bytes) {
  // Float samples keep values beyond full scale. The narrower widths clip first and then cut
  // toward zero, so 40000 becomes 32767 and -1.9 becomes -1.
  if (bytes == 4) return v;
  const float hi = bytes == 1 ? 127.0f : 32767.0f, lo = bytes == 1 ? -128.0f : -32768.0f;
  if (v > hi) return hi;
  if (v >= lo) return std::trunc(v);
  return lo;
}

// The processor as plain per-sample code over whole arrays.
void Plain(DynamicsParams p, int channels, int32_t rate, int32_t max, int32_t min, int bytes, const Floats& a,
           const Floats* b, Floats& outA, Floats* outB) {
  const int64_t n = static_cast<int64_t>(a.size());
  // Times are turned into counts of interleaved values, not frames: 5 ms in stereo at 44100 Hz
  // gives 441. A block can therefore start on the right channel, and the gain steps once per
  // value.
  const float attack = p.dp_Attack * static_cast<float>(channels) * static_cast<float>(rate) * 0.001f;
  const float release = p.dp_Release * static_cast<float>(channels) * static_cast<float>(rate) * 0.001f;
  // The block is the shorter of the two times, cut to a whole number and at least 1 so that the
  // walk advances. The ramps below still divide by the uncut times, e.g. 220.5 for 5 ms in mono.
  const int64_t w = std::max<int64_t>(1, static_cast<int64_t>(std::min(attack, release)));
  const DynamicsLaw law = MakeDynamicsLaw(p, max);
  // Both partners feed one peak, so a loud passage in either track moves the gain of both.
  const auto peak = [&](int64_t from, int64_t k) {
    float m = 0;
    for (int64_t i = from; i < from + k; ++i) {
      m = std::max(m, std::fabs(a[i]));
      if (b) m = std::max(m, std::fabs((*b)[i]));
    }
    return m;
  };
  const auto shape = [&](float v) {
    v = std::clamp(v, static_cast<float>(min), static_cast<float>(max));
    const float scale = static_cast<float>(max) + 1.0f;
    // The table has 32768 entries whatever the sample width, so the magnitude is scaled onto it:
    // an 8-bit 64 reads entry 64 * 256 = 16384. Minus full scale would give 32768, one past the
    // end, and is held to 32767.
    const int idx = std::min(static_cast<int>(std::fabs(v) * (32768.0f / scale)), 32767);
    const float o = p.dp_ShapeTable[idx] * (scale / 32768.0f);
    // The table holds magnitudes, so the sign is put back here and zero stays zero whatever entry
    // 0 contains.
    return v < 0 ? -o : (v > 0 ? o : 0.0f);
  };
  // an and remA belong to the block being measured, pos and remP to the block being written. With
  // a first block the measuring runs one block ahead of the writing; otherwise both cover the same
  // block.
  int64_t an = 0, remA = n, remP = n, pos = 0;
  const bool ahead = p.dp_FirstBlock != 0;
  if (p.dp_FirstBlock) {
    const float pk = peak(0, std::min(w, n));
    // The first block has no earlier gain to ramp from, so its own target is used at once. Passing
    // false leaves the gate out of this target, unlike the later blocks.
    p.dp_Gain = law.Target(pk, false);
    p.dp_LastPeak = static_cast<int32_t>(pk);
    an = w;
    remA = n - w;
  }
  // The target of the block being processed: a release (the next block not
  // louder) lifts the gain no higher within it.
  float current = p.dp_Gain;
  double step = 0;
  bool releasing = false;
  while (remP > 0) {
    float next = current;
    // Once nothing is left to measure, the last step and direction stay in force for the block
    // still to be written. A span no longer than one block never gets here after a first block and
    // keeps a step of 0.
    if (remA > 0) {
      const int64_t k = std::min(w, remA);
      const float pk = peak(an, k);
      an += k;
      next = law.Target(pk, true);
      // An equal peak counts as a release; an attack needs a strictly louder block than the last
      // one.
      releasing = !(static_cast<float>(p.dp_LastPeak) < pk);
      // The difference is spread over the whole attack or release, not over the block. In mono
      // with 5 and 12 ms, a block of 220 values covers about 42% of a release of 529.2.
      step = (static_cast<double>(next) - p.dp_Gain) / (releasing ? release : attack);
      p.dp_LastPeak = static_cast<int32_t>(pk);
      // Without look-ahead the target just measured already belongs to the block about to be
      // written, so it is the one that limits the release.
      if (!ahead) current = next;
    }
    const int64_t k = std::min(w, remP);
    const float from = p.dp_Gain;
    // Taking the larger of current and from stops a rising gain without pulling down one that
    // already starts above the target. In the other cases the ceiling is infinite and has no
    // effect.
    const double ceiling = releasing && step > 0 ? std::max<double>(current, from) : HUGE_VAL;
    for (int side = 0; side < (b ? 2 : 1); ++side) {
      const Floats& in = side ? *b : a;
      Floats& out = side ? *outB : outA;
      // Both sides restart from the same gain, so partners get identical curves. The gain carried
      // on is saved from the first side alone, after its loop.
      double g = from;
      for (int64_t i = pos; i < pos + k; ++i) {
        float v = in[i];
        if (!p.dp_Bypass) {
          v = static_cast<float>(v * g);
          if (p.dp_Distortion != 0) v = shape(v);
        }
        // The step comes after the value is used, so a block's first value has exactly the gain
        // the previous block ended with. This also runs in bypass, where the samples pass
        // unscaled.
        g = std::min(g + step, ceiling);
        out[i] = Store(v, bytes);
      }
      if (side == 0) p.dp_Gain = static_cast<float>(g);
    }
    current = next;
    pos += k;
    // Both counts drop by a full block even when the last one was shorter, so they can end below
    // zero; the loop tests for greater than zero for that reason.
    remA -= w;
    remP -= w;
  }
}

class DynamicsTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    keys = UseUi<AbortKeyUi>(ui);
    ContinueAction = 1;
  }
  AbortKeyUi* keys = nullptr;
  ProjektInfo* Build(const char* name, int bits, bool stereo, int32_t frames, int tracks = 1, bool hd = false) {
    ProjektBuilder b(name);
    b.Bits(bits).Length(frames).Tracks(tracks).Folder(hd ? TempDir() : "/tmp/");
    if (hd) b.Hd();
    if (stereo) b.Stereo();
    return b.Make();
  }
};

TEST_F(DynamicsTest, BlocksRampAsPlainPerSampleCode) {
  struct Row {
    const char* name;
    int type;
    int bits;
    bool stereo, partner, firstBlock, intoCopy, bypass;
    int distortion;
    int32_t frames, start, length;
  };
  const std::vector<Row> rows = {
      {"compressor, mono, in place", DYN_COMPRESSOR, 16, false, false, true, false, false, 0, 9000, 100, 8000},
      {"expander, stereo, into a copy", DYN_EXPANDER, 16, true, false, true, true, false, 0, 9000, 10, 4000},
      {"limiter with a partner", DYN_LIMITER, 16, false, true, true, false, false, 0, 9000, 0, 9000},
      {"limiter 100%, no first block", DYN_LIMITER100, 16, false, false, false, false, false, 0, 6000, 50, 5000},
      {"gate closes in quiet blocks", DYN_GATE, 16, false, false, true, false, false, 0, 9000, 0, 9000},
      {"distortion shapes", DYN_DISTORTION, 16, true, false, true, false, false, 60, 5000, 0, 5000},
      {"negative distortion on a compressor", DYN_COMPRESSOR, 16, false, true, true, true, false, -50, 5000, 0, 2400},
      {"bypass advances the state only", DYN_COMPRESSOR, 16, false, false, true, false, true, 0, 5000, 0, 5000},
      {"span shorter than a block", DYN_COMPRESSOR, 16, false, false, true, false, false, 0, 5000, 10, 300},
      {"span past the end is cut", DYN_EXPANDER, 16, false, false, true, false, false, 0, 5000, 4000, 3000},
      {"8-bit shaped on the 16-bit scale", DYN_DISTORTION, 8, false, false, true, false, false, 40, 4000, 0, 4000},
      {"float shaped on the 16-bit scale", DYN_DISTORTION, 24, true, false, true, false, false, 40, 4000, 0, 4000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ProjektInfo* p = Build("Dyn.RAP", r.bits, r.stereo, r.frames, r.partner ? 2 : 1);
    ASSERT_NE(p, nullptr);
    SampleInfo* a = GetTrack(p, 0);
    SampleInfo* b = r.partner ? GetTrack(p, 1) : nullptr;
    const int c = r.stereo ? 2 : 1;
    FillF(a, Bursts(a->si_Length, static_cast<float>(a->si_Max), 1));
    if (b) FillF(b, Bursts(b->si_Length, static_cast<float>(b->si_Max), 2));
    DynamicsParams d;
    SetDynamicsPreset(d, r.type);
    d.dp_Attack = 5;
    d.dp_Release = 12;
    // -40 dB of 32767 is about 328, between the middle bursts at 1638 and the quiet ones at 16, so
    // the gate row has blocks on both sides of it. -70 dB is about 10, below both.
    d.dp_Gate = r.type == DYN_GATE ? -40 : -70;
    d.dp_Bypass = r.bypass;
    d.dp_FirstBlock = r.firstBlock;
    // These starting values count in the row without a first block. With dp_FirstBlock set, Plain
    // replaces them before using either.
    d.dp_Gain = 0.5f;
    d.dp_LastPeak = 1000;
    d.dp_Distortion = r.distortion;
    // The table is built for nonzero distortion, the same condition under which Plain reads it.
    if (r.distortion) { ASSERT_EQ(BuildDynamicsTable(d.dp_Distortion, d.dp_DistDB, &d.dp_ShapeTable), 1); }
    // The copy starts 40 frames after the span, so source and target do not overlap.
    const int32_t dest = r.intoCopy ? r.start + r.length + 40 : r.start;
    // Expected: the span read before anything is written.
    const int32_t end = std::min(r.start + r.length, a->si_Length / c);
    // In the row that runs past the end, 5000 frames from 4000 on leave 1000 of the 3000 asked
    // for. ProcessDynamics still receives the uncut length and has to reach the same result.
    int32_t len = end - r.start;
    if (r.intoCopy) len = std::min(len, a->si_Length / c - dest);
    const Floats inA = ReadF(a, r.start * c, len * c);
    const Floats inB = b ? ReadF(b, r.start * c, len * c) : Floats{};
    Floats wantA = ReadF(a), wantB = b ? ReadF(b) : Floats{};
    Floats outA(inA.size()), outB(inB.size());
    // Plain takes the parameters by value, so d still holds the starting gain and peak when
    // ProcessDynamics gets it afterwards. Passing a reference would start the two from different
    // states.
    Plain(d, c, p->pi_Rate, a->si_Max, a->si_Min, a->si_BytesPerSample, inA, b ? &inB : nullptr, outA,
          b ? &outB : nullptr);
    // The expected span is laid into a full copy of the track, so the comparison also fails on a
    // write outside the target.
    std::copy(outA.begin(), outA.end(), wantA.begin() + dest * c);
    if (b) std::copy(outB.begin(), outB.end(), wantB.begin() + dest * c);
    ASSERT_EQ(ProcessDynamics(&d, a, b, r.start, r.length, dest, nullptr), 1);
    EXPECT_TRUE(ReadF(a) == wantA);
    if (b) { EXPECT_TRUE(ReadF(b) == wantB); }
    // The call clears the flag itself, so a following call with the same parameters continues from
    // the stored gain.
    EXPECT_EQ(d.dp_FirstBlock, 0);
    FreeDynamicsTable(&d.dp_ShapeTable);
    DeleteAllProjekts();
  }
}

// The static law of the presets in output dB for a steady input at `db`.
double LawDb(int type, double threshold, double ratio, double db) {
  const double x = std::pow(10.0, db / 20);
  // A limiter at 0 dB is taken as -1 dB, because k2 = 1 would make the divisor (1 - k2) * ratio
  // below zero-valued.
  const double t = std::pow(10.0, ((type == DYN_LIMITER || type == DYN_LIMITER100) && threshold == 0 ? -1 : threshold) / 20);
  double k1 = 1, k2 = 1, k3 = 1;
  if (type == DYN_COMPRESSOR) k1 = t, k2 = t / ratio, k3 = ratio;
  if (type == DYN_EXPANDER) k1 = t / ratio, k2 = t, k3 = 1 / ratio;
  if (type == DYN_LIMITER || type == DYN_LIMITER100) k1 = t, k2 = t;
  // Slope of the compressor's and expander's line, which passes through full scale. At -20 dB and
  // ratio 4, k1 is 0.1, k2 0.025 and s about 0.923; at x = 0.025 both the line and the constant
  // gain of 4 give 0.1, so the curve has no jump. The 1.00001 keeps the division finite when k2 is
  // 1.
  const double s = (1 - k1) / (1.00001 - k2);
  double g = x <= k2 ? k3
             : (type == DYN_LIMITER || type == DYN_LIMITER100) ? ((x - k2) / ((1 - k2) * ratio) + k2) / x
                                                               : (x * s + (1 - s)) / x;
  // Adds -(threshold + 2) dB, so a threshold of -6 is raised by 4 dB. The threshold as given is
  // used here, not the -1 dB substitute.
  if (type == DYN_LIMITER100) g *= std::pow(10.0, -(threshold + 2) / 20);
  return 20 * std::log10(x * g);
}

TEST_F(DynamicsTest, SteadySinesComeOutAtTheLawsLevels) {
  struct Preset {
    const char* name;
    int type;
    int threshold;  // dB, -99: the preset's
    float ratio;
  };
  const Preset presets[] = {{"compressor", DYN_COMPRESSOR, -99, 0},    {"expander", DYN_EXPANDER, -99, 0},
                            {"limiter", DYN_LIMITER, -99, 0},          {"limiter 100%", DYN_LIMITER100, -99, 0},
                            {"compressor -20 dB / 4", DYN_COMPRESSOR, -20, 4}};
  ProjektInfo* p = Build("Sine.RAP", 16, false, 22050);
  SampleInfo* t = GetTrack(p, 0);
  for (const Preset& pr : presets)
    for (double level : {-40.0, -26.0, -20.0, -12.0, -6.0, -3.0}) {
      SCOPED_TRACE(std::string(pr.name) + " at " + std::to_string(level));
      Floats in(22050);
      for (int i = 0; i < 22050; ++i)
        in[i] = std::trunc(32767.0 * std::pow(10.0, level / 20) * std::sin(2 * M_PI * 1000 * i / 44100.0));
      FillF(t, in);
      DynamicsParams d;
      SetDynamicsPreset(d, pr.type);
      if (pr.threshold != -99) d.dp_Threshold = static_cast<int16_t>(pr.threshold), d.dp_Ratio = pr.ratio;
      ASSERT_EQ(ProcessDynamics(&d, t, nullptr, 0, 22050, 0, nullptr), 1);
      // The second half is measured, after the gain has had 11025 samples to settle from the first
      // block.
      const Floats out = ReadF(t, 11025, 11025);
      float peakOut = 0, peakIn = 0;
      for (float v : out) peakOut = std::max(peakOut, std::fabs(v));
      // The input peak is read from the samples rather than taken from level, as truncation lowers
      // it: at -40 dB the amplitude 327.67 can reach no more than 327.
      for (int i = 11025; i < 22050; ++i) peakIn = std::max(peakIn, std::fabs(in[i]));
      const double inDb = 20 * std::log10(peakIn / 32767.0);
      EXPECT_NEAR(20 * std::log10(peakOut / 32767.0), LawDb(pr.type, d.dp_Threshold, d.dp_Ratio, inDb), 0.1);
    }
}

TEST_F(DynamicsTest, ValuesAreHeldToTheFadersRanges) {
  DynamicsParams d;
  SetDynamicsPreset(d, DYN_COMPRESSOR);
  d.dp_Attack = -5;
  d.dp_Release = 0;
  d.dp_Threshold = 12;
  d.dp_Gate = 6;
  d.dp_Ratio = -2;
  d.dp_Distortion = 300;
  d.dp_DistDB = 9;
  ClampDynamicsParams(d);
  EXPECT_EQ(d.dp_Attack, 1);
  EXPECT_EQ(d.dp_Release, 1);
  EXPECT_EQ(d.dp_Threshold, 0);
  EXPECT_EQ(d.dp_Gate, 0);
  EXPECT_EQ(d.dp_Ratio, 1.0f);
  EXPECT_EQ(d.dp_Distortion, 100);
  EXPECT_EQ(d.dp_DistDB, 0);
  d.dp_Ratio = NAN;
  ClampDynamicsParams(d);
  // A NaN fails ordered comparisons, so simple range tests would let it through; here it has to
  // become the ratio 2.
  EXPECT_EQ(d.dp_Ratio, 2.0f);
  d.dp_Type = DYN_LIMITER;
  d.dp_Ratio = 50;
  ClampDynamicsParams(d);
  EXPECT_EQ(d.dp_Ratio, 20.0f);
  d.dp_Type = DYN_LIMITER100;
  d.dp_Ratio = 3;
  ClampDynamicsParams(d);
  // This type has a fixed ratio: 3 lies within the other limiter's range and still becomes 100.
  EXPECT_EQ(d.dp_Ratio, 100.0f);
  // Both limiters at 0 dB work at -1 dB: full scale comes out finite and lower.
  for (int type : {DYN_LIMITER, DYN_LIMITER100}) {
    SetDynamicsPreset(d, type);
    d.dp_Threshold = 0;
    const DynamicsLaw law = MakeDynamicsLaw(d, 32767);
    EXPECT_NEAR(law.k2, std::pow(10.0, -0.05), 1e-4);
    // 32768 is the magnitude of minus full scale, one above the maximum the law was made with.
    EXPECT_TRUE(std::isfinite(law.Target(32768, true)));
  }
}

TEST_F(DynamicsTest, TheFirstBlockNeverClosesTheGateAndMinusFullScaleReadsTheLastEntry) {
  ProjektInfo* p = Build("Gate.RAP", 16, false, 400);
  SampleInfo* t = GetTrack(p, 0);
  // 3 of 32767 is about -81 dB, a level for a closed gate, yet the samples must come back
  // unchanged.
  FillF(t, Floats(400, 3.0f));
  DynamicsParams d;
  SetDynamicsPreset(d, DYN_GATE);
  // One block is longer than the span: only the initial block, no ramp.
  ASSERT_EQ(ProcessDynamics(&d, t, nullptr, 0, 400, 0, nullptr), 1);
  EXPECT_EQ(ReadF(t), Floats(400, 3.0f));

  SetDynamicsPreset(d, DYN_DISTORTION);
  ASSERT_EQ(BuildDynamicsTable(d.dp_Distortion, d.dp_DistDB, &d.dp_ShapeTable), 1);
  FillF(t, Floats(400, -32768.0f));
  ASSERT_EQ(ProcessDynamics(&d, t, nullptr, 0, 400, 0, nullptr), 1);
  // The magnitude 32768 has no entry of its own, so the last one is used and the sign restored.
  // The table is read here and must not be freed before.
  EXPECT_EQ(ReadF(t, 0, 1)[0], -static_cast<float>(d.dp_ShapeTable[32767]));
  FreeDynamicsTable(&d.dp_ShapeTable);
}

TEST_F(DynamicsTest, RunRefusesMoreThanTwoTracksAndAnAbortReportsFailure) {
  ProjektInfo* three = Build("Three.RAP", 16, false, 1000, 3);
  FillF(GetTrack(three, 0), Floats(1000, 20000.0f));
  DynamicsParams& d = TheDynamicsParams();
  SetDynamicsPreset(d, DYN_COMPRESSOR);
  EXPECT_EQ(RunDynamics(three, &d, 0, 1000, 0), 0);
  // A refusal has to come before any sample is written.
  EXPECT_EQ(ReadF(GetTrack(three, 0)), Floats(1000, 20000.0f));
  EXPECT_EQ(ui->CountText(kDynamicsTrackMessage), 1);
  EXPECT_EQ(RunDynamicsDialog(three), 0);

  // An abort at the first page change ends the run with 0.
  const int32_t frames = 3 * 16384;
  ProjektInfo* p = Build("Long.RAP", 16, false, frames);
  FillF(GetTrack(p, 0), Floats(frames, 20000.0f));
  // The abort point is counted from the looks made so far, so the runs above do not shift it.
  keys->abortAt = keys->looks + 1;
  d.dp_FirstBlock = 1;
  EXPECT_EQ(RunDynamics(p, &d, 0, frames, 0), 0);
}

TEST_F(DynamicsTest, TheRealTimeRefillIsThePerBufferCallsAndWrapsAtTheSelection) {
  ProjektInfo* p = Build("Test.RAP", 16, true, 3000);
  SampleInfo* t = GetTrack(p, 0);
  const Floats in = Bursts(6000, 32767, 4);
  FillF(t, in);
  Select(p, 1000, 2500);
  // SendOneBufferDynamics is given the play unit alone, so the settings must be made in the shared
  // parameters it works with.
  DynamicsParams& d = *CurrentDynamicsParams;
  SetDynamicsPreset(d, DYN_COMPRESSOR);
  d.dp_Attack = 3;
  d.dp_Release = 9;
  int16_t buffers[2][1024];
  PlayUnit unit{};
  unit.pu_Projekt = p;
  unit.pu_BufferCount = 2;
  unit.pu_Buffers[0] = buffers[0];
  unit.pu_Buffers[1] = buffers[1];
  unit.pu_BufferBytes = sizeof buffers[0];
  unit.pu_Channels = 2;
  // The same calls in plain code: 512 frames a buffer, the span of 1500
  // frames read 512, 512, 476 + 36 (wrapped), ...
  DynamicsParams ref = d;
  // The reference is a copy with its own gain and last peak. It starts with a first block, as the
  // refill does on its first buffer, and then carries its state from call to call.
  ref.dp_FirstBlock = 1;
  int32_t pos = 1000;
  // Six buffers are 3072 frames, just over two passes of the 1500-frame selection, so the third
  // and the sixth buffer contain a wrap.
  for (int b = 0; b < 6; ++b) {
    unit.pu_RingIndex = b % 2;
    SendOneBufferDynamics(&unit);
    std::vector<int16_t> want;
    int32_t left = 512;
    while (left > 0) {
      // Wrapping before the count is taken keeps n above zero when the previous piece ended
      // exactly at 2500.
      if (pos >= 2500) pos = 1000;
      const int32_t n = std::min(left, 2500 - pos);
      std::vector<int16_t> part(static_cast<size_t>(n) * 2);
      // The pieces on either side of a wrap need separate calls, since blocks are counted from the
      // start of a span; joining them would move the ramps. With an output buffer given, the
      // result goes there and not into the track.
      ASSERT_EQ(ProcessDynamics(&ref, t, nullptr, pos, n, pos, part.data()), 1);
      want.insert(want.end(), part.begin(), part.end());
      pos += n;
      left -= n;
    }
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buffers[b % 2])) << "buffer " << b;
  }
  // Playback must leave the source as it was, or the effect would be applied again on the next
  // pass.
  EXPECT_EQ(ReadF(t), in);
}

TEST_F(DynamicsTest, SetupFilesRoundTripAndHoldBadValues) {
  const std::string path = TempDir() + "/set.dyn";
  DynamicsParams d;
  SetDynamicsPreset(d, DYN_EXPANDER);
  d.dp_Distortion = -30;
  ASSERT_TRUE(SaveDynamicsSetup(path, d));
  DynamicsParams back;
  // A different preset is loaded first, so the expander's type below can come from the file alone.
  SetDynamicsPreset(back, DYN_GATE);
  ASSERT_TRUE(LoadDynamicsSetup(path, back));
  EXPECT_EQ(back.dp_Type, DYN_EXPANDER);
  EXPECT_EQ(back.dp_Threshold, -10);
  EXPECT_EQ(back.dp_Ratio, 4.0f);
  EXPECT_EQ(back.dp_Distortion, -30);
  EXPECT_EQ(back.dp_Attack, 20);
  {
    std::ofstream f(path);
    f << "[Dynamics]\nType=9\nThreshold=-6.7\nRatio=nan\nAttack=-4\nRelease=99999\nGate=12\nDistortion=500\n";
  }
  ASSERT_TRUE(LoadDynamicsSetup(path, back));
  EXPECT_EQ(back.dp_Type, DYN_EXPANDER);  // 9 keeps the type
  // The fraction is cut toward zero, so -6.7 gives -6 and not -7.
  EXPECT_EQ(back.dp_Threshold, -6);
  // The text nan ends at the lowest ratio, 1, and not at the 2 that a NaN in the compressor's
  // parameters becomes.
  EXPECT_EQ(back.dp_Ratio, 1.0f);
  EXPECT_EQ(back.dp_Attack, 1);
  EXPECT_EQ(back.dp_Release, 2000);
  EXPECT_EQ(back.dp_Gate, 0);
  EXPECT_EQ(back.dp_Distortion, 100);
  EXPECT_EQ(back.dp_DistDB, -20);
  {
    std::ofstream f(path);
    // The type line is valid, so the 70000 filler characters are what makes the load fail.
    f << "[Dynamics]\nType=3\n" << std::string(70000, ';') << "\n";
  }
  EXPECT_FALSE(LoadDynamicsSetup(path, back));
  EXPECT_EQ(ui->CountText(path + " is too large for a setup file."), 1);
}

}  // namespace

namespace {

// Answers the dynamics dialog with OK and the chosen copy setting, without changing the
// parameters; the two equalizer dialogs count as cancelled.
struct DynamicsDialogYes final : EffectEQDialogs {
  bool RunParaEQ(ParaEQDialogRecord&) override { return false; }
  bool RunGrafEQ(GrafEQDialogRecord&) override { return false; }
  bool RunDynamics(DynamicsDialogRecord& r) override {
    r.createCopy = copy;
    return true;
  }
  bool copy = false;
};

TEST_F(DynamicsTest, AnHDProjectLargerThanTheCacheEqualsItsRAMCopyAndAnAbortRestores) {
  const int32_t limit = TheSampleBase->sb_PageLimit;
  // One and a half times the page limit plus one, so pages have to leave the cache during the run.
  // A limit of 4 would give 7 * 8192 = 57344 frames.
  const int32_t frames = 8192 * (limit + limit / 2 + 1);
  const Floats in = Bursts(2 * frames, 32767, 6);
  Floats result[2];
  for (bool hd : {false, true}) {
    ProjektInfo* p = Build(hd ? "Big.HDP" : "Big.RAP", 16, true, frames, 1, hd);
    // The run works in place, so both projects are filled from the same input first. result[0]
    // then holds the RAM output and result[1] the HD one.
    FillF(GetTrack(p, 0), in);
    DynamicsParams& d = TheDynamicsParams();
    SetDynamicsPreset(d, DYN_COMPRESSOR);
    d.dp_Threshold = -20;
    d.dp_Ratio = 4;
    d.dp_FirstBlock = 1;  // as the dialog's OK leaves it, for both runs
    // Source and target both start at frame 100, off a multiple of 8192, and the last 100 frames
    // stay outside the span.
    ASSERT_EQ(RunDynamics(p, &d, 100, frames - 200, 100), 1);
    EXPECT_LE(TheSampleBase->sb_Pages.count, limit);
    result[hd] = ReadF(GetTrack(p, 0));
    DeleteAllProjekts();
  }
  EXPECT_TRUE(result[0] == result[1]);

  // Through the dispatcher in place, aborted at a page: the data as it was.
  DynamicsDialogYes yes;
  // copy is left false, so ApplyEffect processes the project itself and an abort has to undo what
  // was written.
  Service<EffectEQDialogs>::Install(&yes);
  ProjektInfo* p = Build("Abort.RAP", 16, true, 4 * 8192);
  FillF(GetTrack(p, 0), Bursts(8 * 8192, 32767, 7));
  Select(p, 0, 4 * 8192);
  const Floats before = ReadF(GetTrack(p, 0));
  keys->abortAt = keys->looks + 2;
  EXPECT_EQ(ApplyEffect(p, FX_DYNAMICS), 0);
  // The project is looked up by name again, so the check does not depend on p still being valid
  // after the restore.
  ProjektInfo* now = FindProjekt("Abort.RAP", 1);
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(ReadF(GetTrack(now, 0)) == before);
}

}  // namespace
