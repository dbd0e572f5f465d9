// The plug-in effect through the dispatcher: the chain over the selection of
// mono, stereo and two-track projects of every width, in place and as a
// copy, against plain per-sample references; latency compensated; an empty
// chain; a project the chain cannot take; an abort.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects/dispatcher.h"
#include "model/base/samplebase.h"
#include "model/project/undo.h"
#include "plugins/offline.h"
#include "shell/long_action.h"
#include "tests/plugins/plugin_fixture.h"

using namespace plugin_test;
using effect_test::Read;
using effect_test::Values;

namespace {

class OfflineTest : public PlugInTest {
 protected:
  // Every value of every track, in order.
  static Values All(ProjektInfo* p) {
    Values all;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      const Values v = Read(t);
      all.insert(all.end(), v.begin(), v.end());
    }
    return all;
  }
};

// x (a stored value of that width) through a gain of 0.5.
int Halved(int x, int bits) {
  if (bits == 24) return x / 2;  // the tests' float values are even
  // In the default rounding mode a tie goes to the even neighbour: a stored 5 gives 2.5 and so 2,
  // a 7 gives 3.5 and so 4. Integer division would give 3 for the 7.
  const float scale = bits == 8 ? 128.0f : 32768.0f;
  return static_cast<int>(std::nearbyint(x / scale * 0.5f * scale));
}

TEST_F(OfflineTest, GainOverTheSelectionInPlaceAndAsCopy) {
  struct Row {
    const char* name;
    int tracks;
    bool stereo;
    int bits;
    bool copy;
  } rows[] = {
      {"mono 16-bit in place", 1, false, 16, false}, {"mono 16-bit copy", 1, false, 16, true},
      {"stereo in place", 1, true, 16, false},       {"stereo copy", 1, true, 16, true},
      {"two mono tracks", 2, false, 16, false},      {"two mono tracks copy", 2, false, 16, true},
      {"8-bit", 1, false, 8, false},                 {"float", 1, true, 24, true},
  };
  // The selection is 8500 frames, so with blocks of 8192 a second, short block of 308 follows.
  const int32_t frames = 10000, left = 1000, right = 9500;  // more than one block
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ProjektInfo* p = Make(r.name, r.tracks, frames, r.stereo, r.bits);
    ASSERT_NE(p, nullptr);
    if (r.bits == 24) {
      // Values of a float track stand for 24-bit ones: stored as they are.
      for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
        Values v = Read(t);
        // This also makes each value even, so the plain x / 2 in Halved loses nothing.
        for (int& x : v) x *= 256;
        sample_values::Fill(t, v);
      }
    }
    Select(p, left, right);
    SetCreateCopyBit(FX_PLUGIN, r.copy);
    std::vector<Values> before;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) before.push_back(Read(t));
    DialogAppends({{kGain, {{"gain", 0.5f}}}});
    ASSERT_EQ(ApplyEffect(p, FX_PLUGIN), 1);
    // A copy goes behind the project's end and becomes the new selection: 10000 to 18500, for a
    // size of 18500. In place the output starts at 1000 and the size stays.
    const int32_t target = r.copy ? frames : left;
    EXPECT_EQ(p->pi_Size, r.copy ? frames + (right - left) : frames);
    if (r.copy) {
      EXPECT_EQ(p->pi_RangeInfo.ri_Left, frames);
      EXPECT_EQ(p->pi_RangeInfo.ri_Right, frames + (right - left));
    }
    int t = 0;
    for (SampleInfo* s = GetTrack(p, 0); s; s = NextEntry(s), t++) {
      // A channel count of 0 is read as mono; left at 0, the loops below would compare nothing and
      // pass.
      const int ch = std::max(s->si_Channels, 1);
      const Values after = Read(s);
      int wrong = 0;
      for (int32_t i = 0; i < right - left; i++)
        for (int c = 0; c < ch; c++) {
          // Values are interleaved: in a stereo copy the right value of the selection's first
          // frame is read at 1000 x 2 + 1 = 2001 and its result at 10000 x 2 + 1 = 20001.
          const int in = before[t][static_cast<size_t>((left + i) * ch + c)];
          wrong += after[static_cast<size_t>((target + i) * ch + c)] != Halved(in, r.bits);
        }
      EXPECT_EQ(wrong, 0);
      // Outside the output, nothing moved.
      for (int32_t i = 0; i < frames * ch; i++)
        if (r.copy || i < left * ch || i >= right * ch) wrong += after[static_cast<size_t>(i)] != before[t][i];
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(OfflineTest, ReportedLatencyIsCompensatedAndAnEmptyChainChangesNothing) {
  struct Row {
    const char* name;
    std::vector<std::string> chain;
    bool copy;
    bool stereo;
  } rows[] = {
      {"delay in place", {kDelay}, false, false},
      {"two delays as copy", {kDelay, kDelay}, true, true},
      {"empty in place", {}, false, true},
      {"empty as copy", {}, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ProjektInfo* p = Make(r.name, 1, 9000, r.stereo);
    Select(p, 100, 8900);
    SetCreateCopyBit(FX_PLUGIN, r.copy);
    const Values before = Read(GetTrack(p, 0));
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, float>>>> list;
    for (const std::string& uri : r.chain) list.push_back({uri, {}});
    DialogAppends(list);
    ASSERT_EQ(ApplyEffect(p, FX_PLUGIN), 1);
    const int ch = r.stereo ? 2 : 1;
    const Values after = Read(GetTrack(p, 0));
    const int32_t target = r.copy ? 9000 : 100;
    // Without compensation the output would begin with the delay's 64 zeros, or 128 for two in a
    // row, and lose as many frames at its end.
    Values in(before.begin() + 100 * ch, before.begin() + 8900 * ch);
    Values out(after.begin() + target * ch, after.begin() + (target + 8800) * ch);
    EXPECT_EQ(out, in);
    // In place, the frames outside the selection are compared too. A copy makes the project 8800
    // frames longer, so the two lists cannot be equal as a whole.
    if (!r.copy) {
      EXPECT_EQ(after, before);
    }
  }
}

// The status bar counts the blocks of the run, those the latency adds too.
TEST_F(OfflineTest, TheRunShowsItsBlocksInTheStatusBar) {
  struct ProgressUi : ScriptedUi {
    void StartProgress(const std::string& text) override { log.push_back(text); }
    void DrawPointerProgress(int64_t start, int64_t end, int64_t at) override {
      log.push_back(std::to_string(start) + ".." + std::to_string(end) + " " + std::to_string(at));
    }
    void EndProgress() override { log.push_back("end"); }
    std::vector<std::string> log;
  };
  ui.reset();
  auto owned = std::make_unique<ProgressUi>();
  // ui takes ownership below, so the log is read through this reference, good as long as ui holds
  // the object.
  ProgressUi& progress = *owned;
  ui = std::move(owned);
  ProjektInfo* p = Make("progress", 1, 20000, true);
  // The selection is 16352 frames; 64 more for the latency make 16416, 32 beyond two blocks of
  // 8192.
  Select(p, 1000, 1000 + 2 * 8192 - 32);  // two blocks, and the delay's 64 frames a third
  DialogAppends({{kDelay, {}}});
  ASSERT_EQ(ApplyEffect(p, FX_PLUGIN), 1);
  // The min keeps a shorter log at its length, where a plain resize to 5 would pad it with empty
  // strings.
  progress.log.resize(std::min<size_t>(progress.log.size(), 5));  // the overview's own follows
  EXPECT_EQ(progress.log,
            (std::vector<std::string>{"Calculating LV2 Plug-In...", "0..2 0", "0..2 1", "0..2 2", "end"}));
}

TEST_F(OfflineTest, ThreeTracksAreRefusedBeforeTheDialog) {
  ProjektInfo* p = Make("three", 3, 2000);
  Select(p, 0, 1000);
  const Values before = All(p);
  EXPECT_EQ(ApplyEffect(p, FX_PLUGIN), 0);
  EXPECT_EQ(dialogs.runs, 0);
  EXPECT_EQ(Shown(), std::string(plugins::kTooManyTracks) + "|");
  EXPECT_EQ(All(p), before);
  EXPECT_EQ(p->pi_Size, 2000);
}

TEST_F(OfflineTest, AVipObjectIsProcessedIntoACopyOfItsSourceAndUndoPointsItBack) {
  ProjektInfo* s = Make("S.RAP", 1, 20000, true);
  ProjektInfo* vip = MakeVip();
  PlayListEntry* o = Place(vip, 0, s, 0, 300, 1000, 11000);
  SetCreateCopyBit(FX_PLUGIN, true);
  const Values before = Read(GetTrack(s, 0));
  ProjektInfo* formatOf = nullptr;
  // A dialog of the test's own, to note which project the effect passes in before the gain goes
  // into the chain.
  dialogs.run = [&](ProjektInfo* p) {
    formatOf = p;
    PlugInChain* chain = plugins::OfflinePlugInChain();
    if (!plugins::AppendPlugIn(chain, kGain)) return 0;
    SetControl(*chain->pc_PlugIns[0], "gain", 0.5f);
    return 1;
  };
  ASSERT_NE(CreateUndoProjekt(vip), nullptr);  // the state before
  // Counted after the first state is stored, so the one level more below is the effect's own.
  const int32_t levels = vip->pi_UndoList.count;
  ASSERT_EQ(ApplyEffect(vip, FX_PLUGIN), 1);
  // The chain took the source's format, not the VIP's.
  EXPECT_EQ(formatOf, s);
  EXPECT_EQ(plugins::OfflinePlugInChain()->pc_Channels, 2);
  // The object now points at the processed frames behind the source's old end, 20000 to 30000, and
  // keeps its length of 10000 in the VIP.
  EXPECT_EQ(o->ple_StartSample, 20000);
  EXPECT_EQ(o->ple_EndSample, 30000);
  EXPECT_EQ(o->ple_EndPosition - o->ple_Position, 10000);
  const Values after = Read(GetTrack(s, 0));
  int wrong = 0;
  for (int32_t i = 0; i < 2 * 10000; i++)
    wrong += after[static_cast<size_t>(2 * 20000 + i)] != Halved(before[static_cast<size_t>(2 * 1000 + i)], 16);
  EXPECT_EQ(wrong, 0);
  // The source's first 20000 frames stay as they were, which is what lets the undo simply point
  // the object back at 1000 to 11000.
  EXPECT_EQ(Values(after.begin(), after.begin() + 2 * 20000), before);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  ASSERT_GE(EditUndo(vip), 1);
  // Fetched from the track again, as the undo may have replaced the entry o points to.
  PlayListEntry* back = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ple_StartSample, 1000);
  EXPECT_EQ(back->ple_EndSample, 11000);
}

TEST_F(OfflineTest, AnHdProjectLargerThanTheCacheEqualsItsRamCopy) {
  const int32_t frames = 200000;
  ProjektInfo* hd = Make("H", 2, frames, false, 16, true);
  ProjektInfo* ram = Make("R", 2, frames);
  ASSERT_TRUE(hd && ram);
  TheSampleBase->sb_PageLimit = 6;
  for (ProjektInfo* p : {hd, ram}) {
    SCOPED_TRACE(p->pi_Name);
    Select(p, 333, frames - 77);
    SetCreateCopyBit(FX_PLUGIN, p == hd);
    DialogAppends({{kDelay, {}}, {kGain, {{"gain", 0.75f}}}});
    ASSERT_EQ(ApplyEffect(p, FX_PLUGIN), 1);
    EXPECT_LE(TheSampleBase->sb_Pages.count, 6 + 2);
  }
  // The copy behind the HD project's end equals the RAM project's span.
  const int32_t n = frames - 77 - 333;
  // 200000 + 199590 frames; the copy must be there before the reads below take frames from 200000
  // on.
  ASSERT_EQ(hd->pi_Size, frames + n);
  for (int t = 0; t < 2; t++)
    EXPECT_EQ(Read(GetTrack(hd, t), frames, n), Read(GetTrack(ram, t), 333, n)) << t;
}

// The abort key goes down at the first look of the run.
class AbortingUi : public ScriptedUi {
 public:
  // The question itself clears ContinueAction, so the stop comes from within the work and needs no
  // real key; the answer is still the scripted one.
  bool IsKeyDown(int key) override {
    ContinueAction = 0;
    return ScriptedUi::IsKeyDown(key);
  }
};

TEST_F(OfflineTest, AnAbortedRunLeavesTheProjectAsItWas) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_RAM | UNDO_HD;
  for (int run = 0; run < 4; run++) {
    // Bit 0 chooses the copy and bit 1 the HD project: run 0 is in place in RAM, 1 a copy in RAM,
    // 2 in place on HD, 3 a copy on HD.
    const bool copy = run & 1, hd = run & 2;
    SCOPED_TRACE(std::string(copy ? "copy " : "in place ") + (hd ? "HD" : "RAM"));
    // An HD project's two channels are tracks of their own.
    ProjektInfo* p = Make(std::string(copy ? "abort copy" : "abort") + (hd ? " hd" : ""), hd ? 2 : 1, 30000, !hd, 16, hd);
    Select(p, 0, 30000);
    SetCreateCopyBit(FX_PLUGIN, copy);
    const Values before = All(p);
    DialogAppends({{kGain, {{"gain", 0.5f}}}});
    ui.reset();
    ui = std::make_unique<AbortingUi>();
    EXPECT_EQ(ApplyEffect(p, FX_PLUGIN), 0);
    // An aborted copy must not leave frames behind the old end, and an aborted run in place must
    // not leave a halved block; at 8192 frames a block the span is four blocks long.
    EXPECT_EQ(p->pi_Size, 30000);
    EXPECT_EQ(All(p), before);
  }
}

}  // namespace
