// The object mouse work on a VIP of known geometry: every track's section is
// 1000 pixels for 100000 samples (100 samples a pixel) and 100 pixels high,
// track i from y = 100 i. Presses, moves and releases go through the
// handlers with pixel positions and key words, as the views hand them over.
#include "edit/object_drag.h"

#include <gtest/gtest.h>

#include <map>

#include "edit/snap.h"
#include "mixer/automation.h"
#include "mixer/install.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "tests/edit/edit_fixture.h"
#include "tests/support/projekt_builder.h"
#include "view/keys.h"
#include "view/redraw.h"

namespace {

using namespace edit;

class ObjectDragTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    TheSettings.MouseMode = MOUSEMODE_OBJECTS;
    TheSettings.Flags = FLAGS_DEFAULT;  // the lock forbids moving only
    Lay(vip);
  }
  void TearDown() override {
    ProjektKeyUp(vip, VK_K_KEY, 0, 0);
    EditTest::TearDown();
  }
  static void Lay(ProjektInfo* p) {
    p->pi_Displays = 1;
    p->pi_ActiveDisplay = 0;
    p->pi_VisibleStartChannels[0] = 0;
    p->pi_VisibleEndChannels[0] = p->pi_Tracks.count;
    int i = 0;
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++i) {
      ViewSection& s = t->si_Sections[0];
      s.vs_X = 0;
      s.vs_Y = 100 * i;
      s.vs_Width = 1000;
      s.vs_Height = 100;
      s.vs_MaxValue = 32767;
      s.vs_MinValue = -32768;
      s.vs_StartSample = 0;
      s.vs_EndSample = 100000;
    }
  }
  // A press at (x, y), moves to each point, and the release.
  void Drag(ProjektInfo* p, int32_t x, int32_t y, std::initializer_list<std::pair<int32_t, int32_t>> to,
            uint32_t key = MK_LBUTTON) {
    HandleObjectButtonDown(p, x, y, key);
    for (auto [tx, ty] : to) HandleObjectMouseMove(p, tx, ty);
    HandleObjectButtonUp(p, key);
  }
  static int32_t Mid(int track) { return 100 * track + 50; }
  static bool IsSelected(const PlayListEntry* o) { return o->ple_Flags & PLE_SELECTED; }
};

TEST_F(ObjectDragTest, EachHitZoneReachesSevenPixelsButNotEight) {
  PlayListEntry* o = Place(1, 10000, 30000, "o");
  o->ple_FadeIn = 2000;   // fade-in end at x 120
  o->ple_FadeOut = 3000;  // fade-out start at x 270; the volume handle at x 195
  SampleInfo* t = GetTrack(vip, 1);
  ViewSection* s = &t->si_Sections[0];
  const struct {
    const char* what;
    int32_t x, y;
    int mode;
  } rows[] = {
      {"trim start at 7", 107, 193, kDragTrimStart}, {"trim start at 8 across", 108, 193, kDragMove},
      {"trim start at 8 up", 101, 192, kDragMove},
      {"fade-in at 7", 127, 107, kDragFadeIn},       {"fade-in at 8", 128, 107, kDragMove},
      {"fade-in below the line at 8", 110, 108, kDragMove},
      {"trim end at 7", 293, 193, kDragTrimEnd},     {"trim end at 8", 292, 193, kDragMove},
      {"fade-out at 7", 263, 107, kDragFadeOut},     {"fade-out at 8", 262, 107, kDragMove},
      {"right of the fade-out start", 271, 107, kDragMove},
      {"volume at 7", 202, 107, kDragVolume},        {"volume at 8", 203, 107, kDragMove},
  };
  for (const auto& row : rows) {
    int mode = -1;
    EXPECT_EQ(HitObjectAt(vip, t, s, row.x, row.y, &mode), o) << row.what;
    EXPECT_EQ(mode, row.mode) << row.what;
  }
  // Without the handle bits of the track only the edges and the body remain.
  t->si_TrackFlags &= ~(TRK_SHOWOBJFADES | TRK_SHOWOBJVOLUME);
  int mode = -1;
  EXPECT_EQ(HitObjectAt(vip, t, s, 127, 107, &mode), o);
  EXPECT_EQ(mode, kDragMove);
  // Outside in time nothing is hit.
  EXPECT_EQ(HitObjectAt(vip, t, s, 99, 150, &mode), nullptr);
  EXPECT_EQ(HitObjectAt(vip, t, s, 301, 150, &mode), nullptr);
}

TEST_F(ObjectDragTest, AMoveToAnotherTrackIsOneUndoLevelAndUndoBringsItBack) {
  PlayListEntry* o = Place(0, 10000, 30000, "o");
  Place(2, 50000, 60000, "other");
  CreateUndoProjekt(vip);  // the state before, as the last edit left it
  const int levels = vip->pi_UndoList.count;
  const int changes = vip->pi_Changes;
  Drag(vip, 200, Mid(0), {{250, Mid(0)}, {300, Mid(2)}});
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{});
  EXPECT_EQ(Spans(GetTrack(vip, 2)), (Strings{"o@20000-40000", "other@50000-60000"}));
  EXPECT_TRUE(IsSelected(o));
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  // The source stretch of the grabbed object became its source's selection.
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 1000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 21000);
  ASSERT_EQ(EditUndo(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{"o@10000-30000"});
  EXPECT_EQ(Spans(GetTrack(vip, 2)), Strings{"other@50000-60000"});
  ASSERT_EQ(EditRedo(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 2)), (Strings{"o@20000-40000", "other@50000-60000"}));
}

// Each handle edits its own field, and each drag is one undo level. The
// original position stays where the object was recorded.
TEST_F(ObjectDragTest, TheHandlesTrimFadeAndSetTheVolume) {
  PlayListEntry* o = Place(0, 10000, 30000, "o");
  PlayListEntry* other = Place(1, 40000, 50000, "other", 1000, PLE_SELECTED);
  o->ple_Hotspot = 3000;
  o->ple_OrgPosition = 10000;
  int levels = vip->pi_UndoList.count;
  // The volume handle (x 200 on the volume line at the top) of two selected objects.
  o->ple_Flags |= PLE_SELECTED;
  Drag(vip, 202, 3, {{202, 50}});
  EXPECT_EQ(o->ple_Volume, 0x8000u);
  EXPECT_EQ(other->ple_Volume, 0x8000u);
  EXPECT_EQ(o->ple_Position, 10000);
  EXPECT_EQ(vip->pi_UndoList.count, ++levels);
  other->ple_Flags = 0;
  o->ple_Volume = 0xFFFF;
  // The fade-out handle at the end, on the volume line.
  Drag(vip, 295, 3, {{250, 3}});  // the handle follows the pointer by 4500
  EXPECT_EQ(o->ple_FadeOut, 4500);
  EXPECT_EQ(o->ple_EndPosition, 30000);
  EXPECT_EQ(vip->pi_UndoList.count, ++levels);
  // The start edge at the bottom: position, source start and hotspot follow.
  Drag(vip, 103, 95, {{123, 95}});
  EXPECT_EQ(o->ple_Position, 12000);
  EXPECT_EQ(o->ple_StartSample, 3000);
  EXPECT_EQ(o->ple_Hotspot, 1000);
  EXPECT_EQ(o->ple_OrgPosition, 10000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 3000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 21000);
  EXPECT_EQ(vip->pi_UndoList.count, ++levels);
  // The start edge may reach the source's first sample, not before it.
  Drag(vip, 123, 95, {{93, 95}});
  EXPECT_EQ(o->ple_Position, 9000);
  EXPECT_EQ(o->ple_StartSample, 0);
  Drag(vip, 93, 95, {{83, 95}});
  EXPECT_EQ(o->ple_StartSample, 0);
  EXPECT_EQ(o->ple_OrgPosition, 10000);
  // A fade-out that would reach over the fade-in end is refused.
  o->ple_FadeIn = 10000;  // to 19000
  Drag(vip, 250, 3, {{170, 3}});
  EXPECT_EQ(o->ple_FadeOut, 4500);
  EXPECT_EQ(o->ple_FadeIn, 10000);
}

TEST_F(ObjectDragTest, ADoubleClickSelectsTheSourceStretchAndBringsItsWindow) {
  Place(0, 10000, 30000, "o", 2000);
  EXPECT_EQ(HandleObjectDoubleClick(vip, 200, 50, 0), 0);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 2000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 22000);
  EXPECT_EQ(source->pi_CurrentRange, FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list));
}

TEST_F(ObjectDragTest, InNewObjectModeAPressOnAnUnselectedObjectOnlySelects) {
  TheSettings.ObjectDef1 |= WINFLAG_NEWOBJECTMODE;
  PlayListEntry* o = Place(0, 10000, 30000, "o");
  const int levels = vip->pi_UndoList.count;
  Drag(vip, 200, Mid(0), {{300, Mid(0)}});
  EXPECT_TRUE(IsSelected(o));
  EXPECT_EQ(o->ple_Position, 10000);
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  Drag(vip, 200, Mid(0), {{300, Mid(0)}});
  EXPECT_EQ(o->ple_Position, 20000);
  TheSettings.ObjectDef1 &= ~WINFLAG_NEWOBJECTMODE;
}

TEST_F(ObjectDragTest, APressWithoutAMoveChangesNothingAndMakesNoUndoLevel) {
  Place(0, 10000, 30000, "o");
  const int levels = vip->pi_UndoList.count;
  Drag(vip, 200, Mid(0), {});
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{"o@10000-30000"});
}

TEST_F(ObjectDragTest, ShiftOnASelectedObjectChangesTracksButKeepsTheTime) {
  PlayListEntry* a = Place(0, 10000, 30000, "a", 1000, PLE_SELECTED);
  PlayListEntry* b = Place(1, 40000, 50000, "b", 1000, PLE_SELECTED);
  Drag(vip, 200, Mid(0), {{500, Mid(1)}, {700, Mid(2)}}, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(Spans(GetTrack(vip, 2)), Strings{"a@10000-30000"});
  EXPECT_EQ(Spans(GetTrack(vip, 3)), Strings{"b@40000-50000"});
  EXPECT_TRUE(IsSelected(a) && IsSelected(b));
}

TEST_F(ObjectDragTest, CtrlDragCarriesTheCopiesAwayAndLeavesTheOriginals) {
  PlayListEntry* o = Place(0, 10000, 30000, "o");
  CreateUndoProjekt(vip);
  const int levels = vip->pi_UndoList.count;
  Drag(vip, 200, Mid(0), {{400, Mid(0)}}, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"o@10000-30000", "o@30000-50000"}));
  EXPECT_FALSE(IsSelected(o));
  EXPECT_TRUE(IsSelected(NextEntry(o)));
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  ASSERT_EQ(EditUndo(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{"o@10000-30000"});
}

// With object snapping a place before the view's start is always within
// reach of position 0, so the object lands there too.
TEST_F(ObjectDragTest, AMoveBeforeZeroStopsAtZero) {
  const struct {
    const char* what;
    int32_t snapOn;
    const char* expected;
    int32_t mode;
  } rows[] = {{"no snapping", 0, "o@0-20000", SNAP_OBJECTS},
              {"object snap", 1, "o@0-20000", SNAP_OBJECTS},
              // The grid line before the start is not taken.
              {"grid from 3000 in steps of 7000", 1, "o@0-20000", SNAP_RANGE_GRID}};
  vip->pi_SamplesPerBeat = 7000;
  vip->pi_GridOffset = 3000;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    vip->pi_SnapOn = row.snapOn;
    vip->pi_SnapMode = row.mode;
    PlayListEntry* o = Place(0, 10000, 30000, "o");
    Drag(vip, 200, Mid(0), {{50, Mid(0)}});
    EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{row.expected});
    DeleteObject(GetTrack(vip, 0), o);
  }
}

TEST_F(ObjectDragTest, ALockedObjectStaysWhileItsLockForbidsMoving) {
  for (const bool noMove : {true, false}) {
    SCOPED_TRACE(noMove);
    TheSettings.Flags = noMove ? (FLAGS_DEFAULT | LOCKDEF_NOMOVE) : (FLAGS_DEFAULT & ~LOCKDEF_NOMOVE);
    PlayListEntry* free = Place(0, 10000, 30000, "free", 1000, PLE_SELECTED);
    PlayListEntry* locked = Place(1, 40000, 50000, "locked", 1000, PLE_SELECTED | PLE_LOCKED);
    Drag(vip, 200, Mid(0), {{300, Mid(0)}});
    EXPECT_EQ(free->ple_Position, 20000);
    EXPECT_EQ(locked->ple_Position, noMove ? 40000 : 50000);
    DeleteObject(GetTrack(vip, 0), free);
    DeleteObject(GetTrack(vip, 1), locked);
  }
}

TEST_F(ObjectDragTest, ADropBehindTheEndGrowsTheVipToFiveQuartersOfTheLastEnd) {
  Place(0, 60000, 90000, "o");
  Drag(vip, 700, Mid(0), {{950, Mid(0)}});  // + 25000: ends at 115000
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{"o@85000-115000"});
  EXPECT_EQ(vip->pi_Size, 115000 * 5 / 4);
}

TEST_F(ObjectDragTest, AStereoObjectIsNotMovedOntoAMonoTrack) {
  ProjektInfo* stereo = ProjektBuilder("ST.RAP").Stereo().Length(100000).Make();
  ASSERT_NE(stereo, nullptr);
  GetTrack(vip, 0)->si_Flags |= MEM_STEREO;
  GetTrack(vip, 2)->si_Flags |= MEM_STEREO;
  PlayListEntry* o = Place(0, 10000, 30000, "o");
  UnLockSample(o->ple_Sample);
  o->ple_Sample = LockSample(GetTrack(stereo, 0));
  o->ple_Projekt = stereo;
  HandleObjectButtonDown(vip, 200, Mid(0), MK_LBUTTON);
  HandleObjectMouseMove(vip, 200, Mid(1));
  EXPECT_EQ(ui->LastStatus(0), "Move impossible! Conflict between stereo and mono tracks!");
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{"o@10000-30000"});
  HandleObjectButtonUp(vip, MK_LBUTTON);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61423});
  // Onto another stereo track it goes.
  Drag(vip, 200, Mid(0), {{200, Mid(2)}});
  EXPECT_EQ(Spans(GetTrack(vip, 2)), Strings{"o@10000-30000"});
  EXPECT_EQ(ui->Ids(), std::vector<int>{61423});
}

TEST_F(ObjectDragTest, TrimEndOnAStereoSourceStopsInsideItsFrames) {
  ProjektInfo* stereo = ProjektBuilder("ST.RAP").Stereo().Length(40000).Make();
  ASSERT_NE(stereo, nullptr);
  ASSERT_EQ(GetTrack(stereo, 0)->si_Length, 80000);  // both channels counted
  GetTrack(vip, 0)->si_Flags |= MEM_STEREO;
  PlayListEntry* o = Place(0, 10000, 30000, "o", 10000);  // plays source 10000..30000
  UnLockSample(o->ple_Sample);
  o->ple_Sample = LockSample(GetTrack(stereo, 0));
  o->ple_Projekt = stereo;
  // 9000 more: the source end would be 39000, inside its 40000 frames.
  Drag(vip, 297, 95, {{387, 95}});
  EXPECT_EQ(o->ple_EndSample, 39000);
  EXPECT_EQ(o->ple_EndPosition, 39000);
  // 2000 more would pass the last frame: refused, though the values would allow it.
  Drag(vip, 387, 95, {{407, 95}});
  EXPECT_EQ(o->ple_EndSample, 39000);
}

TEST_F(ObjectDragTest, AFadeInDragExtendsTheUnselectedNeighbourUnderTheCrossfade) {
  PlayListEntry* a = Place(0, 10000, 30000, "a", 1000);
  PlayListEntry* b = Place(0, 28000, 60000, "b", 40000, PLE_CROSSFADE);
  b->ple_FadeIn = 2000;  // fade-in end at x 300 (30000), a's end
  HandleObjectButtonDown(vip, 290, 5, MK_LBUTTON);
  ASSERT_EQ(DragState().mode, kDragFadeIn);
  HandleObjectMouseMove(vip, 330, 5);  // + 4000
  HandleObjectButtonUp(vip, MK_LBUTTON);
  EXPECT_EQ(b->ple_FadeIn, 6000);
  EXPECT_FALSE(IsSelected(a));
  EXPECT_EQ(a->ple_EndPosition, 34000);
  EXPECT_EQ(a->ple_EndSample, 1000 + 24000);
}

TEST_F(ObjectDragTest, AReleaseWithAutoCrossfadeCrossfadesTheOverlap) {
  vip->pi_AutoCrossfade = 1;
  Place(0, 10000, 30000, "a");
  PlayListEntry* b = Place(0, 50000, 70000, "b");
  b->ple_FadeIn = 1500;
  b->ple_FadeCurveState = 7;
  Drag(vip, 600, 50, {{350, 50}});  // b to 25000: overlaps a by 5000
  EXPECT_EQ(b->ple_Position, 25000);
  EXPECT_TRUE(b->ple_Flags & PLE_CROSSFADE);
  EXPECT_EQ(b->ple_FadeCurveState, 0);
  EXPECT_EQ(b->ple_Hotspot, 1500);
}

TEST_F(ObjectDragTest, ALassoSelectsTheObjectsItCoversOrWithCtrlNarrowsTheTracksShown) {
  TheSettings.MouseMode = MOUSEMODE_LASSO;
  PlayListEntry* a = Place(0, 10000, 30000, "a");
  PlayListEntry* b = Place(1, 40000, 50000, "b");
  PlayListEntry* c = Place(3, 10000, 30000, "c");
  Drag(vip, 50, 20, {{450, Mid(1)}, {450, Mid(2)}});
  EXPECT_TRUE(IsSelected(a) && IsSelected(b));
  EXPECT_FALSE(IsSelected(c));
  // From right to left in Lasso mode it takes automation points, not objects.
  a->ple_Flags = b->ple_Flags = 0;
  Drag(vip, 450, 20, {{50, Mid(2)}});
  EXPECT_FALSE(IsSelected(a) || IsSelected(b));
  // Ctrl: the display shows only the tracks from the first to the last lasso track.
  Drag(vip, 50, Mid(1), {{450, Mid(2)}}, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(vip->pi_VisibleStartChannels[0], 1);
  EXPECT_EQ(vip->pi_VisibleEndChannels[0], 3);
  EXPECT_FALSE(IsSelected(a) || IsSelected(b));
}

TEST_F(ObjectDragTest, ADragIntoAnotherVipCountsAChangeAndAnUndoLevelInBoth) {
  ProjektInfo* other = CreateNewVIP(1, 4);
  ASSERT_NE(other, nullptr);
  other->pi_Size = 100000;
  other->pi_Rate = 48000;
  Lay(other);
  Place(0, 10000, 30000, "o");
  CreateUndoProjekt(vip);
  const int levels = vip->pi_UndoList.count, otherLevels = other->pi_UndoList.count;
  const int changes = vip->pi_Changes, otherChanges = other->pi_Changes;
  HandleObjectButtonDown(vip, 200, Mid(0), MK_LBUTTON);
  HandleObjectMouseMove(vip, 250, Mid(0));
  HandleObjectMouseMove(other, 250, Mid(1));
  HandleObjectButtonUp(other, MK_LBUTTON);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{});
  EXPECT_EQ(Spans(GetTrack(other, 1)), Strings{"o@15000-35000"});
  EXPECT_EQ(other->pi_Changes, otherChanges + 1);
  EXPECT_EQ(other->pi_UndoList.count, otherLevels + 1);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  EXPECT_EQ(other->pi_Rate, vip->pi_Rate);
  ASSERT_EQ(EditUndo(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{"o@10000-30000"});
  // Both VIPs played the object's source before; the check at the end
  // counts the uses of each.
  DeleteAllUndoProjekts(vip);
}

TEST_F(ObjectDragTest, KModeTakesEverythingBehindAndDeletesTheMarkersItIsDraggedOver) {
  Place(0, 10000, 20000, "before");
  PlayListEntry* g = Place(1, 50000, 60000, "grabbed");
  PlayListEntry* later = Place(2, 70000, 80000, "later");
  AddCursor(vip, 42000, "gone");
  AddCursor(vip, 30000, "kept");
  AddCursor(vip, 65000, "moves");
  ProjektKeyDown(vip, VK_K_KEY, 0, 0, false, 0, 0);
  ASSERT_TRUE(KeyKHeld());
  Drag(vip, 550, Mid(1), {{450, Mid(1)}});  // - 10000
  EXPECT_EQ(g->ple_Position, 40000);
  EXPECT_EQ(later->ple_Position, 60000);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), Strings{"before@10000-20000"});
  std::vector<std::string> cursors;
  for (auto* c = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); c; c = NextEntry(c))
    cursors.push_back(std::string(c->ple_Name) + "@" + std::to_string(c->ple_StartSample));
  EXPECT_EQ(cursors, (Strings{"kept@30000", "moves@55000"}));
}

}  // namespace

namespace {

// With the mixer's curves: points are picked before objects, drawn free-hand
// and taken by a lasso drawn from right to left.
class AutomationMouseTest : public ObjectDragTest {
 protected:
  void SetUp() override {
    ObjectDragTest::SetUp();
    InstallMixer();
    t = GetTrack(vip, 0);
    t->si_TrackFlags |= TRK_SHOWVOLUME;
    s = TrackSection(t, 0);
  }
  static std::vector<std::string> Points(SampleInfo* track) {
    std::vector<std::string> out;
    for (auto* pt = FirstEntry<PlayListEntry>(&track->si_Automation[0].as_Points.list); pt; pt = NextEntry(pt))
      out.push_back(std::to_string(pt->ple_Position) + "=" + std::to_string(pt->ple_LevelHigh) +
                    ((pt->ple_Flags & 1) ? "*" : ""));
    return out;
  }
  SampleInfo* t = nullptr;
  ViewSection* s = nullptr;
};

TEST_F(AutomationMouseTest, APointIsGrabbedBeforeTheObjectUnderItAndFollowsThePointer) {
  TheSettings.MouseMode = MOUSEMODE_RIGHTBUTTON;
  Place(0, 10000, 90000, "o");
  ASSERT_NE(MixerInsertAutomationPoint(t, 50000, 0, 0, 0, 1), nullptr);
  const int levels = vip->pi_UndoList.count;
  const int32_t y = AutomationValueToY(s, 0, 0);
  Drag(vip, 500, y, {{600, AutomationValueToY(s, 0, 16000)}});
  EXPECT_EQ(Points(t), Strings{"60000=" + std::to_string(YToAutomationValue(s, 0, AutomationValueToY(s, 0, 16000))) + "*"});
  EXPECT_EQ(Spans(t), Strings{"o@10000-90000"});
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
}

TEST_F(AutomationMouseTest, DrawVolumePutsPointsAlongThePointerWithOneUndoLevel) {
  TheSettings.MouseMode = MOUSEMODE_DRAWVOLUME;
  const int levels = vip->pi_UndoList.count;
  MixerInsertAutomationPoint(t, 11500, 5, 0, 0, 1);  // drawn over
  // Moves of 3 pixels or less draw nothing; the stroke keeps every point it drew.
  Drag(vip, 100, 50, {{103, 50}, {110, 50}, {120, 20}, {121, 20}, {122, 10}});
  std::vector<std::string> drawn = Points(t);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].substr(0, 6), "11000=");
  EXPECT_EQ(drawn[1].substr(0, 6), "12000=");
  EXPECT_EQ(drawn[2].substr(0, 6), "12200=");  // 10 rows up and 2 across
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
}

TEST_F(AutomationMouseTest, InKModeThePointsBehindTheGrabbedObjectMoveWithIt) {
  TheSettings.MouseMode = MOUSEMODE_OBJECTS;
  Place(1, 50000, 60000, "o");
  MixerInsertAutomationPoint(t, 30000, 0, 0, 0, 1);
  MixerInsertAutomationPoint(t, 70000, 0, 0, 0, 1);
  ProjektKeyDown(vip, VK_K_KEY, 0, 0, false, 0, 0);
  Drag(vip, 550, Mid(1), {{450, Mid(1)}});
  EXPECT_EQ(Points(t), (Strings{"30000=0", "60000=0*"}));
}

TEST_F(AutomationMouseTest, ALassoFromRightToLeftSelectsPointsNotObjects) {
  TheSettings.MouseMode = MOUSEMODE_LASSO;
  PlayListEntry* o = Place(0, 10000, 30000, "o");
  MixerInsertAutomationPoint(t, 20000, 0, 0, 0, 1);
  MixerInsertAutomationPoint(t, 60000, 0, 0, 0, 1);
  Drag(vip, 450, 20, {{50, 80}});
  EXPECT_FALSE(IsSelected(o));
  EXPECT_EQ(Points(t), (Strings{"20000=0*", "60000=0"}));
  // From left to right the same lasso takes the object.
  Drag(vip, 50, 20, {{450, 80}});
  EXPECT_TRUE(IsSelected(o));
  EXPECT_EQ(Points(t), (Strings{"20000=0", "60000=0"}));
}

}  // namespace

namespace {

// What the drag asks the window to draw: inverted outlines that always go
// again, and the tracks redrawn at the release (with Alt held, at each step).
class DrawnDragTest : public ObjectDragTest {
 protected:
  class Recorder : public ViewPainter {
   public:
    std::map<std::string, int> outlines;
    std::vector<int> tracks;
    void RedrawProjekt(ProjektInfo*) override {}
    void RedrawTrack(ProjektInfo*, SampleInfo* t) override { tracks.push_back(t->si_TrackIndex); }
    void RedrawSectionSpan(ProjektInfo*, SampleInfo*, ViewSection*, int32_t, int32_t) override {}
    void RedrawCursorBar(ProjektInfo*) override {}
    void RedrawChangedSections(ProjektInfo*, int) override {}
    void DrawScrollBars(ProjektInfo*) override {}
    void DrawSectionScrollBar(ProjektInfo*, int, bool) override {}
    void ShowStatusLine(ProjektInfo*, const std::string&, bool) override {}
    void SetTitle(ProjektInfo*, const std::string&) override {}
    void RedrawProjektWindow(ProjektInfo*) override {}
    void DrawVideoStrip(ProjektInfo*, int, int32_t, int32_t) override {}
    void XorDragOutline(ProjektInfo*, const DragOutline& o) override {
      outlines[std::to_string(o.track) + ":" + std::to_string(o.start) + "-" + std::to_string(o.end)]++;
    }
    // The outlines still inverted on the screen.
    std::vector<std::string> Shown() const {
      std::vector<std::string> out;
      for (const auto& [k, n] : outlines)
        if (n % 2) out.push_back(k);
      return out;
    }
  };
  void SetUp() override {
    ObjectDragTest::SetUp();
    SetViewPainter(&painter);
  }
  void TearDown() override {
    SetViewPainter(nullptr);
    ObjectDragTest::TearDown();
  }
  Recorder painter;
};

TEST_F(DrawnDragTest, OutlinesFollowTheDragAndGoAtTheReleaseWhenTheChangedTracksAreRedrawn) {
  Place(0, 10000, 30000, "o");
  HandleObjectButtonDown(vip, 200, Mid(0), 0);
  EXPECT_EQ(painter.Shown(), Strings{"0:10000-30000"});
  HandleObjectMouseMove(vip, 250, Mid(2));
  EXPECT_EQ(painter.Shown(), Strings{"2:15000-35000"});
  EXPECT_EQ(painter.tracks, std::vector<int>{});
  HandleObjectButtonUp(vip, 0);
  EXPECT_EQ(painter.Shown(), Strings{});
  EXPECT_EQ(painter.tracks, (std::vector<int>{0, 2}));
  // A press without a move leaves nothing drawn either.
  painter.tracks.clear();
  Drag(vip, 250, Mid(2), {});
  EXPECT_EQ(painter.Shown(), Strings{});
  EXPECT_EQ(painter.tracks, std::vector<int>{});
  // A lasso's frame goes with the release.
  TheSettings.MouseMode = MOUSEMODE_LASSO;
  HandleObjectButtonDown(vip, 50, 20, 0);
  HandleObjectMouseMove(vip, 450, Mid(1));
  EXPECT_EQ(painter.Shown().size(), 1u);
  HandleObjectButtonUp(vip, 0);
  EXPECT_EQ(painter.Shown(), Strings{});
}

TEST_F(DrawnDragTest, WithAltHeldTheChangedTracksAreRedrawnAtEachStep) {
  Place(1, 10000, 30000, "o");
  ui->AnswerKeys({0x12});
  HandleObjectButtonDown(vip, 200, Mid(1), 0);
  HandleObjectMouseMove(vip, 250, Mid(3));
  EXPECT_EQ(painter.tracks, (std::vector<int>{1, 3}));
  HandleObjectMouseMove(vip, 300, Mid(3));
  EXPECT_EQ(painter.tracks, (std::vector<int>{1, 3, 3}));
  ui->AnswerKeys({});
  HandleObjectButtonUp(vip, 0);
  EXPECT_EQ(painter.Shown(), Strings{});
  EXPECT_EQ(Spans(GetTrack(vip, 3)), Strings{"o@20000-40000"});
}

}  // namespace
