/*
 * Checks the named ranges and cursors a project stores: their order, lookup by name or number,
 * reuse, recall into the selection, copying between projects and deletion. The tests set the
 * selection straight in pi_RangeInfo, call the function, then compare the names in list order.
 * Cursors are sorted by position, while ranges stay in the order they were added. The fixture's
 * projects hold hardly any audio, since the positions are checked against pi_Size.
 */
#include "model/project/ranges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/model/projekt_fixture.h"

namespace {

class RangesTest : public ProjektTest {
 protected:
  // The track has just 16 samples; pi_Size is set by hand afterwards, because positions are
  // limited by it and not by the track's length.
  ProjektInfo* Project(int32_t size = 1000) {
    ProjektInfo* p = MakePhysical("rng", 1, 16);
    p->pi_Size = size;
    return p;
  }
  static std::vector<std::string> CursorNames(ProjektInfo* p) {
    std::vector<std::string> names;
    for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
      names.push_back(c->ple_Name);
    return names;
  }
  static std::vector<std::string> RangeNames(ProjektInfo* p) {
    std::vector<std::string> names;
    for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r))
      names.push_back(r->ple_Name);
    return names;
  }
  // Writes the two edges only; levels, channels and current entry keep what they had.
  static void Select(ProjektInfo* p, int32_t a, int32_t b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
  }
};

using Names = std::vector<std::string>;

TEST_F(RangesTest, CursorsStayInOrderWithTheNewestFirstAmongEqualPositions) {
  ProjektInfo* p = Project();
  AddCursor(p, 500, "a");
  AddCursor(p, 100, "b");
  AddCursor(p, 500, "c");
  AddCursor(p, 900, "d");
  EXPECT_EQ(CursorNames(p), (Names{"b", "c", "a", "d"}));
  Select(p, 500, 500);
  // Stores cursor "3" at the selection's start, 500, where it goes in front of c and a.
  StoreCursor(p, 3, 0);
  EXPECT_EQ(CursorNames(p), (Names{"b", "3", "c", "a", "d"}));
  // Storing it again moves it to the front of its group once more.
  AddCursor(p, 500, "e");
  // "e" first lands in front of "3". Storing 3 again at the same position takes it out and puts it
  // back as the newest, ahead of e, with the count unchanged.
  StoreCursor(p, 3, 0);
  EXPECT_EQ(CursorNames(p), (Names{"b", "3", "e", "c", "a", "d"}));
  EXPECT_EQ(p->pi_Cursors.count, 6);
  // Moving it to the end keeps the count.
  Select(p, 1000, 1000);
  StoreCursor(p, 3, 0);
  EXPECT_EQ(CursorNames(p), (Names{"b", "e", "c", "a", "d", "3"}));
  EXPECT_EQ(p->pi_Cursors.count, 6);
}

TEST_F(RangesTest, LookupIsExactAndNamesAreCutTo29Characters) {
  ProjektInfo* p = Project();
  AddRange(p, 0, 10, "F2");
  AddRange(p, 0, 20, "F2");
  EXPECT_EQ(FindRangeByName(p, "f2"), nullptr);
  // Equal names are allowed, and a lookup gives the first in the list, here the range that ends at
  // 10.
  EXPECT_EQ(FindRangeByName(p, "F2")->ple_EndSample, 10);
  EXPECT_EQ(FindRangeByName(nullptr, "F2"), nullptr);
  std::string longName(40, 'x');
  PlayListEntry* c = AddCursor(p, 5, longName.c_str());
  EXPECT_EQ(std::strlen(c->ple_Name), 29u);
  EXPECT_EQ(FindCursorByName(p, std::string(29, 'x').c_str()), c);
}

TEST_F(RangesTest, StoringARangeReusesItsEntryInPlace) {
  ProjektInfo* p = Project();
  Select(p, 10, 20);
  StoreRange(p, 2);
  Select(p, 30, 40);
  StoreRange(p, 3);
  Select(p, 50, 60);
  p->pi_RangeInfo.ri_Upper = 900;
  p->pi_RangeInfo.ri_Lower = -800;
  // F2 takes the new edges and levels but keeps its place before F3, although it now starts later.
  // A cursor stored again would move.
  PlayListEntry* f2 = StoreRange(p, 2);
  EXPECT_EQ(RangeNames(p), (Names{"F2", "F3"}));
  EXPECT_EQ(f2->ple_StartSample, 50);
  EXPECT_EQ(f2->ple_EndSample, 60);
  EXPECT_EQ(f2->ple_LevelLow, -800);
  EXPECT_EQ(f2->ple_LevelHigh, 900);
  EXPECT_EQ(p->pi_CurrentRange, f2);
}

TEST_F(RangesTest, EmptySelectionsAndCancelledNames) {
  ProjektInfo* p = Project();
  Select(p, 40, 40);
  EXPECT_EQ(StoreRange(p, 1), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61266});
  EXPECT_EQ(p->pi_Ranges.count, 0);
  // A cursor needs no span.
  ASSERT_NE(StoreCursor(p, 1, 0), nullptr);
  EXPECT_EQ(p->pi_Cursors.count, 1);
  Select(p, 40, 60);
  // Numbers 11 and 12 ask for a name unless one is passed. A cancelled dialog gives null and
  // stores nothing.
  EXPECT_EQ(StoreRange(p, 12), nullptr);  // the name dialog was cancelled
  EXPECT_EQ(StoreCursor(p, 11, 0), nullptr);
  EXPECT_NE(StoreRange(p, 12, "Chorus"), nullptr);
  EXPECT_EQ(RangeNames(p), (Names{"Chorus"}));
  // Puts S at 40 and E at 60. Cursor "1" is already at 40, and the newer S goes in front of it.
  EXPECT_EQ(CursorsToRangeBorders(p), 1);
  EXPECT_EQ(CursorNames(p), (Names{"S", "1", "E"}));
}

TEST_F(RangesTest, StoredEntriesAreRecalledByNumber) {
  ProjektInfo* p = Project();
  Select(p, 200, 300);
  p->pi_RangeInfo.ri_Upper = 77;
  p->pi_RangeInfo.ri_Lower = -66;
  PlayListEntry* f4 = StoreRange(p, 4);
  StoreCursor(p, 7, 0);
  // Cleared so that the edges expected below can only come from the stored range.
  Select(p, 0, 0);
  GetRange(p, 4);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 200);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 300);
  EXPECT_EQ(p->pi_RangeInfo.ri_Upper, 77);
  EXPECT_EQ(p->pi_CurrentRange, f4);
  GetRange(p, 5);  // none stored: nothing happens
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 200);
  Select(p, 900, 950);
  // The cursor was stored at the left edge of [200, 300], so recalling it collapses the selection
  // to 200.
  GetCursor(p, 7);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 200);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 200);
  EXPECT_EQ(SetPlayPositionCursor(p), nullptr);  // nothing plays
}

TEST_F(RangesTest, RangeLengthIsAppliedAtTheSelectionStart) {
  ProjektInfo* p = Project();
  PlayListEntry* r = AddRange(p, 100, 400, "F1");
  Select(p, 500, 510);
  // Only the length of F1 is used: 400 - 100 = 300, laid from the selection's start at 500 to 800.
  // The stored range does not become the current one.
  GetRangeLength(p, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 500);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 800);
  EXPECT_EQ(p->pi_RangeInfo.ri_Lower, -100);
  EXPECT_EQ(p->pi_RangeInfo.ri_Upper, 100);
  EXPECT_EQ(p->pi_RangeInfo.ri_EndChannel, 0);
  EXPECT_EQ(p->pi_CurrentRange, nullptr);
  Select(p, 900, 900);
  ApplyRangeLength(p, r);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 1000);  // cut at the project's end
  // A loop range's length is not applied, so the selection stays at 20 to 30.
  r->ple_Flags = PLE_LOOP;
  Select(p, 20, 30);
  ApplyRangeLength(p, r);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 20);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 30);
}

TEST_F(RangesTest, CopiesBetweenProjects) {
  ProjektInfo* src = Project();
  ProjektInfo* clip = MakePhysical("clip", 1, 16);
  clip->pi_Size = 1000;
  ProjektInfo* exact = MakePhysical("exact", 1, 16);
  exact->pi_Size = 1000;
  ProjektInfo* pasted = MakePhysical("pasted", 1, 16);
  pasted->pi_Size = 1000;
  // The first two ranges differ by one sample at the end, which tests the limit at 300. The third
  // lies inside the span, so only its name can keep it out of the clip.
  AddRange(src, 100, 300, "ends at to")->ple_Flags = PLE_LOOP;
  AddRange(src, 100, 301, "beyond");
  AddRange(src, 100, 200, "All");
  PlayListEntry* from = AddCursor(src, 100, "at from");
  PlayListEntry* to = AddCursor(src, 300, "at to");
  std::strcpy(to->ple_ISRC, "DEABC1234567");
  to->ple_Flags = CURSOR_CDTRACK | CURSOR_CDCOPYPROT;
  from->ple_LevelHigh = 7;

  // An ordinary copy takes ranges that end at 300 at the latest, but cursors only before 300: "at
  // from" goes along and "at to" does not.
  CopyRangesInSpan(src, clip, 100, 300);
  CopyCursorsInSpan(src, clip, 100, 300);
  EXPECT_EQ(RangeNames(clip), (Names{"ends at to"}));
  EXPECT_EQ(FindRangeByName(clip, "ends at to")->ple_Flags, 0u);  // a loop range's copy is ordinary
  EXPECT_EQ(CursorNames(clip), (Names{"at from"}));
  EXPECT_EQ(FindCursorByName(clip, "at from")->ple_LevelHigh, 7);

  // An exact copy also takes the range "All" and the cursor lying on the end of the span, and
  // keeps flags and ISRC as they are.
  CopyRangesInSpan(src, exact, 0, 1000, EntryCopy::Exact);
  CopyCursorsInSpan(src, exact, 0, 300, EntryCopy::Exact);
  EXPECT_EQ(RangeNames(exact), (Names{"ends at to", "beyond", "All"}));
  EXPECT_EQ(FindRangeByName(exact, "ends at to")->ple_Flags, PLE_LOOP);
  PlayListEntry* copied = FindCursorByName(exact, "at to");
  ASSERT_NE(copied, nullptr);
  EXPECT_STREQ(copied->ple_ISRC, "DEABC1234567");
  EXPECT_EQ(copied->ple_Flags, CURSOR_CDTRACK | CURSOR_CDCOPYPROT);

  // Both ends of the span count here. The cursor at 300 lands at 50 + (300 - 100) = 250.
  CopyCursorsToPosition(src, pasted, 50, 100, 300);
  EXPECT_EQ(CursorNames(pasted), (Names{"at from", "at to"}));
  EXPECT_EQ(FindCursorByName(pasted, "at to")->ple_StartSample, 250);
  EXPECT_EQ(FindCursorByName(pasted, "at to")->ple_LevelHigh, 1);  // renumbered as CD track 1
}

TEST_F(RangesTest, DeletingCursorsByNameFragment) {
  ProjektInfo* p = Project();
  for (const char* n : {"Silence1", "MySilence", "silence2", "Other"}) AddCursor(p, 10, n);
  AddCursor(p, 900, "Silence3");
  p->pi_CurrentCursor = FindCursorByName(p, "MySilence");
  // The fragment may stand anywhere in the name but must match in case, so "silence2" stays.
  // "Silence3" lies outside the span. The current cursor is among those deleted, so its pointer
  // must become null.
  DeleteCursorsInSpan(p, 0, 500, "Silence");
  EXPECT_EQ(CursorNames(p), (Names{"Other", "silence2", "Silence3"}));
  EXPECT_EQ(p->pi_Cursors.count, 3);
  EXPECT_EQ(p->pi_CurrentCursor, nullptr);
  // Without a name fragment, each cursor in the span goes.
  DeleteCursorsInSpan(p, 0, 1000, nullptr);
  EXPECT_EQ(p->pi_Cursors.count, 0);
}

TEST_F(RangesTest, PositionsFromOutsideAreKeptInsideTheProject) {
  ProjektInfo* p = Project(1000);
  PlayListEntry* r = AddRange(p, -50, 5000);
  EXPECT_EQ(r->ple_StartSample, 0);
  EXPECT_EQ(r->ple_EndSample, 1000);
  // Edges given in reverse must still yield an ordered range.
  r = AddRange(p, 700, 300);
  EXPECT_LE(r->ple_StartSample, r->ple_EndSample);
  EXPECT_EQ(AddCursor(p, 99999)->ple_StartSample, 1000);
}

TEST_F(RangesTest, OnlyPhysicalProjectsAndVIPsHoldEntries) {
  ProjektInfo* p = Project();
  // A kind that may hold no entries: both calls give null and report by name. The real kind is put
  // back at the end.
  p->pi_Kind = 5;
  EXPECT_EQ(AddRange(p, 0, 10), nullptr);
  EXPECT_EQ(AddCursor(p, 0), nullptr);
  EXPECT_EQ(ui->CountText("NewRangeEntry"), 1);
  EXPECT_EQ(ui->CountText("NewCursorEntry"), 1);
  p->pi_Kind = PROJEKT_PHYSICAL;
}

}  // namespace
