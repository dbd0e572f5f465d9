// Effects > Build Physical Loop: where its crossfade source begins, and a
// source that cannot be copied leaving data, clipboard and selection alone.
#include "edit/physical_loop.h"

#include "edit/clip.h"
#include "model/project/ranges.h"
#include "model/project/reserved_projekts.h"
#include "tests/edit/edit_fixture.h"

namespace {

using PhysicalLoopTest = EditTest;

// A cursor counts only if it lies strictly between start - length and start. For start 10000 and
// length 4000 that leaves 6001 to 9999, and the cursor nearest the start wins. Otherwise the
// source begins at 10000 - 4000 / 2 = 8000, or at 0 where that would be negative.
TEST_F(PhysicalLoopTest, TheSourceBeginsAtTheClosestCursorWithinOneLength) {
  const struct {
    const char* name;
    std::vector<int32_t> cursors;
    int32_t start, length, source;
  } cases[] = {
      {"no cursor: half a length back", {}, 10000, 4000, 8000},
      {"a cursor inside", {7000}, 10000, 4000, 7000},
      {"the closest of two", {7000, 9000}, 10000, 4000, 9000},
      {"a cursor on the far edge is too far", {6000}, 10000, 4000, 8000},
      {"a cursor at the start is not before it", {10000}, 10000, 4000, 8000},
      {"never before 0", {}, 1000, 4000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (auto* e = FirstEntry<PlayListEntry>(&source->pi_Cursors.list)) {
      // Unlinking does not touch the list's count, so it is lowered by hand, and the entry is
      // freed only once it is out of the list.
      RemoveNode(e);
      source->pi_Cursors.count--;
      FreePlayListEntry(e);
    }
    int n = 1;
    for (int32_t at : c.cursors) {
      // StoreCursor takes its position from the selection, so an empty selection is set at the
      // wanted sample first.
      source->pi_RangeInfo.ri_Left = source->pi_RangeInfo.ri_Right = at;
      ASSERT_NE(StoreCursor(source, n++, 0), nullptr);
    }
    EXPECT_EQ(PhysicalLoopSource(source, c.start, c.length), c.source);
  }
}

TEST_F(PhysicalLoopTest, ALoopFromTheStartCopiesNothingAndCrossfadesNothing) {
  // Something else in the clipboard that must not be blended in.
  source->pi_RangeInfo.ri_Left = 50000;
  source->pi_RangeInfo.ri_Right = 50500;
  ASSERT_EQ(CopyRangeToClip(source), 1);
  // The counter is read after the copy, so that only a change made by the loop command itself can
  // fail the check at the end.
  const int32_t changes = source->pi_Changes;
  source->pi_RangeInfo.ri_Left = 0;
  source->pi_RangeInfo.ri_Right = 1000;
  ProjektInfo* clipBefore = GetClipProjekt(PROJEKT_PHYSICAL);
  const int32_t clipSize = clipBefore ? clipBefore->pi_Size : -1;
  EXPECT_EQ(BuildPhysicalLoop(source), 0);
  EXPECT_EQ(ui->Ids().back(), 61266);
  ProjektInfo* clipAfter = GetClipProjekt(PROJEKT_PHYSICAL);
  // The clipboard must still be the same project with the same size, not a new or emptied one.
  EXPECT_EQ(clipAfter, clipBefore);
  EXPECT_EQ(clipAfter ? clipAfter->pi_Size : -1, clipSize);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 1000);
  EXPECT_EQ(source->pi_Size, 100000);
  EXPECT_EQ(source->pi_Changes, changes);
}

TEST_F(PhysicalLoopTest, TheMaterialBeforeTheSelectionIsCrossfadedIntoItsEnd) {
  source->pi_RangeInfo.ri_Left = 10000;
  source->pi_RangeInfo.ri_Right = 14000;
  EXPECT_EQ(BuildPhysicalLoop(source), 1);
  ProjektInfo* clip = GetClipProjekt(PROJEKT_PHYSICAL);
  ASSERT_NE(clip, nullptr);
  // Without a cursor the source begins at 8000, half of the 4000 selected samples back, so 2000
  // samples up to the selection's start are copied. They are blended into its end in place, which
  // leaves the project's length alone.
  EXPECT_EQ(clip->pi_Size, 2000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 10000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 14000);
  EXPECT_EQ(source->pi_Size, 100000);
}

}  // namespace
