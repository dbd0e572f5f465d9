/*
 * Checks how zooming, paging and scroll bar drags change the visible span and value window of a
 * project. Most tests set a span on the active display, run one operation and compare the span of
 * the first track with the expected numbers. Physical projects stop at their own size, while
 * virtual ones may grow up to a limit, beyond which a message is shown and nothing changes.
 * BarTest adds a scroll bar of known size and drives it by press, move and release, a sequence
 * whose drag state lasts between the calls.
 */
#include "view/zoom.h"

#include "model/project/viewsection.h"
#include "tests/view/view_fixture.h"

namespace {

class ZoomTest : public ViewTest {
 protected:
  // The width of 500 pixels matters to HorzOnePixelOneSample, which makes the span as long as the
  // section is wide. Display 0 is made active because SetSpan and Active work on the active
  // display, while the width is set on section 0.
  ProjektInfo* Physical(int32_t size = 100000) {
    ProjektInfo* p = MakePhysical("Z.RAP", 2, size);
    if (p) {
      p->pi_ActiveDisplay = 0;
      for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Sections[0].vs_Width = 500;
    }
    return p;
  }
  static std::pair<int32_t, int32_t> SpanOf(ProjektInfo* p) {
    return {Active(p).vs_StartSample, Active(p).vs_EndSample};
  }
};

using Span = std::pair<int32_t, int32_t>;

TEST_F(ZoomTest, HorizontalMovesOfAPhysicalProject) {
  ProjektInfo* p = Physical(1000);
  ASSERT_TRUE(p);
  // Moves keep the width of the span and stop at the project's ends: 100..400 paged left by 300
  // becomes 0..300, not -200..100. One pixel per sample and zooming out cut the span instead: 700
  // + 500 ends at 1000, and 0..800 doubled about 400 is cut from -400..1200 to 0..1000. A step is
  // a twelfth of the width, so 10..250 would go back by 20 but has only 10 left.
  struct Case {
    void (*op)(ProjektInfo*);
    Span before, after;
  } cases[] = {
      {HorzSectionLeft, {100, 400}, {0, 300}},
      {HorzSectionLeft, {400, 700}, {100, 400}},
      {HorzHalfSectionLeft, {100, 500}, {0, 400}},
      {HorzSectionToBeginning, {300, 500}, {0, 200}},
      {HorzSectionRight, {600, 900}, {700, 1000}},
      {HorzHalfSectionRight, {100, 300}, {200, 400}},
      {HorzSectionToEnd, {100, 300}, {800, 1000}},
      {HorzShowAll, {100, 300}, {0, 1000}},
      {HorzOnePixelOneSample, {100, 300}, {100, 600}},
      {HorzOnePixelOneSample, {700, 800}, {700, 1000}},
      {[](ProjektInfo* x) { HorzStepRight(x, 0); }, {700, 999}, {701, 1000}},
      {[](ProjektInfo* x) { HorzStepLeft(x, 0); }, {10, 250}, {0, 240}},
      {HorzZoomOut, {400, 600}, {300, 700}},
      {HorzZoomOut, {0, 800}, {0, 1000}},
  };
  for (const Case& c : cases) {
    SetSpan(p, c.before.first, c.before.second);
    // With the cursor at 0, outside 400..600, zooming out grows that span about its own middle,
    // 500.
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
    c.op(p);
    EXPECT_EQ(SpanOf(p), c.after) << c.before.first << ".." << c.before.second;
    // Every track follows the first.
    EXPECT_EQ(GetTrack(p, 1)->si_Sections[0].vs_EndSample, c.after.second);
  }
}

TEST_F(ZoomTest, ZoomInCentresOnTheSelectionAndStopsBelowEightSamples) {
  ProjektInfo* p = Physical(1000);
  ASSERT_TRUE(p);
  // The limit applies to the span before the zoom: 7 samples are refused, yet 8 may still become
  // 4, centred on 104.
  SetSpan(p, 100, 107);
  HorzZoomIn(p);
  EXPECT_EQ(SpanOf(p), Span(100, 107));
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  SetSpan(p, 100, 108);
  HorzZoomIn(p);
  EXPECT_EQ(SpanOf(p), Span(102, 106));
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 300;
  // The cursor lies inside the span, so half the width is laid around it: 300 - 250 = 50 to 550.
  SetSpan(p, 0, 1000);
  HorzZoomIn(p);
  EXPECT_EQ(SpanOf(p), Span(50, 550));
  // A band whose start lies before the span centres on its end.
  p->pi_RangeInfo.ri_Left = 10;
  p->pi_RangeInfo.ri_Right = 700;
  SetSpan(p, 400, 800);
  // The new width is 200 and the centre 700, the end of the band, since its start at 10 is out of
  // view.
  HorzZoomIn(p);
  EXPECT_EQ(SpanOf(p), Span(600, 800));
}

TEST_F(ZoomTest, CenterSectionKeepsTheWidth) {
  ProjektInfo* p = Physical(5000);
  ASSERT_TRUE(p);
  // Half the width goes to each side of the position, then the span is shifted back inside: 200
  // gives -300..700 and so 0..1000, and 4900 gives 4400..5400 and so 4000..5000.
  for (auto [pos, expected] : {std::pair{200, Span(0, 1000)}, std::pair{4900, Span(4000, 5000)},
                               std::pair{2000, Span(1500, 2500)}}) {
    SetSpan(p, 0, 1000);
    CenterSection(p, &GetTrack(p, 0)->si_Sections[0], pos);
    EXPECT_EQ(SpanOf(p), expected);
  }
  // A virtual project's span may be wider than the project; it never starts before 0.
  ProjektInfo* v = MakeVip(2, 1000);
  ASSERT_TRUE(v);
  SetSpan(v, 0, 4000);
  CenterSection(v, &GetTrack(v, 0)->si_Sections[0], 900);
  EXPECT_EQ(SpanOf(v), Span(0, 4000));
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 0;
  // Centred on the cursor at 0, the halved span would be -1000..1000; it is shifted to start at 0
  // and keeps its 2000 samples.
  HorzZoomIn(v);
  EXPECT_EQ(SpanOf(v), Span(0, 2000));
}

TEST_F(ZoomTest, ZoomOutRefusesPastTwoToTheThirty) {
  ProjektInfo* v = MakeVip(2);
  ASSERT_TRUE(v);
  // Doubling 800000000 gives 1600000000, past 2^30 = 1073741824.
  SetSpan(v, 0, 800000000);
  HorzZoomOut(v);
  EXPECT_EQ(SpanOf(v), Span(0, 800000000));
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().id, 183);
  // Every move right that would grow the project past the limit is refused the same way.
  for (void (*op)(ProjektInfo*) : {HorzSectionRight, HorzHalfSectionRight,
                                   +[](ProjektInfo* x) { HorzStepRight(x, 0); }}) {
    SetSpan(v, 1000000000, 1073741000);
    // The project ends where the span ends, so a move to the right must first lengthen it. Only
    // 824 samples are left below the limit, and even the smallest move, a twelfth of the span,
    // needs over six million.
    v->pi_Size = 1073741000;
    size_t messages = ui->shown.size();
    op(v);
    EXPECT_EQ(SpanOf(v), Span(1000000000, 1073741000));
    EXPECT_EQ(v->pi_Size, 1073741000);
    EXPECT_EQ(ui->shown.size(), messages + 1);
  }
}

TEST_F(ZoomTest, StepRightAtTheEnd) {
  // A physical project has a fixed length, so a span that already covers it cannot move.
  ProjektInfo* p = Physical(1200);
  ASSERT_TRUE(p);
  SetSpan(p, 0, 1200);
  HorzStepRight(p, 0);
  EXPECT_EQ(SpanOf(p), Span(0, 1200));
  ProjektInfo* v = MakeVip(2, 1200);
  ASSERT_TRUE(v);
  SetSpan(v, 0, 1200);
  // A virtual project grows instead: the step of 1200 / 12 = 100 lengthens it to 1300, and this
  // change of length adds one undo level.
  int levels = v->pi_UndoList.count;
  HorzStepRight(v, 0);
  EXPECT_EQ(SpanOf(v), Span(100, 1300));
  EXPECT_EQ(v->pi_Size, 1300);
  EXPECT_EQ(v->pi_UndoList.count, levels + 1);
}

TEST_F(ZoomTest, SpanFromAPeerIsOrderedAndClamped) {
  ProjektInfo* p = Physical(1000);
  ASSERT_TRUE(p);
  // Reversed ends are swapped. Ends outside the project are cut to 0 and to its size, each by
  // itself, without shifting the other.
  SetSectionSpan(p, 900, 100);
  EXPECT_EQ(SpanOf(p), Span(100, 900));
  SetSectionSpan(p, -50, 5000);
  EXPECT_EQ(SpanOf(p), Span(0, 1000));
}

TEST_F(ZoomTest, VerticalWindowOfAPhysicalProject) {
  ProjektInfo* p = Physical(1000);
  ASSERT_TRUE(p);
  // Reads the first track again at each call, as the maximum followed by the minimum.
  auto window = [&] { return std::pair{Active(p).vs_MaxValue, Active(p).vs_MinValue}; };
  auto set = [&](float max, float min) {
    GetTrack(p, 0)->si_Sections[0].vs_MaxValue = max;
    GetTrack(p, 0)->si_Sections[0].vs_MinValue = min;
  };
  set(1000, -1000);
  VertZoomIn(p);
  EXPECT_EQ(window(), std::pair(500.0f, -500.0f));
  VertZoomOut(p);
  EXPECT_EQ(window(), std::pair(1000.0f, -1000.0f));
  // A page is the height of the window, 2000 here, and the calls down to the lower end all keep
  // that height: 32767 - 2000 = 30767 and -32768 + 2000 = -30768.
  VertSectionUp(p);
  EXPECT_EQ(window(), std::pair(3000.0f, 1000.0f));
  VertSectionToUpperEnd(p);
  EXPECT_EQ(window(), std::pair(32767.0f, 30767.0f));
  VertSectionToLowerEnd(p);
  EXPECT_EQ(window(), std::pair(-30768.0f, -32768.0f));
  VertShowAll(p);
  EXPECT_EQ(window(), std::pair(32767.0f, -32768.0f));
  // The wave zoom belongs to virtual projects.
  VertWaveZoomIn(p);
  VertWaveZoomOut(p);
  EXPECT_EQ(window(), std::pair(32767.0f, -32768.0f));
  // A reversed selection band gives an ordered window.
  p->pi_RangeInfo.ri_Upper = -200;
  p->pi_RangeInfo.ri_Lower = 300;
  VertRangeToSection(p);
  EXPECT_EQ(window(), std::pair(300.0f, -200.0f));
}

TEST_F(ZoomTest, VerticalTrackWindowOfAVip) {
  ProjektInfo* v = MakeVip(8);
  ASSERT_TRUE(v);
  // The end is exclusive: 0..8 shows all eight tracks.
  auto tracks = [&] { return Span(v->pi_VisibleStartChannels[0], v->pi_VisibleEndChannels[0]); };
  auto set = [&](int a, int b) {
    v->pi_VisibleStartChannels[0] = a;
    v->pi_VisibleEndChannels[0] = b;
  };
  set(0, 8);
  VertZoomIn(v);
  EXPECT_EQ(tracks(), Span(2, 6));
  set(0, 3);
  VertZoomIn(v);
  EXPECT_EQ(tracks(), Span(0, 3));
  set(2, 4);
  VertSectionUp(v);
  EXPECT_EQ(tracks(), Span(0, 2));
  VertSectionDown(v);
  EXPECT_EQ(tracks(), Span(2, 4));
  // Half of the two visible tracks is one, so the window moves from 2..4 to 3..5.
  VertHalfSectionDown(v);
  EXPECT_EQ(tracks(), Span(3, 5));
  set(7, 8);
  // The last track is already showing, so there is nowhere further down to go.
  VertHalfSectionDown(v);
  EXPECT_EQ(tracks(), Span(7, 8));
  VertZoomOut(v);
  EXPECT_EQ(tracks(), Span(7, 8));
  // No track range chosen yet means all tracks.
  v->pi_RangeInfo.ri_Left = 10;
  v->pi_RangeInfo.ri_Right = 20;
  v->pi_RangeInfo.ri_StartChannel = v->pi_RangeInfo.ri_EndChannel = -1;
  VertRangeToSection(v);
  EXPECT_EQ(tracks(), Span(0, 8));
  // The range names its tracks with both ends included and may be reversed: 5 and 3 become the
  // tracks 3, 4 and 5, which is 3..6 with an exclusive end.
  v->pi_RangeInfo.ri_StartChannel = 5;
  v->pi_RangeInfo.ri_EndChannel = 3;
  VertRangeToSection(v);
  EXPECT_EQ(tracks(), Span(3, 6));
}

// A return of 1 means the project has the new length. A length past the limit returns 0, leaves
// the size as it was and shows message 183.
TEST_F(ZoomTest, ExtendVipLengthKeepsTheLimit) {
  ProjektInfo* v = MakeVip(2);
  ASSERT_TRUE(v);
  EXPECT_EQ(ExtendVipLength(v, 500000), 1);
  EXPECT_EQ(v->pi_Size, 500000);
  EXPECT_EQ(ExtendVipLength(v, kMaxViewEnd + 1), 0);
  EXPECT_EQ(v->pi_Size, 500000);
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().id, 183);
}

}  // namespace

namespace {

// 120000 samples on 600 pixels make one pixel worth 200 samples, which is the factor behind all
// the pixel positions in these tests.
class BarTest : public ZoomTest {
 protected:
  // A physical project of 120000 samples whose horizontal bar 3 is 600 pixels wide.
  ProjektInfo* Barred() {
    ProjektInfo* p = Physical(120000);
    if (!p) return nullptr;
    ViewSection& bar = p->pi_SectionBars[3];
    bar.vs_X = 0;
    bar.vs_Y = 300;
    bar.vs_Width = 600;
    bar.vs_Height = 10;
    return p;
  }
  void TearDown() override {
    // A drag that a test left open is ended before the base TearDown deletes the project it
    // belongs to.
    SectionBarRelease();
    ZoomTest::TearDown();
  }
};

TEST_F(BarTest, PressesBesideTheThumbStepDoubleClicksPage) {
  ProjektInfo* p = Barred();
  ASSERT_TRUE(p);
  SetSpan(p, 60000, 72000);  // thumb at pixels 300..360
  // Pixel 200 lies left of the thumb: a single press steps by 12000 / 12 = 1000, a double click
  // pages by the whole 12000. The result is true only when a drag begins.
  EXPECT_FALSE(SectionBarPress(p, 3, 200, 305, BarButton::Left, false, false));
  EXPECT_EQ(SpanOf(p), Span(59000, 71000));
  SetSpan(p, 60000, 72000);
  SectionBarPress(p, 3, 200, 305, BarButton::Left, true, false);
  EXPECT_EQ(SpanOf(p), Span(48000, 60000));
  SetSpan(p, 60000, 72000);
  SectionBarPress(p, 3, 500, 305, BarButton::Left, true, false);
  EXPECT_EQ(SpanOf(p), Span(72000, 84000));
  // The span is not reset here: 72000..84000 puts the thumb at 360..420, so 370 hits it, and a
  // double click there shows the whole project.
  SectionBarPress(p, 3, 370, 305, BarButton::Left, true, false);  // on the thumb
  EXPECT_EQ(SpanOf(p), Span(0, 120000));
  EXPECT_FALSE(SectionBarDragging());
}

TEST_F(BarTest, ThumbDragMovesTheSpanAndStopsAtTheEnd) {
  ProjektInfo* p = Barred();
  ASSERT_TRUE(p);
  SetSpan(p, 60000, 72000);
  // Pixel 330 is the middle of the thumb, away from its edges, so the whole span moves: 10 pixels
  // make 2000 samples.
  ASSERT_TRUE(SectionBarPress(p, 3, 330, 305, BarButton::Left, false, false));
  SectionBarMove(p, 340, 305);
  EXPECT_EQ(SpanOf(p), Span(62000, 74000));
  SectionBarMove(p, 340, 305);  // the same position changes nothing
  EXPECT_EQ(SpanOf(p), Span(62000, 74000));
  SectionBarMove(p, 900, 305);
  EXPECT_EQ(SpanOf(p), Span(108000, 120000));
  SectionBarRelease();
  SectionBarMove(p, 100, 305);
  EXPECT_EQ(SpanOf(p), Span(108000, 120000));
}

TEST_F(BarTest, SymmetricEdgeDragsKeepEightSamples) {
  ProjektInfo* p = Barred();
  ASSERT_TRUE(p);
  SetSpan(p, 60000, 72000);  // thumb 300..360, centre 66000
  // Pixel 300 is the left edge. Pulling it out by 10 pixels moves the start back by 2000 samples
  // and the end forward by as many.
  ASSERT_TRUE(SectionBarPress(p, 3, 300, 305, BarButton::Left, false, false));
  SectionBarMove(p, 290, 305);
  EXPECT_EQ(SpanOf(p), Span(58000, 74000));
  // The pointer runs past the centre at pixel 330. The span must neither turn over nor shrink
  // below 8 samples, and its centre must stay at 66000.
  for (int x = 291; x <= 340; x++) SectionBarMove(p, x, 305);
  EXPECT_GE(Active(p).vs_EndSample - Active(p).vs_StartSample, 8);
  EXPECT_EQ(Active(p).vs_StartSample + Active(p).vs_EndSample, 2 * 66000);
}

}  // namespace
