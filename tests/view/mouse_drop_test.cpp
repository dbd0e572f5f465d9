/*
 * Plays a whole drag and drop between two windows and checks what lands in the VIP. Drag presses
 * inside the source's selection, moves over the VIP and releases there, with each call going to
 * the window under the pointer. Its coordinates come from the laid-out sections, so both projects
 * need LayoutProjektWindow first. The results show in the object lists, the undo count and the
 * message ids recorded by the ui.
 */
#include <gtest/gtest.h>

#include "model/project/viewsection.h"
#include "tests/view/view_fixture.h"
#include "view/layout.h"
#include "view/mouse.h"
#include "view/redraw.h"

namespace {

// A selection of a physical project dragged over a VIP and released there.
class DropTest : public ViewTest {
 protected:
  struct QPointLike {
    int32_t x, y;
  };
  void SetUp() override {
    ViewTest::SetUp();
    TheSettings.ObjectDef1 = WINFLAG_SAMPLE;
    TheSettings.MouseModeP = 1;
    TheSettings.MouseMode = 0;
  }
  static void Select(ProjektInfo* p, int32_t a, int32_t b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
  }
  // Turns a track and a sample into the point to click, halfway down the section, so tests can
  // speak in samples.
  static QPointLike Centre(ProjektInfo* p, int track, int32_t sample) {
    const ViewSection& s = GetTrack(p, track)->si_Sections[0];
    return {SampleToX(&s, sample), s.vs_Y + s.vs_Height / 2};
  }
  // Press in the source's selection, move over the VIP's track, release there.
  void Drag(ProjektInfo* source, ProjektInfo* vip, int track, int32_t at) {
    // Sample 1500 lies within the selection from 1000 to 3000 that the tests make; a press outside
    // it would not pick the selection up.
    const QPointLike from = Centre(source, 0, 1500);
    ProjektLButtonDown(source, from.x, from.y, 0);
    const QPointLike to = Centre(vip, track, at);
    ProjektMouseMove(vip, to.x, to.y, 0);
    ProjektLButtonUp(vip, to.x, to.y, 0);
  }
  // Counts over all tracks, so an object dropped on the wrong track is noticed as well.
  static int Objects(ProjektInfo* vip) {
    int n = 0;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) n += t->si_Objects.count;
    return n;
  }
};

TEST_F(DropTest, AStereoSelectionOverMonoTracksIsRefused) {
  ProjektInfo* source = ProjektBuilder("ST.RAP").Tracks(1).Stereo().Length(10000).Folder(TempDir()).Make();
  ProjektInfo* vip = MakeVip(2);
  ASSERT_TRUE(source && vip);
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_Channels = 1;
  LayoutProjektWindow(source, 800, 400, nullptr);
  LayoutProjektWindow(vip, 800, 400, nullptr);
  Select(source, 1000, 3000);
  const int levels = vip->pi_UndoList.count;
  Drag(source, vip, 0, 5000);
  EXPECT_EQ(Objects(vip), 0);
  // A refused drop must not leave an empty undo level behind.
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61423});
}

TEST_F(DropTest, ATwoTrackSelectionOnTheLastTrackPlacesWhatFits) {
  ProjektInfo* source = MakePhysical("TWO.RAP", 2, 10000);
  ProjektInfo* vip = MakeVip(3);
  ASSERT_TRUE(source && vip);
  LayoutProjektWindow(source, 800, 400, nullptr);
  LayoutProjektWindow(vip, 800, 400, nullptr);
  Select(source, 1000, 3000);
  const int levels = vip->pi_UndoList.count;
  Drag(source, vip, 2, 5000);
  ASSERT_EQ(GetTrack(vip, 2)->si_Objects.count, 1);
  EXPECT_EQ(Objects(vip), 1);
  // The whole drop is one undo level, even though the second source track found no track below the
  // last one.
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 2)->si_Objects.list);
  EXPECT_EQ(o->ple_EndPosition - o->ple_Position, 2000);
  EXPECT_TRUE(ui->Ids().empty());
}

}  // namespace
