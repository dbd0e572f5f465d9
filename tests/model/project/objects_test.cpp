/*
 * Checks how objects are inserted into, copied between and deleted from the tracks of a VIP, and
 * how selecting a stored entry sets a project's range. The fixture makes a physical project as
 * source material and a VIP whose tracks take the objects. An object built here holds a lock on
 * the source track, so the tests read that track's user count to see that copies and deletions
 * keep the locks balanced. The selection tests share the global CurrentProjekt and clear it before
 * they end.
 */
#include "model/project/objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/project/viptypes.h"
#include "platform/sys/service.h"
#include "tests/model/projekt_fixture.h"

namespace {

class ObjectsTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    source = MakePhysical("SRC.RAP", 1, 1000);
    ASSERT_NE(source, nullptr);
    vip = CreateNewVIP(1);
    ASSERT_NE(vip, nullptr);
  }
  // An object playing [0, end - position) of the source at [position, end].
  PlayListEntry* Object(int32_t position, int32_t end, const char* name) {
    // The source stretch is as long as the place on the track: an object at [20, 30] plays samples
    // 0 to 10. LockSample raises the user count that Users() reads, and DeleteObject drops it
    // again.
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, 0));
    o->ple_StartSample = 0;
    o->ple_EndSample = end - position;
    o->ple_Position = position;
    o->ple_EndPosition = end;
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
    return o;
  }
  // Follows the links and ignores the stored count, so the tests check si_Objects.count
  // separately.
  static std::vector<std::string> Listed(SampleInfo* track) {
    std::vector<std::string> names;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o))
      names.push_back(o->ple_Name);
    return names;
  }
  int32_t Users() { return GetTrack(source, 0)->si_Users; }

  ProjektInfo* source = nullptr;
  ProjektInfo* vip = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(ObjectsTest, ObjectsStayInPositionOrderWithEqualPositionsInTheOrderInserted) {
  SampleInfo* t = GetTrack(vip, 0);
  const struct {
    int32_t position;
    const char* name;
  } inserted[] = {{50, "a"}, {10, "b"}, {50, "c"}, {30, "d"}, {10, "e"}, {0, "f"}};
  // The track after each insert reads a, ba, bac, bdac, bedac, fbedac. A new object goes behind
  // those at the same position, which is why e follows b and c follows a.
  for (const auto& i : inserted) InsertObjectSorted(Object(i.position, i.position + 5, i.name), t);
  EXPECT_EQ(Listed(t), (Names{"f", "b", "e", "d", "a", "c"}));
  EXPECT_EQ(t->si_Objects.count, 6);
}

TEST_F(ObjectsTest, CopyTakesThePartsOfTheObjectsInTheSpanEachWithItsOwnLock) {
  SampleInfo* from = GetTrack(vip, 0);
  const struct {
    int32_t position, end;
    const char* name;
  } objects[] = {{0, 99, "ends before"},  {0, 100, "ends at start"}, {150, 160, "inside"},
                 {180, 400, "over end"},  {200, 300, "starts at end"}, {201, 300, "starts after"}};
  for (const auto& o : objects) InsertObjectSorted(Object(o.position, o.end, o.name), from);
  ProjektInfo* other = CreateNewVIP(1);
  ASSERT_NE(other, nullptr);
  SampleInfo* to = GetTrack(other, 0);
  // Lies at 70, between the copies that land at 50 and 80, so the result shows that copies are
  // sorted in among existing objects rather than appended.
  InsertObjectSorted(Object(70, 75, "already there"), to);
  // Read after the objects above took their locks, so the difference comes from the two copies
  // alone.
  const int32_t usersBefore = Users();

  // Only the parts inside [100, 200], moved to start at 0; an object that
  // merely touches the span gives no empty piece.
  CopyTrackObjects(from, to, 100, 200);
  EXPECT_EQ(Listed(to), (Names{"inside", "already there", "over end"}));
  EXPECT_EQ(to->si_Objects.count, 3);
  EXPECT_EQ(Users(), usersBefore + 2);
  // The copies are entries of their own: the source track keeps all six.
  EXPECT_EQ(from->si_Objects.count, 6);
  auto* inside = FirstEntry<PlayListEntry>(&to->si_Objects.list);
  EXPECT_EQ(inside->ple_Position, 50);
  EXPECT_EQ(inside->ple_EndPosition, 60);
  // [180, 400] is cut to [180, 200] and moved back by 100 to [80, 100]. Its source stretch shrinks
  // with it, from 220 samples to 20.
  auto* over = LastEntry<PlayListEntry>(&to->si_Objects.list);
  EXPECT_EQ(over->ple_Position, 80);
  EXPECT_EQ(over->ple_EndPosition, 100);
  EXPECT_EQ(over->ple_StartSample, 0);
  EXPECT_EQ(over->ple_EndSample, 20);
  EXPECT_EQ(over->ple_Sample, GetTrack(source, 0));
}

TEST_F(ObjectsTest, DeleteUnlinksTheObjectAndDropsItsLock) {
  SampleInfo* t = GetTrack(vip, 0);
  PlayListEntry* a = Object(0, 10, "a");
  PlayListEntry* b = Object(20, 30, "b");
  InsertObjectSorted(a, t);
  InsertObjectSorted(b, t);
  // Both objects hold a lock by now, so one user fewer afterwards means that a's lock went and b's
  // stayed.
  const int32_t users = Users();
  DeleteObject(t, a);
  EXPECT_EQ(Listed(t), Names{"b"});
  EXPECT_EQ(t->si_Objects.count, 1);
  EXPECT_EQ(Users(), users - 1);
}

// A stored range or cursor becomes the selection: its span, at full height
// for a cursor or a full-height project, else at the entry's levels.
TEST_F(ObjectsTest, SelectingAnEntryMakesItTheSelectionAndThePlayingProjectFollows) {
  ProjektInfo* p = MakePhysical("sel", 1, 1000);
  SampleInfo* first = GetTrack(p, 0);
  const struct {
    const char* what;
    bool cursor;
    int32_t fullHeight;
    int32_t left, right, upper, lower;
  } rows[] = {
      {"range at its levels", false, 0, 100, 400, 100, -100},
      {"range at full height", false, 1, 100, 400, first->si_Max, first->si_Min},
      {"cursor", true, 0, 100, 100, first->si_Max, first->si_Min},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    p->pi_FullHeightRange = row.fullHeight;
    PlayListEntry* e = row.cursor ? AddCursor(p, 100) : AddRange(p, 100, 400);
    // Cleared for each row, as is the list of service defaults reached, so that no row can pass on
    // what the one before it left behind.
    CurrentProjekt = nullptr;
    service::ClearDefaultsReached();
    if (row.cursor)
      SelectCursorEntry(p, e);
    else
      SelectEntryRange(p, e);
    const RangeInfo& r = p->pi_RangeInfo;
    EXPECT_EQ(r.ri_Left, row.left);
    EXPECT_EQ(r.ri_Right, row.right);
    EXPECT_EQ(r.ri_Upper, row.upper);
    EXPECT_EQ(r.ri_Lower, row.lower);
    EXPECT_EQ(row.cursor ? p->pi_CurrentCursor : p->pi_CurrentRange, e);
    EXPECT_EQ(CurrentProjekt, p);
    const auto reached = service::DefaultsReached();
    EXPECT_NE(std::find(reached.begin(), reached.end(), "engine.RestartPlayback"), reached.end());
  }
  CurrentProjekt = nullptr;
}

// An object selects the stretch of its source it plays, in its source
// project; a loop object's edges are folded into the loop section first.
TEST_F(ObjectsTest, AnObjectSelectsItsFoldedSourceStretchInItsSourceProject) {
  // Folding takes whole loop lengths off an edge past the loop's end: with the loop [100, 200],
  // 450 becomes 150. Start 180 and end 320 fold to 180 and 120, which then swap so that left stays
  // below right. A section of zero or negative length offers no pass to take off.
  const struct {
    const char* what;
    uint32_t flags;
    int32_t start, end, loopStart, loopEnd;
    int32_t left, right;
  } rows[] = {
      {"plain object", 0, 100, 400, 0, 0, 100, 400},
      {"loop: both inside the loop", PLE_LOOP, 150, 180, 100, 200, 150, 180},
      {"loop: end three passes on", PLE_LOOP, 120, 450, 100, 200, 120, 150},
      {"loop: folded edges change places", PLE_LOOP, 180, 320, 100, 200, 120, 180},
      {"loop: at the loop start stays", PLE_LOOP, 50, 100, 100, 200, 50, 100},
      {"loop: empty loop section is not folded", PLE_LOOP, 100, 400, 200, 200, 100, 400},
      {"loop: reversed loop section is not folded", PLE_LOOP, 100, 400, 300, 200, 100, 400},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PlayListEntry* o = Object(0, 1000, "o");
    o->ple_Flags = row.flags;
    o->ple_StartSample = row.start;
    o->ple_EndSample = row.end;
    o->ple_LoopStart = row.loopStart;
    o->ple_LoopEnd = row.loopEnd;
    InsertObjectSorted(o, GetTrack(vip, 0));
    // -1 is no channel index, so the values expected below must have been written by the call.
    source->pi_RangeInfo.ri_StartChannel = source->pi_RangeInfo.ri_EndChannel = -1;
    SelectEntryRange(vip, o);
    EXPECT_EQ(source->pi_RangeInfo.ri_Left, row.left);
    EXPECT_EQ(source->pi_RangeInfo.ri_Right, row.right);
    EXPECT_EQ(source->pi_RangeInfo.ri_StartChannel, 0);
    EXPECT_EQ(source->pi_RangeInfo.ri_EndChannel, source->pi_Tracks.count - 1);
    EXPECT_EQ(source->pi_CurrentRange, o);
    EXPECT_EQ(CurrentProjekt, source);
    DeleteObject(GetTrack(vip, 0), o);
  }
  CurrentProjekt = nullptr;
}

TEST_F(ObjectsTest, NoRangeMarkedIsToldAndGivesZero) {
  EXPECT_EQ(MsgNoRangeMarked(), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61266});
}

}  // namespace
