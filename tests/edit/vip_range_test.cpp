// The Edit menu of a VIP over the selected tracks, and Edit > Edit Tracks.
#include "edit/vip_range.h"

#include <gtest/gtest.h>

#include "edit/clip.h"
#include "edit/commands.h"
#include "edit/objects.h"
#include "shell/commands.h"
#include "mixer/install.h"
#include "model/services/mixer.h"
#include "model/base/prim.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "tests/edit/edit_fixture.h"

namespace {

class VipRangeTest : public EditTest {
 protected:
  // Everything Undo must give back: objects with groups, length, tracks.
  std::string State() {
    std::string s = std::to_string(vip->pi_Size) + " tracks " + std::to_string(TrackCount(vip)) + ":";
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
      s += " |";
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
        s += " " + std::string(o->ple_Name) + "@" + std::to_string(o->ple_Position) + "-" +
             std::to_string(o->ple_EndPosition) + "g" + std::to_string(o->ple_Group);
    }
    return s;
  }
  void Standard() {
    Place(0, 1000, 5000, "a")->ple_Group = 3;
    Place(1, 1000, 5000, "b")->ple_Group = 3;
    Place(2, 0, 3000, "c");
    Place(3, 4000, 8000, "d");
  }
};

TEST_F(VipRangeTest, EveryChangingCommandMakesOneUndoLevelAndUndoGivesTheStateBack) {
  auto copyTracks = [](ProjektInfo* v) { return CopyVipRangeToClip(v, 1); };
  const struct {
    const char* name;
    int (*run)(ProjektInfo*);
    bool needsClip;
    int first, last;
  } rows[] = {
      {"cut", [](ProjektInfo* v) { return CutVipRangeToClip(v, 0, 1); }, false, 0, 3},
      {"copy + clear", [](ProjektInfo* v) { return CutVipRangeToClip(v, 0, 0); }, false, 1, 2},
      {"delete", [](ProjektInfo* v) { return DeleteVipRange(v, 0, 1); }, false, 0, 3},
      {"clear", [](ProjektInfo* v) { return DeleteVipRange(v, 0, 0); }, false, 0, 1},
      {"delete tracks", [](ProjektInfo* v) { return DeleteVipRange(v, 1, 1); }, false, 1, 2},
      {"cut tracks", [](ProjektInfo* v) { return CutVipRangeToClip(v, 1, 1); }, false, 2, 3},
      {"paste", [](ProjektInfo* v) { return PasteVipClip(v, 0, 1); }, true, 0, 3},
      {"overwrite", [](ProjektInfo* v) { return PasteVipClip(v, 0, 0); }, true, 1, 3},
      {"insert tracks", [](ProjektInfo* v) { return PasteVipClip(v, 1, 1); }, true, 1, 1},
      {"create empty tracks", [](ProjektInfo* v) { return InsertVipTracks(v, 0, 0); }, false, 0, 1},
      {"add tracks", [](ProjektInfo* v) { return InsertVipTracks(v, 0, 1); }, false, 0, 0},
      {"copy tracks", [](ProjektInfo* v) { return InsertVipTracks(v, 1, 0); }, false, 2, 3},
  };
  Standard();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.needsClip) {
      Select(2000, 3000, 0, 1);
      ASSERT_EQ(copyTracks(vip), 1);
    }
    Select(2000, 3000, r.first, r.last);
    CreateUndoProjekt(vip);
    const std::string before = State();
    const int levels = vip->pi_UndoList.count, changes = vip->pi_Changes;
    ASSERT_EQ(r.run(vip), 1);
    EXPECT_NE(State(), before);
    EXPECT_EQ(vip->pi_UndoList.count, std::min(levels + 1, TheSettings.UndoLevels));
    EXPECT_EQ(vip->pi_Changes, changes + 1);
    const std::string after = State();
    ASSERT_GE(EditUndo(vip), 1);
    EXPECT_EQ(State(), before);
    ASSERT_GE(EditRedo(vip), 1);
    EXPECT_EQ(State(), after);
    ASSERT_GE(EditUndo(vip), 1);
    EXPECT_EQ(CheckObjectInvariants(), "");
  }
  // Copy changes nothing.
  const int levels = vip->pi_UndoList.count;
  Select(0, 100, 0, 3);
  EXPECT_EQ(CopyVipRangeToClip(vip, 0), 1);
  EXPECT_EQ(vip->pi_UndoList.count, levels);
}

TEST_F(VipRangeTest, WholeTracksCannotAllGo) {
  Standard();
  Select(0, 100, 0, 3);
  EXPECT_EQ(CutVipRangeToClip(vip, 1, 1), 0);
  EXPECT_EQ(DeleteVipRange(vip, 1, 1), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{338, 338}));
  EXPECT_EQ(GetClipProjekt(PROJEKT_VIRTUAL), nullptr);
  EXPECT_EQ(TrackCount(vip), 4);
}

TEST_F(VipRangeTest, ClosingTheGapOnSomeTracksMovesOnlyTheirObjects) {
  Standard();
  AddCursor(vip, 7000);
  Select(2000, 3000, 0, 1);
  ASSERT_EQ(DeleteVipRange(vip, 0, 1), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"a@1000-2000", "a@2000-4000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 3)), (Strings{"d@4000-8000"}));
  EXPECT_EQ(vip->pi_Size, 100000);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&vip->pi_Cursors.list)->ple_StartSample, 7000);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 2000);
  // With every track selected the time line shrinks and the cursor moves.
  Select(2000, 3000, 0, 3);
  ASSERT_EQ(DeleteVipRange(vip, 0, 1), 1);
  EXPECT_EQ(vip->pi_Size, 99000);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&vip->pi_Cursors.list)->ple_StartSample, 6000);
}

TEST_F(VipRangeTest, ClearWithAutomaticCrossfadesFacesTheGap) {
  vip->pi_AutoCrossfade = 1;
  Place(0, 0, 10000, "a", 5000);
  Select(4000, 6000, 0, 0);
  ASSERT_EQ(DeleteVipRange(vip, 0, 0), 1);
  // 1543 samples at 44100 Hz: half of it reaches into the gap on each side.
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"a@0-4771", "a@5229-10000"}));
  PlayListEntry* left = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  EXPECT_EQ(left->ple_FadeOut, 1543);
  EXPECT_EQ(NextEntry(left)->ple_FadeIn, 1543);
  EXPECT_TRUE(NextEntry(left)->ple_Flags & PLE_CROSSFADE);
  EXPECT_EQ(vip->pi_Size, 100000);
}

TEST_F(VipRangeTest, PastingSkipsClipTracksBeyondTheVipAndGrowsToTheLastObject) {
  Place(0, 0, 1000, "x");
  Place(1, 0, 1000, "y");
  Place(2, 0, 1000, "z");
  Select(0, 1000, 0, 2);
  ASSERT_EQ(CopyVipRangeToClip(vip, 0), 1);
  // From track 2 on only two tracks are left: the clip's third is ignored.
  Select(500, 500, 2, 3);
  ASSERT_EQ(PasteVipClip(vip, 0, 1), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 2)), (Strings{"z@0-500", "x@500-1500", "z@1500-2000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 3)), (Strings{"y@500-1500"}));
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"x@0-1000"}));
  // Overwriting near the end makes the VIP as long as its last object.
  vip->pi_Size = 99500;
  Select(99000, 99000, 0, 0);
  ASSERT_EQ(PasteVipClip(vip, 0, 0), 1);
  EXPECT_EQ(vip->pi_Size, 100000);
}

TEST_F(VipRangeTest, AMonoVipKeepsPairsAfterATrackIsDeleted) {
  ASSERT_EQ(GetTrack(vip, 0)->si_Channels, 1);
  Standard();
  Select(0, 0, 1, 1);
  ASSERT_EQ(DeleteVipRange(vip, 1, 1), 1);
  ASSERT_EQ(TrackCount(vip), 4);
  for (int i = 0; i < 4; ++i) {
    const uint32_t f = GetTrack(vip, i)->si_Flags;
    EXPECT_EQ((f & MEM_LEFT) != 0, i % 2 == 0) << i;
    EXPECT_EQ((f & MEM_RIGHT) != 0, i % 2 == 1) << i;
  }
  EXPECT_EQ(Names(GetTrack(vip, 1)), Strings{"c"});
  EXPECT_EQ(Names(GetTrack(vip, 3)), Strings{});
}

TEST_F(VipRangeTest, NewTracksAndAFailedTrackCreation) {
  Standard();
  Select(0, 0, 2, 3);
  ASSERT_EQ(InsertVipTracks(vip, 1, 0), 1);
  ASSERT_EQ(TrackCount(vip), 6);
  EXPECT_EQ(Names(GetTrack(vip, 4)), Strings{"c"});
  EXPECT_EQ(Names(GetTrack(vip, 5)), Strings{"d"});
  ASSERT_EQ(InsertVipTracks(vip, 0, 1), 1);
  EXPECT_EQ(TrackCount(vip), 8);

  // The second of the two new mono tracks cannot be made: the first goes again.
  const int64_t before = MemoryTotals[MEMTYPE_SI];
  SampleInfo* probe = CreateTrackSample(vip, GetTrack(vip, 0), 8);
  ASSERT_NE(probe, nullptr);
  const int64_t perTrack = MemoryTotals[MEMTYPE_SI] - before;
  DeleteOneSample(vip, probe);
  MemoryLimits[MEMTYPE_SI] = MemoryTotals[MEMTYPE_SI] + perTrack + perTrack / 2;
  const int levels = vip->pi_UndoList.count;
  EXPECT_EQ(InsertVipTracks(vip, 0, 1), 0);
  MemoryLimits[MEMTYPE_SI] = 0;
  EXPECT_EQ(TrackCount(vip), 8);
  EXPECT_EQ(vip->pi_UndoList.count, levels);

  // No more than 999 tracks: refused before any is made.
  ProjektInfo* full = CreateNewVIP(1, 998);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(InsertVipTracks(full, 0, 1), 0);
  EXPECT_EQ(TrackCount(full), 998);
  EXPECT_EQ(ui->shown.back().text, "A project holds at most 999 tracks.");
}

}  // namespace

namespace {

// The curves of the edited tracks move with their objects; the other tracks'
// curves stay where they were.
class VipRangeCurvesTest : public VipRangeTest {
 protected:
  void SetUp() override {
    VipRangeTest::SetUp();
    InstallMixer();
    for (int i = 0; i < 4; ++i)
      for (int32_t p : {1000, 2500, 4000}) ASSERT_NE(InsertAutomationPoint(GetTrack(vip, i), p, p, 0, 0, 1), nullptr);
  }
  static std::vector<int32_t> Curve(SampleInfo* t) {
    std::vector<int32_t> at;
    for (auto* pt = FirstEntry<PlayListEntry>(&t->si_Automation[0].as_Points.list); pt; pt = NextEntry(pt))
      at.push_back(pt->ple_Position);
    return at;
  }
};

TEST_F(VipRangeCurvesTest, OnlyTheSelectedTracksCurvesAreCutShiftedAndPasted) {
  using V = std::vector<int32_t>;
  Select(2000, 3000, 0, 1);
  ASSERT_EQ(CopyVipRangeToClip(vip, 0), 1);
  ASSERT_EQ(DeleteVipRange(vip, 0, 1), 1);
  EXPECT_EQ(Curve(GetTrack(vip, 0)), (V{1000, 3000}));
  EXPECT_EQ(Curve(GetTrack(vip, 2)), (V{1000, 2500, 4000}));
  // Inserted on tracks 2 and 3: their later points make room and the clip's come in.
  Select(1500, 1500, 2, 3);
  ASSERT_EQ(PasteVipClip(vip, 0, 1), 1);
  EXPECT_EQ(Curve(GetTrack(vip, 3)), (V{1000, 2000, 3500, 5000}));
  EXPECT_EQ(Curve(GetTrack(vip, 0)), (V{1000, 3000}));
  // Overwrite keeps the track's own points in the span beside the clip's.
  Select(2500, 2500, 0, 1);
  ASSERT_EQ(PasteVipClip(vip, 0, 0), 1);
  EXPECT_EQ(Curve(GetTrack(vip, 1)), (V{1000, 3000, 3000}));
  // Every track selected: the curves shrink once, not twice.
  Select(0, 500, 0, 3);
  ASSERT_EQ(DeleteVipRange(vip, 0, 1), 1);
  EXPECT_EQ(Curve(GetTrack(vip, 0)), (V{500, 2500, 2500}));
}

// The clip commands shared with physical projects carry a VIP's curves too:
// Paste / Insert Clip brings the clip's points in at the insertion point.
TEST_F(VipRangeCurvesTest, PastingTheClipBringsItsCurvesIn) {
  using V = std::vector<int32_t>;
  Select(2000, 3000, 0, 3);
  ASSERT_EQ(CopyRangeToClip(vip), 1);
  Select(1500, 1500, 0, 3);
  ASSERT_EQ(PasteClip(vip, 1), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Curve(GetTrack(vip, i)), (V{1000, 2000, 3500, 5000})) << i;
}

}  // namespace

namespace {

// The object pop-up's commands: the selected stretch of the selected tracks,
// greyed without a selection; Copy has an id of its own beside the mouse
// mode Zoom.
TEST_F(VipRangeTest, TheObjectPopupCutsCopiesAndPastesTheSelectedStretch) {
  Place(0, 0, 3000, "a");
  CommandTable table{"document"};
  edit::FillEditCommands(vip, table);
  TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
  Select(1000, 1000, 0, 0);
  for (int id : {33295, 33298, 33302, 33300, 33301}) EXPECT_FALSE(QueryCommand({&table}, id).Enabled()) << id;
  Select(1000, 2000, 0, 0);
  ASSERT_TRUE(RouteCommand({&table}, 33302));
  ProjektInfo* clip = GetClipProjekt(PROJEKT_VIRTUAL);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->pi_Size, 1000);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"a@0-3000"}));
  ASSERT_TRUE(RouteCommand({&table}, 33298));  // Cut closes the gap
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"a@0-1000", "a@1000-2000"}));
  Select(0, 10, 0, 0);
  ASSERT_TRUE(RouteCommand({&table}, 33301));  // Paste opens a gap again
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"a@0-1000", "a@1000-2000", "a@2000-3000"}));
}

}  // namespace
