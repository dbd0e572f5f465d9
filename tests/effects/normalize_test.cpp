// Normalize and Switch Channels against plain per-value references: the
// peak over exactly the span, the scaling (sox's "vol F" within 1 LSB), the
// overview after it, the copy, the dialog's runner and rules, the objects'
// volumes, the abort, and an HD project larger than the page cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effects/normalize.h"
#include "effects/services/dialogs.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "model/store/overview.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "tests/model/projekt_fixture.h"
#include "tests/support/aborting_ui.h"

namespace {

using Values = std::vector<double>;

// Writes as many values as v holds, starting at value at. The caller must keep at + v.size()
// within the track. Each value passes through a float, which holds whole numbers up to 2^24
// exactly, enough for the 24-bit range.
void Fill(SampleInfo* t, const Values& v, int32_t at = 0) {
  VPointer* vp = CreateVPointer(t, at, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (double x : v) WriteSample(vp, static_cast<float>(x));
  FreeVPointer(vp, "TEST", __LINE__);
}

// Both at and n count values, so callers with a stereo track multiply frames by two, as the copy
// test does with 2 * 4321.
Values Read(SampleInfo* t, int32_t at = 0, int32_t n = -1) {
  if (n < 0) n = t->si_Length - at;
  Values out;
  VPointer* vp = CreateVPointer(t, at, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < n; ++i) out.push_back(ReadSample(vp));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

// Deterministic values in [-amplitude, amplitude].
Values Noise(size_t n, uint32_t seed, double amplitude) {
  Values v(n);
  for (double& x : v) {
    // The unsigned product wraps modulo 2^32, which is well defined, so a seed gives the same
    // values on every platform.
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits are mapped to -1 to 1: 0 gives -amplitude and 16777215 gives +amplitude.
    // The fraction is cut so that integer tracks can store the value exactly and comparisons after
    // a read can be strict.
    x = std::trunc((static_cast<double>(seed >> 8) / 16777215.0 * 2.0 - 1.0) * amplitude);
  }
  return v;
}

// Plays the user in the normalize dialog: the test sets the answer beforehand and afterwards looks
// at what the runner had filled in.
class ScriptedNormalizeDialog final : public EffectNormalizeDialog {
 public:
  bool ok = true;
  float percent = 100.0f;
  int createCopy = 0;
  NormalizeDialogRecord seen;
  int runs = 0;
  bool RunNormalize(NormalizeDialogRecord& r) override {
    ++runs;
    seen = r;
    // The answer is written into the record even when ok is false. This lets a test show that the
    // runner ignores a cancelled dialog's values.
    r.percent = percent;
    r.createCopy = createCopy;
    return ok;
  }
};

class NormalizeTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    Service<EffectNormalizeDialog>::Install(&dialog);
  }
  ProjektInfo* Make(int bits, bool stereo, int32_t frames, int tracks = 1, uint32_t mode = MEM_RAM,
                    const std::string& name = "P.RAP") {
    ProjektBuilder b(name);
    // HD projects go to the test's own temporary folder, since their samples live in files on
    // disk.
    b.Bits(bits).Length(frames).Tracks(tracks).Storage(mode).Folder(mode & MEM_HD ? TempDir() : "/tmp/");
    if (stereo) b.Stereo();
    ProjektInfo* p = b.Make();
    EXPECT_NE(p, nullptr);
    return p;
  }
  // Sets the selection in frames, with b exclusive. The fields are written directly, so an empty
  // selection such as 5, 5 can be set up too.
  static void Select(ProjektInfo* p, int32_t a, int32_t b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
  }
  ScriptedNormalizeDialog dialog;
};

// The reference for the peak search: it looks at every value and uses no overview. The span counts
// values with to exclusive. Each magnitude is capped at max, so -32768 counts as 32767 in a 16-bit
// track. An empty span gives 0.
double PlainPeak(const Values& v, size_t from, size_t to, double max) {
  double m = 0;
  for (size_t i = from; i < to && i < v.size(); ++i) m = std::max(m, std::min(std::fabs(v[i]), max));
  return m;
}

TEST_F(NormalizeTest, PeakCoversExactlyTheSpanWhateverItsBlocks) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo ? "stereo" : "mono");
    const int c = stereo ? 2 : 1;
    const int32_t frames = 3000;
    ProjektInfo* p = Make(16, stereo, frames);
    Values v = Noise(static_cast<size_t>(frames * c), 7, 3000);
    // Spikes in every block, so that a block read past either end shows.
    for (size_t i = 37; i < v.size(); i += 97) v[i] = 5000.0 + static_cast<double>(i);
    Fill(GetTrack(p, 0), v);
    // A selection of 100 frames in the middle of a block, with a spike just
    // outside it on either side in its head and tail blocks.
    const std::vector<std::pair<int32_t, int32_t>> spans = {
        {200, 300}, {0, 1}, {0, frames}, {64, 128}, {127, 129}, {1000, 2049}, {2999, 3000}, {5, 6}};
    for (auto [a, b] : spans)
      EXPECT_EQ(GetRangePeak(p, a, b), static_cast<int32_t>(PlainPeak(v, size_t(a) * c, size_t(b) * c, 32767)))
          << a << ".." << b;
    uint32_t seed = 3;
    for (int k = 0; k < 60; ++k) {
      seed = seed * 1664525u + 1013904223u;
      const int32_t a = static_cast<int32_t>(seed % frames);
      seed = seed * 1664525u + 1013904223u;
      // Since a is at most frames - 1, the divisor is at least 1, and b falls between a + 1 and
      // frames. The spans are thus never empty and can reach the very end.
      const int32_t b = a + 1 + static_cast<int32_t>(seed % (frames - a));
      ASSERT_EQ(GetRangePeak(p, a, b), static_cast<int32_t>(PlainPeak(v, size_t(a) * c, size_t(b) * c, 32767)))
          << a << ".." << b;
    }
  }
}

// sox -D in out vol F: every value times F, rounded; ours truncates, so
// within 1 LSB; clipped at the bounds, float unclipped.
TEST_F(NormalizeTest, ScalingEqualsVolOfTheFactorWithinOneLsbOnEveryWidthAndLayout) {
  struct Row {
    int bits;
    bool stereo;
    double amplitude;
    float percent;
  };
  // The rows above 100 % push the peak past full scale. On the 8-bit track this tests the
  // clipping, and on the 24-bit one that values beyond the bounds are kept.
  for (const Row& r : {Row{16, false, 12000, 100}, Row{16, true, 9000, 75}, Row{8, false, 40, 100},
                       Row{8, true, 50, 200}, Row{24, false, 1e6, 100}, Row{24, true, 3e6, 350}}) {
    SCOPED_TRACE(testing::Message() << r.bits << (r.stereo ? " stereo " : " mono ") << r.percent);
    const int c = r.stereo ? 2 : 1;
    // Neither end is a multiple of 128 values, so the scaling has to start and stop inside an
    // overview block.
    const int32_t frames = 20000, a = 333, b = 17777;
    ProjektInfo* p = Make(r.bits, r.stereo, frames);
    const Values v = Noise(size_t(frames) * c, 11, r.amplitude);
    Fill(GetTrack(p, 0), v);
    Select(p, a, b);
    TheSettings.NormFaktor = r.percent;
    const int32_t peak = GetRangePeak(p, a, b);
    ASSERT_GT(peak, 0);
    ASSERT_EQ(NormalizeRange(p, peak), 1);
    const double max = GetTrack(p, 0)->si_Max, min = GetTrack(p, 0)->si_Min;
    // The factor brings the peak to the wanted percentage of full scale. At 100 % a 16-bit peak of
    // 12000 gives 32767 / 12000, about 2.73.
    const double f = r.percent * 0.01 * max / peak;
    const Values got = Read(GetTrack(p, 0));
    for (size_t i = 0; i < got.size(); ++i) {
      const bool inside = i >= size_t(a) * c && i < size_t(b) * c;
      double want = inside ? std::round(v[i] * f) : v[i];
      // Integer tracks are expected to clip at si_Min and si_Max. The float track is left out and
      // gets a tolerance that grows with the value, as its error is relative.
      if (r.bits != 24) want = std::clamp(want, min, max);
      ASSERT_NEAR(got[i], want, r.bits == 24 ? std::fabs(want) * 1e-6 + 1 : 1.0) << i;
    }
    EXPECT_EQ(p->pi_Changes, 1);
  }
}

TEST_F(NormalizeTest, FullScalePeakAtHundredLeavesDataAndDoublingAHalfPeakDoesNotClip) {
  ProjektInfo* p = Make(16, false, 300);
  Values v = Noise(300, 5, 16383);
  v[10] = 32767;
  Fill(GetTrack(p, 0), v);
  Select(p, 0, 300);
  TheSettings.NormFaktor = 100;
  // Peak and full scale are equal here, so the factor is exactly 1 and the data must come back
  // unchanged, without even a rounding step.
  ASSERT_EQ(NormalizeRange(p, 32767), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), v);
  // A peak of half full scale at 100 %: every value doubles, none clips.
  v[10] = 16383;
  Fill(GetTrack(p, 0), v);
  ASSERT_EQ(NormalizeRange(p, GetRangePeak(p, 0, 300)), 1);
  const Values got = Read(GetTrack(p, 0));
  // The factor is 32767 / 16383, slightly over 2. The reference multiplies first and then divides,
  // so that the peak itself gives exactly 32767 and does not end up one lower through rounding.
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(got[i], std::trunc(v[i] * 32767.0 / 16383.0)) << i;
  EXPECT_EQ(got[10], 32767);
}

// After scaling, the overview holds what it would hold rebuilt from the
// data: the partial blocks at both ends are recomputed, so a next peak
// search over a span inside them finds the scaled values.
TEST_F(NormalizeTest, OverviewAfterScalingMatchesTheDataAtBothPartialBlocks) {
  const int32_t frames = 40000;
  ProjektInfo* p = Make(16, true, frames);
  SampleInfo* t = GetTrack(p, 0);
  Values v = Noise(size_t(frames) * 2, 9, 10000);
  // Index 1997 lies three values before the span's start at 2000, and both fall into block 15
  // (1920 to 2047). The other spike, at 60005, shares block 468 with the span's end at 60000.
  v[2 * 1000 - 3] = 20000;  // in the head block, outside the span
  v[2 * 30000 + 5] = 21000;  // in the tail block, outside
  Fill(t, v);
  CalcGraphicData(t->si_Overview, 0, t->si_Overview->si_Length, 0);
  Select(p, 1000, 30000);
  // At 50 % the span's peak lands near 16383, below both spikes. They must therefore remain the
  // peaks of their blocks, which a block computed from the scaled part alone would lose.
  TheSettings.NormFaktor = 50;
  ASSERT_EQ(NormalizeRange(p, GetRangePeak(p, 1000, 30000)), 1);
  // Both levels must be read before the rebuild below overwrites them.
  const Values level1 = Read(t->si_Overview), level2 = Read(t->si_Overview->si_Overview);
  CalcGraphicData(t, 0, t->si_Length, 0);
  // The second level is derived from the first, so it has to be rebuilt after it.
  CalcGraphicData(t->si_Overview, 0, t->si_Overview->si_Length, 0);
  const Values fresh1 = Read(t->si_Overview), fresh2 = Read(t->si_Overview->si_Overview);
  // One step is allowed because scaling a stored peak and taking the peak of scaled values can
  // round differently. The blocks at the two ends are compared exactly, since they are recomputed
  // from the data.
  for (size_t i = 0; i < fresh1.size(); ++i) ASSERT_NEAR(level1[i], fresh1[i], 1) << i;
  EXPECT_EQ(level1[2 * 1000 / 128], fresh1[2 * 1000 / 128]);
  EXPECT_EQ(level1[2 * 30000 / 128], fresh1[2 * 30000 / 128]);
  for (size_t i = 0; i < fresh2.size(); ++i) ASSERT_NEAR(level2[i], fresh2[i], 1) << i;
  // The spikes outside the span stay the head and tail blocks' peaks.
  EXPECT_EQ(level1[(2 * 1000 - 3) / 128], 20000);
}

TEST_F(NormalizeTest, CopyScalesIntoTheTargetAndLeavesTheSource) {
  ProjektInfo* p = Make(16, true, 5000);
  const Values v = Noise(10000, 13, 8000);
  Fill(GetTrack(p, 0), v);
  ProjektInfo* q = Make(16, true, 9000, 1, MEM_RAM, "Q.RAP");
  TheSettings.NormFaktor = 100;
  // The caller measures the peak on the source and passes it in; the copy only applies it.
  const int32_t peak = GetRangePeak(p, 100, 4100);
  ASSERT_EQ(NormalizeRangeTo(p, q, 100, 4100, 4321, peak), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), v);
  const Values got = Read(GetTrack(q, 0), 2 * 4321, 2 * 4000);
  const double f = 32767.0 / peak;
  // The source span starts at frame 100, which is value 200, while got begins at the target
  // position. Frames 100 to 4100 land at 4321 to 8321.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], std::round(v[200 + i] * f), 1) << i;
  EXPECT_NEAR(GetRangePeak(q, 4321, 8321), 32767, 1);
  EXPECT_EQ(NormalizeRangeTo(p, q, 7, 7, 0, peak), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61266});
}

TEST_F(NormalizeTest, DialogRunnerFindsThePeakAndKeepsWhatOkLeaves) {
  ProjektInfo* p = Make(16, false, 1000);
  Values v(1000, 0.0);
  // The only sound is negative, so the peak of 12000 shows that magnitudes are compared.
  v[500] = -12000;
  Fill(GetTrack(p, 0), v);
  Select(p, 100, 900);
  TheSettings.NormFaktor = 90;
  // Bit 0 of the flags holds the "create copy" choice. With all bits set the dialog is offered 1,
  // and answering 0 clears that bit alone, leaving 0xFFFFFFFE.
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
  dialog.percent = 75;
  dialog.createCopy = 0;
  ASSERT_EQ(RunNormalizeDialog(p, nullptr), 1);
  EXPECT_EQ(NormalizePeak, 12000);
  EXPECT_FLOAT_EQ(dialog.seen.percent, 90);
  EXPECT_EQ(dialog.seen.createCopy, 1);
  EXPECT_EQ(dialog.seen.fullScale, 32767);
  EXPECT_FLOAT_EQ(TheSettings.NormFaktor, 75);
  EXPECT_EQ(TheSettings.UndoFunctionFlags, 0xFFFFFFFEu);
  // Cancel keeps the settings.
  dialog.ok = false;
  dialog.percent = 10;
  EXPECT_EQ(RunNormalizeDialog(p, nullptr), 0);
  EXPECT_FLOAT_EQ(TheSettings.NormFaktor, 75);
  // Silence: message 265 before any dialog.
  Select(p, 0, 400);
  const int runs = dialog.runs;
  EXPECT_EQ(RunNormalizeDialog(p, nullptr), 0);
  EXPECT_EQ(dialog.runs, runs);
  EXPECT_EQ(ui->Ids(), std::vector<int>{265});
  // An empty selection is refused by the processor.
  Select(p, 5, 5);
  EXPECT_EQ(NormalizeRange(p, 1000), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{265, 61266}));
}

TEST(NormalizeDialogRecordTest, LevelPercentAndDifferenceFollowEachOther) {
  NormalizeDialogRecord r;
  r.peak = 16384;
  r.fullScale = 32767;
  r.percent = 100;
  EXPECT_EQ(r.LevelText(), "   0");
  // The difference is the gain that the percentage means for this peak: 20 * log10(32767 / 16384)
  // is 6.020 dB at 100 %. A level of -6 dB is 10^(-6/20), or 50.1187 %, which leaves 0.020 dB.
  EXPECT_EQ(r.DifferenceText(), "+6.020 dB");
  ASSERT_TRUE(r.SetLevelText("-6"));
  EXPECT_NEAR(r.percent, 50.118723, 1e-4);
  EXPECT_EQ(r.PercentText("%4.2lf"), "50.12");
  EXPECT_EQ(r.DifferenceText(), "+0.020 dB");
  EXPECT_EQ(r.FaderValue(), 50);
  r.percent = 0;
  // Zero percent has no finite level in decibels, so the text stops at -90 dB.
  EXPECT_EQ(r.DifferenceText(), "-90 dB");
  EXPECT_FALSE(r.SetPercentText("abc"));
  EXPECT_TRUE(r.SetPercentText("400.0000001"));  // only 10 characters are read
  EXPECT_TRUE(r.Valid());
  // The upper limit is 400: a value above it is invalid, while the fader still shows 400.
  r.percent = 400.5f;
  EXPECT_FALSE(r.Valid());
  EXPECT_EQ(r.FaderValue(), 400);
}

TEST_F(NormalizeTest, ObjectVolumesFollowThePeakOfAllSelectedObjects) {
  ProjektInfo* a = Make(16, false, 1000, 1, MEM_RAM, "A.RAP");
  ProjektInfo* b = Make(16, false, 1000, 1, MEM_RAM, "B.RAP");
  Values va(1000, 100.0), vb(1000, 100.0);
  va[300] = 8000;
  vb[700] = -16000;
  Fill(GetTrack(a, 0), va);
  Fill(GetTrack(b, 0), vb);
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  // Puts an object over all 1000 frames of src at the start of the given track and selects it. The
  // raw pointer is returned so that the test can read the volume after the object has gone into
  // the track.
  auto place = [&](int track, ProjektInfo* src) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(GetTrack(src, 0));
    o->ple_StartSample = 0;
    o->ple_EndSample = 1000;
    o->ple_Position = 0;
    o->ple_EndPosition = 1000;
    o->ple_Flags |= PLE_SELECTED;
    InsertObjectSorted(o, GetTrack(vip, track));
    return o;
  };
  PlayListEntry* oa = place(0, a);
  PlayListEntry* ob = place(1, b);
  const int32_t levels = vip->pi_UndoList.count;
  EXPECT_EQ(GetSelectedObjectsPeak(vip), 16000);
  ASSERT_EQ(NormalizeObjectsVirtual(vip), 1);
  // Both objects get the same volume, set by the louder one, so their balance of 8000 to 16000 is
  // kept. The value equals 32767 / 16000 * 65535 with the fraction cut.
  EXPECT_EQ(oa->ple_Volume, 134211u);
  EXPECT_EQ(ob->ple_Volume, 134211u);
  // A run over several objects adds one undo step in all, and none when undo is switched off.
  EXPECT_EQ(vip->pi_UndoList.count, levels + (TheSettings.UndoLevels > 0 ? 1 : 0));
  // Nothing selected: nothing changes.
  oa->ple_Flags &= ~PLE_SELECTED;
  ob->ple_Flags &= ~PLE_SELECTED;
  EXPECT_EQ(NormalizeObjectsVirtual(vip), 0);
  EXPECT_EQ(oa->ple_Volume, 134211u);
}

// sox in out remix 2 1 exchanges the channels: exactly, over [10, 20) only.
TEST_F(NormalizeTest, SwitchChannelsExchangesExactlyTheFramesOfTheSpan) {
  for (int bits : {8, 16, 24})
    for (bool interleaved : {true, false}) {
      SCOPED_TRACE(testing::Message() << bits << (interleaved ? " interleaved" : " two tracks"));
      const int32_t frames = 40;
      ProjektInfo* p = interleaved ? Make(bits, true, frames) : Make(bits, false, frames, 2);
      const double amp = bits == 8 ? 120 : bits == 16 ? 30000 : 8e6;
      // Different seeds make the two channels differ, as an exchange of equal channels would go
      // unnoticed.
      const Values l = Noise(frames, 1, amp), r = Noise(frames, 2, amp);
      Values want_l = l, want_r = r;
      for (int32_t f = 10; f < 20; ++f) std::swap(want_l[f], want_r[f]);
      if (interleaved) {
        Values both;
        for (int32_t f = 0; f < frames; ++f) both.insert(both.end(), {l[f], r[f]});
        Fill(GetTrack(p, 0), both);
      } else {
        Fill(GetTrack(p, 0), l);
        Fill(GetTrack(p, 1), r);
      }
      ASSERT_EQ(SwitchChannels(p, 10, 20), 1);
      if (interleaved) {
        const Values got = Read(GetTrack(p, 0));
        for (int32_t f = 0; f < frames; ++f) {
          ASSERT_EQ(got[2 * f], want_l[f]) << f;
          ASSERT_EQ(got[2 * f + 1], want_r[f]) << f;
        }
      } else {
        EXPECT_EQ(Read(GetTrack(p, 0)), want_l);
        EXPECT_EQ(Read(GetTrack(p, 1)), want_r);
        // Each track's overview follows its new data.
        EXPECT_EQ(Read(GetTrack(p, 0)->si_Overview)[0], PlainPeak(want_l, 0, frames, GetTrack(p, 0)->si_Max));
      }
      EXPECT_EQ(p->pi_Changes, 1);
      DeleteAllProjekts();
    }
}

TEST_F(NormalizeTest, SwitchChannelsRefusesMonoAndAnEmptySpanAndCountsNoChange) {
  ProjektInfo* mono = Make(16, false, 100);
  ProjektInfo* three = Make(16, false, 100, 3, MEM_RAM, "T.RAP");
  EXPECT_EQ(SwitchChannels(mono, 0, 50), 0);
  EXPECT_EQ(SwitchChannels(three, 0, 50), 0);
  // An empty span in a mono project gives the message for the span: the mono text is counted only
  // twice below, for the two calls before this one. So the span is checked first.
  EXPECT_EQ(SwitchChannels(mono, 7, 7), 0);
  EXPECT_EQ(SwitchChannels(nullptr, 0, 5), 0);
  EXPECT_EQ(ui->CountText("Cannot switch Channels in a mono project!"), 2);
  EXPECT_EQ(ui->Ids().back(), 61266);
  EXPECT_EQ(mono->pi_Changes, 0);
  EXPECT_EQ(three->pi_Changes, 0);
}

TEST_F(NormalizeTest, AnAbortedPassReportsFailure) {
  CancellingUi* u = UseUi<CancellingUi>(ui, 3);
  // On disk, so that the passes go page by page.
  ProjektInfo* p = Make(16, true, 100000, 1, MEM_HD, "A.HDP");
  Fill(GetTrack(p, 0), Values(200000, 1000.0));
  Select(p, 0, 100000);
  TheSettings.NormFaktor = 100;
  // The poll count is reset before each pass, because the preparation and the previous pass have
  // already moved it on.
  u->polls = 0;
  EXPECT_EQ(NormalizeRange(p, 1000), 0);
  // A pass that is cut short must still release the busy state, or it would remain set after the
  // failure.
  EXPECT_EQ(ActionBusy, 0);
  u->polls = 0;
  EXPECT_EQ(SwitchChannels(p, 0, 100000), 0);
  u->polls = 0;
  ProjektInfo* q = Make(16, true, 200000, 1, MEM_HD, "Q.HDP");
  EXPECT_EQ(NormalizeRangeTo(p, q, 0, 100000, 100000, 1000), 0);
}

// An HD project of more pages than the cache holds: normalized and switched
// it equals its RAM copy treated the same, and the cache keeps its limit.
TEST_F(NormalizeTest, HdProjectLargerThanTheCacheEqualsItsRamCopy) {
  const int32_t frames = 200000;  // 800 000 bytes: 25 pages
  ProjektInfo* hd = Make(16, true, frames, 1, MEM_HD, "H.HDP");
  ProjektInfo* ram = Make(16, true, frames, 1, MEM_RAM, "R.RAP");
  ASSERT_TRUE(hd && ram);
  // Six pages against the 25 that the data needs force pages out during each pass, so changed
  // pages must be written back and read again correctly.
  TheSampleBase->sb_PageLimit = 6;
  const Values v = Noise(size_t(frames) * 2, 21, 9000);
  Fill(GetTrack(hd, 0), v);
  Fill(GetTrack(ram, 0), v);
  TheSettings.NormFaktor = 95;
  for (ProjektInfo* p : {hd, ram}) {
    Select(p, 1234, 190001);
    ASSERT_EQ(NormalizeRange(p, GetRangePeak(p, 1234, 190001)), 1);
    ASSERT_EQ(SwitchChannels(p, 5000, 150000), 1);
    // Two pages above the limit are tolerated. A pass that kept its pages held would leave far
    // more behind.
    ASSERT_LE(TheSampleBase->sb_Pages.count, 6 + 2);
  }
  EXPECT_EQ(Read(GetTrack(hd, 0)), Read(GetTrack(ram, 0)));
  // The overviews are compared too, since the data could match while a block's peak had been
  // computed from a stale page.
  EXPECT_EQ(Read(GetTrack(hd, 0)->si_Overview), Read(GetTrack(ram, 0)->si_Overview));
}

}  // namespace
