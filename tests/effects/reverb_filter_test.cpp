// Fast Reverb and Simple Filter against plain per-sample code, the taps'
// table, and the filters against sox's one-pole filters.
#include "effects/reverb_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "effects/dsp7.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "tests/effects/effect_fixture.h"

namespace {

using effect_test::Values;

// The reverb as written out per sample on a plain array of values.
Values PlainReverb(Values v, int32_t s, int32_t e, const ReverbTaps& taps) {
  // The last ten values of the selection are neither fed to the taps nor written. A mono selection
  // of 1000 to 25000 gives n = 23990, so the loop stops at value 24989.
  const int32_t n = e - s - 10;
  for (int32_t i = 0; i < n; ++i) {
    // x is read from the array being written, so it already holds the echoes earlier rounds put
    // there. That feedback makes the order matter: reading from an untouched copy would give one
    // echo per tap and no tail.
    const int32_t x = v[static_cast<size_t>(s + i)];
    for (size_t k = 0; k < 5; ++k) {
      // An echo that would land at or past n is dropped, so nothing spills beyond the selection.
      // Later taps are still tried, since each has its own delay.
      if (taps.delay[k] + i >= n) continue;
      int& y = v[static_cast<size_t>(s + taps.delay[k] + i)];
      // Gains are fractions of 65536: 20000 under gain 24000 is 480000000 >> 16 = 7324, while
      // -20000 gives -7325, as the shift rounds down. Clamping after each tap, not once at the
      // end, matters because a later tap may pull a saturated value back.
      y = std::clamp(y + ((taps.gain[k] * x) >> 16), -32768, 32767);
    }
  }
  return v;
}

Values Noise(size_t n, int amplitude, unsigned seed) {
  // The same size, amplitude and seed give the same values on each call. Tests that build two
  // projects and compare them later depend on this.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> d(-amplitude, amplitude);
  Values v(n);
  for (int& x : v) x = d(gen);
  return v;
}

}  // namespace

class ReverbFilterTest : public EffectTest {
 protected:
  ProjektInfo* MakeNoise(int32_t frames, bool stereo, int bits, int32_t rate, int amplitude, bool hd = false) {
    ProjektBuilder b("noise");
    b.Tracks(1).Length(frames).Bits(bits).Rate(rate).Folder(hd ? TempDir() : "/tmp/");
    if (hd) b.Hd();  // sets the storage mode whole: before the stereo bit
    if (stereo) b.Stereo();
    ProjektInfo* p = b.Make();
    SampleInfo* t = GetTrack(p, 0);
    // The value count comes from the track, not from the frames argument, and the seed stays fixed
    // at 7.
    sample_values::Fill(t, Noise(static_cast<size_t>(t->si_Length), amplitude, 7));
    return p;
  }
};

TEST_F(ReverbFilterTest, TapsCountTheChannelsOnce) {
  const ReverbTaps mono = ReverbTapsFor(1, 44100, 80, 100, 100);
  // At 44100 Hz, 4410 values are 100 ms and 6615 are 150 ms. The third delay is 8378, one below
  // the 8379 that 190 ms would be, so an exact match also pins the rounding.
  EXPECT_EQ(mono.delay, (std::array<int32_t, 5>{4410, 6615, 8378, 10583, 14552}));
  EXPECT_EQ(mono.gain, (std::array<int32_t, 5>{24000, -20000, 12800, -7200, 5600}));
  const ReverbTaps stereo = ReverbTapsFor(2, 44100, 80, 100, 100);
  // Stereo values are interleaved, so a delay counted in values doubles. It also stays even, which
  // keeps each echo in the channel it came from.
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(stereo.delay[k], 2 * mono.delay[k]) << k;
  EXPECT_EQ(ReverbTapsFor(1, 44100, 0, 100, 100).gain, (std::array<int32_t, 5>{}));
}

TEST_F(ReverbFilterTest, ReverbEqualsPlainCodeMonoStereoAndHd) {
  TheSettings.HallAnteil = 100;
  TheSettings.HallDecay = 50;
  TheSettings.HallRaum = 20;
  for (bool stereo : {false, true})
    for (bool hd : {false, true}) {
      ProjektInfo* p = MakeNoise(30000, stereo, 16, 22050, 20000, hd);
      SampleInfo* t = GetTrack(p, 0);
      const int ch = stereo ? 2 : 1;
      const Values before = sample_values::Read(t);
      // Select counts frames while PlainReverb counts values, hence the factor ch below: in
      // stereo, frames 1000 to 25000 are values 2000 to 50000.
      Select(p, 1000, 25000);
      ASSERT_EQ(ApplyReverbEffect(p), 1);
      // Amount, decay and room must repeat the three settings made at the top of the test, in this
      // order.
      const ReverbTaps taps = ReverbTapsFor(ch, 22050, 100, 50, 20);
      EXPECT_EQ(sample_values::Read(t), PlainReverb(before, 1000 * ch, 25000 * ch, taps)) << stereo << hd;
      // Without this check, an effect and a reference that both did nothing would pass.
      EXPECT_NE(sample_values::Read(t), before);
      DeleteAllProjekts();
    }
}

TEST_F(ReverbFilterTest, ReverbAmountZeroAndTooShortLeaveTheData) {
  ProjektInfo* p = MakeNoise(20000, false, 16, 44100, 10000);
  SampleInfo* t = GetTrack(p, 0);
  const Values before = sample_values::Read(t);
  Select(p, 0, 20000);
  TheSettings.HallAnteil = 0;
  // Amount 0 counts as a successful run, not a refusal.
  ASSERT_EQ(ApplyReverbEffect(p), 1);
  EXPECT_EQ(sample_values::Read(t), before);
  // Early 300 ms, room 300 %: the last tap lies past the track's end.
  TheSettings.HallAnteil = 80;
  TheSettings.HallRaum = 300;
  TheSettings.HallDecay = 300;
  Select(p, 10000, 20000);
  ApplyReverbEffect(p);
  // Exactly one message also shows that the earlier run with amount 0 said nothing.
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].id, 61353);
  EXPECT_EQ(sample_values::Read(t), before);
}

TEST_F(ReverbFilterTest, ReverbRefusesEightBitAndEmptySelection) {
  ProjektInfo* p = MakeNoise(1000, false, 8, 44100, 100);
  Select(p, 0, 500);
  EXPECT_EQ(ApplyReverbEffect(p), 0);
  ProjektInfo* q = MakeNoise(1000, false, 16, 44100, 100);
  Select(q, 5, 5);
  EXPECT_EQ(ApplyReverbEffect(q), 0);
  // One message for each refusal: the 8-bit track and the selection whose ends are both 5.
  EXPECT_EQ(ui->shown.size(), 2u);
}

// A float track gets the filters at its own scale: what a 16-bit track of
// the same values gets, less the integer rounding. The reverb, whose taps
// feed one another and hold only by saturating 16-bit values, refuses a
// float project before its undo copy, with the 16-bit message.
TEST_F(ReverbFilterTest, FloatTracksAreFilteredAtTheirOwnScaleAndRefusedByTheReverb) {
  // PassSelect is a sum of bits: 1 low-pass, 2 band-pass, 4 high-pass. 7 runs all three, which is
  // where the tolerance of 3 below comes from.
  TheSettings.PassSelect = 7;
  TheSettings.LowPassCenter = 5000;
  TheSettings.HighPassCenter = 100;
  TheSettings.BandPassCenter = 1000;
  TheSettings.BandPassWidth = 300;
  ProjektInfo* ints = MakeNoise(30000, true, 16, 22050, 6000);
  ProjektInfo* floats = MakeNoise(30000, true, 24, 22050, 6000);
  ASSERT_EQ(GetTrack(floats, 0)->si_BytesPerSample, 4);
  const Values before = sample_values::Read(GetTrack(floats, 0));
  Select(ints, 1000, 25000);
  Select(floats, 1000, 25000);
  ASSERT_EQ(ApplySimpleFilter(ints), 1);
  ASSERT_EQ(ApplySimpleFilter(floats), 1);
  const Values want = sample_values::Read(GetTrack(ints, 0));
  const Values got = sample_values::Read(GetTrack(floats, 0));
  EXPECT_NE(got, before);
  int worst = 0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
  EXPECT_LE(worst, 3);  // three filters, each truncating its 16-bit output

  // The filters have changed the track, so the noise is put back for the comparison after the
  // refusal. The change counter is read only after this, so it measures the reverb alone.
  sample_values::Fill(GetTrack(floats, 0), before);
  const int32_t changes = floats->pi_Changes;
  ui->shown.clear();
  EXPECT_EQ(RunReverbEffect(floats), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61417});
  EXPECT_EQ(sample_values::Read(GetTrack(floats, 0)), before);
  EXPECT_EQ(floats->pi_Changes, changes);
  EXPECT_EQ(GetUndoBackup(), nullptr);
}

TEST_F(ReverbFilterTest, ResonanceEqualsPlainCodeAndPassSelectZeroChangesNothing) {
  const ResonanceCoefficients c = ResonanceFor(1000, 100, 44100);
  // Pi is cut to nine decimals on purpose of the comparison: EXPECT_DOUBLE_EQ allows only a few
  // last-place steps, and a full-precision pi would shift the result by about 2e-12.
  EXPECT_DOUBLE_EQ(c.c3, std::exp(-2 * 3.141592654 * 100 / 44100));
  ProjektInfo* p = MakeNoise(5000, true, 16, 44100, 8000);
  SampleInfo* t = GetTrack(p, 0);
  const Values before = sample_values::Read(t);
  Select(p, 100, 4000);
  TheSettings.PassSelect = 0;
  ASSERT_EQ(ApplySimpleFilter(p), 1);
  EXPECT_EQ(sample_values::Read(t), before);

  TheSettings.PassSelect = 2;
  TheSettings.BandPassCenter = 1000;
  TheSettings.BandPassWidth = 100;
  ASSERT_EQ(ApplySimpleFilter(p), 1);
  Values expect = before;
  // Each channel has its own two past outputs, starting from zero at the selection's start and not
  // from the values before it.
  double y1[2] = {0, 0}, y2[2] = {0, 0};
  for (int32_t i = 200; i < 8000; ++i) {
    const int k = i % 2;
    const double y = c.c1 * before[static_cast<size_t>(i)] - c.c3 * y2[k] - c.c2 * y1[k];
    // y1 must move to y2 before it is overwritten. The history keeps the unclamped, unrounded y;
    // only the stored value is clamped and cut toward zero, so -3.7 is stored as -3.
    y2[k] = y1[k];
    y1[k] = y;
    expect[static_cast<size_t>(i)] = static_cast<int>(std::clamp(y, -32768.0, 32767.0));
  }
  EXPECT_EQ(sample_values::Read(t), expect);
}

TEST_F(ReverbFilterTest, EditsAreHeldToTheFaders) {
  TheSettings.LowPassCenter = -5;
  TheSettings.HighPassCenter = 99999;
  TheSettings.BandPassWidth = 0;
  ClampFilterSettings();
  EXPECT_EQ(TheSettings.LowPassCenter, 0);
  EXPECT_EQ(TheSettings.HighPassCenter, 20000);
  // A width of 0 would make the c3 expression tested above exp(0) = 1, a resonance that does not
  // die away.
  EXPECT_EQ(TheSettings.BandPassWidth, 1);
}

// Low- and high-pass against `sox -D lowpass -1 fc` / `highpass -1 fc`:
// within one step of the track's width (sox rounds, the track truncates).
TEST_F(ReverbFilterTest, OnePoleFiltersMatchSox) {
  if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing";
  const std::string dir = TempDir();
  struct Case {
    int bits;
    bool stereo;
    int32_t rate;
  };
  for (const Case& c : {Case{16, false, 44100}, Case{16, true, 48000}, Case{8, true, 44100}, Case{8, false, 48000}})
    for (bool high : {false, true})
      for (int fc : {100, 1, 10000}) {
        // A one-pole high-pass can at most double a peak, so 60 and 12000 stay below 127 and 32767
        // and clipping cannot hide a difference.
        ProjektInfo* p = MakeNoise(4000, c.stereo, c.bits, c.rate, c.bits == 8 ? 60 : 12000);
        SampleInfo* t = GetTrack(p, 0);
        const Values before = sample_values::Read(t);
        const std::string in = dir + "in.raw", out = dir + "out.raw";
        {
          // The stream lives in a block of its own so that it is flushed and closed before sox
          // opens the file.
          std::ofstream f(in, std::ios::binary);
          for (int x : before) {
            if (c.bits == 8) {
              f.put(static_cast<char>(x));
            } else {
              // Low byte first, to match sox's -L: -2 becomes 0xFFFE and is written as FE, FF.
              const auto u = static_cast<uint16_t>(static_cast<int16_t>(x));
              f.put(static_cast<char>(u & 0xFF));
              f.put(static_cast<char>(u >> 8));
            }
          }
        }
        const std::string fmt = "-t raw -r " + std::to_string(c.rate) + " -e signed -b " + std::to_string(c.bits) +
                                " -c " + (c.stereo ? "2" : "1") + " -L ";
        // -D turns off dither, whose noise would otherwise blur a comparison held to one step. Raw
        // files have no header, so the format is given for input and output alike.
        const std::string cmd = "sox -D " + fmt + in + " " + fmt + out + (high ? " highpass -1 " : " lowpass -1 ") +
                                std::to_string(fc) + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Values ref;
        std::ifstream f(out, std::ios::binary);
        for (size_t i = 0; i < before.size(); ++i) {
          if (c.bits == 8) {
            ref.push_back(static_cast<int8_t>(f.get()));
          } else {
            // Two declarators are evaluated in order, so lo is the first byte. Both get() calls
            // inside one | expression would have no fixed order.
            const int lo = f.get(), hi = f.get();
            ref.push_back(static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))));
          }
        }
        // The whole track is selected so that both filters start on the same first value.
        Select(p, 0, 4000);
        TheSettings.PassSelect = high ? 4 : 1;
        (high ? TheSettings.HighPassCenter : TheSettings.LowPassCenter) = fc;
        ASSERT_EQ(ApplySimpleFilter(p), 1);
        const Values after = sample_values::Read(t);
        int worst = 0;
        for (size_t i = 0; i < after.size(); ++i) worst = std::max(worst, std::abs(after[i] - ref[i]));
        EXPECT_LE(worst, 1) << c.bits << " " << c.stereo << " " << c.rate << " " << high << " " << fc;
        EXPECT_NE(after, before);
        DeleteAllProjekts();
      }
}

// An HD project of more pages than the cache holds: each effect leaves it
// equal to its RAM copy treated the same.
TEST_F(ReverbFilterTest, HdLargerThanTheCacheEqualsItsRamCopy) {
  const int32_t frames = 200000;  // 800 000 bytes: 25 pages
  ProjektInfo* ram = MakeNoise(frames, true, 16, 44100, 12000);
  ProjektInfo* hd = MakeNoise(frames, true, 16, 44100, 12000, true);
  ASSERT_TRUE(ram && hd);
  ASSERT_EQ(sample_values::Read(GetTrack(hd, 0)), sample_values::Read(GetTrack(ram, 0)));
  // The limit drops only after both tracks are filled and compared. With 8 of 25 pages allowed,
  // the effects cannot keep the HD track in memory whole.
  TheSampleBase->sb_PageLimit = 8;
  TheSettings.PassSelect = 7;
  TheDsp7Settings().dsp7_Delay = 400;
  for (ProjektInfo* p : {hd, ram}) {
    Select(p, 1234, 190001);
    ASSERT_EQ(ApplyReverbEffect(p), 1);
    ASSERT_EQ(ApplySimpleFilter(p), 1);
    ASSERT_EQ(ApplyDSP7Reverb(p), 1);
    EXPECT_LE(TheSampleBase->sb_Pages.count, 8 + 2);
  }
  EXPECT_EQ(sample_values::Read(GetTrack(hd, 0)), sample_values::Read(GetTrack(ram, 0)));
}
