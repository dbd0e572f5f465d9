/*
 * Checks which redraws the core asks for, without drawing anything. The fixture installs a painter
 * that turns requests into short strings, and the tests compare the list, so the order and the
 * number of requests matter as much as their content. Titles and status texts are kept apart, the
 * last one only. The same fixture serves the guards that refuse a project of the wrong kind with a
 * message.
 */
#include "view/redraw.h"

#include <vector>

#include "tests/view/view_fixture.h"
#include "view/formats.h"
#include "view/zoom.h"
#include "model/project/viewsection.h"

namespace {

// Records what the core asks the views to draw.
class Recorder : public ViewPainter {
 public:
  std::vector<std::string> calls;
  std::string title, status;
  void RedrawProjekt(ProjektInfo*) override { calls.push_back("projekt"); }
  void RedrawTrack(ProjektInfo*, SampleInfo* t) override { calls.push_back("track " + std::to_string(t->si_TrackIndex)); }
  // Finds the section by its address among the three of each track, and writes display/track and
  // the span: "span 1/1 10..20". The track number is counted along the list here, whereas
  // RedrawTrack reports si_TrackIndex.
  void RedrawSectionSpan(ProjektInfo* p, SampleInfo*, ViewSection* s, int32_t from, int32_t to) override {
    int t = 0, d = 0;
    for (SampleInfo* x = GetTrack(p, 0); x; x = NextEntry(x), t++)
      for (int i = 0; i < 3; i++)
        if (&x->si_Sections[i] == s) d = i, calls.push_back("span " + std::to_string(d) + "/" + std::to_string(t) + " " +
                                                            std::to_string(from) + ".." + std::to_string(to));
  }
  void RedrawCursorBar(ProjektInfo*) override { calls.push_back("bar"); }
  void RedrawChangedSections(ProjektInfo*, int bars) override { calls.push_back("changed " + std::to_string(bars)); }
  void DrawScrollBars(ProjektInfo*) override { calls.push_back("bars"); }
  void DrawSectionScrollBar(ProjektInfo*, int d, bool v) override {
    calls.push_back("scrollbar " + std::to_string(d) + (v ? "v" : "h"));
  }
  void ShowStatusLine(ProjektInfo*, const std::string& text, bool) override { status = text; }
  void SetTitle(ProjektInfo*, const std::string& t) override { title = t; }
  void RedrawProjektWindow(ProjektInfo*) override { calls.push_back("window"); }
  // Video strips leave no entry in `calls`.
  void DrawVideoStrip(ProjektInfo*, int, int32_t, int32_t) override {}
};

class RedrawTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    SetViewPainter(&recorder);
  }
  void TearDown() override {
    // The recorder is a member of the fixture, so it is taken out before the fixture goes;
    // otherwise the global painter would point to a destroyed object.
    SetViewPainter(nullptr);
    ViewTest::TearDown();
  }
  Recorder recorder;
};

TEST_F(RedrawTest, SpanGoesToEveryVisibleSection) {
  ProjektInfo* p = MakePhysical("R.RAP", 3, 1000);
  ASSERT_TRUE(p);
  p->pi_Displays = 2;
  p->pi_VisibleStartChannels[1] = 1;
  // The end is exclusive: the second display shows track 1 alone.
  p->pi_VisibleEndChannels[1] = 2;
  RedrawSpan(p, 10, 20);
  // Tracks form the outer order and displays the inner one, so track 1 is drawn in both displays
  // before track 2 is reached.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"span 0/0 10..20", "span 0/1 10..20", "span 1/1 10..20",
                                                       "span 0/2 10..20"}));
}

TEST_F(RedrawTest, TrackPairAndChangedTracksOnlyWhereShown) {
  ProjektInfo* p = MakePhysical("R.RAP", 4, 1000);
  ASSERT_TRUE(p);
  // The recorder prints this field, so it must match the track's place.
  for (int i = 0; i < 4; i++) GetTrack(p, i)->si_TrackIndex = i;
  p->pi_Displays = 1;
  p->pi_VisibleStartChannels[0] = 0;
  p->pi_VisibleEndChannels[0] = 3;  // track 3 is not shown
  // The lower track comes first whichever way the pair is given. A pair of equal tracks is drawn
  // once, and the hidden track 3 not at all.
  RedrawTrackPair(p, 2, 0);
  RedrawTrackPair(p, 1, 1);
  RedrawTrackPair(p, 3, 3);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"track 0", "track 2", "track 1"}));
  recorder.calls.clear();
  // Either count marks a track as changed, objects gone or objects arrived. Track 3 is marked as
  // well, but stays out of the list because it is not shown.
  GetTrack(p, 1)->si_ObjectsLeft = 1;
  GetTrack(p, 2)->si_ObjectsArrived = 2;
  GetTrack(p, 3)->si_ObjectsArrived = 1;
  RedrawChangedTracks(p);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"track 1", "track 2"}));
  ClearTrackChangeMarks(p);
  recorder.calls.clear();
  RedrawChangedTracks(p);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(GetTrack(p, 2)->si_ObjectsArrived, 0);
}

TEST_F(RedrawTest, SelectionMovesShowTheRangeText) {
  ProjektInfo* p = MakePhysical("R.RAP", 1, 100000);
  ASSERT_TRUE(p);
  p->pi_Unit = UNIT_SAMPLES;
  MoveRangeRight(p, 7, 0);
  EXPECT_EQ(recorder.status, "S: 0  L: 100.000 E: 100.000");
  // The range 0..100.000 gives way to a single position, so the text changes from start, length
  // and end to P alone.
  MoveRangeLeft(p, 9, 1500);
  EXPECT_EQ(recorder.status, "P: 1.500");
}

TEST_F(RedrawTest, TitleOfEachKind) {
  ProjektInfo* p = MakePhysical("TITLE.RAP", 2, 1000);
  ASSERT_TRUE(p);
  UpdateProjektTitle(p, 1);
  // M is 1000 samples × 2 bytes × 2 tracks = 4.000.
  EXPECT_EQ(recorder.title, "TITLE.RAP  L & R 16 Bit 44100 Hz L: 1.000 M: 4.000 ");
  p->pi_Flags |= PIF_MONO;
  EXPECT_EQ(ProjektTitleText(p), "TITLE.RAP  Mono 16 Bit 44100 Hz L: 1.000 M: 4.000 ");
  p->pi_Mode |= MEM_STEREO;
  // Sizes past 2 GiB are shown whole.
  GetTrack(p, 0)->si_Length = 1500000000;
  EXPECT_EQ(ProjektTitleText(p), "TITLE.RAP  Stereo 16 Bit 44100 Hz L: 1.000 M: 6.000.000.000 ");
  // The track really holds 1000 samples, so the pretended length is taken back.
  GetTrack(p, 0)->si_Length = 1000;
  ProjektInfo* v = MakeVip(1, 2000);
  ASSERT_TRUE(v);
  // For a VIP the first track's flag decides between Mono and Stereo; bit depth and memory size
  // are left out.
  GetTrack(v, 0)->si_Flags &= ~MEM_STEREO;
  EXPECT_EQ(ProjektTitleText(v), "MIX.VIP  Mono 48000 Hz L: 2.000");
  GetTrack(v, 0)->si_Flags |= MEM_STEREO;
  EXPECT_EQ(ProjektTitleText(v), "MIX.VIP  Stereo 48000 Hz L: 2.000");
  v->pi_Kind = 3;
  EXPECT_EQ(ProjektTitleText(v), " MIX.VIP ");
  // Restores the true kind before the project is closed.
  v->pi_Kind = PROJEKT_VIRTUAL;
}

TEST_F(RedrawTest, GuardsNameTheKindTheyNeed) {
  ProjektInfo* p = MakePhysical("G.RAP", 1, 1000);
  ProjektInfo* v = MakeVip(1);
  ASSERT_TRUE(p && v);
  EXPECT_TRUE(CheckPhysicalProjekt(p));
  EXPECT_TRUE(CheckVirtualProjekt(v));
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_FALSE(CheckPhysicalProjekt(v));
  EXPECT_FALSE(CheckVirtualProjekt(p));
  // A null project is refused with the same message as one of the wrong kind.
  EXPECT_FALSE(CheckPhysicalProjekt(nullptr));
  ASSERT_EQ(ui->shown.size(), 3u);
  EXPECT_EQ(ui->shown[0].id, 61254);
  EXPECT_EQ(ui->shown[1].id, 61255);
  EXPECT_EQ(ui->shown[1].text, "This operation is only available with virtual projects!");
  EXPECT_EQ(ui->shown[2].id, 61254);
}

TEST_F(RedrawTest, ZoomCopiesToEveryTrackAndRedrawsWhatChanged) {
  ProjektInfo* p = MakePhysical("Z.RAP", 2, 1000);
  ASSERT_TRUE(p);
  HorzShowAll(p);
  // One request covers both tracks; it is not repeated for each.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"changed 1"}));
  ProjektInfo* v = MakeVip(4);
  ASSERT_TRUE(v);
  recorder.calls.clear();
  VertZoomIn(v);
  // Here the vertical zoom of a VIP asks for the whole window instead of its changed sections.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"window"}));
}

}  // namespace
