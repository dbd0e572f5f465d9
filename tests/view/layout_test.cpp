/*
 * Checks the rectangles that LayoutProjektWindow computes for a window size: the working area, the
 * display areas, the track sections and the section bars. Areas come back in a ViewLayout, while
 * sections and bars are written into the project, so the tests read both. Display count, grid and
 * visible channels are set on the project first, because the layout reads them.
 */
#include "view/layout.h"

#include "tests/view/view_fixture.h"
#include "view/redraw.h"

namespace {

class LayoutTest : public ViewTest {};

TEST_F(LayoutTest, OneDisplayFourTracks) {
  ProjektInfo* p = MakePhysical("L.RAP", 4, 1000);
  ASSERT_TRUE(p);
  p->pi_Displays = 1;
  p->pi_ShowGrid = 0;
  for (uint32_t frame : {WINFLAG_FRAME, 0u}) {
    TheSettings.ObjectDef1 = frame;
    ViewLayout L;
    ASSERT_EQ(LayoutProjektWindow(p, 600, 400, &L), 1);
    EXPECT_EQ(L.working, (ViewRect{3, 17, 596, 397}));
    EXPECT_EQ(L.areas[0], (ViewRect{3, 49, 596, 397}));
    // The area is 397 - 49 = 348 high. Less 22 and split over four tracks that gives 81 px, so
    // rows start at 52, 133, 214 and 295.
    const int32_t pitch = (348 - 22) / 4;
    for (int r = 0; r < 4; r++) {
      const ViewSection& s = GetTrack(p, r)->si_Sections[0];
      EXPECT_EQ(s.vs_X, 4);
      EXPECT_EQ(s.vs_Y, 52 + r * pitch);
      EXPECT_EQ(s.vs_Width, 570);
      EXPECT_EQ(s.vs_Height, frame ? 75 : 76);
    }
    EXPECT_EQ(p->pi_SectionBars[0].vs_X, 596 - 13);
    EXPECT_EQ(p->pi_SectionBars[3].vs_Width, 593 - 27);
  }
}

TEST_F(LayoutTest, EmptyFirstDisplayStopsBeforeTheRows) {
  ProjektInfo* p = MakePhysical("L.RAP", 2, 1000);
  ASSERT_TRUE(p);
  // A marker value: if it is still there afterwards, the layout did not touch the sections.
  GetTrack(p, 0)->si_Sections[0].vs_X = -77;
  p->pi_VisibleEndChannels[0] = p->pi_VisibleStartChannels[0];
  ViewLayout L;
  EXPECT_EQ(LayoutProjektWindow(p, 600, 400, &L), 1);
  EXPECT_EQ(L.rowsLaidOut, 0);
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[0].vs_X, -77);
}

TEST_F(LayoutTest, NarrowWindowKeepsSectionsUsableAndHidesBars) {
  ProjektInfo* p = MakePhysical("L.RAP", 40, 1000);
  ASSERT_TRUE(p);
  // Sizes too small for the margins. Sections keep at least one pixel, while bars shrink to 0,
  // which hides them.
  for (auto [w, h] : {std::pair{10, 10}, std::pair{0, 0}, std::pair{30, 500}}) {
    ViewLayout L;
    LayoutProjektWindow(p, w, h, &L);
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      EXPECT_GE(t->si_Sections[0].vs_Width, 1);
      EXPECT_GE(t->si_Sections[0].vs_Height, 1);
    }
    EXPECT_EQ(p->pi_SectionBars[0].vs_Width, 0);
    EXPECT_EQ(p->pi_SectionBars[3].vs_Height, 0);
  }
  // A wide but low window keeps its sections and bars at no negative size.
  ViewLayout L;
  LayoutProjektWindow(p, 600, 60, &L);
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) EXPECT_GE(t->si_Sections[0].vs_Height, 1);
  EXPECT_GE(p->pi_SectionBars[0].vs_Height, 0);
  EXPECT_GT(p->pi_SectionBars[3].vs_Width, 0);
}

TEST_F(LayoutTest, PhysicalProjectGetsNoHeaderColumnOrGridMargin) {
  TheSettings.ObjectDef1 = WINFLAG_HEADERS | WINFLAG_FRAME;
  ProjektInfo* p = MakePhysical("L.RAP", 2, 1000);
  ProjektInfo* v = MakeVip(2);
  ASSERT_TRUE(p && v);
  for (ProjektInfo* x : {p, v}) {
    x->pi_DisplayMode = 0;
    x->pi_ShowGrid = 1;
    x->pi_Displays = 1;
  }
  ViewLayout a, b;
  LayoutProjektWindow(p, 800, 600, &a);
  LayoutProjektWindow(v, 800, 600, &b);
  EXPECT_EQ(a.areas[0].left, 3);
  // The left margin of 3 plus 30 for the grid and 170 for the headers; the physical project gets
  // neither.
  EXPECT_EQ(b.areas[0].left, 3 + 30 + 170);
  // The ruler pushes the rows 15 pixels down.
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[0].vs_Y, a.areas[0].top + 15 + 3);
}

TEST_F(LayoutTest, ThreeDisplaysSplitTheLowerHalf) {
  ProjektInfo* p = MakePhysical("L.RAP", 2, 1000);
  ASSERT_TRUE(p);
  p->pi_Displays = 3;
  for (int d = 0; d < 3; d++) {
    p->pi_VisibleStartChannels[d] = 0;
    p->pi_VisibleEndChannels[d] = 2;
  }
  ViewLayout L;
  LayoutProjektWindow(p, 600, 400, &L);
  // Half the working height, 190. The upper display ends at 17 + 190 = 207, the lower two start 34
  // px further down at 241, and 3 px separate them at x 299 to 302.
  const int32_t h = (397 - 17) / 2;
  EXPECT_EQ(L.areas[0], (ViewRect{3, 49, 596, 17 + h}));
  EXPECT_EQ(L.areas[1], (ViewRect{3, 17 + h + 34, 3 + 593 / 2, 397}));
  EXPECT_EQ(L.areas[2], (ViewRect{3 + 593 / 2 + 3, 17 + h + 34, 596, 397}));
}

}  // namespace
