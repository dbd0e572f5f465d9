/*
 * Sets, moves, removes and reorders the punch-in and punch-out markers of a project and compares
 * the cursor list that results. The fixture builds a two-track VIP; a test chooses a selection
 * with Select, places markers through record::SetPunchMarker and reads the list back as text
 * through Cursors. A stub recording service answers whether a recording runs, so the undo rule can
 * be checked without any input device.
 */
#include "engine/record/punch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/playunit.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "view/services/recording.h"

namespace {

// Ordering is forwarded to the engine's own function, so a call through the service does the same
// work as a direct one. Only the recording state is faked.
struct RecordingFlag final : ViewRecording {
  bool recording = false;
  void OrderPunchMarkers(ProjektInfo* p) override { EngineOrderPunchMarkers(p); }
  bool IsRecording() override { return recording; }
};

class PunchMarkerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The service gets the address of a fixture member, so a test can change flag.recording later
    // and the next query sees it.
    Service<ViewRecording>::Install(&flag);
    vip = ProjektBuilder("PUNCH.VIP").Vip(1).Tracks(2).Length(100000).Make();
    ASSERT_NE(vip, nullptr);
    vip->pi_Size = 100000;
  }
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  void Select(int32_t left, int32_t right) {
    vip->pi_RangeInfo.ri_Left = left;
    vip->pi_RangeInfo.ri_Right = right;
  }
  // The cursor list as "name@position" in list order.
  std::vector<std::string> Cursors() {
    std::vector<std::string> out;
    for (auto* c = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); c; c = NextEntry(c))
      out.push_back(std::string(c->ple_Name) + "@" + std::to_string(c->ple_StartSample));
    // The list keeps its count beside its links, so an insertion or removal that updates only one
    // of them fails here, in whichever test reads the cursors.
    EXPECT_EQ(static_cast<int>(out.size()), vip->pi_Cursors.count);
    return out;
  }
  RecordingFlag flag;
  ProjektInfo* vip = nullptr;
};

TEST_F(PunchMarkerTest, MarkersComeFromTheSelectionAndNeverCrossBySetting) {
  struct Step {
    int which;
    int32_t left, right;
    std::vector<std::string> after;
  };
  // The steps share one VIP and build on each other, so their order matters. Marker 0 takes the
  // left edge of the selection and marker 1 the right edge; the other edge has no effect.
  const Step steps[] = {
      {0, 1000, 3000, {"PI@1000"}},
      {1, 1000, 3000, {"PI@1000", "PO@3000"}},
      {1, 500, 2000, {"PI@1000", "PO@2000"}},           // moved, list still sorted
      {0, 1500, 9000, {"PI@1500", "PO@2000"}},          // moved
      {0, 2000, 9000, {"PI@2000"}},                     // a "PO" at the new "PI" goes
      {1, 0, 2500, {"PI@2000", "PO@2500"}},
      {1, 0, 2000, {"PO@2000"}},                        // a "PI" at the new "PO" goes
  };
  for (const Step& s : steps) {
    Select(s.left, s.right);
    EXPECT_STREQ(record::SetPunchMarker(vip, s.which), s.which ? "PO" : "PI");
    EXPECT_EQ(Cursors(), s.after) << s.which << " " << s.left << ".." << s.right;
  }
  const PlayListEntry* out = FindCursorByFlag(vip, CURSOR_PUNCHOUT);
  ASSERT_NE(out, nullptr);
  // Both role bits are masked, so a marker that had kept the punch-in bit as well would fail.
  EXPECT_EQ(out->ple_Flags & (CURSOR_PUNCHIN | CURSOR_PUNCHOUT), CURSOR_PUNCHOUT);
  EXPECT_EQ(record::SetPunchMarker(vip, 2), nullptr);
  EXPECT_EQ(record::SetPunchMarker(nullptr, 0), nullptr);
}

TEST_F(PunchMarkerTest, MovingAMarkerKeepsItsPlaceAmongOtherCursorsSortedAndTheCountUnchanged) {
  for (int32_t at : {500, 1500, 2500}) {
    EntryDescriptor d{at, at, 0, 0, "m"};
    NewCursorEntry(vip, &d);
  }
  Select(1000, 2000);
  record::SetPunchMarker(vip, 0);
  record::SetPunchMarker(vip, 1);
  // The punch-out goes from 2000 to 2700 and has to pass the cursor at 2500; below, the punch-in
  // goes from 1000 to 100 and has to pass the one at 500. Changing only the position in place
  // would leave the list unsorted.
  Select(2600, 2700);
  record::SetPunchMarker(vip, 1);
  Select(100, 2700);
  record::SetPunchMarker(vip, 0);
  EXPECT_EQ(Cursors(), (std::vector<std::string>{"PI@100", "m@500", "m@1500", "m@2500", "PO@2700"}));
}

TEST_F(PunchMarkerTest, OrderingSwapsTheRolesOfACrossedPairOnlyInAVip) {
  Select(1000, 2000);
  record::SetPunchMarker(vip, 0);
  record::SetPunchMarker(vip, 1);
  // An edit moved the markers past each other.
  FindCursorByFlag(vip, CURSOR_PUNCHIN)->ple_StartSample = 5000;
  // The punch-in now stands at 5000 and the punch-out at 2000. The positions stay and the roles
  // change hands: 2000 becomes "PI" and 5000 becomes "PO", names and flags together.
  EngineOrderPunchMarkers(vip);
  const PlayListEntry* in = FindCursorByFlag(vip, CURSOR_PUNCHIN);
  const PlayListEntry* out = FindCursorByFlag(vip, CURSOR_PUNCHOUT);
  ASSERT_TRUE(in && out);
  EXPECT_STREQ(in->ple_Name, "PI");
  EXPECT_EQ(in->ple_StartSample, 2000);
  EXPECT_STREQ(out->ple_Name, "PO");
  EXPECT_EQ(out->ple_StartSample, 5000);
  EXPECT_FALSE(out->ple_Flags & CURSOR_PUNCHIN);

  ProjektInfo* phys = ProjektBuilder("PHYS.RAP").Length(10000).Make();
  phys->pi_RangeInfo.ri_Left = 100;
  phys->pi_RangeInfo.ri_Right = 200;
  record::SetPunchMarker(phys, 0);
  record::SetPunchMarker(phys, 1);
  FindCursorByFlag(phys, CURSOR_PUNCHIN)->ple_StartSample = 300;
  EngineOrderPunchMarkers(phys);
  EXPECT_STREQ(FindCursorByFlag(phys, CURSOR_PUNCHIN)->ple_Name, "PI");
}

TEST_F(PunchMarkerTest, EveryChangeMakesAnUndoLevelExceptWhileRecording) {
  Select(1000, 2000);
  const int before = vip->pi_UndoList.count;
  record::SetPunchMarker(vip, 0);
  record::SetPunchMarker(vip, 1);
  EXPECT_EQ(vip->pi_UndoList.count, before + 2);
  flag.recording = true;
  record::SetPunchMarker(vip, 0);
  record::RemovePunchMarkers(vip);
  // The two calls made while recording still change the list, which is empty afterwards, but the
  // undo count stays at the two levels from before.
  EXPECT_EQ(vip->pi_UndoList.count, before + 2);
  EXPECT_TRUE(Cursors().empty());
  flag.recording = false;
  record::RemovePunchMarkers(vip);
  // The markers were already gone, yet the call adds a level: outside a recording, removal makes
  // its undo level even when it finds nothing to remove.
  EXPECT_EQ(vip->pi_UndoList.count, before + 3);
}

}  // namespace
