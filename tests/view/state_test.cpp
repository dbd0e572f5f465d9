/*
 * Puts global view state out of its starting condition, calls ResetAllState and checks that each
 * piece is back. The project is deleted before the reset, so the state has to be cleared without
 * it.
 */
#include "view/state.h"

#include "model/state/state.h"
#include "tests/view/view_fixture.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/zoom.h"

namespace {

using ViewStateTest = ViewTest;

// Draws nothing; the test needs only a painter whose address can be installed.
struct SilentPainter final : ViewPainter {
  void RedrawProjekt(ProjektInfo*) override {}
  void RedrawTrack(ProjektInfo*, SampleInfo*) override {}
  void RedrawSectionSpan(ProjektInfo*, SampleInfo*, ViewSection*, int32_t, int32_t) override {}
  void RedrawCursorBar(ProjektInfo*) override {}
  void RedrawChangedSections(ProjektInfo*, int) override {}
  void DrawScrollBars(ProjektInfo*) override {}
  void DrawSectionScrollBar(ProjektInfo*, int, bool) override {}
  void ShowStatusLine(ProjektInfo*, const std::string&, bool) override {}
  void SetTitle(ProjektInfo*, const std::string&) override {}
  void RedrawProjektWindow(ProjektInfo*) override {}
  void DrawVideoStrip(ProjektInfo*, int, int32_t, int32_t) override {}
};

// The painter a window library installed, a strip height and a scroll-bar
// drag under way do not outlive ResetAllState.
TEST_F(ViewStateTest, ResetAllStatePutsTheViewsBackAsTheProgramStarts) {
  ProjektInfo* p = MakePhysical("V.RAP", 2, 120000);
  ASSERT_TRUE(p);
  p->pi_ActiveDisplay = 0;
  // No window is laid out, so widths are set by hand.
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Sections[0].vs_Width = 500;
  SetSpan(p, 60000, 72000);
  ViewSection& bar = p->pi_SectionBars[3];
  bar.vs_Width = 600;
  bar.vs_Y = 300;
  bar.vs_Height = 10;
  // The span 60000..72000 of 120000 samples on 600 pixels puts the thumb at about 300..360, so x
  // 330 is its middle.
  ASSERT_TRUE(SectionBarPress(p, 3, 330, 305, BarButton::Left, false, false));  // on the thumb
  ASSERT_TRUE(SectionBarDragging());
  SilentPainter painter;
  SetViewPainter(&painter);
  VideoStripHeight = 200;

  DeleteProjekt(p);
  ResetAllState();

  EXPECT_FALSE(SectionBarDragging());
  // The painter is a local object, so a pointer left behind would outlive it.
  EXPECT_EQ(GetViewPainter(), nullptr);
  EXPECT_EQ(VideoStripHeight, 50);
}

}  // namespace
