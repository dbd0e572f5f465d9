/*
 * Drives a project window with synthetic mouse, wheel and focus input and checks what comes of it:
 * the selection, the visible span, markers, sample data and play speed. The fixture installs fake
 * snap and playback services and a simulated clock, so distances and hold times are exact. Most
 * tests build a project, show it, then press, move and release at points computed from the
 * section's own geometry. Expected positions go through the same pixel and sample conversions as
 * the input, because a pixel usually covers many samples. The pencil tests compare whole sample
 * snapshots taken before and after a stroke.
 */
#include "view/mouse.h"

#include <QApplication>
#include <QTest>
#include <utility>
#include <gtest/gtest.h>

#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "model/store/overview.h"
#include "model/store/vpointer.h"
#include "platform/msg/msg.h"
#include "tests/view/ui/qt_app.h"
#include "tests/view/view_fixture.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/services/objects.h"
#include "view/services/play.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"
#include "view/ui/widget.h"
#include "view/zoom.h"

namespace {

// Snap points as a test places them.
struct FakeSnap final : ViewObjects {
  // Added to the position as it stands, in samples; 0 leaves it where it is.
  int32_t distance = 0;
  int32_t grid = 0;  // >0: positions round down to multiples of it
  int32_t GetPrevObjectEdgeDistance(ProjektInfo*, int32_t) override { return 0; }
  int32_t GetNextObjectEdgeDistance(ProjektInfo*, int32_t) override { return 0; }
  int32_t GetSnapDistance(ProjektInfo*, int32_t, uint32_t) override { return distance; }
  int32_t SnapDraggedPosition(ProjektInfo*, ViewSection*, int32_t position, int32_t) override {
    // Integer division drops the remainder: with a grid of 1000, 19987 becomes 19000. A grid of 0
    // skips the division and hands the position back unchanged.
    return grid > 0 ? position / grid * grid : position;
  }
};

// The play engine as far as scrubbing reaches it.
struct FakePlayback final : ViewPlayback {
  // Holds the last speed set, so a test can both preset it and read what the mouse code made of
  // it.
  double speed = 1.0;
  void TogglePlay(ProjektInfo*, int) override {}
  void SetPlayCursorHook(PlayCursorFn) override {}
  void SetScrubMouseHook(ScrubMouseFn) override {}
  void SetTrackMeterHooks(const ViewMeterHooks&) override {}
  double GetPlaySpeed() override { return speed; }
  void SetPlaySpeed(double s) override { speed = s; }
  void SetScrubActive(int) override {}
  void SetScrubPosition(int32_t) override {}
  // -1 stands for no play cursor, so no test here has a running position to draw.
  int32_t PlayCursorPosition(ProjektInfo*) override { return -1; }
};

// Shared setup for the mouse tests. It holds one widget at a time, and Press, Move and Release go
// to that one, so Show must run before them. The fakes are members because the services are
// installed by address and must live as long as the test uses them.
class MouseTest : public ViewTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ViewTest::SetUp();
    InstallViewDrawing();
    InstallVipViews();
    Service<ViewObjects>::Install(&snap);
    Service<ViewPlayback>::Install(&playback);
    // Time now moves only when a test advances it, which lets a hold of 99 ms be told from one of
    // 100 ms.
    UseSimulatedClock(true);
    TheSettings.ObjectDef1 = WINFLAG_SAMPLE | WINFLAG_BACKGROUND;
    // With scrolling off, a drag near an edge cannot shift the span under the expected positions.
    // The edge scrolling test turns it back on for itself.
    TheSettings.Flags &= ~(FLAGS_AUTOSCROLL | FLAGS_AUTOSCROLL_PAGE);
    TheSettings.MouseMode = 0;
    TheSettings.MouseModeP = 1;
  }
  void TearDown() override {
    // The widget goes first, while its project still exists; the base teardown comes last. In
    // between, the window pointers and drawing hooks are cleared so nothing draws into a window
    // that is gone.
    widget.reset();
    for (ProjektInfo* p : shown) p->pi_DC = p->pi_View = p->pi_Frame = nullptr;
    SetViewPainter(nullptr);
    RangeChangeHook = nullptr;
    RangeSectionHook = nullptr;
    UseSimulatedClock(false);
    ViewTest::TearDown();
  }
  // The project in a window of 800 x 400, laid out and drawn.
  ProjektViewWidget* Show(ProjektInfo* p) {
    // Remembered without ownership, so that TearDown can clear the window pointers. A test that
    // deletes its project itself has to empty this list too.
    shown.push_back(p);
    widget = std::make_unique<ProjektViewWidget>(p);
    widget->resize(800, 400);
    widget->show();
    QApplication::processEvents();
    LayoutProjektWindow(p, 800, 400, nullptr);
    RedrawProjekt(p);
    return widget.get();
  }
  // Points into the live track, so a section pointer fetched once shows later scrolling and
  // resizing without being fetched again.
  static ViewSection* Section(ProjektInfo* p, int track = 0) { return &GetTrack(p, track)->si_Sections[0]; }
  // The middle of the track's height at the pixel of the sample. The pixel may stand for a
  // slightly different sample than the one asked for, so tests expect XToSample of this x and not
  // the number they passed in.
  static QPoint At(ProjektInfo* p, int32_t sample, int track = 0) {
    const ViewSection* s = Section(p, track);
    return QPoint(SampleToX(s, sample), s->vs_Y + s->vs_Height / 2);
  }
  void Press(QPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mousePress(widget.get(), Qt::LeftButton, m, at);
  }
  // Built by hand because QTest::mouseMove takes neither a held button nor modifiers, and a drag
  // needs both. sendEvent delivers at once, so a test can check the result on the next line.
  void Move(QPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, m);
    QCoreApplication::sendEvent(widget.get(), &e);
  }
  void Release(QPoint at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mouseRelease(widget.get(), Qt::LeftButton, m, at);
  }
  // Writes value(i) to each sample of the first track. The overview is computed again afterwards,
  // since it would otherwise still describe the old samples.
  static void Fill(ProjektInfo* p, int32_t (*value)(int32_t)) {
    SampleInfo* t = GetTrack(p, 0);
    VPointer* vp = CreateShortPointer(t, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (int32_t i = 0; i < t->si_Length; i++) WriteSample(vp, static_cast<float>(value(i)));
    FreeVPointer(vp, __FILE__, __LINE__);
    UpdateTrackGraphicData(t, 0, t->si_Length, 0);
  }
  // A copy of the whole first track. Comparing two of these catches a change in length as well as
  // in any sample.
  static std::vector<int16_t> Samples(ProjektInfo* p) {
    SampleInfo* t = GetTrack(p, 0);
    std::vector<int16_t> v(t->si_Length);
    VPointer* vp = CreateShortPointer(t, 0, VP_READ, __FILE__, __LINE__, 0);
    for (auto& x : v) x = static_cast<int16_t>(ReadSample(vp));
    FreeVPointer(vp, __FILE__, __LINE__);
    return v;
  }
  FakeSnap snap;
  FakePlayback playback;
  std::unique_ptr<ProjektViewWidget> widget;
  std::vector<ProjektInfo*> shown;
};

// A band survives if the button was held for 100 ms or the mouse moved 10 pixels; either is
// enough. 99 ms with 9 pixels collapses to a cursor, while raising just one of the two to its
// limit keeps the band. In both outcomes the left edge is the pressed position.
TEST_F(MouseTest, AShortClickSetsTheCursorAndAHeldOrLongDragKeepsTheBand) {
  const struct {
    int64_t ms;
    int dx;
    bool band;
  } cases[] = {{99, 9, false}, {100, 9, true}, {99, 10, true}, {0, 0, false}};
  for (const auto& c : cases) {
    ProjektInfo* p = MakePhysical("CLICK.RAP", 1, 100000);
    ASSERT_TRUE(p);
    Show(p);
    const QPoint a = At(p, 20000);
    Press(a);
    const QPoint b(a.x() + c.dx, a.y());
    Move(b);
    AdvanceSimulatedClockMs(c.ms);
    Release(b);
    const RangeInfo& r = p->pi_RangeInfo;
    EXPECT_EQ(r.ri_Left, XToSample(Section(p), a.x())) << c.ms << " " << c.dx;
    EXPECT_EQ(r.ri_Right != r.ri_Left, c.band) << c.ms << " " << c.dx;
    EXPECT_EQ(MouseSelecting, 0);
    // The next case shows a new project, so this one is taken down by hand: widget first, then the
    // project. Clearing the list keeps TearDown from touching the deleted project.
    widget.reset();
    p->pi_DC = p->pi_View = nullptr;
    DeleteProjekt(p);
    shown.clear();
  }
}

TEST_F(MouseTest, SnapPointsNineButNotTenPixelsAwayAreTaken) {
  ProjektInfo* p = MakePhysical("SNAP.RAP", 1, 100000);
  ASSERT_TRUE(p);
  Show(p);
  p->pi_SnapOn = 1;
  p->pi_SnapMode = 1;
  const ViewSection* s = Section(p);
  const QPoint a = At(p, 20000);
  const int32_t at = XToSample(s, a.x());
  for (int px : {9, 10}) {
    // The distance is given in samples but judged in pixels, so it is derived from a point px
    // pixels to the right. The check on taken below confirms that the conversion back really gives
    // 9 and 10 pixels.
    snap.distance = XToSample(s, a.x() + px) - at;
    Press(a);
    Release(a);
    const bool taken = std::abs(SampleToX(s, at + snap.distance) - a.x()) <= 9;
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, taken ? at + snap.distance : at) << px;
    EXPECT_EQ(px == 9, taken);
  }
  // Grid modes ask the snap helper.
  p->pi_SnapMode = 2;
  snap.grid = 1000;
  Press(a);
  Release(a);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, at / 1000 * 1000);
}

// The track range goes 1..1, then 1..3 on reaching track 3. Going back to track 2 leaves it at
// 1..3, and track 0 widens it to 0..3. The left edge stays at the pressed sample throughout.
TEST_F(MouseTest, TheFirstMoveTakesTheTrackUnderTheMouseAndLaterMovesOnlyWiden) {
  ProjektInfo* p = MakeVip(4);
  ASSERT_TRUE(p);
  Show(p);
  Press(At(p, 10000, 1));
  AdvanceSimulatedClockMs(200);
  Move(At(p, 20000, 1));
  EXPECT_EQ(p->pi_RangeInfo.ri_StartChannel, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_EndChannel, 1);
  Move(At(p, 30000, 3));
  Move(At(p, 30000, 2));
  EXPECT_EQ(p->pi_RangeInfo.ri_StartChannel, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_EndChannel, 3);
  Move(At(p, 30000, 0));
  Release(At(p, 30000, 0));
  EXPECT_EQ(p->pi_RangeInfo.ri_StartChannel, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_EndChannel, 3);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, XToSample(Section(p, 1), At(p, 10000, 1).x()));
}

// The step is the span divided by the square of the distance to the right edge plus one, plus one
// sample. One pixel inside, 90000 / 4 + 1 = 22501 moves the start to 122501; 29 pixels inside,
// 90000 / 900 + 1 = 101 moves it on to 122602.
TEST_F(MouseTest, EdgeScrollingStepsByTheSquareOfTheDistance) {
  TheSettings.Flags |= FLAGS_AUTOSCROLL;
  ProjektInfo* p = MakePhysical("SCROLL.RAP", 1, 1000000);
  ASSERT_TRUE(p);
  p->pi_ShowGrid = 1;  // drawn whole: the span is not moved to whole pixels
  Show(p);
  SetSpan(p, 100000, 190000);
  const ViewSection* s = Section(p);
  const int32_t right = s->vs_X + s->vs_Width, y = s->vs_Y + 5;
  Press(QPoint(s->vs_X + 100, y));
  Move(QPoint(right - 1, y));
  EXPECT_EQ(s->vs_StartSample, 100000 + 90000 / 4 + 1);
  const int32_t start = s->vs_StartSample;
  Move(QPoint(right - 29, y));
  EXPECT_EQ(s->vs_StartSample, start + 90000 / 900 + 1);
  Release(QPoint(right - 29, y));
}

// Shift inside the selection drags it as a block of 20000 samples. From 10000 to 5000 would put
// its left edge at -5000, so it stays at 0. To 95000 would give 85000..105000, so it stops at
// 80000..100000 with its length kept.
TEST_F(MouseTest, DraggingASelectionKeepsItInsideTheProject) {
  ProjektInfo* p = MakePhysical("MOVE.RAP", 1, 100000);
  ASSERT_TRUE(p);
  Show(p);
  p->pi_FullHeightRange = 1;
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = 0;
  r.ri_Right = 20000;
  r.ri_Lower = -0x40000000;
  r.ri_Upper = 0x3FFFFFFF;
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
  Press(At(p, 10000), Qt::ShiftModifier);
  Move(At(p, 5000), Qt::ShiftModifier);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);  // at the start it does not move left
  Move(At(p, 95000), Qt::ShiftModifier);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 100000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 80000);
  Release(At(p, 95000), Qt::ShiftModifier);
}

// Dragging the marker at 20000 past the one at 50000 must reorder the list, so "b" becomes the
// first entry. The selection's left edge follows the dragged marker.
TEST_F(MouseTest, AMarkerDragKeepsTheListSortedAndShiftExtendsToAMarker) {
  ProjektInfo* p = MakePhysical("MARK.RAP", 1, 100000);
  ASSERT_TRUE(p);
  PlayListEntry* a = AddCursor(p, 20000, "a");
  AddCursor(p, 50000, "b");
  Show(p);
  const ViewSection* s = Section(p);
  const int32_t band = s->vs_Y - 5;
  const QPoint from(SampleToX(s, 20000), band);
  Press(from);
  Move(QPoint(SampleToX(s, 70000), band));
  Release(QPoint(SampleToX(s, 70000), band));
  // A pixel covers many samples here, so the marker lands near 70000 and not exactly on it.
  EXPECT_NEAR(a->ple_StartSample, 70000, 300);
  PlayListEntry* first = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
  EXPECT_STREQ(first->ple_Name, "b");
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, a->ple_StartSample);
  // Shift on a marker extends the selection to it.
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = r.ri_Right = 10000;
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
  Press(QPoint(SampleToX(s, 50000), band), Qt::ShiftModifier);
  Release(QPoint(SampleToX(s, 50000), band), Qt::ShiftModifier);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10000);
  // Exactly the marker's own sample, not the one its pixel converts to.
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 50000);
}

// Each row runs on two projects built alike: one gets the wheel, the other a direct call of the
// expected zoom or step function. Both must end with the same span and the same vertical scale, so
// the test needs no numbers of its own for what a zoom step does.
TEST_F(MouseTest, TheWheelZoomsAndStepsByTheKeysHeld) {
  const struct {
    bool vip, shift, ctrl;
    int d;
    void (*expected)(ProjektInfo*);
  } cases[] = {
      {false, true, true, 120, VertHalfSectionUp},   {false, true, true, -120, VertHalfSectionDown},
      {true, true, false, 120, VertWaveZoomIn},      {true, true, false, -120, VertWaveZoomOut},
      {false, true, false, 120, VertZoomIn},         {false, true, false, -120, VertZoomOut},
      {false, false, true, 120, HorzZoomIn},         {false, false, true, -120, HorzZoomOut},
      {false, false, false, 120, [](ProjektInfo* p) { HorzStepLeft(p, 1); }},
      {false, false, false, -120, [](ProjektInfo* p) { HorzStepRight(p, 1); }},
  };
  for (const auto& c : cases) {
    ProjektInfo* a = c.vip ? MakeVip(1) : MakePhysical("WA.RAP", 1, 100000);
    ProjektInfo* b = c.vip ? MakeVip(1) : MakePhysical("WB.RAP", 1, 100000);
    ASSERT_TRUE(a && b);
    for (ProjektInfo* p : {a, b}) {
      LayoutProjektWindow(p, 800, 400, nullptr);
      SetSpan(p, 20000, 60000);
    }
    std::vector<int> keys;
    if (c.shift) keys.push_back(0x10);
    if (c.ctrl) keys.push_back(0x11);
    ui->AnswerKeys(keys);
    EXPECT_EQ(ProjektMouseWheel(a, c.d, ui->IsKeyDown(0x10), ui->IsKeyDown(0x11)), 0);
    c.expected(b);
    const ViewSection& sa = Active(a);
    const ViewSection& sb = Active(b);
    EXPECT_EQ(sa.vs_StartSample, sb.vs_StartSample) << c.vip << c.shift << c.ctrl << c.d;
    EXPECT_EQ(sa.vs_EndSample, sb.vs_EndSample) << c.vip << c.shift << c.ctrl << c.d;
    EXPECT_EQ(sa.vs_MaxValue, sb.vs_MaxValue) << c.vip << c.shift << c.ctrl << c.d;
    EXPECT_EQ(sa.vs_WaveZoom, sb.vs_WaveZoom) << c.vip << c.shift << c.ctrl << c.d;
    DeleteProjekt(a);
    DeleteProjekt(b);
  }
  ProjektInfo* p = MakePhysical("W0.RAP", 1, 100000);
  SetSpan(p, 20000, 60000);
  // A delta of 0 has no direction, so the span stays even with both keys held.
  ProjektMouseWheel(p, 0, true, true);
  EXPECT_EQ(Active(p).vs_StartSample, 20000);
}

class PencilTest : public MouseTest {
 protected:
  void SetUp() override {
    MouseTest::SetUp();
    // Set after the base SetUp, which would put the mode back to 1.
    TheSettings.MouseModeP = 8;
  }
  // The pattern stays within -1000..999 and neighbouring samples differ, so a sample that was not
  // restored shows up, and a stroke reaching beyond 20000 stands out clearly. Returns null if the
  // project could not be made.
  ProjektInfo* Drawn(int32_t length, int32_t start, int32_t end) {
    ProjektInfo* p = MakePhysical("PEN.RAP", 1, length);
    if (!p) return nullptr;
    Fill(p, [](int32_t i) { return (i * 37) % 2000 - 1000; });
    Show(p);
    SetSpan(p, start, end);
    RedrawProjekt(p);
    return p;
  }
  // A stroke from sample a to sample b at the top and the bottom of the track.
  void Stroke(ProjektInfo* p, int32_t a, int32_t b) {
    const ViewSection* s = Section(p);
    Press(QPoint(SampleToX(s, a), s->vs_Y + 2));
    Move(QPoint(SampleToX(s, b), s->vs_Y + s->vs_Height - 2));
    Release(QPoint(SampleToX(s, b), s->vs_Y + s->vs_Height - 2));
  }
};

TEST_F(PencilTest, UndoRestoresEverySampleTheStrokeCouldReach) {
  ProjektInfo* p = Drawn(5000, 1000, 1200);
  ASSERT_TRUE(p);
  const std::vector<int16_t> before = Samples(p);
  // The answer is set before the stroke, because the question comes up while the stroke is being
  // handled.
  ui->Answer(UiAnswer::Button2);  // "Undo"
  Stroke(p, 1000, 1200);  // the span's end sample included
  EXPECT_EQ(Samples(p), before);
  EXPECT_EQ(ui->Ids().back(), 169);
}

// Sample 2000 is one past the last, 1999. A stroke ending there must neither lengthen the project
// nor leave a changed sample after undo.
TEST_F(PencilTest, AtTheProjectEndLengthAndSamplesStay) {
  ProjektInfo* p = Drawn(2000, 1800, 2000);
  ASSERT_TRUE(p);
  const std::vector<int16_t> before = Samples(p);
  ui->Answer(UiAnswer::Button2);
  Stroke(p, 1850, 2000);
  EXPECT_EQ(p->pi_Size, 2000);
  EXPECT_EQ(GetTrack(p, 0)->si_Length, 2000);
  EXPECT_EQ(Samples(p), before);
}

TEST_F(PencilTest, KeepKeepsTheDrawing) {
  ProjektInfo* p = Drawn(5000, 1000, 1200);
  ASSERT_TRUE(p);
  const std::vector<int16_t> before = Samples(p);
  ui->Answer(UiAnswer::Button1);  // "Keep Waveform"
  Stroke(p, 1050, 1150);
  const std::vector<int16_t> after = Samples(p);
  EXPECT_NE(after, before);
  EXPECT_GT(after[1050], 20000);   // the top of the track
  EXPECT_LT(after[1149], -20000);  // the bottom
  EXPECT_EQ(after[1200], before[1200]);
}

// 100000 samples across at most 800 pixels are at least 125 per pixel, well over the limit of 4.
// The second stroke is made at a span of 200 samples, fine enough to draw, so only the read-only
// flag can refuse it. Comparing the whole id list shows that no other message came up.
TEST_F(PencilTest, ReadOnlyAndCoarseZoomRefuse) {
  ProjektInfo* p = Drawn(100000, 0, 100000);
  ASSERT_TRUE(p);
  const std::vector<int16_t> before = Samples(p);
  Stroke(p, 1000, 2000);  // more than 4 samples per pixel
  EXPECT_EQ(ui->Ids(), std::vector<int>{172});
  p->pi_Flags |= PIF_READONLY;
  SetSpan(p, 1000, 1200);
  Stroke(p, 1000, 1100);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{172, 61369}));
  EXPECT_EQ(Samples(p), before);
}

TEST_F(PencilTest, DrawVolumeOverAnEmptyWindowWritesNothing) {
  TheSettings.MouseModeP = 16;
  ProjektInfo* p = Drawn(5000, 1000, 1200);
  ASSERT_TRUE(p);
  // Equal limits leave a value range of zero height, so a mouse height cannot be turned into a
  // value.
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Sections[0].vs_MaxValue = t->si_Sections[0].vs_MinValue;
  const std::vector<int16_t> before = Samples(p);
  // Answered with keep, so unchanged samples mean that nothing was written, not that it was
  // undone.
  ui->Answer(UiAnswer::Button1);
  Stroke(p, 1000, 1150);
  EXPECT_EQ(Samples(p), before);
}

// The right edge of the section gives speed 2 and its middle 0. At a width of 3 pixels the speed
// set before, 0.5, must stay. No widget is needed, since the layout alone gives the section its
// coordinates.
TEST_F(MouseTest, ScrubSpeedFollowsTheMouseAndANarrowSectionKeepsIt) {
  ProjektInfo* p = MakePhysical("SCRUB.RAP", 1, 100000);
  ASSERT_TRUE(p);
  LayoutProjektWindow(p, 800, 400, nullptr);
  TheSettings.ScrubbingMode = 1;
  const ViewSection* s = Section(p);
  SetScrubSpeedFromMouse(p, s->vs_X + s->vs_Width, s->vs_Y + 5);
  EXPECT_DOUBLE_EQ(playback.speed, 2.0);
  SetScrubSpeedFromMouse(p, s->vs_X + s->vs_Width / 2, s->vs_Y + 5);
  EXPECT_DOUBLE_EQ(playback.speed, 0.0);
  playback.speed = 0.5;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Sections[0].vs_Width = 3;
  SetScrubSpeedFromMouse(p, s->vs_X + 2, s->vs_Y + 5);
  EXPECT_DOUBLE_EQ(playback.speed, 0.5);
}

}  // namespace

namespace {

// Press, move and release must all swap the axes alike. If the release read x as time, the right
// edge would come from the fixed across position instead of from b.
TEST_F(MouseTest, AVerticalWindowReleasesOnThePressesAxis) {
  TheSettings.ObjectDef1 |= WINFLAG_VERTICAL;
  ProjektInfo* p = MakePhysical("VERT.RAP", 1, 100000);
  ASSERT_TRUE(p);
  Show(p);
  const ViewSection* s = Section(p);
  // Section coordinates run along time; the window shows them transposed.
  const int32_t a = s->vs_X + 40, b = s->vs_X + 200, across = s->vs_Y + s->vs_Height / 2;
  Press(QPoint(across, a));
  Move(QPoint(across, b));
  AdvanceSimulatedClockMs(150);
  Release(QPoint(across, b));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, XToSample(s, a));
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, XToSample(s, b));
}

}  // namespace

#include "view/services/project_operations.h"

namespace {

struct PendingLink final : ViewProjektOperations {
  bool pending = true;
  // Returns true the first time and false from then on, as exchange hands back the old value while
  // storing false.
  bool CompletePendingProjektOperation(ProjektInfo*) override { return std::exchange(pending, false); }
  void InsertProjektAtRange(ProjektInfo*) override {}
};

// The first click only finishes the pending operation and leaves the selection at 500. The second,
// at the same point, finds nothing pending and sets the cursor as usual.
TEST_F(MouseTest, TheClickThatCompletedAPendingOperationSelectsNothing) {
  PendingLink link;
  Service<ViewProjektOperations>::Install(&link);
  ProjektInfo* p = MakePhysical("LINK.RAP", 1, 100000);
  ASSERT_TRUE(p);
  Show(p);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 500;
  QFocusEvent focus(QEvent::FocusIn);
  QCoreApplication::sendEvent(widget.get(), &focus);
  Press(At(p, 20000));
  Release(At(p, 20000));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 500);
  Press(At(p, 20000));
  Release(At(p, 20000));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, XToSample(Section(p), At(p, 20000).x()));
}

}  // namespace
