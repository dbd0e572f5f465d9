// The effect preview: how much of the span goes into "Preview", the rows'
// ratios and the cut of the pitch-style row, the toggle while something
// plays, the play speed a preview and a replay take, the refusals, and what
// the null device hears.
#include <gtest/gtest.h>

#include <vector>

#include "edit/install.h"
#include "effects/dispatcher.h"
#include "effects/effect_types.h"
#include "effects/install.h"
#include "effects/preview.h"
#include "model/project/objects.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "tests/edit/sample_values.h"
#include "tests/engine/play_fixture.h"

namespace {

using sample_values::Read;
using sample_values::Values;

class PreviewTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallEdit();
    InstallSampleEdit();
    InstallEffects();
    TheSettings.PreViewTime = 4;
    PlaySpeed = 1.0;
  }
  void TearDown() override {
    StopPlay();
    RunUntilClosed();
    PlayTest::TearDown();
  }
  // A row whose preview adds 7 to what the preview holds (after the copy,
  // or written from the source over the preview's length).
  EffectRow Row(int type, bool copies, EffectLength length = EffectLength::Same, double ratio = 1.0) {
    EffectRow row = CodeRow(type);
    row.previewCopiesFirst = copies;
    row.length = length;
    row.ratio = [ratio] { return ratio; };
    row.preview = [this](EffectCall& c) {
      ++computed;
      sizeWhileComputing = c.projekt->pi_Size;
      spans.push_back({c.left, c.right});
      for (SampleInfo* t = GetTrack(c.projekt, 0), *s = GetTrack(c.source, 0); t && s;
           t = NextEntry(t), s = NextEntry(s)) {
        const int32_t n = c.end - c.target;
        Values v = c.projekt == c.source ? Values{} : Read(t, 0, n);
        if (!copiesFirst) {
          // Written from the source, stretched over the preview.
          const Values in = Read(s, c.left, c.right - c.left);
          for (int32_t j = 0; j < n; ++j) v[j] = in[static_cast<int64_t>(j) * (c.right - c.left) / n];
        }
        for (int& x : v) x += 7;
        sample_values::Fill(t, v);
      }
      return 1;
    };
    copiesFirst = copies;
    return row;
  }
  int computed = 0;
  int32_t sizeWhileComputing = 0;
  bool copiesFirst = false;
  std::vector<std::pair<int32_t, int32_t>> spans;
};

TEST_F(PreviewTest, ThePreviewHoldsTheFirstSecondsOfTheSpanAtTheRowsRatio) {
  struct Case {
    const char* name;
    int type;
    bool copies;
    EffectLength length;
    double ratio;
    int32_t left, right;   // the selection
    int32_t size;          // the preview's length
    int32_t sizeComputing; // its length while the effect ran
  };
  const std::vector<Case> cases = {
      {"10 s at 4 s of preview", FX_DECLIP, true, EffectLength::Same, 1.0, 1000, 1000 + 441000, 176400, 176400},
      {"1 s whole", FX_DECLIP, true, EffectLength::Same, 1.0, 500, 500 + 44100, 44100, 44100},
      {"stretch 2.0", FX_TIMESTRETCH, false, EffectLength::Ratio, 2.0, 0, 441000, 352800, 352800},
      {"pitch 2.0 cut to the span", FX_PITCHSHIFT, false, EffectLength::RatioCutBack, 1.5, 0, 441000, 176400,
       264600},
      {"written from the source", FX_NORMALIZE, false, EffectLength::Same, 1.0, 2000, 5000, 3000, 3000},
  };
  ProjektInfo* s = MakeRamp(1, 450000);
  ASSERT_NE(s, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetEffectRow(c.type, Row(c.type, c.copies, c.length, c.ratio));
    Select(s, c.left, c.right);
    PreviewEffect(s, c.type, nullptr);
    ProjektInfo* p = GetPreviewProjekt();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Size, c.size);
    EXPECT_EQ(sizeWhileComputing, c.sizeComputing);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, c.size);
    // The span read starts at the selection.
    EXPECT_EQ(spans.back().first, c.left);
    EXPECT_EQ(IsPlaying, 1);
    const Values got = Read(GetTrack(p, 0), 0, 3);
    const Values src = Read(GetTrack(s, 0), c.left, 3);
    if (c.ratio == 1.0) {
      EXPECT_EQ(got, (Values{src[0] + 7, src[1] + 7, src[2] + 7}));
    }
    StopPlay();
    RunUntilClosed();
  }
}

TEST_F(PreviewTest, PreviewWhilePlayingStopsAndComputesNothing) {
  SetEffectRow(FX_DECLIP, Row(FX_DECLIP, true));
  ProjektInfo* s = MakeRamp(2, 20000);
  Select(s, 0, 20000);
  s->pi_PlayOptions = PLAYOPT_ONCE;
  ASSERT_TRUE(PreparePlay(s));
  ASSERT_TRUE(StartPlay(s));
  ASSERT_EQ(IsPlaying, 1);
  PreviewEffect(s, FX_DECLIP, nullptr);
  EXPECT_EQ(computed, 0);
  EXPECT_EQ(GetPreviewProjekt(), nullptr);
  RunUntilClosed();
  EXPECT_EQ(IsPlaying, 0);
  // Replay likewise only stops.
  PreviewEffect(s, FX_DECLIP, nullptr);
  ASSERT_EQ(IsPlaying, 1);
  ReplayPreview(FX_DECLIP);
  RunUntilClosed();
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(computed, 1);
}

TEST_F(PreviewTest, APreviewKeepsAForwardSpeedAReplayPlaysAtLeastNormalSpeed) {
  SetEffectRow(FX_DECLIP, Row(FX_DECLIP, true));
  ProjektInfo* s = MakeRamp(2, 20000);
  Select(s, 0, 5000);
  struct Speeds {
    double before, preview, replay;
  };
  for (const Speeds& c : {Speeds{0.5, 0.5, 1.0}, Speeds{-1.0, 1.0, 1.0}, Speeds{2.0, 2.0, 2.0}}) {
    SCOPED_TRACE(c.before);
    PlaySpeed = c.before;
    PreviewEffect(s, FX_DECLIP, nullptr);
    EXPECT_EQ(IsPlaying, 1);
    EXPECT_EQ(PlaySpeed, c.preview);
    StopPlay();
    RunUntilClosed();
    PlaySpeed = c.before;
    ReplayPreview(FX_DECLIP);
    EXPECT_EQ(IsPlaying, 1);
    EXPECT_EQ(PlaySpeed, c.replay);
    StopPlay();
    RunUntilClosed();
  }
}

TEST_F(PreviewTest, ThePreviewItselfIsNeverTheSourceNorTheEffectsProject) {
  SetEffectRow(FX_AMPLIMOD, Row(FX_AMPLIMOD, false));
  SetEffectRow(FX_DECLIP, Row(FX_DECLIP, true));
  ProjektInfo* s = MakeRamp(1, 20000);
  Select(s, 0, 5000);
  PreviewEffect(s, FX_DECLIP, nullptr);
  StopPlay();
  RunUntilClosed();
  ProjektInfo* preview = GetPreviewProjekt();
  ASSERT_NE(preview, nullptr);
  ui->shown.clear();
  // A preview of the preview.
  Select(preview, 0, 100);
  PreviewEffect(preview, FX_DECLIP, nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61244});
  EXPECT_EQ(GetPreviewProjekt(), preview);
  // The preview handed over as the modulator: making a new preview would
  // close it under the effect.
  ui->shown.clear();
  PreviewEffect(s, FX_AMPLIMOD, preview);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61244});
  EXPECT_EQ(GetPreviewProjekt(), preview);
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(IsPlaying, 0);
  // A type without a preview plays nothing and makes no project.
  PreviewEffect(s, FX_DCOFFSET, nullptr);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(computed, 1);
}

TEST_F(PreviewTest, AVipPreviewsItsFirstSelectedObjectsSourceSpan) {
  SetEffectRow(FX_DECLIP, Row(FX_DECLIP, true));
  ProjektInfo* s = MakeRamp(2, 20000);
  ProjektInfo* vip = CreateNewVIP(1, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_Rate = 1000;  // 4 s of preview: 4000 frames
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  o->ple_Projekt = s;
  o->ple_Sample = LockSample(GetTrack(s, 0));
  o->ple_StartSample = 3000;
  o->ple_EndSample = 15000;
  o->ple_Position = 0;
  o->ple_EndPosition = 12000;
  o->ple_Flags = PLE_SELECTED;
  InsertObjectSorted(o, GetTrack(vip, 0));
  PreviewEffect(vip, FX_DECLIP, nullptr);
  ProjektInfo* p = GetPreviewProjekt();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Size, 4000);
  EXPECT_EQ(spans.back().first, 3000);
  EXPECT_EQ(Read(GetTrack(p, 1), 0, 1), (Values{Value(1, 3000) + 7}));
}

TEST_F(PreviewTest, TheNullDeviceHearsThePreviewsData) {
  SetEffectRow(FX_DECLIP, Row(FX_DECLIP, true));
  ProjektInfo* s = MakeRamp(2, 20000);
  Select(s, 1234, 4567);
  PreviewEffect(s, FX_DECLIP, nullptr);
  ASSERT_EQ(IsPlaying, 1);
  RunUntilClosed();
  ProjektInfo* p = GetPreviewProjekt();
  ASSERT_NE(p, nullptr);
  const Values left = Read(GetTrack(p, 0)), right = Read(GetTrack(p, 1));
  ASSERT_EQ(left.size(), 4567u - 1234u);
  std::vector<int16_t> expected;
  for (size_t i = 0; i < left.size(); ++i) {
    expected.push_back(static_cast<int16_t>(left[i]));
    expected.push_back(static_cast<int16_t>(right[i]));
    ASSERT_EQ(left[i], Value(0, 1234 + static_cast<int32_t>(i)) + 7) << i;
  }
  while (expected.size() % (2 * kN)) expected.push_back(0);
  EXPECT_EQ(Captured(), expected);
}

}  // namespace

namespace {

// The window system gets in while a preview is made (the engine lets it in
// while it prepares playback): a second press of Preview then is ignored
// instead of closing the project being made.
TEST_F(PreviewTest, APressOfPreviewWhileOneIsMadeIsIgnored) {
  EffectRow row = Row(FX_DECLIP, true);
  ProjektInfo* s = MakeRamp(1, 20000);
  const EffectStep first = row.preview;
  row.preview = [&first, s](EffectCall& c) {
    PreviewEffect(s, FX_DECLIP, nullptr);
    ReplayPreview(FX_DECLIP);
    return first(c);
  };
  SetEffectRow(FX_DECLIP, std::move(row));
  Select(s, 0, 5000);
  PreviewEffect(s, FX_DECLIP, nullptr);
  EXPECT_EQ(computed, 1);
  EXPECT_TRUE(ui->Ids().empty());
  EXPECT_EQ(IsPlaying, 1);
}

}  // namespace
