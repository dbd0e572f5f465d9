/*
 * Tests how the positions a project keeps, its ranges, cursors and section windows, follow an edit
 * that changes its length. A case sets pi_Size to the new length first and then hands
 * AdjustPositionsAfterEdit the old length, the span, the kind and the factor. Two tables pin down
 * ranges and cursors, and further tests cover windows, marker numbers and view helpers. Two long
 * random runs check shared invariants after each edit they apply.
 */
#include "model/project/fixup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "model/project/cdmarkers.h"
#include "model/project/viewsection.h"
#include "tests/model/projekt_fixture.h"

namespace {

class FixupTest : public ProjektTest {
 protected:
  ProjektInfo* Physical(int32_t size) {
    ProjektInfo* p = MakePhysical("fix", 2, 16);
    // Only the length field is overwritten; the tracks are not resized, which is enough because
    // these tests look at positions and not at sample data.
    p->pi_Size = size;
    p->pi_Displays = 3;
    return p;
  }
};

// One table row, filled by position, so the order of the fields matters. What start and end mean
// depends on the kind: the span cut out by a removal, the new span of an insertion, the span kept
// by an extraction. The scaling kinds leave both at 0 and use factor.
struct RangeCase {
  const char* what;
  int kind;
  int32_t oldLength, newLength, start, end;
  double factor;
  int32_t a, b;          // the range before
  int32_t wantA, wantB;  // and after
};

TEST_F(FixupTest, RangesFollowEveryEditKind) {
  // Removing 100 to 200 pulls a start of 150 back to 100 and moves an end of 300 to 200. A range
  // that would end up empty is reset to the whole project: 120 to 180 becomes 0 to 900. An
  // extraction subtracts the kept start and clips to the new length, so 150 to 300 becomes 50 to
  // 100. Scaled positions lose their fraction: 3 * 1.5 gives 4.
  const RangeCase cases[] = {
      {"remove: range across the end of the span", EDITKIND_REMOVE, 1000, 900, 100, 200, 0, 150, 300, 100, 200},
      {"remove: range inside the span is reset", EDITKIND_REMOVE, 1000, 900, 100, 200, 0, 120, 180, 0, 900},
      {"remove: range before the span stays", EDITKIND_REMOVE, 1000, 900, 100, 200, 0, 0, 100, 0, 100},
      {"remove from an empty project", EDITKIND_REMOVE, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"insert: whole project grows", EDITKIND_INSERT, 1000, 1050, 100, 150, 0, 0, 1000, 0, 1050},
      {"insert: range at the point moves", EDITKIND_INSERT, 1000, 1050, 100, 150, 0, 100, 200, 150, 250},
      {"insert: range ending at the point grows", EDITKIND_INSERT, 1000, 1050, 100, 150, 0, 50, 100, 50, 150},
      {"extract: inside", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 120, 180, 20, 80},
      {"extract: over the start", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 50, 150, 0, 50},
      {"extract: over the end", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 150, 300, 50, 100},
      {"extract: covering", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 0, 1000, 0, 100},
      {"extract: behind", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 300, 400, 0, 100},
      {"halve", EDITKIND_HALVE, 8, 4, 0, 0, 0.5, 3, 7, 1, 3},
      {"double", EDITKIND_DOUBLE, 10, 20, 0, 0, 2.0, 3, 7, 6, 14},
      {"scale 1.5", EDITKIND_SCALE, 10, 15, 0, 0, 1.5, 3, 7, 4, 10},
      {"scale beyond the new end is cut", EDITKIND_SCALE, 10, 12, 0, 0, 1.5, 2, 10, 3, 12},
      {"unknown kind changes nothing", 9, 1000, 1000, 100, 200, 0, 150, 300, 150, 300},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProjektInfo* p = Physical(c.oldLength);
    PlayListEntry* r = AddRange(p, c.a, c.b);
    p->pi_Size = c.newLength;
    AdjustPositionsAfterEdit(p, c.oldLength, c.start, c.end, c.kind, c.factor, 1);
    EXPECT_EQ(r->ple_StartSample, c.wantA);
    EXPECT_EQ(r->ple_EndSample, c.wantB);
    DeleteProjekt(p);
  }
}

struct CursorCase {
  const char* what;
  int kind;
  int32_t oldLength, newLength, start, end;
  double factor;
  int32_t pos;
  int32_t want;  // -1: the cursor is deleted
};

TEST_F(FixupTest, CursorsFollowEveryEditKind) {
  // The removed span is half-open: a cursor at 100 or 199 goes, one at 200 moves to 100. An
  // extraction keeps both ends, so 100 becomes 0 and 200 becomes 100, the new end. A cursor that
  // loses its place is deleted, where a range would be reset to the whole project.
  const CursorCase cases[] = {
      {"remove: at the start of the span", EDITKIND_REMOVE, 1000, 900, 100, 200, 0, 100, -1},
      {"remove: last inside", EDITKIND_REMOVE, 1000, 900, 100, 200, 0, 199, -1},
      {"remove: at the end of the span", EDITKIND_REMOVE, 1000, 900, 100, 200, 0, 200, 100},
      {"remove: before", EDITKIND_REMOVE, 1000, 900, 100, 200, 0, 99, 99},
      {"insert: at the point", EDITKIND_INSERT, 1000, 1050, 100, 150, 0, 100, 150},
      {"insert: before", EDITKIND_INSERT, 1000, 1050, 100, 150, 0, 99, 99},
      {"insert into an empty project", EDITKIND_INSERT, 0, 500, 0, 500, 0, 0, 500},
      {"extract: at the kept start", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 100, 0},
      {"extract: at the kept end", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 200, 100},
      {"extract: before the kept span", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 50, -1},
      {"extract: behind the kept span", EDITKIND_EXTRACT, 1000, 100, 100, 200, 0, 500, -1},
      {"scale by 1.5", EDITKIND_SCALE, 10, 15, 0, 0, 1.5, 3, 4},
      {"halve", EDITKIND_HALVE, 10, 5, 0, 0, 0.5, 7, 3},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProjektInfo* p = Physical(c.oldLength);
    PlayListEntry* cur = AddCursor(p, c.pos);
    p->pi_Size = c.newLength;
    AdjustPositionsAfterEdit(p, c.oldLength, c.start, c.end, c.kind, c.factor, 1);
    if (c.want < 0) {
      // The entry behind cur has left the list, so cur is not read here, and the current cursor
      // may not go on pointing at it.
      EXPECT_EQ(p->pi_Cursors.count, 0);
      EXPECT_EQ(p->pi_CurrentCursor, nullptr);
    } else {
      ASSERT_EQ(p->pi_Cursors.count, 1);
      EXPECT_EQ(cur->ple_StartSample, c.want);
      EXPECT_EQ(cur->ple_EndSample, c.want);  // a cursor never becomes a span
    }
    DeleteProjekt(p);
  }
}

TEST_F(FixupTest, SectionsShowTheWholeProjectWhenTheyDidOrWhenEmptied) {
  ProjektInfo* p = Physical(1000);
  ResetViewSections(p);
  SampleInfo* t = GetTrack(p, 1);
  // Display 2 is zoomed into the span that will be removed.
  t->si_Sections[2].vs_StartSample = 120;
  t->si_Sections[2].vs_EndSample = 180;
  p->pi_Size = 1050;
  AdjustPositionsAfterEdit(p, 1000, 100, 150, EDITKIND_INSERT, 0, 1);
  EXPECT_EQ(t->si_Sections[0].vs_EndSample, 1050);
  EXPECT_EQ(t->si_Sections[0].vs_DrawnEndSample, 1050);
  EXPECT_EQ(t->si_Sections[2].vs_EndSample, 180);  // a zoomed window does not grow

  // A removal longer than the window moves both edges to 0: it shows all.
  p->pi_Size = 750;
  // The cut takes 300 samples, more than either edge of 120 to 180, so both clamp to 0. The empty
  // window then opens to the new length, 1050 - 300 = 750.
  AdjustPositionsAfterEdit(p, 1050, 100, 400, EDITKIND_REMOVE, 0, 1);
  EXPECT_EQ(t->si_Sections[2].vs_StartSample, 0);
  EXPECT_EQ(t->si_Sections[2].vs_EndSample, 750);
  EXPECT_EQ(t->si_Sections[2].vs_DrawnStartSample, 0);
}

TEST_F(FixupTest, CDMarkerNumbersFollowTheNewOrder) {
  ProjektInfo* p = Physical(1000);
  PlayListEntry* a = AddCursor(p, 100);
  PlayListEntry* b = AddCursor(p, 500);
  PlayListEntry* idx = AddCursor(p, 600);
  // Only the kind of each marker is set; the numbers in ple_LevelHigh and ple_LevelLow are left
  // for the fix-up to work out.
  a->ple_Flags = b->ple_Flags = CURSOR_CDTRACK;
  idx->ple_Flags = CURSOR_CDSUBINDEX;
  p->pi_Size = 600;
  AdjustPositionsAfterEdit(p, 1000, 400, 1000, EDITKIND_EXTRACT, 0, 1);
  // a lies before the kept span and goes; b becomes track 1.
  ASSERT_EQ(p->pi_Cursors.count, 2);
  // b moves from 500 to 100 and now leads the list. The sub-index carries its track's number in
  // ple_LevelHigh and its own count within that track in ple_LevelLow.
  EXPECT_EQ(b->ple_LevelHigh, 1);
  EXPECT_EQ(idx->ple_LevelHigh, 1);
  EXPECT_EQ(idx->ple_LevelLow, 1);
}

TEST_F(FixupTest, SplitRangeViewCentresOnTheSelectionEdges) {
  ProjektInfo* p = Physical(1000);
  ResetViewSections(p);
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    for (ViewSection& s : t->si_Sections) s.vs_Width = 400;
  p->pi_RangeInfo.ri_Left = 10;
  p->pi_RangeInfo.ri_Right = 900;
  EXPECT_EQ(SplitRangeView(p, 1), 1);
  const ViewSection* s = GetTrack(p, 1)->si_Sections;
  EXPECT_EQ(s[0].vs_StartSample, 0);
  EXPECT_EQ(s[0].vs_EndSample, 1000);
  // Half the width of 400 goes to each side of the edge, at one sample per pixel: -190 to 210 is
  // cut to 0 to 210, and 700 to 1100 is cut to 700 to 1000.
  EXPECT_EQ(s[1].vs_StartSample, 0);
  EXPECT_EQ(s[1].vs_EndSample, 210);
  EXPECT_EQ(s[2].vs_StartSample, 700);
  EXPECT_EQ(s[2].vs_EndSample, 1000);

  // A section without width still shows a span of one sample.
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Sections[1].vs_Width = 0;
  SplitRangeView(p, 1);
  EXPECT_LT(GetTrack(p, 0)->si_Sections[1].vs_StartSample, GetTrack(p, 0)->si_Sections[1].vs_EndSample);
}

// The video form takes half the width in video frames: 200 frames at 25 per
// second are 352800 samples at 44100 Hz; the zoom is cut to a whole number.
TEST_F(FixupTest, SplitRangeViewVideoTakesHalfTheWidthInFrames) {
  ProjektInfo* p = Physical(1000000);
  ResetViewSections(p);
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    for (ViewSection& s : t->si_Sections) s.vs_Width = 400;
    t->si_Sections[0].vs_WaveZoom = 3.7f;
  }
  p->pi_RangeInfo.ri_Left = 400000;
  p->pi_RangeInfo.ri_Right = 990000;
  // The frame rate is global, so it is put back after the call. The check in between is an EXPECT,
  // which lets the restore run even when it fails.
  const int32_t frameRate = SmpteFrameRate;
  SmpteFrameRate = 25;
  EXPECT_EQ(SplitRangeViewVideo(p, 0), 0);
  SmpteFrameRate = frameRate;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    const ViewSection* s = t->si_Sections;
    EXPECT_EQ(s[0].vs_StartSample, 0);
    EXPECT_EQ(s[0].vs_EndSample, 1000000);
    // 44100 / 25 gives 1764 samples a frame, so 200 frames make 352800. The left window is 47200
    // to 752800; the right one would end at 1342800 and is cut.
    EXPECT_EQ(s[1].vs_StartSample, 400000 - 352800);
    EXPECT_EQ(s[1].vs_EndSample, 400000 + 352800);
    EXPECT_EQ(s[2].vs_StartSample, 990000 - 352800);
    EXPECT_EQ(s[2].vs_EndSample, 1000000);  // cut at the end, not shifted
    EXPECT_EQ(s[1].vs_WaveZoom, 3.0f);
    EXPECT_EQ(s[2].vs_WaveZoom, 3.0f);
    EXPECT_EQ(s[1].vs_MaxValue, s[0].vs_MaxValue);
  }
}

// The five view fields of the first track's section n go to section n of
// every other track; the layout fields and the other sections stay.
TEST_F(FixupTest, CopySectionViewToAllTracksCopiesTheFiveViewFields) {
  ProjektInfo* p = MakePhysical("copy", 3, 1000);
  ASSERT_NE(p, nullptr);
  int k = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), k++)
    for (int d = 0; d < kDisplays; d++) {
      ViewSection& s = t->si_Sections[d];
      s = ViewSection{};
      // The values differ from track to track, and width and start also from section to section,
      // so a copy from the wrong place shows: the start is 1 in section 1 of the first track and
      // 22 in section 2 of the third.
      s.vs_Width = 100 + 10 * k + d;
      s.vs_Height = 50 + k;
      s.vs_MaxValue = 1000.0f + k;
      s.vs_MinValue = -1000.0f - k;
      s.vs_StartSample = 10 * k + d;
      s.vs_EndSample = 500 + k;
      s.vs_WaveZoom = 1.5f + k;
      s.vs_DrawnStartSample = 7 + k;
    }
  const std::vector<ViewSection> before{GetTrack(p, 1)->si_Sections[0], GetTrack(p, 1)->si_Sections[2]};
  CopySectionViewToAllTracks(p, 1);
  const ViewSection& f = GetTrack(p, 0)->si_Sections[1];
  k = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), k++) {
    SCOPED_TRACE(k);
    const ViewSection& s = t->si_Sections[1];
    EXPECT_EQ(s.vs_MaxValue, f.vs_MaxValue);
    EXPECT_EQ(s.vs_MinValue, f.vs_MinValue);
    EXPECT_EQ(s.vs_StartSample, 1);
    EXPECT_EQ(s.vs_EndSample, 500);
    EXPECT_EQ(s.vs_WaveZoom, 1.5f);
    EXPECT_EQ(s.vs_Width, 100 + 10 * k + 1);
    EXPECT_EQ(s.vs_Height, 50 + k);
    EXPECT_EQ(s.vs_DrawnStartSample, 7 + k);
  }
  EXPECT_EQ(GetTrack(p, 1)->si_Sections[0].vs_StartSample, before[0].vs_StartSample);
  EXPECT_EQ(GetTrack(p, 1)->si_Sections[2].vs_WaveZoom, before[1].vs_WaveZoom);
  // Indices outside the displays change nothing.
  for (int n : {-1, kDisplays}) CopySectionViewToAllTracks(p, n);
  EXPECT_EQ(GetTrack(p, 2)->si_Sections[2].vs_StartSample, 22);
  CopySectionViewToAllTracks(nullptr, 0);
}

TEST_F(FixupTest, PixelConversionsGuardEmptyWindows) {
  ViewSection s{};
  s.vs_Width = 100;
  s.vs_Height = 50;
  s.vs_StartSample = 0;
  s.vs_EndSample = 1000;
  s.vs_MaxValue = 100;
  s.vs_MinValue = -100;
  // 155 of 1000 samples on 100 pixels is 15.5, cut to 15; 40 of a value span of 200 on 50 pixels
  // is 10.
  EXPECT_EQ(SampleCountToPixels(&s, 155), 15);
  EXPECT_EQ(ValueSpanToPixels(&s, 40.0), 10);
  // Both spans are now zero and cannot be divided by; the conversions have to give 0 instead.
  s.vs_EndSample = 0;
  s.vs_MaxValue = s.vs_MinValue = 0;
  EXPECT_EQ(SampleCountToPixels(&s, 155), 0);
  EXPECT_EQ(ValueSpanToPixels(&s, 40.0), 0);
}

// Everything a fix-up must leave true, whatever the edit.
void CheckInvariants(ProjektInfo* p) {
  const int32_t N = p->pi_Size;
  int count = 0;
  // prev starts low enough for the first cursor to pass. Track numbers run from 1 over the whole
  // list, and the sub-index count starts again at each track marker; a sub-index ahead of the
  // first track marker carries track 0.
  int32_t prev = INT32_MIN, track = 0, index = 0;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c), count++) {
    ASSERT_GE(c->ple_StartSample, prev) << "cursors out of order";
    ASSERT_EQ(c->ple_StartSample, c->ple_EndSample);
    ASSERT_GE(c->ple_StartSample, 0);
    ASSERT_LE(c->ple_StartSample, N);
    prev = c->ple_StartSample;
    if (IsCDTrackMarker(c)) {
      ASSERT_EQ(c->ple_LevelHigh, ++track);
      index = 0;
    } else if (IsCDSubIndexMarker(c)) {
      ASSERT_EQ(c->ple_LevelHigh, track);
      ASSERT_EQ(c->ple_LevelLow, ++index);
    }
  }
  // The stored count is separate from the links, so a node removed without lowering it shows here.
  ASSERT_EQ(count, p->pi_Cursors.count);
  count = 0;
  for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r), count++) {
    ASSERT_LE(0, r->ple_StartSample);
    ASSERT_LE(r->ple_StartSample, r->ple_EndSample);
    ASSERT_LE(r->ple_EndSample, N);
  }
  ASSERT_EQ(count, p->pi_Ranges.count);
  const bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (int d = 0; d < p->pi_Displays; d++) {
      const ViewSection& s = t->si_Sections[d];
      ASSERT_LE(0, s.vs_StartSample);
      // A window spans at least one sample, so the pixel conversions have a span to divide by.
      ASSERT_LT(s.vs_StartSample, s.vs_EndSample);
      if (!vip) {
        ASSERT_LE(s.vs_EndSample, N);
      }
      ASSERT_EQ(s.vs_DrawnStartSample, s.vs_StartSample);
      ASSERT_EQ(s.vs_DrawnEndSample, s.vs_EndSample);
    }
}

void RandomEdits(ProjektInfo* p, unsigned seed) {
  // The fixed seed lets a failing step come back on the next run with the same standard library;
  // the trace of i names it.
  std::mt19937 rng(seed);
  auto pick = [&rng](int64_t lo, int64_t hi) {
    return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(lo, hi)(rng));
  };
  p->pi_Size = 100000;
  p->pi_Displays = 3;
  ResetViewSections(p);
  for (int i = 0; i < 10000; i++) {
    SCOPED_TRACE(i);
    const int32_t L = p->pi_Size;
    // New entries now and then, so the lists neither die out nor grow without end.
    if (p->pi_Cursors.count < 60 && pick(0, 2) == 0) {
      PlayListEntry* c = ProjektTest::AddCursor(p, pick(0, L));
      c->ple_Flags = pick(0, 3) == 0 ? CURSOR_CDTRACK : (pick(0, 3) == 0 ? CURSOR_CDSUBINDEX : 0);
    }
    if (p->pi_Ranges.count < 30 && pick(0, 3) == 0) {
      int32_t a = pick(0, L);
      ProjektTest::AddRange(p, a, pick(a, L));
    }
    if (pick(0, 4) == 0) {
      SampleInfo* t = GetTrack(p, 0);
      ViewSection& s = t->si_Sections[pick(0, 2)];
      s.vs_StartSample = pick(0, std::max(0, L - 1));
      s.vs_EndSample = pick(s.vs_StartSample + 1, std::max(L, s.vs_StartSample + 1));
      CommitViewSection(&s);
    }
    int kind = pick(1, 7);  // 7: a kind the fix-up does not know
    int32_t a = pick(0, L), b = pick(a, L);
    double factor = 1.0;
    int32_t N = L;
    switch (kind) {
      case EDITKIND_REMOVE:
        // Cutting everything would leave length 0, so a full span is shortened to half: with L =
        // 1000, 0 to 1000 becomes 0 to 500.
        if (b - a >= L) b = a + (L > 1 ? L / 2 : 0);
        N = L - (b - a);
        break;
      case EDITKIND_INSERT:
        // b is the end of the new span in the grown project and may lie beyond L.
        b = a + pick(1, 5000);
        N = L + (b - a);
        break;
      case EDITKIND_EXTRACT:
        if (b == a) b = std::min(L, a + 1);
        N = b - a;
        break;
      case EDITKIND_HALVE: N = L / 2; factor = 0.5; break;
      case EDITKIND_DOUBLE: N = L * 2; factor = 2.0; break;
      case EDITKIND_SCALE:
        factor = std::uniform_real_distribution<double>(0.3, 3.0)(rng);
        // L is at most 4000000 and the factor at most 3, so the product fits an int32_t.
        N = static_cast<int32_t>(L * factor);
        break;
      default: break;
    }
    // Keep the project between 2 and a few million samples.
    if (N < 2 || N > 4000000) continue;
    p->pi_Size = N;
    AdjustPositionsAfterEdit(p, L, a, b, kind, factor, 1);
    CheckInvariants(p);
    // A failed ASSERT only leaves CheckInvariants, so the loop has to look for it and stop;
    // otherwise later steps would run on a broken project.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST_F(FixupTest, TenThousandRandomEditsKeepEveryInvariant) {
  ProjektInfo* p = Physical(100000);
  RandomEdits(p, 20260101u);
}

TEST_F(FixupTest, TenThousandRandomEditsOnAVIP) {
  ProjektInfo* vip = ProjektBuilder("R.VIP").Vip(1).Tracks(2).Length(100000).Make();
  ASSERT_NE(vip, nullptr);
  RandomEdits(vip, 77u);
}

}  // namespace
