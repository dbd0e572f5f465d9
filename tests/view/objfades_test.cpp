/*
 * Checks the effective ends and fades that CalcObjectFades derives for neighbouring objects, and
 * the pieces into which ForEachLoopPiece cuts a looped object. The fade tests put two objects on a
 * track, run the calculation once and compare the ple_Eff fields. The loop tests need no project:
 * they fill a PlayListEntry by hand and collect the callback's pieces in a vector.
 */
#include "view/objfades.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/view/view_fixture.h"

namespace {

class ObjectFadesTest : public ViewTest {
 protected:
  PlayListEntry* Add(SampleInfo* t, int32_t pos, int32_t end, int32_t fadeIn, int32_t fadeOut, uint32_t flags = 0) {
    PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
    e->ple_Sample = nullptr;
    e->ple_Position = pos;
    e->ple_EndPosition = end;
    e->ple_FadeIn = fadeIn;
    e->ple_FadeOut = fadeOut;
    e->ple_Flags = flags;
    InsertObjectSorted(e, t);
    return e;
  }
};

// Mind the order when adding a row: stored fades are given as in, out, but the expected ones as
// out, in.
struct FadeCase {
  const char* what;
  // earlier object, later object
  int32_t aPos, aEnd, aIn, aOut;
  int32_t bPos, bEnd, bIn, bOut;
  uint32_t bFlags;
  // effective end, fade-out, fade-in of both
  int32_t aEffEnd, aEffOut, aEffIn, bEffEnd, bEffOut, bEffIn;
};

TEST_F(ObjectFadesTest, OverlapsCutOrShareTheFades) {
  // In the first row the objects share 5000 to 6000, so both fades become 1000 and the stored 300
  // is replaced. In the second, the fade-out would run from 4500 to 6000; the cut at 5000 leaves
  // 500 of it. In the fourth, the fade-in may use 1000 - 400 = 600.
  const FadeCase cases[] = {
      {"crossfade over the overlap", 0, 6000, 0, 300, 5000, 9000, 1000, 0, PLE_CROSSFADE,  //
       6000, 1000, 0, 9000, 0, 1000},
      {"plain overlap cuts the fade at the next start", 0, 6000, 0, 1500, 5000, 9000, 1000, 0, 0,  //
       5000, 500, 0, 9000, 0, 1000},
      {"plain overlap after the fade began keeps none", 0, 6000, 0, 500, 5000, 9000, 0, 0, 0,  //
       5000, 0, 0, 9000, 0, 0},
      {"fade-in longer than the body ends at the fade-out", 0, 1000, 900, 400, 5000, 9000, 0, 0, 0,  //
       1000, 400, 600, 9000, 0, 0},
      {"crossfade fade-in limited by the earlier end", 0, 5500, 0, 0, 5000, 9000, 1000, 0, PLE_CROSSFADE,  //
       5500, 500, 0, 9000, 0, 500},
      {"apart: stored values", 0, 1000, 100, 200, 2000, 3000, 300, 400, PLE_CROSSFADE,  //
       1000, 200, 100, 3000, 400, 300},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new project for each row, so the track holds just the two objects of that row.
    ProjektInfo* p = MakeVip(1);
    ASSERT_TRUE(p);
    SampleInfo* t = GetTrack(p, 0);
    PlayListEntry* a = Add(t, c.aPos, c.aEnd, c.aIn, c.aOut);
    PlayListEntry* b = Add(t, c.bPos, c.bEnd, c.bIn, c.bOut, c.bFlags);
    CalcObjectFades(p, t);
    EXPECT_EQ(a->ple_EffEnd, c.aEffEnd);
    EXPECT_EQ(a->ple_EffFadeOut, c.aEffOut);
    EXPECT_EQ(a->ple_EffFadeIn, c.aEffIn);
    EXPECT_EQ(b->ple_EffEnd, c.bEffEnd);
    EXPECT_EQ(b->ple_EffFadeOut, c.bEffOut);
    EXPECT_EQ(b->ple_EffFadeIn, c.bEffIn);
    DeleteProjekt(p);
  }
}

TEST_F(ObjectFadesTest, FadesNearTheEndOfTheTimeLineDoNotWrap) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  PlayListEntry* a = Add(t, 0, INT32_MAX - 10, 0, 100);
  // Start plus fade-in is far beyond INT32_MAX, so a 32-bit sum would turn negative. The overlap
  // is 200 - 10 = 190, and both fades take that length.
  PlayListEntry* b = Add(t, INT32_MAX - 200, INT32_MAX - 5, 2000000000, 0, PLE_CROSSFADE);
  CalcObjectFades(p, t);
  EXPECT_EQ(b->ple_EffFadeIn, 190);  // limited by the earlier end, not wrapped
  EXPECT_EQ(a->ple_EffEnd, INT32_MAX - 10);
  EXPECT_EQ(a->ple_EffFadeOut, 190);
}

}  // namespace

namespace {

// A stretch of source samples, from up to but not including to, shown from timeline position at.
struct Piece {
  int64_t at, from, to;
  bool operator==(const Piece&) const = default;
};

std::vector<Piece> Pieces(const PlayListEntry& e, int64_t start, int64_t end, int64_t visibleEnd) {
  std::vector<Piece> v;
  ForEachLoopPiece(&e, start, end, visibleEnd, [&](int64_t at, int64_t from, int64_t to) { v.push_back({at, from, to}); });
  return v;
}

TEST(LoopPieces, AShownLoopStartsWithinItsPassAndRepeatsWhole) {
  PlayListEntry e{};
  e.ple_Position = 0;
  e.ple_StartSample = 0;
  e.ple_LoopStart = 0;
  e.ple_LoopEnd = 100;
  // Shown from VIP sample 250 on: the first piece starts at source 50.
  std::vector<Piece> v = Pieces(e, 250, 500, 1000);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], (Piece{250, 50, 100}));
  EXPECT_EQ(v[1], (Piece{300, 0, 100}));
  EXPECT_EQ(v[2], (Piece{400, 0, 100}));
  // A lead-in before the loop comes first.
  e.ple_LoopStart = 40;
  e.ple_LoopEnd = 60;
  // Source 0 to 40 plays once, then the loop from 40 to 60 begins at timeline position 40.
  v = Pieces(e, 0, 100, 100);
  ASSERT_GE(v.size(), 2u);
  EXPECT_EQ(v[0], (Piece{0, 0, 40}));
  EXPECT_EQ(v[1], (Piece{40, 40, 60}));
  // An empty or reversed loop has no pieces (and nothing to divide by).
  e.ple_LoopEnd = 40;
  EXPECT_TRUE(Pieces(e, 0, 100, 100).empty());
  e.ple_LoopEnd = 10;
  EXPECT_TRUE(Pieces(e, 0, 100, 100).empty());
}

}  // namespace
