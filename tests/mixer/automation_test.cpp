/*
 * Checks that automation points are inserted, copied between projects and moved along with edits
 * of the time line. The tests fill curves through the mixer's or the model's insert call, run an
 * operation, and compare results with CurvePoints, which lists points as position=value in curve
 * order. Distinct values act as labels, so a moved point can still be recognised when several
 * share a position.
 */
#include "mixer/automation.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/project/fixup.h"
#include "model/project/undo.h"
#include "model/services/mixer.h"
#include "tests/mixer/mixer_fixture.h"

namespace {

using AutomationTest = MixerTest;

// Curve 0 needs TRK_SHOWVOLUME, curve 1 TRK_SHOWPAN, the others tried here AS_ACTIVE; AS_SHOWN
// alone is not enough. Forcing skips these conditions but not the range check, so -1 and 8 fail
// even when forced.
TEST_F(AutomationTest, APointIsMadeOnlyOnACurveThatExistsAndIsActiveUnlessForced) {
  const struct {
    const char* what;
    int n;
    uint32_t trackFlags, slotFlags;
    int force;
    bool made;
  } rows[] = {
      {"curve -1", -1, TRK_SHOWVOLUME, AS_ACTIVE, 1, false},
      {"curve 8", 8, TRK_SHOWVOLUME, AS_ACTIVE, 1, false},
      {"volume hidden", 0, TRK_SHOWPAN, AS_ACTIVE, 0, false},
      {"volume shown", 0, TRK_SHOWVOLUME, 0, 0, true},
      {"pan hidden", 1, TRK_SHOWVOLUME, AS_ACTIVE, 0, false},
      {"pan shown", 1, TRK_SHOWPAN, 0, 0, true},
      {"curve 5 inactive", 5, TRK_SHOWVOLUME | TRK_SHOWPAN, 0, 0, false},
      {"curve 5 shown but inactive", 5, 0, AS_SHOWN, 0, false},
      {"curve 5 active", 5, 0, AS_ACTIVE, 0, true},
      {"curve 7 hidden but forced", 7, 0, 0, 1, true},
  };
  ProjektInfo* vip = Vip();
  SampleInfo* t = GetTrack(vip, 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    t->si_TrackFlags = row.trackFlags;
    for (AutomationSlot& slot : t->si_Automation) slot.as_Flags = row.slotFlags;
    // Rows share one track and its points pile up, so counts are compared with the one before; an
    // out-of-range row must not index the slots.
    const int before = row.n >= 0 && row.n < kAutomationSlots ? t->si_Automation[row.n].as_Points.count : 0;
    PlayListEntry* e = MixerInsertAutomationPoint(t, 100, 7, 0, row.n, row.force);
    EXPECT_EQ(e != nullptr, row.made);
    if (row.made) { EXPECT_EQ(t->si_Automation[row.n].as_Points.count, before + 1); }
  }
}

TEST_F(AutomationTest, PointsKeepPositionOrderAndCarryTheirValueAgainstTheTrack) {
  ProjektInfo* vip = Vip();
  SampleInfo* t = GetTrack(vip, 0);
  t->si_Volume = 16384;
  t->si_Pan = -1000;
  // A point goes behind those already at its position, so value 2 stays ahead of 5 at 50.
  for (const auto& [position, value] : {std::pair{100, 1}, {50, 2}, {100, 3}, {0, 4}, {50, 5}})
    ASSERT_NE(MixerInsertAutomationPoint(t, position, value, 0x2, 0, 1), nullptr);
  EXPECT_EQ(CurvePoints(t, 0), (Points{"0=4", "50=2", "50=5", "100=1", "100=3"}));

  PlayListEntry* volume = MixerInsertAutomationPoint(t, 10, -32768, 0x4, 0, 1);
  // Volume gives a ratio, here 0.1 / 49152.1. The added 32768.1 keeps both terms above zero even
  // at the lowest level, -32768.
  EXPECT_DOUBLE_EQ(volume->ple_PointFactor, (-32768 + 32768.1) / (16384 + 32768.1));
  EXPECT_EQ(volume->ple_EndPosition, 10);
  EXPECT_EQ(volume->ple_Flags, 0x4u);
  PlayListEntry* pan = MixerInsertAutomationPoint(t, 10, 500, 0, 1, 1);
  // Pan gives a sum instead: 500 + (-1000) = -500. Curve 6 expects the same.
  EXPECT_DOUBLE_EQ(pan->ple_PointFactor, 500.0 - 1000);
  PlayListEntry* other = MixerInsertAutomationPoint(t, 10, 500, 0, 6, 1);
  EXPECT_DOUBLE_EQ(other->ple_PointFactor, 500.0 - 1000);
}

TEST_F(AutomationTest, CopyTakesThePointsOfTheSpanFromZeroWithTheTrackWords) {
  ProjektInfo* from = Vip();
  ProjektInfo* to = Vip();
  SampleInfo* s = GetTrack(from, 1);
  // Position plus curve number makes the values telling: 105 can only come from position 100 on
  // curve 5.
  for (int32_t position : {0, 99, 100, 150, 200, 201})
    for (int n : {0, 5}) MixerInsertAutomationPoint(s, position, position + n, 0, n, 1);
  s->si_Automation[5].as_ParamId = 4242;
  s->si_Automation[5].as_Flags = AS_SHOWN | AS_ACTIVE;
  s->si_Volume = 1234;
  s->si_Pan = -77;
  s->si_TrackFlags = TRK_MUTE | TRK_SHOWPAN;
  std::snprintf(s->si_Label, sizeof s->si_Label, "%s", "Lead");
  SampleInfo* t = GetTrack(to, 0);
  MixerInsertAutomationPoint(t, 60, -1, 0, 0, 1);  // a point already there stays

  // Both ends of the span count: 100 and 200 arrive at 0 and 100, while 99 and 201 stay behind.
  MixerCopyAutomationSpan(from, to, 100, 200, 1, 0, 1);
  EXPECT_EQ(CurvePoints(t, 0), (Points{"0=100", "50=150", "60=-1", "100=200"}));
  EXPECT_EQ(CurvePoints(t, 5), (Points{"0=105", "50=155", "100=205"}));
  EXPECT_EQ(t->si_Automation[5].as_ParamId, 4242);
  EXPECT_EQ(t->si_Automation[5].as_Flags, AS_SHOWN | AS_ACTIVE);
  EXPECT_EQ(t->si_Volume, 1234);
  EXPECT_EQ(t->si_Pan, -77);
  EXPECT_EQ(t->si_TrackFlags, TRK_MUTE | TRK_SHOWPAN);
  EXPECT_STREQ(t->si_Label, "Lead");
  // The source keeps its own points; the next target track was not counted in.
  EXPECT_EQ(s->si_Automation[0].as_Points.count, 6);
  EXPECT_EQ(GetTrack(to, 1)->si_Automation[0].as_Points.count, 0);

  // A count past the last track of either project stops there.
  MixerInsertAutomationPoint(GetTrack(from, 7), 40, 3, 0, 0, 1);
  // Five tracks are asked for, but the source ends at 7: track 6 goes to 2, 7 to 3, and 4 gets
  // nothing.
  MixerCopyAutomationSpan(from, to, 0, 1000, 6, 2, 5);
  EXPECT_EQ(CurvePoints(GetTrack(to, 3), 0), Points{"40=3"});
  EXPECT_TRUE(CurvePoints(GetTrack(to, 4), 0).empty());
}

TEST_F(AutomationTest, EditsOfTheTimeLineMoveThePoints) {
  // Remove pulls points inside the span to 100 and later ones back by 100. Insert moves only
  // points past 100, so 150 becomes 250. Extract counts from the span's start: earlier points land
  // on 0, 150 becomes 50, and 300, past the end, lands on the project size, 1000.
  const struct {
    AutomationEdit edit;
    Points after;
  } rows[] = {
      {AutomationEdit::Remove, {"0=0", "50=1", "100=2", "100=3", "100=4", "200=5"}},
      {AutomationEdit::Insert, {"0=0", "50=1", "100=2", "250=3", "300=4", "400=5"}},
      {AutomationEdit::Extract, {"0=0", "0=1", "0=2", "50=3", "100=4", "1000=5"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.edit));
    ProjektInfo* vip = Vip();
    vip->pi_Size = 1000;
    int value = 0;
    for (int32_t position : {0, 50, 100, 150, 200, 300})
      MixerInsertAutomationPoint(GetTrack(vip, 3), position, value++, 0, 2, 1);
    MixerShiftAutomation(vip, 100, 200, row.edit);
    EXPECT_EQ(CurvePoints(GetTrack(vip, 3), 2), row.after);
    // A point has no length, so its end must move with its position.
    for (auto* pt = FirstEntry<PlayListEntry>(&GetTrack(vip, 3)->si_Automation[2].as_Points.list); pt;
         pt = NextEntry(pt))
      EXPECT_EQ(pt->ple_EndPosition, pt->ple_Position);
    DeleteProjekt(vip);
  }
}

// Through the model, as the edits call it: only the edit kinds that move the
// time line move the curves.
TEST_F(AutomationTest, TheModelsFixUpMovesTheCurvesOfRemoveInsertAndExtractOnly) {
  const struct {
    int kind;
    Points after;
  } rows[] = {
      {EDITKIND_REMOVE, {"50=0", "100=1", "200=2"}},  {EDITKIND_INSERT, {"50=0", "250=1", "400=2"}},
      {EDITKIND_EXTRACT, {"0=0", "50=1", "1000=2"}},  {EDITKIND_HALVE, {"50=0", "150=1", "300=2"}},
      {EDITKIND_DOUBLE, {"50=0", "150=1", "300=2"}},  {EDITKIND_SCALE, {"50=0", "150=1", "300=2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    ProjektInfo* vip = Vip();
    vip->pi_Size = 1000;
    int value = 0;
    for (int32_t position : {50, 150, 300}) InsertAutomationPoint(GetTrack(vip, 0), position, value++, 0, 0, 1);
    AdjustPositionsAfterEdit(vip, 1000, 100, 200, row.kind, 2.0, 1);
    EXPECT_EQ(CurvePoints(GetTrack(vip, 0), 0), row.after);
    DeleteProjekt(vip);
  }
}

TEST_F(AutomationTest, APhysicalProjectHasNoCurvesToMove) {
  ProjektInfo* p = MakePhysical("p.RAP", 1, 1000);
  SampleInfo* t = GetTrack(p, 0);
  MixerInsertAutomationPoint(t, 500, 1, 0, 0, 1);
  // On a VIP this would bring the point from 500 to 400.
  MixerShiftAutomation(p, 0, 100, AutomationEdit::Remove);
  EXPECT_EQ(CurvePoints(t, 0), Points{"500=1"});
  FreeEntryList(&t->si_Automation[0].as_Points);
}

// Undo keeps a VIP's curves in its levels through the model's calls.
TEST_F(AutomationTest, UndoAndRedoBringTheCurvesBack) {
  ProjektInfo* vip = Vip();
  // The first level holds the empty curve and the second the point, so undo must show none and
  // redo must bring it back with its parameter id.
  ASSERT_NE(CreateUndoProjekt(vip), nullptr);
  SampleInfo* t = GetTrack(vip, 2);
  InsertAutomationPoint(t, 300, 9, 0, 4, 1);
  t->si_Automation[4].as_ParamId = 77;
  ASSERT_NE(CreateUndoProjekt(vip), nullptr);
  ASSERT_GE(EditUndo(vip), 1);
  EXPECT_TRUE(CurvePoints(GetTrack(vip, 2), 4).empty());
  ASSERT_GE(EditRedo(vip), 1);
  EXPECT_EQ(CurvePoints(GetTrack(vip, 2), 4), Points{"300=9"});
  EXPECT_EQ(GetTrack(vip, 2)->si_Automation[4].as_ParamId, 77);
}

}  // namespace
