// The destructive sample operations: each member's rule on 8- and 16-bit,
// mono and stereo tracks, the commands' guards, the overview chain, the
// abort, and the moves of the selection to zero crossings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "edit/install.h"
#include "edit/sample_commands.h"
#include "edit/sample_workers.h"
#include "edit/services/sample_dialogs.h"
#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "model/store/mixinto.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "tests/edit/sample_values.h"
#include "tests/model/projekt_fixture.h"
#include "tests/support/aborting_ui.h"

namespace {

using namespace sample_values;

// Both channels of a stereo track hold the same sequence (the second one
// negated where it can be, to tell them apart).
Values Interleave(const Values& left, const Values& right) {
  // Frame i lands at positions 2i and 2i + 1, so {1, 2} and {3, 4} give {1, 3, 2, 4}. The loop
  // runs over the left length, so right must hold at least as many values.
  Values out;
  for (size_t i = 0; i < left.size(); ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

// Fixture for the sample operations: it installs the edit modules on top of the project fixture,
// builds small projects of a chosen width and layout, and sets the selection directly, without
// going through a command.
class SampleOpsTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEdit();
    InstallSampleEdit();
    // The settings outlive a single test, so the undo flags are set here rather than taken as an
    // earlier test left them.
    TheSettings.UndoFlags = 0;
  }
  // The length is in frames: a stereo track of 4 frames holds 8 values. The null check has to be
  // an EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value;
  // after a failure the caller still goes on with the null pointer.
  ProjektInfo* Make(int bits, bool stereo, int32_t frames, int tracks = 1) {
    ProjektBuilder b("P.RAP");
    b.Bits(bits).Length(frames).Tracks(tracks).Folder("/tmp/");
    if (stereo) b.Stereo();
    ProjektInfo* p = b.Make();
    EXPECT_NE(p, nullptr);
    return p;
  }
  // The range is half open and counted in frames: 1 to 3 covers frames 1 and 2, and a equal to b
  // is an empty selection. Nothing is checked here, which lets tests set up ranges that the
  // operations must refuse.
  static void Select(ProjektInfo* p, int32_t a, int32_t b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
  }
};

// One row: the operation over the whole project of the input frames, what a
// channel holds afterwards.
struct Row {
  const char* name;
  std::function<int(ProjektInfo*)> run;
  Values in;
  Values out8, out16;  // empty: the same as for the other width
};

// Runs the table over both widths and both layouts. Stereo tracks get the same sequence in both
// channels, so a rule that mixed neighbouring channels or missed one of them would show in the
// comparison.
TEST_F(SampleOpsTest, EachMemberFollowsItsRuleOnEveryWidthAndLayout) {
  // The inputs sit at the edges of the rules. Doubling saturates: 100 becomes 127 in 8 bits but
  // 200 in 16. Halving rounds down, so -3 gives -2 and -1 stays -1. Inverting the minimum has no
  // exact result in the same width, so -128 becomes 127 in 8 bits, while 16 bits can hold 128.
  const std::vector<Row> rows = {
      {"amplitude * 2", [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, 1); }, {20000, -20000, 3, 100, -100},
       {127, -128, 6, 127, -128}, {32767, -32768, 6, 200, -200}},
      {"amplitude * 2, 8 bits", [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, 1); }, {100, -100, 3, -64},
       {127, -128, 6, -128}, {200, -200, 6, -128}},
      {"amplitude / 2", [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, -1); }, {-3, 3, -1, 100}, {-2, 1, -1, 50},
       {}},
      {"invert", [](ProjektInfo* p) { return InvertPhase(p, 3); }, {-128, 127, 5, 0}, {127, -127, -5, 0},
       {128, -127, -5, 0}},
      {"invert minimum", [](ProjektInfo* p) { return InvertPhase(p, 3); }, {-32768, 32767}, {}, {32767, -32767}},
      {"revert odd", [](ProjektInfo* p) { return ReverseRange(p); }, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {}},
      {"revert even", [](ProjektInfo* p) { return ReverseRange(p); }, {1, 2, 3, 4}, {4, 3, 2, 1}, {}},
  };
  for (const Row& row : rows)
    for (int bits : {8, 16})
      for (bool stereo : {false, true}) {
        SCOPED_TRACE(::testing::Message() << row.name << " bits " << bits << (stereo ? " stereo" : " mono"));
        // An empty column borrows the other width's result. A new row may leave one column empty
        // only if both widths really give the same values.
        const Values& expect = bits == 8 ? (row.out8.empty() ? row.out16 : row.out8)
                                         : (row.out16.empty() ? row.out8 : row.out16);
        // This row has no 8-bit column, and the borrowed 32767 cannot occur in an 8-bit track, so
        // the combination is left out.
        if (bits == 8 && row.name == std::string("invert minimum")) continue;
        ProjektInfo* p = Make(bits, stereo, static_cast<int32_t>(row.in.size()));
        SampleInfo* t = GetTrack(p, 0);
        Values in = row.in;
        // Brings the 16-bit inputs into the 8-bit range before they are written: 20000 is stored
        // as 127, and it is that value the operation then doubles and holds at 127.
        if (bits == 8)
          for (int& v : in) v = std::clamp(v, -128, 127);
        Fill(t, stereo ? Interleave(in, in) : in);
        Select(p, 0, p->pi_Size);
        ASSERT_EQ(row.run(p), 1);
        const Values& want = expect;
        EXPECT_EQ(Read(t), stereo ? Interleave(want, want) : want);
        EXPECT_GT(p->pi_Changes, 0);
        DeleteAllProjekts();
      }
}

// The difference is taken from the value stored just before, and the first value, having none,
// becomes 0: {5, 7, 4} gives 0, 7 - 5 = 2 and 4 - 7 = -3.
TEST_F(SampleOpsTest, DifferentiateTakesConsecutiveStoredValuesOf16BitTracks) {
  ProjektInfo* p = Make(16, false, 3);
  Fill(GetTrack(p, 0), {5, 7, 4});
  Select(p, 0, 3);
  ASSERT_EQ(DifferentiateRange(p), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), (Values{0, 2, -3}));
  ProjektInfo* s = Make(16, true, 3);
  Fill(GetTrack(s, 0), Interleave({5, 7, 4}, {5, 7, 4}));
  Select(s, 0, 3);
  DifferentiateRange(s);
  // Stored order is 5 5 7 7 4 4, and the difference runs along that order, not along a channel.
  // The left values therefore carry the steps 2 and -3, while the right ones come out as 0.
  EXPECT_EQ(Read(GetTrack(s, 0)), (Values{0, 0, 2, 0, -3, 0}));
  ProjektInfo* b = Make(8, false, 3);
  Fill(GetTrack(b, 0), {5, 7, 4});
  Select(b, 0, 3);
  DifferentiateRange(b);
  // An 8-bit track is left as it was.
  EXPECT_EQ(Read(GetTrack(b, 0)), (Values{5, 7, 4}));
}

TEST_F(SampleOpsTest, EmptySelectionIsRefusedAndEmptyProjectIgnored) {
  ProjektInfo* p = Make(16, false, 4);
  Fill(GetTrack(p, 0), {1, 2, 3, 4});
  Select(p, 2, 2);
  EXPECT_EQ(ScaleAmplitudeByTwo(p, 1), 0);
  EXPECT_EQ(ReverseRange(p), 0);
  // Both refused calls show the same message, one per call, and the checks below make sure that
  // neither the values nor the change count moved.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61266, 61266}));
  EXPECT_EQ(Read(GetTrack(p, 0)), (Values{1, 2, 3, 4}));
  EXPECT_EQ(p->pi_Changes, 0);
}

// The mask has two readings. With mono tracks, bit 1 picks the first track and bit 2 the second,
// and the third is reached by neither. Within a stereo track, bit 1 is the left channel and bit 2
// the right.
TEST_F(SampleOpsTest, InvertPhaseMasksChooseTracksOrChannels) {
  ProjektInfo* lr = Make(16, false, 3, 3);
  for (int k = 0; k < 3; ++k) Fill(GetTrack(lr, k), {10, -20, 30});
  Select(lr, 0, 3);
  InvertPhase(lr, 2);
  EXPECT_EQ(Read(GetTrack(lr, 0)), (Values{10, -20, 30}));
  EXPECT_EQ(Read(GetTrack(lr, 1)), (Values{-10, 20, -30}));
  EXPECT_EQ(Read(GetTrack(lr, 2)), (Values{10, -20, 30}));
  InvertPhase(lr, 1);
  EXPECT_EQ(Read(GetTrack(lr, 0)), (Values{-10, 20, -30}));
  EXPECT_EQ(Read(GetTrack(lr, 2)), (Values{10, -20, 30}));

  ProjektInfo* st = Make(16, true, 3);
  Fill(GetTrack(st, 0), Interleave({1, 2, 3}, {4, 5, 6}));
  // Frame 0 is left outside the selection, so its values 1 and 4 must survive both calls.
  Select(st, 1, 3);
  InvertPhase(st, 2);
  EXPECT_EQ(Read(GetTrack(st, 0)), Interleave({1, 2, 3}, {4, -5, -6}));
  InvertPhase(st, 1);
  EXPECT_EQ(Read(GetTrack(st, 0)), Interleave({1, -2, -3}, {4, -5, -6}));
}

TEST_F(SampleOpsTest, RevertOfAMiddleSpanKeepsStereoFramesAcrossBlocks) {
  // Long enough for several blocks on both ends of the exchange.
  const int32_t n = 50001;
  ProjektInfo* p = Make(16, true, n);
  Values left(n), right(n);
  // The modulus keeps the values within 16 bits, and the negated right channel makes a swap of the
  // two channels visible.
  for (int32_t i = 0; i < n; ++i) {
    left[i] = i % 30000;
    right[i] = -(i % 30000);
  }
  Fill(GetTrack(p, 0), Interleave(left, right));
  // The span covers 49991 frames, an odd number, so the middle frame stays in place. The uneven
  // margins of 7 and 3 frames would expose a reversal around the centre of the whole track.
  Select(p, 7, n - 3);
  ReverseRange(p);
  std::reverse(left.begin() + 7, left.end() - 3);
  std::reverse(right.begin() + 7, right.end() - 3);
  const Values got = Read(GetTrack(p, 0)), want = Interleave(left, right);
  ASSERT_EQ(got.size(), want.size());
  // Compared value by value so that a failure stops at the first wrong position and names it,
  // instead of printing two vectors of 100002 values.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << i;
}

TEST_F(SampleOpsTest, HalvingAveragesPairsAndHalvesLengthRateAndPositions) {
  ProjektInfo* p = Make(16, false, 202);
  Fill(GetTrack(p, 0), {10, 11, -3, -4});
  AddCursor(p, 101);
  p->pi_Rate = 44100;
  Select(p, 2, 200);
  ASSERT_EQ(HalveSampleData(p), 1);
  // The quotient is cut towards zero: 21 / 2 gives 10 and -7 / 2 gives -3. The first pair lies
  // outside the selection of 2 to 200 and is averaged all the same, since halving works on the
  // whole project.
  EXPECT_EQ(Read(GetTrack(p, 0), 0, 2), (Values{10, -3}));
  EXPECT_EQ(p->pi_Size, 101);
  EXPECT_EQ(GetProjektRate(p), 22050);
  // Positions are halved with the fraction dropped, so the cursor at 101 moves to 50.
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Cursors.list)->ple_StartSample, 50);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 100);

  ProjektInfo* s = Make(8, true, 2);
  Fill(GetTrack(s, 0), Interleave({10, 11}, {-3, -4}));
  ASSERT_EQ(HalveSampleData(s), 1);
  // Pairs are formed within a channel. Averaging stored neighbours instead would mix left and
  // right and give (10 - 3) / 2 = 3.
  EXPECT_EQ(Read(GetTrack(s, 0), 0, 2), (Values{10, -3}));
}

// Old value k goes to position 2k + 1, and position 2k before it gets the mean of old values k - 1
// and k. The first value has no predecessor and is averaged with itself, so {10, 20} becomes {10,
// 10, 15, 20}.
TEST_F(SampleOpsTest, DoublingInterpolatesBackwardsAcrossBlocks) {
  for (bool stereo : {false, true}) {
    ProjektInfo* p = Make(16, stereo, 2);
    p->pi_Rate = 22050;
    Fill(GetTrack(p, 0), stereo ? Interleave({10, 20}, {-10, -20}) : Values{10, 20});
    Select(p, 0, 1);
    ASSERT_EQ(DoubleSampleData(p), 1);
    EXPECT_EQ(Read(GetTrack(p, 0)), stereo ? Interleave({10, 10, 15, 20}, {-10, -10, -15, -20})
                                           : (Values{10, 10, 15, 20}));
    EXPECT_EQ(p->pi_Size, 4);
    EXPECT_EQ(GetProjektRate(p), 44100);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, 2);
    DeleteAllProjekts();
  }
  // A ramp long enough to cross several blocks, read back from both ends.
  const int32_t n = 40000;
  ProjektInfo* p = Make(16, false, n);
  Values ramp(n);
  // Runs from -20000 to 19999, which fits 16 bits. Neighbours differ by one, so a value lost or
  // repeated at a block border shifts what follows and is found.
  for (int32_t i = 0; i < n; ++i) ramp[i] = i - 20000;
  Fill(GetTrack(p, 0), ramp);
  ASSERT_EQ(DoubleSampleData(p), 1);
  const Values got = Read(GetTrack(p, 0));
  ASSERT_EQ(got.size(), size_t{2 * n});
  // Starts at 1 because the mean needs the value before; the two-frame projects above cover
  // position 0. Sums here are odd and cut towards zero, so -20000 and -19999 give -19999.
  for (int32_t k = 1; k < n; ++k) {
    ASSERT_EQ(got[2 * k + 1], ramp[k]) << k;
    ASSERT_EQ(got[2 * k], (ramp[k - 1] + ramp[k]) / 2) << k;
  }
}

TEST_F(SampleOpsTest, DoublingRefusesALengthBeyondTheLargestAndAProjectObjectsPlay) {
  ProjektInfo* p = Make(16, false, 4);
  Fill(GetTrack(p, 0), {1, 2, 3, 4});
  // Only the length is asked before anything is done.
  p->pi_Size = (1 << 29) + 1;
  EXPECT_EQ(DoubleSampleData(p), 0);
  // The track still holds 4 values and only the project's size was raised, so the size is put back
  // before anything else relies on the two agreeing.
  p->pi_Size = 4;
  EXPECT_EQ(GetTrack(p, 0)->si_Length, 4);
  // A stereo track of 2^29 frames would hold 2^31 values doubled.
  ProjektInfo* s = Make(16, true, 4);
  s->pi_Size = 1 << 29;
  EXPECT_EQ(DoubleSampleData(s), 0);
  s->pi_Size = 4;
  // The track length counts values, not frames: 4 stereo frames are 8 values, unchanged by the
  // refusal.
  EXPECT_EQ(GetTrack(s, 0)->si_Length, 8);

  // A track with users blocks both resizing operations. The expected messages below follow the
  // order of the calls: 183 for the two excessive lengths, then 61258 for doubling and 61257 for
  // halving.
  GetTrack(p, 0)->si_Users = 1;
  EXPECT_EQ(DoubleSampleData(p), 0);
  EXPECT_EQ(HalveSampleData(p), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{183, 183, 61258, 61257}));
  GetTrack(p, 0)->si_Users = 0;
  EXPECT_EQ(Read(GetTrack(p, 0)), (Values{1, 2, 3, 4}));
}

// Stands in for the fade and echo dialogs and for the fade worker. A test sets ok, delay and decay
// beforehand as the user's answers, then reads back which spans were faded and which delay the
// echo command offered.
class ScriptedEffects final : public EditEffectDialogs, public EditEchoDialog {
 public:
  bool ok = true;
  int32_t delay = 0, decay = 0;
  std::vector<std::pair<int32_t, int32_t>> fades;
  bool RunFadeDialog(FadeSettings& s) override {
    s.startPercent = 0;
    s.endPercent = 100;
    return ok;
  }
  bool RunEchoDialog(int32_t& d, int32_t& k) override {
    // Keeps the delay the command passed in before overwriting it with the scripted one; this is
    // how a test sees what was remembered from an earlier run.
    seenDelay = d;
    d = delay;
    k = decay;
    return ok;
  }
  int FadeChannel(SampleInfo*, int32_t start, int32_t end, const FadeSettings&, int, int) override {
    // Records the span without touching any samples, so a test can check the positions handed over
    // but not the sound of a fade.
    fades.emplace_back(start, end);
    return 1;
  }
  int32_t seenDelay = -1;
};

TEST_F(SampleOpsTest, EchoRepeatsWeakerInEachChannelAndRefusesAShortSelection) {
  ScriptedEffects effects;
  Service<EditEffectDialogs>::Install(&effects);
  Service<EditEchoDialog>::Install(&effects);
  ProjektInfo* p = Make(16, false, 44100);
  p->pi_Rate = 44100;
  Select(p, 0, 44100);
  effects.delay = 1000;
  effects.decay = 50;
  // A delay of 1000 ms at 44100 Hz is 44100 frames, the full length of the selection, so no repeat
  // would fall inside it.
  EXPECT_EQ(RunEchoEffect(p), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61353}));
  DeleteAllProjekts();

  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo ? "stereo" : "mono");
    ProjektInfo* q = Make(16, stereo, 100);
    // At 1000 Hz one millisecond is one frame, so the delay can be read directly as an index
    // below.
    q->pi_Rate = 1000;
    effects.delay = 10;  // 10 frames
    Values left(100, 0), right(100, 0);
    // Single impulses on silence, at different frames in the two channels. With a decay of 50
    // percent the 1000 at frame 0 returns as 500, 250 and 125 at frames 10, 20 and 30, and the
    // -800 at frame 3 as -400 and -200 at 13 and 23.
    left[0] = 1000;
    right[3] = -800;
    Fill(GetTrack(q, 0), stereo ? Interleave(left, right) : left);
    Select(q, 0, 100);
    ASSERT_EQ(RunEchoEffect(q), 1);
    // The mono run is offered the 1000 of the refused run, so the delay is remembered even when
    // the echo itself is not carried out.
    EXPECT_EQ(effects.seenDelay, stereo ? 10 : 1000);  // remembered from the run before
    const Values got = Read(GetTrack(q, 0));
    const int ch = stereo ? 2 : 1;
    EXPECT_EQ(got[10 * ch], 500);
    EXPECT_EQ(got[20 * ch], 250);
    EXPECT_EQ(got[30 * ch], 125);
    if (stereo) {
      EXPECT_EQ(got[13 * 2 + 1], -400);
      EXPECT_EQ(got[23 * 2 + 1], -200);
      EXPECT_EQ(got[10 * 2 + 1], 0);  // no crosstalk
      EXPECT_EQ(got[13 * 2], 0);
    }
    DeleteAllProjekts();
  }
}

TEST_F(SampleOpsTest, FadeRunsTheWorkerOnTheTrackAlone) {
  ScriptedEffects effects;
  Service<EditEffectDialogs>::Install(&effects);
  Service<EditEchoDialog>::Install(&effects);
  ProjektInfo* p = Make(16, true, 70000);
  Select(p, 100, 60000);
  ASSERT_EQ(FadeRange(p), 1);
  // The overview follows the faded values as they are written.
  ASSERT_EQ(effects.fades.size(), 1u);
  // The worker gets positions in stored values: frames 100 to 60000 of a stereo track become 200
  // to 120000, passed in one call for both channels.
  EXPECT_EQ(effects.fades[0], (std::pair<int32_t, int32_t>{200, 120000}));
  // A cancelled dialog must return 0 before the worker is reached, so the list keeps its single
  // entry.
  effects.ok = false;
  EXPECT_EQ(FadeRange(p), 0);
  EXPECT_EQ(effects.fades.size(), 1u);
}

TEST_F(SampleOpsTest, RemoveDCOffsetPerChannelTruncated) {
  ProjektInfo* p = Make(16, false, 10);
  Fill(GetTrack(p, 0), Values(10, 3));
  ASSERT_EQ(RemoveDCOffset(p, 0, 10), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), Values(10, 0));

  ProjektInfo* s = Make(8, true, 10);
  // Left averages 2.7, right -5.
  Fill(GetTrack(s, 0), Interleave({3, 3, 3, 3, 3, 3, 3, 2, 2, 2}, Values(10, -5)));
  ASSERT_EQ(RemoveDCOffset(s, 0, 10), 1);
  // The left sum of 27 over 10 values is cut to an offset of 2, which leaves 1 and 0. The right
  // average of -5 is exact and leaves 0. One offset shared by both channels would give neither
  // result.
  EXPECT_EQ(Read(GetTrack(s, 0)), Interleave({1, 1, 1, 1, 1, 1, 1, 0, 0, 0}, Values(10, 0)));
  EXPECT_EQ(RemoveDCOffset(s, 4, 4), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61266}));
}

// One peak per 128 values of a 16-bit track: the largest magnitude, held to
// 32767.
Values PeaksOf16(const Values& v) {
  Values out;
  // A shorter last block still yields a peak, so 129 values give 2. Applied to its own output, the
  // function gives the next overview level.
  for (size_t at = 0; at < v.size(); at += 128) {
    int peak = 0;
    for (size_t i = at; i < std::min(v.size(), at + 128); ++i) peak = std::max(peak, std::min(std::abs(v[i]), 32767));
    out.push_back(peak);
  }
  return out;
}

// Compares each operation with a plain model of its rule, then checks two overview levels against
// peaks computed from the values actually stored, so stale peaks show even when the samples are
// right.
TEST_F(SampleOpsTest, WholeSpanEditsApplyTheirRuleAndTheOverviewFollowsTheData) {
  struct Case {
    const char* name;
    int (*run)(ProjektInfo*);
    Values (*rule)(const Values&);
  };
  const std::vector<Case> cases = {
      {"amplitude * 2", [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, 1); },
       [](const Values& v) {
         Values w = v;
         // An upper bound is enough here, because the test's values run from -15000 to 14999 and
         // double to no less than -30000.
         for (int& x : w) x = std::min(x * 2, 32767);
         return w;
       }},
      {"amplitude / 2", [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, -1); },
       [](const Values& v) {
         Values w = v;
         for (int& x : w) x >>= 1;
         return w;
       }},
      {"revert", ReverseRange,
       [](const Values& v) {
         Values w = v;
         std::reverse(w.begin(), w.end());
         return w;
       }},
      {"halve", HalveSampleData,
       [](const Values& v) {
         Values w = v;
         // Writes the results into the first half and leaves the rest of the input behind it; the
         // comparison later takes no more values than the track still holds.
         for (size_t k = 0; k < v.size() / 2; ++k) w[k] = (v[2 * k] + v[2 * k + 1]) / 2;
         return w;
       }},
      {"double", DoubleSampleData,
       [](const Values& v) {
         Values w(v.size() * 2);
         for (size_t k = 0; k < v.size(); ++k) {
           w[2 * k + 1] = v[k];
           w[2 * k] = (v[k == 0 ? 0 : k - 1] + v[k]) / 2;
         }
         return w;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* p = Make(16, false, 128 * 300);
    Values v(128 * 300);
    // 37 shares no factor with 30000, so the sequence does not repeat within 30000 values and
    // misplaced blocks cannot pass unnoticed.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>((i * 37) % 30000) - 15000;
    Fill(GetTrack(p, 0), v);
    // Fetched before the operation and read after it, so the test counts on the same overview
    // object being updated, also when the track changes its length.
    SampleInfo* level = GetTrack(p, 0)->si_Overview;
    ASSERT_NE(level, nullptr);
    const Values want = c.rule(v);
    Select(p, 0, p->pi_Size);
    ASSERT_EQ(c.run(p), 1);
    const Values got = Read(GetTrack(p, 0));
    EXPECT_EQ(got, Values(want.begin(), want.begin() + std::min(want.size(), got.size())));
    EXPECT_EQ(Read(level), PeaksOf16(got));
    // For 38400 values the first level has 300 peaks and the second 3, the last of them over a
    // partial block; after doubling it is 600 and 5.
    EXPECT_EQ(Read(level->si_Overview), PeaksOf16(PeaksOf16(got)));
    DeleteAllProjekts();
  }
}

TEST_F(SampleOpsTest, AverageIntoFloorsAndTheOverviewFollows) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    const int32_t n = 128 * 200;
    ProjektInfo* p = Make(bits, false, n, 2);
    Values a(n), b(n);
    for (int32_t i = 0; i < n; ++i) {
      // Both sequences stay within 8 bits, so one set of inputs and one expected result serve both
      // widths.
      a[i] = (i * 7) % 200 - 100;
      b[i] = (i * 13) % 180 - 90;
    }
    // Forces an odd negative sum, the case in which rounding down and cutting towards zero differ:
    // -2 against -1.
    a[0] = -3;
    b[0] = 0;
    Fill(GetTrack(p, 0), a);
    Fill(GetTrack(p, 1), b);
    SampleInfo* la = GetTrack(p, 0)->si_Overview;
    ASSERT_EQ(AverageTrackInto(GetTrack(p, 1), GetTrack(p, 0), 0, n), 1);
    const Values got = Read(GetTrack(p, 0));
    EXPECT_EQ(got[0], -2);  // (-3 + 0) >> 1 rounds down
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(got[i], (a[i] + b[i]) >> 1) << i;
    EXPECT_EQ(Read(la), PeaksOf16(got));  // no value reaches either width's limit
    // The first argument is the source and must come through unchanged; the second receives the
    // average.
    EXPECT_EQ(Read(GetTrack(p, 1)), b);
    DeleteAllProjekts();
  }
}

TEST_F(SampleOpsTest, AbortStopsTheLoopRunsTheClosingStepsAndClearsBusy) {
  CancellingUi* a = UseUi<CancellingUi>(ui, 3);
  ProjektInfo* p = Make(16, false, 200000, 2);
  for (int k = 0; k < 2; ++k) Fill(GetTrack(p, k), Values(200000, 100));
  Select(p, 0, 200000);
  // Counting starts afresh after the project is built and filled, so the cancel falls within the
  // operation itself.
  a->polls = 0;
  // An aborted run still returns 1 and counts as one change, because part of the first track has
  // already been rewritten.
  ASSERT_EQ(ScaleAmplitudeByTwo(p, 1), 1);
  EXPECT_EQ(ActionBusy, 0);
  EXPECT_EQ(ContinueAction, 0);
  EXPECT_EQ(p->pi_Changes, 1);
  const Values first = Read(GetTrack(p, 0));
  EXPECT_EQ(first.front(), 200);
  EXPECT_EQ(first.back(), 100);                              // stopped within the first track
  EXPECT_EQ(Read(GetTrack(p, 1)), Values(200000, 100));  // the next track never started
  // Outside an operation the abort command asks nothing.
  const size_t asked = ui->shown.size();
  OnAbortAction();
  EXPECT_EQ(ui->shown.size(), asked);
}

// Mode 0 moves the end to the right and 1 the start to the right; 2 moves the end to the left and
// 3 the start to the left. A crossing needs a value of opposite sign, so a 0 on the way does not
// stop the search; from a 0, the first other value does.
TEST_F(SampleOpsTest, ZeroCrossingMovesEachEdge) {
  ProjektInfo* p = Make(16, true, 10);
  // Left channel; the right one holds noise that must not count.
  Fill(GetTrack(p, 0), Interleave({5, 3, 4, 2, 0, -1, 6, 0, 0, 7}, Values(10, -9)));
  auto edges = [p] { return std::pair{p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right}; };
  Select(p, 0, 2);
  MoveRangeToZeroCrossing(p, 0);  // end 2 (value 4) moves to the frame of -1
  EXPECT_EQ(edges(), (std::pair{0, 5}));
  Select(p, 7, 9);
  MoveRangeToZeroCrossing(p, 1);  // a start on 0 moves to the first value not 0
  EXPECT_EQ(edges(), (std::pair{9, 9}));
  Select(p, 0, 9);
  MoveRangeToZeroCrossing(p, 2);  // reference frame 8 (0): the first non-zero before it is 6 at 6
  // The end is exclusive, so landing on the 6 at frame 6 sets it to 7 and keeps that frame inside
  // the selection.
  EXPECT_EQ(edges(), (std::pair{0, 7}));
  Select(p, 3, 10);
  MoveRangeToZeroCrossing(p, 1);  // no crossing after: the last frame
  // 2 is the reference: nothing of opposite sign after it up to frame 8... -1 at 5.
  EXPECT_EQ(edges(), (std::pair{5, 10}));
  Select(p, 0, 10);
  MoveRangeToZeroCrossing(p, 0);  // at the end: one frame to the left
  EXPECT_EQ(edges(), (std::pair{0, 9}));
  // Leftward moves from positions 1 and 2 stay where they are.
  for (int32_t at : {1, 2}) {
    Select(p, at, 8);
    MoveRangeToZeroCrossing(p, 3);
    EXPECT_EQ(edges(), (std::pair{at, 8}));
  }
  Select(p, 0, 8);
  MoveRangeToZeroCrossing(p, 3);
  EXPECT_EQ(edges(), (std::pair{0, 8}));
  // Moving the selection edits no samples, so the project does not count as changed.
  EXPECT_EQ(p->pi_Changes, 0);
}

TEST_F(SampleOpsTest, ZeroCrossingLeftOnAOneFrameProjectStaysInside) {
  ProjektInfo* p = Make(16, false, 1);
  Fill(GetTrack(p, 0), {5});
  Select(p, 0, 1);
  MoveRangeToZeroCrossing(p, 2);
  // The search starts at frame 0, the last one selected, and has nothing before it, so the end
  // stays at 1.
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 1);
}

TEST_F(SampleOpsTest, CommandsAreGreyedUntilTheirAreasAreThere) {
  ProjektInfo* p = Make(16, false, 10);
  ProjektInfo* vip = CreateNewVIP(1, 2);
  ASSERT_NE(vip, nullptr);
  CommandTable phys, virt;
  // The tables are filled once, before any dialog is installed. The later queries on the same
  // table give a different answer, so whether a command is enabled is worked out when asked, not
  // when the table is filled.
  edit::FillSampleCommands(p, phys);
  edit::FillSampleCommands(vip, virt);
  auto enabled = [](CommandTable& t, int id) { return QueryCommand({&t}, id).Enabled(); };
  for (int id : {32869, 32868, 32870, 33264, 33265, 32871, 32951, 32952, 32877, 33078, 33017}) {
    EXPECT_TRUE(enabled(phys, id)) << id;
  }
  // Holds only while no fade or echo dialog is installed, so it must come before the installs
  // below.
  for (int id : {32872, 32919, 33209}) EXPECT_FALSE(enabled(phys, id)) << id;
  // 32877 is missing from this list on purpose of the check below: on a virtual project it can
  // still be routed and answers with a message.
  for (int id : {32869, 32871, 32951, 32952, 33017}) EXPECT_FALSE(enabled(virt, id)) << id;
  ScriptedEffects effects;
  Service<EditEffectDialogs>::Install(&effects);
  Service<EditEchoDialog>::Install(&effects);
  EXPECT_TRUE(enabled(phys, 32872));
  EXPECT_TRUE(enabled(phys, 32919));
  // A VIP is told the zero-crossing moves are not for it.
  EXPECT_TRUE(RouteCommand({&virt}, 32877));
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61254}));
}

}  // namespace
