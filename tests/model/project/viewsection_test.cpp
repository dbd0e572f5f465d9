/*
 * Checks how samples and values map to pixels and back, and how a project's selection and view
 * state behave on top of that. The mapping tests work on bare sections and compare the results
 * with hand-worked pixels or with long double reference formulas. The selection tests share a
 * fixture that lays two tracks out at known pixels and catches the rectangles drawn through
 * RangeDrawHook. That hook and MouseSelecting are globals, so the fixture puts them back after
 * each test.
 */
#include "model/project/viewsection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/model/projekt_fixture.h"

namespace {

// Fixes the vertical side at y 20 to 120 for values 1000 to -1000, which is 20 units a pixel;
// callers vary the time axis and override the rest where needed.
ViewSection Section(int32_t x, int32_t width, int32_t start, int32_t end) {
  ViewSection s{};
  s.vs_X = x;
  s.vs_Y = 20;
  s.vs_Width = width;
  s.vs_Height = 100;
  s.vs_StartSample = start;
  s.vs_EndSample = end;
  s.vs_MaxValue = 1000.0f;
  s.vs_MinValue = -1000.0f;
  return s;
}

// The section shows 1000 samples on 100 pixels, so a pixel is 10 samples. Positions outside are
// clamped to the section's ends in both directions.
TEST(Mapping, TimeAxis) {
  const ViewSection s = Section(10, 100, 5000, 6000);
  struct {
    int32_t x, sample;
  } xToSample[] = {{10, 5000}, {11, 5010}, {110, 6000}, {0, 5000}, {500, 6000}};
  for (auto c : xToSample) EXPECT_EQ(XToSample(&s, c.x), c.sample) << c.x;
  struct {
    int32_t sample, x;
  } sampleToX[] = {{5000, 10}, {4000, 10}, {5014, 11}, {5015, 12}, {6000, 110}, {6001, 110}};
  // The way to pixels rounds to the nearest: 5014 lies 1.4 pixels in and gives 11, 5015 lies 1.5
  // in and gives 12.
  for (auto c : sampleToX) EXPECT_EQ(SampleToX(&s, c.sample), c.x) << c.sample;
  EXPECT_EQ(WidthToSamples(&s, 3), 30);
  // Widths are differences, so they keep their sign and aren't clamped to the section.
  EXPECT_EQ(WidthToSamples(&s, -3), -30);
}

// Pixels grow downwards while values grow upwards, so the maximum sits at y 20. Pixel 70 is 50
// down, and 1000 - 50 * 20 is 0.
TEST(Mapping, ValueAxis) {
  const ViewSection s = Section(10, 100, 0, 1000);
  EXPECT_EQ(YToValue(&s, 20), 1000.0);
  EXPECT_EQ(YToValue(&s, 120), -1000.0);
  EXPECT_EQ(YToValue(&s, 0), 1000.0);
  EXPECT_EQ(YToValue(&s, 500), -1000.0);
  EXPECT_DOUBLE_EQ(YToValue(&s, 70), 0.0);
  EXPECT_EQ(ValueToY(&s, -5000), 120);
  EXPECT_EQ(ValueToY(&s, 5000), 20);
  EXPECT_EQ(ValueToY(&s, 1000), 20);
  EXPECT_EQ(ValueToY(&s, -1000), 120);
  EXPECT_EQ(ValueToY(&s, 0), 70);
}

// With no width, height, time span or value window, each mapping must fall back to the section's
// start or origin instead of dividing.
TEST(Mapping, EmptySectionsDoNotDivideByZero) {
  ViewSection s = Section(10, 0, 300, 300);
  s.vs_Height = 0;
  s.vs_MaxValue = s.vs_MinValue = 0;
  EXPECT_EQ(XToSample(&s, 50), 300);
  EXPECT_EQ(SampleToX(&s, 300), 10);
  EXPECT_EQ(SampleToX(&s, 301), 10);
  EXPECT_EQ(WidthToSamples(&s, 5), 0);
  EXPECT_EQ(YToValue(&s, 40), 0.0);
  EXPECT_EQ(ValueToY(&s, 0), 20);
}

// The extended-precision forms the mappings are defined by; the mappings
// take an integer road where it gives the same pixel, and must.
int32_t Trunc32(long double v) {
  // Saturates first, because converting a floating value outside the integer's range is undefined
  // in C++. What remains is cut towards zero.
  if (v >= 2147483647.0L) return INT32_MAX;
  if (v <= -2147483648.0L) return INT32_MIN;
  return static_cast<int32_t>(v);
}
int32_t ExtendedSampleToX(const ViewSection& vs, int32_t s) {
  // These two tests also guard the division below: a sample that passes both lies after the start
  // and not after the end, so the span is at least 1.
  if (s <= vs.vs_StartSample) return vs.vs_X;
  if (s > vs.vs_EndSample) return vs.vs_X + vs.vs_Width;
  long double span = static_cast<long double>(vs.vs_EndSample) - vs.vs_StartSample;
  // The half is added to the whole position, origin included, before the cut towards zero. With
  // origin -5 and an offset of 1.2 that is -3.3, giving -3, where rounding the offset down on its
  // own path would not show this sign effect.
  return Trunc32(vs.vs_X + vs.vs_Width * (static_cast<long double>(s) - vs.vs_StartSample) / span + 0.5L);
}
int32_t ExtendedValueToY(const ViewSection& vs, double value) {
  // The lower bound is tested on the double, the upper one on the float made from it. Narrowing
  // can move a value: 16777217 becomes 16777216 and no longer counts as above a maximum of
  // 16777216.
  if (value < vs.vs_MinValue) return vs.vs_Y + vs.vs_Height;
  float v = static_cast<float>(value);
  if (v > vs.vs_MaxValue) return vs.vs_Y;
  long double window = static_cast<long double>(vs.vs_MaxValue) - vs.vs_MinValue;
  if (window <= 0) return vs.vs_Y;
  // Here the offset alone is cut, before the origin is added, and no half is added, unlike on the
  // time axis.
  return vs.vs_Y + Trunc32(vs.vs_Height * (static_cast<long double>(vs.vs_MaxValue) - v) / window);
}

TEST(Mapping, PixelsAreThoseOfTheExtendedPrecisionForms) {
  // The fixed seed repeats the same values on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937_64 rng(50);
  auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  // Spans and windows from one sample to the whole 32-bit range, pixel
  // origins on both sides of zero and past the integer road's bounds, and
  // spans whose halves fall exactly on a pixel edge.
  const int64_t spans[] = {1, 2, 3, 7, 1000, 44100, 158760000, 2147483647, 4294967295LL};
  const int32_t widths[] = {0, 1, 2, 3, 399, 1920, 65535, (1 << 24) - 1, 1 << 24, 100000000};
  const int32_t origins[] = {0, 10, -5, -(1 << 24) + 1, (1 << 24) - 1, 1 << 24, -2000000000};
  int64_t checked = 0;
  for (int64_t span : spans)
    for (int32_t w : widths)
      for (int32_t x : origins)
        for (int k = 0; k < 300; k++) {
          // Leaves room for the span above the start, so that start + span fits in 32 bits. The
          // widest span allows just one start, INT32_MIN.
          const int64_t start = pick(INT32_MIN, INT32_MAX - span);
          ViewSection s = Section(x, w, static_cast<int32_t>(start), static_cast<int32_t>(start + span));
          // The first three rounds take the start, the middle and the end of the span; the others
          // are random and reach two samples beyond either end.
          const int64_t d = k < 3 ? span * k / 2 : pick(-2, span + 2);
          // Two samples beyond the end may leave the 32-bit range, so the sum is clamped before it
          // is narrowed.
          const int32_t sample = static_cast<int32_t>(std::clamp<int64_t>(start + d, INT32_MIN, INT32_MAX));
          ASSERT_EQ(SampleToX(&s, sample), ExtendedSampleToX(s, sample)) << x << " " << w << " " << start << " " << span << " " << sample;
          checked++;
        }
  const float windows[][2] = {{32767, -32768}, {1000, -1000}, {1, 0}, {0, -1}, {16777215, -16777215},
                              {16777216, -16777216}, {13107.2f, -13107.2f}, {20000.5f, -20000.5f}, {5, 5}};
  const int32_t heights[] = {0, 1, 3, 100, 767, (1 << 24) - 1, 1 << 24};
  for (auto& win : windows)
    for (int32_t h : heights)
      for (int32_t y : origins)
        for (int k = 0; k < 300; k++) {
          ViewSection s = Section(0, 100, 0, 1000);
          s.vs_Y = y;
          s.vs_Height = h;
          s.vs_MaxValue = win[0];
          s.vs_MinValue = win[1];
          // The casts cut the bounds towards zero, and the extra 2 still reaches past them: a
          // maximum of 13107.2 gives values up to 13109.
          const int64_t lo = static_cast<int64_t>(win[1]) - 2, hi = static_cast<int64_t>(win[0]) + 2;
          double value = static_cast<double>(pick(lo, hi));
          if (k % 7 == 0) value += 0.5;
          ASSERT_EQ(ValueToY(&s, value), ExtendedValueToY(s, value)) << y << " " << h << " " << win[0] << " " << value;
          checked++;
        }
  // The loops make 189000 time checks and 132300 value checks; this bound catches tables or loops
  // that were emptied by mistake.
  EXPECT_GT(checked, 100000);
}

class SelectionTest : public ProjektTest {
 protected:
  // Two tracks, one display; track 0 at y 20..120, track 1 at y 123..223.
  ProjektInfo* Laid(int32_t size = 1000) {
    ProjektInfo* p = MakePhysical("sel", 2, 16);
    // The tracks really hold 16 samples. Only the project's size is changed, and before the reset,
    // since the sections take their end from it; tests here must not count on sample data up to
    // that size.
    p->pi_Size = size;
    ResetViewSections(p);
    int y = 20;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), y += 103)
      for (ViewSection& s : t->si_Sections) {
        s.vs_X = 10;
        s.vs_Y = y;
        s.vs_Width = 100;
        s.vs_Height = 100;
      }
    return p;
  }
  // Static because the hook is a plain function without a fixture object, so SetUp has to empty it
  // for each test.
  static std::vector<RangeRect> drawn;
  static void Record(ProjektInfo*, int, int, const RangeRect& r) { drawn.push_back(r); }
  void SetUp() override {
    ProjektTest::SetUp();
    drawn.clear();
    RangeDrawHook = Record;
  }
  void TearDown() override {
    RangeDrawHook = nullptr;
    MouseSelecting = 0;
    ProjektTest::TearDown();
  }
};
std::vector<RangeRect> SelectionTest::drawn;

// Sections span x 10 to 110, so 7 and 113 still hit while 6 and 114 miss. Track 0 reaches down to
// y 123 with its slack, which is why 124 is the first row that goes to track 1.
TEST_F(SelectionTest, HitTestsHaveThreePixelsOfSlackAndTheEarlierTrackWins) {
  ProjektInfo* p = Laid();
  EXPECT_EQ(FindTrackAt(p, 7, 50), 0);
  EXPECT_EQ(FindTrackAt(p, 6, 50), -1);
  EXPECT_EQ(FindTrackAt(p, 113, 50), 0);
  EXPECT_EQ(FindTrackAt(p, 114, 50), -1);
  // y 121 and 122 lie within the slack of both tracks.
  EXPECT_EQ(FindTrackAt(p, 50, 122), 0);
  EXPECT_EQ(FindTrackAt(p, 50, 124), 1);
  EXPECT_EQ(FindDisplayAt(p, 50, 124), 0);
  EXPECT_EQ(FindViewSectionAt(p, 50, 124), &GetTrack(p, 1)->si_Sections[0]);
  EXPECT_EQ(FindViewSectionAt(nullptr, 50, 50), nullptr);
}

TEST_F(SelectionTest, CursorMarksAreFoundWithinFivePixelsInTheBandAboveTheSection) {
  ProjektInfo* p = Laid();
  PlayListEntry* c = AddCursor(p, 500, "m");
  // Pixel 60 is sample 500; the band is y 0..19.
  EXPECT_NE(FindCursorMarkAt(p, 64, 10, 0, 1), nullptr);
  EXPECT_EQ(FindCursorMarkAt(p, 66, 10, 0, 1), nullptr);
  EXPECT_EQ(FindCursorMarkAt(p, 60, 20, 0, 1), nullptr);
  // Cleared so that the cursor found below can only have been set by the next call, which passes 0
  // last. That hit also collapses the selection onto the cursor.
  p->pi_CurrentCursor = nullptr;
  ASSERT_NE(FindCursorMarkAt(p, 60, 5, 0, 0), nullptr);
  EXPECT_EQ(p->pi_CurrentCursor, c);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 500);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 500);
}

// One row: which function to call, the type, the selection before, the argument and the selection
// expected after.
struct MoveCase {
  bool right;
  int type;
  int32_t L, R, a;
  int32_t wantL, wantR;
};

// Edges are clamped to 0 and 1000 one by one, so type 0 by -150 turns 100..300 into 0..150. An
// edge pushed past the other takes it along: type 1 by 250 gives 350..350. Type 5 shifts by the
// selection's own length and does nothing where that doesn't fit, as with 600..900. An unknown
// type such as 42 leaves both edges alone.
TEST_F(SelectionTest, TypedMovesOfTheSelection) {
  const MoveCase cases[] = {
      {false, 0, 100, 300, -150, 0, 150},  {true, 0, 900, 950, 100, 1000, 1000},
      {false, 1, 100, 300, -150, 0, 300},  {true, 1, 100, 300, 250, 350, 350},
      {false, 2, 100, 300, -250, 50, 50},  {true, 2, 100, 300, 800, 100, 1000},
      {false, 3, 100, 300, 0, 100, 100},   {true, 3, 100, 300, 0, 300, 300},
      {false, 4, 100, 300, 0, 0, 300},     {true, 4, 100, 300, 0, 100, 1000},
      {false, 5, 100, 300, 0, 100, 300},   {false, 5, 300, 500, 0, 100, 300},
      {true, 5, 100, 300, 0, 300, 500},    {true, 5, 600, 900, 0, 600, 900},
      {false, 6, 100, 300, 0, 0, 0},       {true, 6, 100, 300, 0, 1000, 1000},
      {true, 7, 100, 300, 0, 0, 1000},     {false, 8, 100, 300, -150, 0, 0},
      {true, 8, 100, 300, 950, 1000, 1000}, {false, 9, 100, 300, 420, 420, 420},
      {false, 9, 100, 300, 5000, 1000, 1000}, {false, 9, 100, 300, -5, 0, 0},
      {false, 42, 100, 300, 7, 100, 300},
  };
  ProjektInfo* p = Laid();
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.right ? "right " : "left ") << c.type << " a=" << c.a);
    p->pi_RangeInfo.ri_Left = c.L;
    p->pi_RangeInfo.ri_Right = c.R;
    // Starts with no tracks chosen; each move, even one of unknown type, must turn that into both
    // tracks, 0 to 1.
    p->pi_RangeInfo.ri_StartChannel = p->pi_RangeInfo.ri_EndChannel = -1;
    (c.right ? MoveRangeRight : MoveRangeLeft)(p, c.type, c.a);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, c.wantL);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, c.wantR);
    EXPECT_EQ(p->pi_RangeInfo.ri_StartChannel, 0);
    EXPECT_EQ(p->pi_RangeInfo.ri_EndChannel, 1);
    EXPECT_EQ(p->pi_PrevRangeInfo.ri_Left, c.wantL);
  }
}

TEST_F(SelectionTest, WhileTheMouseSelectsTheMovesOnlyRememberTheSelection) {
  ProjektInfo* p = Laid();
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 300;
  // Emptied so that the 100 and 300 found there later must come from the call. Type 4 would
  // otherwise have moved the right edge to 1000.
  p->pi_PrevRangeInfo = RangeInfo{};
  MouseSelecting = 1;
  MoveRangeRight(p, 4, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 300);
  EXPECT_EQ(p->pi_PrevRangeInfo.ri_Left, 100);
  EXPECT_EQ(p->pi_PrevRangeInfo.ri_Right, 300);
}

// The step is twice the samples per pixel on a section 100 pixels wide: 1000 samples give 20, 5000
// give 100. Types 0 and 1 move the left edge back and forward, 2 and 3 the right one.
TEST_F(SelectionTest, NudgeStepsByTwoPixelsWorthOfSamples) {
  ProjektInfo* p = Laid(5000);
  struct {
    int32_t start, end;
    int type;
    int32_t wantL, wantR;
  } cases[] = {
      {0, 50, 1, 101, 200},      // fewer samples than pixels: one sample
      {0, 1000, 0, 80, 200},     // 10 samples a pixel: 20
      {0, 1000, 3, 100, 220},
      {0, 1000, 2, 100, 180},
      {0, 5000, 0, 0, 200},      // clamped at the start
  };
  for (auto c : cases) {
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      t->si_Sections[0].vs_StartSample = c.start;
      t->si_Sections[0].vs_EndSample = c.end;
    }
    p->pi_RangeInfo.ri_Left = 100;
    p->pi_RangeInfo.ri_Right = 200;
    NudgeRangeEdge(p, c.type);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, c.wantL) << c.end << " " << c.type;
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, c.wantR) << c.end << " " << c.type;
  }
}

// Inverting the same pixels twice restores them, so a widened band needs just the added strip: 500
// to 700 is x 60 to 80. A position has no width, so it is drawn as its own rectangle at x 40.
TEST_F(SelectionTest, OnlyTheDifferenceIsInvertedUnlessAPositionIsInvolved) {
  ProjektInfo* p = Laid();
  p->pi_VisibleEndChannels[0] = 1;  // one section keeps the rectangles readable
  RangeInfo band = p->pi_RangeInfo;
  band.ri_Left = 100;
  band.ri_Right = 500;
  band.ri_Upper = 500;
  band.ri_Lower = -500;
  band.ri_StartChannel = band.ri_EndChannel = 0;
  p->pi_RangeInfo = band;
  RangeInfo wider = band;
  wider.ri_Right = 700;
  SetRangeInfo(p, &p->pi_RangeInfo, &wider, 1);
  // One strip from x 60 to 80 over the band's height.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].x1, 60);
  EXPECT_EQ(drawn[0].x2, 80);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 700);

  drawn.clear();
  RangeInfo point = wider;
  point.ri_Left = point.ri_Right = 300;
  SetRangeInfo(p, &p->pi_RangeInfo, &point, 1);
  // The old band is erased whole and the position drawn.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].x1, 20);
  EXPECT_EQ(drawn[0].x2, 80);
  EXPECT_EQ(drawn[1].x1, 40);
  EXPECT_EQ(drawn[1].x2, 40);
}

TEST(XorRects, CoverExactlyTheCellsInOneRectangle) {
  RangeRect a{0, 0, 10, 10}, b{5, 5, 15, 15}, out[8];
  int n = XorRects(a, b, out);
  long area = 0;
  for (int i = 0; i < n; i++) area += (out[i].x2 - out[i].x1) * (out[i].y2 - out[i].y1);
  // The overlap of 5 by 5 counts in neither rectangle, so 150 cells remain. Pieces that overlapped
  // each other would make the sum too large.
  EXPECT_EQ(area, 100 + 100 - 2 * 25);
  EXPECT_EQ(XorRects(a, a, out), 0);
}

TEST_F(SelectionTest, ResetShowsTheWholeProjectEverywhere) {
  ProjektInfo* p = Laid(777);
  p->pi_RangeInfo.ri_Left = 5;
  p->pi_RangeInfo.ri_Right = 9;
  GetTrack(p, 1)->si_Sections[2].vs_StartSample = 40;
  // Changes a section and a view memory that aren't on display, since the reset has to reach those
  // as well.
  p->pi_ViewMemS[3].vm_DisplayCount = 3;
  ResetViewSections(p);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 0);
  // Integer division, so the selection's value range becomes 16383 to -16384, half the full scale.
  EXPECT_EQ(p->pi_RangeInfo.ri_Upper, 32767 / 2);
  EXPECT_EQ(p->pi_RangeInfo.ri_Lower, -32768 / 2);
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    for (const ViewSection& s : t->si_Sections) {
      EXPECT_EQ(s.vs_StartSample, 0);
      EXPECT_EQ(s.vs_EndSample, 777);
      EXPECT_EQ(s.vs_DrawnEndSample, 777);
      EXPECT_EQ(s.vs_MaxValue, 32767.0f);
      EXPECT_EQ(s.vs_WaveZoom, 1.0f);
      EXPECT_EQ(s.vs_X, 10);  // the layout stays
    }
  for (const ViewMemory* bank : {p->pi_ViewMemS, p->pi_ViewMemZ})
    for (int k = 0; k < kViewMemories; k++) {
      EXPECT_EQ(bank[k].vm_DisplayCount, 1);
      EXPECT_EQ(bank[k].vm_Displays[2].vm_End, 777);
      EXPECT_EQ(bank[k].vm_Displays[2].vm_Upper, 32767);
    }
}

TEST_F(SelectionTest, ActiveSectionAndSpanCopies) {
  ProjektInfo* p = Laid();
  p->pi_Displays = 2;
  p->pi_ActiveDisplay = 1;
  MarkActiveSection(p);
  EXPECT_EQ(GetTrack(p, 1)->si_Sections[0].vs_Active, 0);
  EXPECT_EQ(GetTrack(p, 1)->si_Sections[1].vs_Active, 1);
  GetTrack(p, 0)->si_Sections[0].vs_StartSample = 123;
  // Differs from track 0 by one, so copying the first track's span to all tracks would be noticed.
  GetTrack(p, 1)->si_Sections[0].vs_StartSample = 124;
  CopySectionSpan(p, 0, 2);
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[2].vs_StartSample, 123);
  EXPECT_EQ(GetTrack(p, 1)->si_Sections[2].vs_StartSample, 124);
  CommitViewSection(&GetTrack(p, 0)->si_Sections[2]);
  // The drawn span follows only on commit; until then it may differ from the span set.
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[2].vs_DrawnStartSample, 123);
}

// Spans and selection are repaired differently. The reversed span 700..300 becomes the whole
// project, not 300..700. The selection 1200..-3 is clamped edge by edge to 1000 and 0, and then
// the right edge is raised to the left one.
TEST_F(SelectionTest, StateFromOutsideIsBroughtIntoShape) {
  ProjektInfo* p = Laid(1000);
  ViewSection* s = GetTrack(p, 1)->si_Sections;
  s[0].vs_StartSample = -40;
  s[0].vs_EndSample = 5000;
  s[1].vs_StartSample = 700;
  s[1].vs_EndSample = 300;
  p->pi_RangeInfo.ri_Left = 1200;
  p->pi_RangeInfo.ri_Right = -3;
  p->pi_Displays = 7;
  p->pi_ActiveDisplay = 5;
  p->pi_VisibleStartChannels[1] = 3;
  p->pi_VisibleEndChannels[1] = 9;
  ClampViewState(p);
  EXPECT_EQ(s[0].vs_StartSample, 0);
  EXPECT_EQ(s[0].vs_EndSample, 1000);
  EXPECT_EQ(s[1].vs_StartSample, 0);
  EXPECT_EQ(s[1].vs_EndSample, 1000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 1000);
  EXPECT_EQ(p->pi_Displays, 3);
  EXPECT_EQ(p->pi_ActiveDisplay, 2);
  // The limit is the track count, 2, not the last index, so this display ends up with an empty
  // range of tracks.
  EXPECT_EQ(p->pi_VisibleStartChannels[1], 2);
  EXPECT_EQ(p->pi_VisibleEndChannels[1], 2);
  // A VIP's sections may show time behind its end.
  p->pi_Kind = PROJEKT_VIRTUAL;
  s[0].vs_EndSample = 5000;
  ClampViewState(p);
  EXPECT_EQ(s[0].vs_EndSample, 5000);
  // The project was made as a physical one, so its kind is put back before the fixture tears it
  // down.
  p->pi_Kind = PROJEKT_PHYSICAL;
}

}  // namespace
