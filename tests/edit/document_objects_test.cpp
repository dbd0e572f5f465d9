// The object functions of a project window's document: the offset duplicate,
// the loop built from the selection and the selection of a length in beats.
#include "edit/document_objects.h"

#include "edit/commands.h"
#include "model/project/undo.h"
#include "shell/commands.h"
#include "tests/edit/edit_fixture.h"

namespace {

using DocumentObjectsTest = EditTest;

TEST_F(DocumentObjectsTest, TheFirstSelectedObjectGoesTrackByTrack) {
  EXPECT_EQ(FindFirstSelectedObject(vip), nullptr);
  Place(0, 0, 1000, "a");
  PlayListEntry* b = Place(1, 500, 900, "b", 1000, PLE_SELECTED);
  Place(2, 0, 3000, "c", 1000, PLE_SELECTED);
  EXPECT_EQ(FindFirstSelectedObject(vip), b);
  EXPECT_EQ(LongestSelectedObject(vip), 3000);
}

TEST_F(DocumentObjectsTest, DuplicatesGoAFifthOfTheLongestToTheRightSelected) {
  Place(0, 0, 1000, "short", 1000, PLE_SELECTED);
  Place(1, 2000, 7000, "long", 1000, PLE_SELECTED);
  Place(1, 9000, 9500, "left alone");
  const int32_t changes = vip->pi_Changes;
  const int32_t users = GetTrack(source, 0)->si_Users;
  EXPECT_EQ(DuplicateSelectedObjectsShifted(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"short@0-1000", "short@1000-2000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 1)), (Strings{"long@2000-7000", "long@3000-8000", "left alone@9000-9500"}));
  for (int track : {0, 1}) {
    auto* first = FirstEntry<PlayListEntry>(&GetTrack(vip, track)->si_Objects.list);
    EXPECT_FALSE(first->ple_Flags & PLE_SELECTED);
    EXPECT_TRUE(NextEntry(first)->ple_Flags & PLE_SELECTED);
  }
  EXPECT_FALSE(LastEntry<PlayListEntry>(&GetTrack(vip, 1)->si_Objects.list)->ple_Flags & PLE_SELECTED);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  EXPECT_GT(GetTrack(source, 0)->si_Users, users);  // the copy holds its source
}

TEST_F(DocumentObjectsTest, ADuplicateThatRunsOutOfRecordsLeavesNothingBehind) {
  Place(0, 0, 1000, "a", 1000, PLE_SELECTED);
  Place(1, 0, 1000, "b", 1000, PLE_SELECTED);
  Place(2, 0, 1000, "c", 1000, PLE_SELECTED);
  const int32_t users = GetTrack(source, 0)->si_Users + GetTrack(source, 1)->si_Users;
  const int32_t changes = vip->pi_Changes;
  PlayListEntriesLeft = 2;  // the third copy gets no record
  EXPECT_EQ(DuplicateSelectedObjectsShifted(vip), 0);
  PlayListEntriesLeft = -1;
  for (int track : {0, 1, 2}) {
    ASSERT_EQ(GetTrack(vip, track)->si_Objects.count, 1u);
    EXPECT_TRUE(FirstEntry<PlayListEntry>(&GetTrack(vip, track)->si_Objects.list)->ple_Flags & PLE_SELECTED);
  }
  EXPECT_EQ(GetTrack(source, 0)->si_Users + GetTrack(source, 1)->si_Users, users);
  EXPECT_EQ(vip->pi_Changes, changes);
  EXPECT_EQ(DuplicateSelectedObjectsShifted(vip), 1);
}

TEST_F(DocumentObjectsTest, ALoopIsBuiltOnlyFromASelectionInsideEveryObjectAndItsSource) {
  // Object at 10000-20000 playing source samples 1000-11000 (the source has 100000).
  PlayListEntry* o = Place(0, 10000, 20000, "o", 1000, PLE_SELECTED);
  struct Case {
    const char* name;
    int32_t left, right;
    int message;  // 0: built
  } cases[] = {
      {"no selection", 12000, 12000, 61266},
      {"past the object's end", 15000, 20001, 61382},
      {"before the object", 9999, 12000, 61382},
      {"at both edges", 10000, 20000, 0},
      {"inside", 12000, 13000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->ple_Flags &= ~PLE_LOOP;
    const int32_t changes = vip->pi_Changes;
    const size_t shown = ui->Ids().size();
    Select(c.left, c.right);
    EXPECT_EQ(BuildLoopObject(vip), c.message ? 0 : 1);
    if (c.message) {
      ASSERT_GT(ui->Ids().size(), shown);
      EXPECT_EQ(ui->Ids().back(), c.message);
      EXPECT_FALSE(o->ple_Flags & PLE_LOOP);
      EXPECT_EQ(vip->pi_Changes, changes);
    } else {
      EXPECT_TRUE(o->ple_Flags & PLE_LOOP);
      EXPECT_EQ(o->ple_LoopStart, c.left - 9000);
      EXPECT_EQ(o->ple_LoopEnd, c.right - 9000);
      EXPECT_EQ(vip->pi_Changes, changes + 1);  // closing asks to save the loop
      EXPECT_EQ(ui->Ids().size(), shown);
    }
  }
  // Past what the source holds: an object longer than its source's rest.
  o->ple_StartSample = 95000;
  o->ple_EndSample = 105000;
  o->ple_Flags &= ~PLE_LOOP;
  Select(15000, 16000);
  EXPECT_EQ(BuildLoopObject(vip), 0);
  EXPECT_EQ(ui->Ids().back(), 61383);
  EXPECT_FALSE(o->ple_Flags & PLE_LOOP);
  DeleteObject(GetTrack(vip, 0), o);
}

TEST_F(DocumentObjectsTest, RangeLengthInBeats) {
  vip->pi_Tempo = 120;
  Select(1000, 1000);
  SetRangeLengthInBeats(vip, 4);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 1000);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 89200);  // 88200 samples
  // Cut at the project's end, also for a length far past any integer.
  Select(50000, 50000);
  SetRangeLengthInBeats(vip, 4);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 100000);
  vip->pi_Tempo = 1e-30;
  Select(50000, 50000);
  SetRangeLengthInBeats(vip, 16);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 100000);
  // A tempo that is no tempo, or an empty project: nothing.
  for (double tempo : {0.0, -120.0}) {
    vip->pi_Tempo = tempo;
    Select(10, 10);
    SetRangeLengthInBeats(vip, 4);
    EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 10);
  }
  vip->pi_Tempo = 120;
  vip->pi_Size = 0;
  SetRangeLengthInBeats(vip, 4);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 10);
}

}  // namespace

namespace {

// The delete key without a menu item refuses on a read-only project, as
// Edit > Delete does, instead of cutting its data.
TEST_F(DocumentObjectsTest, TheDeleteKeyLeavesAReadOnlyProjectAlone) {
  CommandTable table{"document"};
  edit::FillEditCommands(source, table);
  source->pi_Flags |= PIF_READONLY;
  source->pi_RangeInfo.ri_Left = 100;
  source->pi_RangeInfo.ri_Right = 600;
  EXPECT_TRUE(RouteCommand({&table}, 33133));
  EXPECT_EQ(source->pi_Size, 100000);
  EXPECT_EQ(ui->Ids().back(), 61369);
  source->pi_Flags &= ~PIF_READONLY;
  EXPECT_TRUE(RouteCommand({&table}, 33133));
  EXPECT_EQ(source->pi_Size, 99500);
}

}  // namespace

namespace {

// The colour commands: the selected objects of unlocked tracks take the
// colour as background, or as foreground once the switch says so, with one
// undo level; a physical project is left alone.
TEST_F(DocumentObjectsTest, ColoursGoToTheSelectedObjectsOfUnlockedTracks) {
  PlayListEntry* a = Place(0, 0, 1000, "a", 1000, PLE_SELECTED);
  PlayListEntry* b = Place(1, 0, 1000, "b", 1000, PLE_SELECTED);
  PlayListEntry* c = Place(2, 0, 1000, "c");
  GetTrack(vip, 1)->si_TrackFlags |= TRK_LOCKED;
  CommandTable table{"document"};
  edit::FillEditCommands(vip, table);
  const size_t levels = vip->pi_UndoList.count;
  ASSERT_TRUE(RouteCommand({&table}, 33116));  // red
  EXPECT_EQ(a->ple_BackColor, 255u);
  EXPECT_EQ(b->ple_BackColor, 0xFFFFFFu);
  EXPECT_EQ(c->ple_BackColor, 0xFFFFFFu);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  ASSERT_TRUE(RouteCommand({&table}, 33131));
  EXPECT_EQ(QueryCommand({&table}, 33131).Check(), 1);
  ASSERT_TRUE(RouteCommand({&table}, 33126));  // blue
  EXPECT_EQ(a->ple_ForeColor, 16711680u);
  EXPECT_EQ(a->ple_BackColor, 255u);
  GetTrack(vip, 1)->si_TrackFlags &= ~TRK_LOCKED;

  const int32_t changes = source->pi_Changes;
  ColourSelectedObjects(source, 255);
  EXPECT_EQ(source->pi_Changes, changes);
}

}  // namespace
