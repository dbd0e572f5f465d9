// Edges of objects, the distances the views jump by, and where a dragged position snaps.
#include "edit/snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/project/vipinsert.h"
#include "model/store/viewrecords.h"
#include "tests/edit/edit_fixture.h"
#include "view/services/objects.h"

namespace {

// Pins the numbers that snapping and edge jumps give for a vip filled by hand. Place and AddCursor
// set up the targets, then the functions are asked for a distance or a position. GetSnapDistance
// answers with a sign, target minus position, so adding it lands on the target; the Next and Prev
// functions give a positive length, and 0 where nothing lies that way. SnapDraggedPosition returns
// a position, unchanged when nothing snaps.
class SnapTest : public EditTest {};

TEST_F(SnapTest, NearestSnapPointAmongEdgesHotspotsCursorsAndZero) {
  Place(0, 1000, 2000, "a")->ple_Hotspot = 300;
  Place(1, 1800, 2600, "b", 1000, PLE_SELECTED);
  AddCursor(vip, 5000);
  const struct {
    int32_t p;
    uint32_t skip;
    int32_t d;
  } rows[] = {
      {1000, 0, 0},                // on an edge
      {1250, 0, 50},               // the hotspot at 1300
      {1900, 0, 100},              // a's end and b's start both 100 away: a's, met first
      {2500, 0, 100},              // b's end
      {2500, PLE_SELECTED, -500},  // b skipped: a's end
      {400, 0, -400},              // position 0
      {4800, 0, 200},              // the cursor
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.p);
    EXPECT_EQ(edit::GetSnapDistance(vip, r.p, r.skip), r.d);
  }
}

TEST_F(SnapTest, WithoutObjectsOnlyZeroOrTheProjectLength) {
  EXPECT_EQ(edit::GetSnapDistance(vip, 500, 0), -500);
  // Position 0 lies pi_Size away here, yet the answer is plus pi_Size, not the minus that would
  // lead back to 0.
  EXPECT_EQ(edit::GetSnapDistance(vip, vip->pi_Size, 0), vip->pi_Size);
  EXPECT_EQ(GetLastObjectEnd(vip), 0);
  EXPECT_EQ(edit::GetFirstObjectStart(vip), vip->pi_Size);
  EXPECT_EQ(edit::GetNextObjectEdgeDistance(vip, 10), 0);
  EXPECT_EQ(edit::GetPrevObjectEdgeDistance(vip, 10), 0);
}

TEST_F(SnapTest, AStereoVipOffersTheEndPlusThePause) {
  ProjektInfo* stereo = CreateNewVIP(4, 2);
  ASSERT_NE(stereo, nullptr);
  ASSERT_TRUE(IsStereoVIP(stereo));
  stereo->pi_Size = 100000;
  PlayListEntry* o = Place(0, 1000, 2000, "a");
  // RemoveNode only unlinks, so the track's count is lowered by hand before the object goes into
  // the other vip's list.
  RemoveNode(o);
  GetTrack(vip, 0)->si_Objects.count--;
  InsertObjectSorted(o, GetTrack(stereo, 0));
  TheSettings.CDPauseInSamples = 0;
  EXPECT_EQ(edit::GetSnapDistance(stereo, 2100, 0), -100);
  // End 2000 plus 500 makes a target at 2500, which is 100 from 2400 and beats the end itself, 400
  // away.
  TheSettings.CDPauseInSamples = 500;
  EXPECT_EQ(edit::GetSnapDistance(stereo, 2400, 0), 100);
}

TEST_F(SnapTest, EdgeAndCursorDistances) {
  Place(0, 1000, 2000, "a");
  Place(1, 1500, 3000, "b")->ple_Hotspot = 700;
  AddCursor(vip, 400);
  AddCursor(vip, 2500);
  EXPECT_EQ(edit::GetNextObjectEdgeDistance(vip, 1200), 300);  // b's start
  EXPECT_EQ(edit::GetNextObjectEdgeDistance(vip, 1600), 400);  // a's end
  EXPECT_EQ(edit::GetNextObjectEdgeDistance(vip, 2100), 100);  // b's hotspot at 2200
  EXPECT_EQ(edit::GetNextObjectEdgeDistance(vip, 3000), 0);
  EXPECT_EQ(edit::GetPrevObjectEdgeDistance(vip, 2100), 100);  // a's end
  EXPECT_EQ(edit::GetPrevObjectEdgeDistance(vip, 1200), 200);  // a's start
  // The edge at the position itself does not count, and neither does the cursor at 400, so nothing
  // is left before 1000.
  EXPECT_EQ(edit::GetPrevObjectEdgeDistance(vip, 1000), 0);
  EXPECT_EQ(edit::GetNextCursorDistance(vip, 400), 2100);
  EXPECT_EQ(edit::GetPrevCursorDistance(vip, 2500), 2100);
  EXPECT_EQ(edit::GetPrevCursorDistance(vip, 400), 0);
  // Inverted limits, so that a found start lies below from and a found end above to; track 0 has
  // nothing selected, and the same pair goes on to track 1.
  int32_t from = INT32_MAX, to = INT32_MIN;
  EXPECT_EQ(edit::GetSelectedObjectsExtent(GetTrack(vip, 0), &from, &to), 0);
  FirstEntry<PlayListEntry>(&GetTrack(vip, 1)->si_Objects.list)->ple_Flags |= PLE_SELECTED;
  EXPECT_EQ(edit::GetSelectedObjectsExtent(GetTrack(vip, 1), &from, &to), 1);
  EXPECT_EQ(from, 1500);
  EXPECT_EQ(to, 3000);
  EXPECT_EQ(edit::GetSelectedObjectsStart(vip), 1500);
}

TEST_F(SnapTest, GridSnapGoesToTheNearestLineHalfAStepDown) {
  vip->pi_SnapOn = 1;
  vip->pi_SnapMode = edit::SNAP_RANGE_GRID;
  vip->pi_SamplesPerBeat = 1000;
  vip->pi_GridOffset = 0;
  const struct {
    int32_t r, h, snapped;
  } rows[] = {{1499, 0, 1000}, {1500, 0, 1000}, {1501, 0, 2000}, {1300, 250, 1750}, {0, 0, 0}};
  // The hotspot offset is added before rounding and taken off after: 1300 + 250 = 1550 goes to
  // 2000, giving 1750. Exactly half a step, 1500, goes down.
  for (const auto& r : rows) EXPECT_EQ(edit::SnapDraggedPosition(vip, nullptr, r.r, r.h), r.snapped) << r.r;
  vip->pi_GridOffset = 100;
  vip->pi_SnapMode = edit::SNAP_FREE_BAR;
  EXPECT_EQ(edit::SnapDraggedPosition(vip, nullptr, 1650, 0), 2100);
  // A grid without a step (a file can hold one) snaps nowhere.
  for (double step : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity()}) {
    // NaN fails every ordered comparison and infinity is above zero, so a check for a step <= 0
    // alone would let both through.
    vip->pi_SamplesPerBeat = step;
    EXPECT_EQ(edit::SnapDraggedPosition(vip, nullptr, 1234, 0), 1234) << step;
  }
  vip->pi_SnapOn = 0;
  vip->pi_SamplesPerBeat = 1000;
  EXPECT_EQ(edit::SnapDraggedPosition(vip, nullptr, 1234, 0), 1234);
  vip->pi_SnapOn = 1;
  vip->pi_SnapMode = 7;
  EXPECT_EQ(edit::SnapDraggedPosition(vip, nullptr, 1234, 0), 1234);
}

TEST_F(SnapTest, ObjectSnapActsWithinNinePixelsAndNeverOnTheDraggedObjects) {
  Place(0, 10000, 20000, "still");
  Place(1, 30000, 40000, "dragged", 1000, PLE_SELECTED);
  vip->pi_SnapOn = 1;
  vip->pi_SnapMode = edit::SNAP_OBJECTS;
  // At 100 samples a pixel, nine pixels are 900 samples: an edge 500 away snaps, one 1500 away
  // does not.
  ViewSection section{};
  section.vs_Width = 1000;
  section.vs_Height = 100;
  section.vs_StartSample = 0;
  section.vs_EndSample = 100000;  // 100 samples a pixel
  EXPECT_EQ(edit::SnapDraggedPosition(vip, &section, 20500, 0), 20000);   // 5 pixels
  EXPECT_EQ(edit::SnapDraggedPosition(vip, &section, 21500, 0), 21500);   // 15 pixels
  EXPECT_EQ(edit::SnapDraggedPosition(vip, &section, 29800, 0), 29800);   // only its own start is near
  // The grabbed object's hotspot is what snaps.
  EXPECT_EQ(edit::SnapDraggedPosition(vip, &section, 19800, 400), 19600);
  // The views reach the same rule through their service.
  EXPECT_EQ(::SnapDraggedPosition(vip, &section, 20500, 0), 20000);
  EXPECT_EQ(::GetNextObjectEdgeDistance(vip, 15000), 5000);
  EXPECT_EQ(::GetPrevObjectEdgeDistance(vip, 15000), 5000);
  // 15000 is midway between both edges; the start, met first, wins the tie.
  EXPECT_EQ(::GetSnapDistance(vip, 15000, 0), -5000);
}

}  // namespace
