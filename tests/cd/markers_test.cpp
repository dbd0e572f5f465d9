#include "cd/markers.h"

#include <gtest/gtest.h>

#include "cd/install.h"
#include "edit/install.h"
#include "model/project/cdmarkers.h"
#include "model/project/undo.h"
#include "model/project/viptypes.h"
#include "model/services/engine.h"
#include "tests/model/projekt_fixture.h"

namespace {

using Marks = std::vector<std::string>;

// "T1@0" (track 1), "S2.1@x" (subindex 1 of track 2), "P@x", "c@x" (plain).
Marks MarksOf(ProjektInfo* p) {
  Marks out;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    const std::string at = "@" + std::to_string(c->ple_StartSample);
    if (IsCDTrackMarker(c)) out.push_back("T" + std::to_string(c->ple_LevelHigh) + at);
    else if (IsCDSubIndexMarker(c))
      out.push_back("S" + std::to_string(c->ple_LevelHigh) + "." + std::to_string(c->ple_LevelLow) + at);
    else if (IsCDPauseMarker(c)) out.push_back("P" + at);
    else out.push_back("c" + at);
  }
  return out;
}

class CdMarkers : public ProjektTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEdit();
    InstallCd();
    rate = GetParam();
    p = ProjektBuilder("CD.RAP").Stereo().Rate(rate).Length(rate * 60).Make();
    ASSERT_NE(p, nullptr);
  }
  const char* SetAt(int32_t left, int kind) {
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = left;
    return cd::SetCDMarker(p, kind, "");
  }
  int32_t Frame() const { return rate / 75; }
  void RemoveAllAndCheck() {
    EXPECT_EQ(cd::RemoveAllCDIndices(p), 1);
    EXPECT_EQ(cd::CountCDMarkers(p), 0);
    ui->shown.clear();
  }
  int32_t rate = 44100;
  ProjektInfo* p = nullptr;
};

TEST_P(CdMarkers, FrameAlignment) {
  EXPECT_EQ(cd::RoundToCDFrame(p, 1000), Frame());
  EXPECT_EQ(cd::RoundToCDFrame(p, Frame() - 1), 0);
  EXPECT_EQ(cd::RoundToCDFrame(p, 5 * Frame() + 3), 5 * Frame());
  EXPECT_EQ(cd::RoundToCDFrame(p, -5), 0);
}

TEST_P(CdMarkers, TrackMarkersKeepFourSecondsApart) {
  // Within 4 s of the start: at 0.
  EXPECT_NE(SetAt(rate * 39 / 10, cd::kCdTrack), nullptr);
  EXPECT_EQ(MarksOf(p), (Marks{"T1@0"}));
  EXPECT_TRUE(ui->shown.empty());
  // Exactly 4 s after it is refused; one CD frame more is not; one sample
  // more aligns back down and is refused.
  EXPECT_EQ(SetAt(4 * rate, cd::kCdTrack), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{185});
  EXPECT_EQ(SetAt(4 * rate + 1, cd::kCdTrack), nullptr);
  EXPECT_NE(SetAt(4 * rate + Frame(), cd::kCdTrack), nullptr);
  EXPECT_EQ(MarksOf(p), (Marks{"T1@0", "T2@" + std::to_string(4 * rate + Frame())}));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 4 * rate + Frame());
  // The same place twice: nothing.
  EXPECT_EQ(SetAt(4 * rate + Frame(), cd::kCdTrack), nullptr);
}

TEST_P(CdMarkers, FirstTrackBeyondFourSecondsBringsOneAtTheStart) {
  EXPECT_NE(SetAt(4 * rate + Frame(), cd::kCdTrack), nullptr);
  EXPECT_EQ(MarksOf(p), (Marks{"T1@0", "T2@" + std::to_string(4 * rate + Frame())}));
  RemoveAllAndCheck();
  // At exactly 4 s the one at 0 is made and the second refused.
  EXPECT_EQ(SetAt(4 * rate, cd::kCdTrack), nullptr);
  EXPECT_EQ(MarksOf(p), (Marks{"T1@0"}));
  EXPECT_EQ(ui->Ids(), std::vector<int>{185});
}

TEST_P(CdMarkers, SubindexesAndPausesAndNumbering) {
  EXPECT_NE(SetAt(Frame() * 10, cd::kCdSubIndex), nullptr);
  EXPECT_NE(SetAt(Frame() * 20, cd::kCdSubIndex), nullptr);
  EXPECT_EQ(SetAt(Frame() * 20, cd::kCdSubIndex), nullptr);  // one there already
  EXPECT_EQ(MarksOf(p), (Marks{"S0.1@" + std::to_string(Frame() * 10), "S0.2@" + std::to_string(Frame() * 20)}));
  // A track marker where a subindex lies: a second cursor there.
  EXPECT_NE(SetAt(10 * rate, cd::kCdTrack), nullptr);  // and one at 0
  EXPECT_NE(SetAt(10 * rate + Frame() * 3, cd::kCdSubIndex), nullptr);
  EXPECT_NE(SetAt(Frame() * 20, cd::kCdPause), nullptr);
  EXPECT_EQ(SetAt(Frame() * 20, cd::kCdPause), nullptr);
  const std::string f10 = std::to_string(Frame() * 10), f20 = std::to_string(Frame() * 20);
  const std::string t2 = std::to_string(10 * rate), s2 = std::to_string(10 * rate + Frame() * 3);
  EXPECT_EQ(MarksOf(p), (Marks{"T1@0", "S1.1@" + f10, "P@" + f20, "S1.2@" + f20, "T2@" + t2, "S2.1@" + s2}));
  EXPECT_EQ(cd::CountCDMarkers(p), 6);
}

TEST_P(CdMarkers, RemovingMarkers) {
  ProjektTest::AddCursor(p, 5 * rate, "plain");
  SetAt(8 * rate, cd::kCdTrack);
  SetAt(9 * rate, cd::kCdSubIndex);
  p->pi_RangeInfo.ri_Left = 8 * rate;
  EXPECT_EQ(cd::DeleteCursorAtPosition(p), 1);
  EXPECT_EQ(MarksOf(p), (Marks{"T1@0", "c@" + std::to_string(5 * rate), "S1.1@" + std::to_string(9 * rate)}));
  EXPECT_EQ(p->pi_CurrentCursor, nullptr);
  p->pi_RangeInfo.ri_Left = 7;
  EXPECT_EQ(cd::DeleteCursorAtPosition(p), 0);
  RemoveAllAndCheck();
  EXPECT_EQ(MarksOf(p), (Marks{"c@" + std::to_string(5 * rate)}));
}

TEST_P(CdMarkers, SetWhilePlayingTakesThePlayPosition) {
  struct Playing final : ModelEngine {
    int32_t at = 0;
    void RestartPlayback(ProjektInfo*) override {}
    int32_t GetPlayPosition(ProjektInfo*) override { return at; }
    bool IsProjektPlaying(ProjektInfo*) override { return true; }
    void ReleaseProjektPlayUnits(ProjektInfo*) override {}
    const char* GetWaveOutDeviceName(int) override { return nullptr; }
  } engine;
  engine.at = 7 * rate + 5;
  Service<ModelEngine>::Install(&engine);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 100;
  EXPECT_NE(cd::SetCDMarker(p, cd::kCdTrack, "live"), nullptr);
  // Aligned down; no track at 0 is made for it and the selection stays.
  EXPECT_EQ(MarksOf(p), (Marks{"T1@" + std::to_string(cd::RoundToCDFrame(p, 7 * rate + 5))}));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 100);
  Service<ModelEngine>::Install(nullptr);
}

TEST_P(CdMarkers, SelectingATrackAndTheDistanceToItsEdges) {
  SetAt(10 * rate, cd::kCdTrack);
  SetAt(20 * rate, cd::kCdTrack);
  // On a marker: the track that ends there, half-open.
  cd::SelectCDTrackAt(p, 20 * rate);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10 * rate);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 20 * rate);
  EXPECT_EQ(p->pi_RangeInfo.ri_EndChannel, TrackCount(p) - 1);
  EXPECT_EQ(cd::GetCDTrackDistance(p, 19 * rate), rate);
  EXPECT_EQ(cd::GetCDTrackDistance(p, 10 * rate + 3), -3);
  // Nothing before position 0: nothing selected.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 5;
  cd::SelectCDTrackAt(p, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 5);
  // Without track markers: the project's length or the end of the last
  // object and its pause (none in a physical project).
  cd::RemoveAllCDIndices(p);
  EXPECT_EQ(cd::GetCDTrackDistance(p, 100), -100);
}

INSTANTIATE_TEST_SUITE_P(Rates, CdMarkers, ::testing::Values(44100, 48000));

}  // namespace
