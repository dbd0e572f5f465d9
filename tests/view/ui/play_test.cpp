// The window's side of playback on the null device: the space bar and the
// middle button start and stop play, the play cursor runs through the
// window's picture as one inverted line and leaves nothing behind, the
// position line names the play position while it runs, and the mouse over a
// section answers the engine's scrub question.
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/project/viewsection.h"
#include "model/store/overview.h"
#include "tests/engine/play_fixture.h"
#include "tests/view/ui/qt_app.h"
#include "view/formats.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"
#include "view/ui/view.h"
#include "view/ui/widget.h"

namespace {

class PlayViewTest : public PlayTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    PlayTest::SetUp();
    InstallViewDrawing();
    TheSettings.ObjectDef1 = WINFLAG_FRAME | WINFLAG_BACKGROUND;
    TheSettings.Flags &= ~(FLAGS_AUTOSCROLL | FLAGS_AUTOSCROLL_PAGE);
  }
  void TearDown() override {
    // The windows are gone with their test: nothing may draw into them now.
    for (ProjektInfo* p : shown) p->pi_DC = p->pi_View = p->pi_Frame = nullptr;
    widgets.clear();
    SetViewPainter(nullptr);
    RangeChangeHook = nullptr;
    RangeSectionHook = nullptr;
    SetPlayCursorHook(nullptr);
    SetScrubMouseHook(nullptr);
    PlayTest::TearDown();
  }

  // A four-second stereo ramp shown in a window of 600 × 300, cursor at 0.
  ProjektInfo* Shown(ProjektViewWidget** widget) {
    ProjektInfo* p = MakeRamp(2, 4 * 44100);
    if (!p) return nullptr;
    Select(p, 0, 0);
    shown.push_back(p);
    widgets.push_back(std::make_unique<ProjektViewWidget>(p));
    *widget = widgets.back().get();
    (*widget)->resize(600, 300);
    (*widget)->grab();  // its first paint lays it out and draws it
    return p;
  }

  static void Space(QWidget* w, bool autoRepeat = false) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", autoRepeat);
    QCoreApplication::sendEvent(w, &e);
  }
  static void Middle(QWidget* w) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::MiddleButton, Qt::MiddleButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }

  static const QImage& Image(ProjektInfo* p) { return CanvasOf(p)->Image(); }

  // The window drawn anew into a canvas of its own, which carries no play cursor.
  static QImage Clean(ProjektInfo* p) {
    const QImage& own = Image(p);
    ViewCanvas c;
    c.Resize(own.width(), own.height());
    ViewCanvas* kept = CanvasOf(p);
    AttachCanvas(p, &c);
    {
      QPainter dc(&c.Image());
      TileBackground(p, dc, {0, 0, own.width(), own.height()});
      DrawProjektOn(dc, p, nullptr);
    }
    AttachCanvas(p, kept);
    return c.Image();
  }

  // The picture with the column of pos inverted from the top to one row
  // below the bottom of every section that shows pos.
  static QImage WithLine(QImage image, ProjektInfo* p, int32_t pos) {
    for (int d = 0; d < p->pi_Displays; d++)
      for (int t = p->pi_VisibleStartChannels[d]; t < p->pi_VisibleEndChannels[d]; t++) {
        const ViewSection& s = GetTrack(p, t)->si_Sections[d];
        if (pos < s.vs_StartSample || pos > s.vs_EndSample) continue;
        const int x = SampleToX(&s, pos);
        for (int y = s.vs_Y; y <= s.vs_Y + s.vs_Height; y++) image.setPixel(x, y, ~image.pixel(x, y) | 0xFF000000u);
      }
    return image;
  }

  static std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    QRect box;
    for (int y = 0; y < a.height(); y++)
      for (int x = 0; x < a.width(); x++)
        if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    if (box.isNull()) return "same";
    return "differ in x " + std::to_string(box.left()) + ".." + std::to_string(box.right()) + ", y " +
           std::to_string(box.top()) + ".." + std::to_string(box.bottom());
  }

  // The picture is the clean window plus exactly the line at the position
  // the engine drew last.
  void ExpectOneLineAtPlayPosition(ProjektInfo* p, const char* when) {
    const int32_t pos = PlayUnits[0].pu_DrawnPos;
    ASSERT_GT(pos, 0) << when;
    EXPECT_EQ(CanvasOf(p)->PlayCursor(), pos) << when;
    const QImage expected = WithLine(Clean(p), p, pos);
    EXPECT_TRUE(Image(p) == expected) << when << ", line at " << pos << ": " << FirstDifference(Image(p), expected);
  }

  // The position line at the top of the window reads text: writing it
  // again over the picture changes nothing.
  static bool ShowsLine(ProjektInfo* p, const std::string& text) {
    QImage again = Image(p).copy();
    {
      QPainter dc(&again);
      DrawStatusLine(dc, p, text, false);
    }
    return again == Image(p);
  }

  std::vector<ProjektInfo*> shown;
  std::vector<std::unique_ptr<ProjektViewWidget>> widgets;
};

TEST_F(PlayViewTest, SpaceAndMiddleButtonStartAndStopPlayOncePerPress) {
  ProjektViewWidget* w = nullptr;
  ProjektInfo* p = Shown(&w);
  ASSERT_TRUE(p);
  for (bool middle : {false, true}) {
    auto press = [&] { middle ? Middle(w) : Space(w); };
    press();
    EXPECT_TRUE(IsProjektPlaying(p)) << middle;
    // A held space bar repeats its key-down: that is no second press.
    Space(w, true);
    EXPECT_TRUE(IsProjektPlaying(p)) << middle;
    AdvanceSimulatedClockMs(100);
    press();
    EXPECT_FALSE(IsPlaying) << middle;
    Space(w, true);
    EXPECT_FALSE(IsPlaying) << middle;
    RunUntilClosed();
  }
}

TEST_F(PlayViewTest, PlayCursorLineMovesWithPlayAndLeavesNothingAtStop) {
  ProjektViewWidget* w = nullptr;
  ProjektInfo* p = Shown(&w);
  ASSERT_TRUE(p);
  const QImage before = Image(p).copy();
  Space(w);
  ASSERT_TRUE(IsPlaying);
  const ViewSection& s = GetTrack(p, 0)->si_Sections[0];
  int32_t lastX = SampleToX(&s, 0);
  for (int k = 0; k < 4; k++) {
    AdvanceSimulatedClockMs(200);
    ExpectOneLineAtPlayPosition(p, "playing");
    const int32_t x = SampleToX(&s, PlayUnits[0].pu_DrawnPos);
    EXPECT_GT(x, lastX) << k;
    lastX = x;
  }
  // What the screen shows is the buffer with its line.
  EXPECT_TRUE(w->grab().toImage().convertToFormat(QImage::Format_RGB32) == Image(p));
  Space(w);
  ASSERT_FALSE(IsPlaying);
  EXPECT_EQ(CanvasOf(p)->PlayCursor(), -1);
  EXPECT_TRUE(Image(p) == before) << FirstDifference(Image(p), before);
  EXPECT_TRUE(Image(p) == Clean(p)) << FirstDifference(Image(p), Clean(p));
}

TEST_F(PlayViewTest, PositionLineNamesThePlayPositionWhileTheCursorShows) {
  struct Case {
    int32_t left, right, unit;
  };
  for (const Case& c : {Case{0, 0, UNIT_SAMPLES}, Case{22050, 150000, UNIT_MS}}) {
    ProjektViewWidget* w = nullptr;
    ProjektInfo* p = Shown(&w);
    ASSERT_TRUE(p);
    p->pi_Unit = c.unit;
    Select(p, c.left, c.right);
    RedrawProjekt(p);
    const std::string selection = RangeText(p);
    EXPECT_TRUE(ShowsLine(p, selection)) << selection;
    Space(w);
    for (int k = 0; k < 3; k++) {
      AdvanceSimulatedClockMs(150);
      const int32_t pos = CanvasOf(p)->PlayCursor();
      ASSERT_GT(pos, c.left) << k;
      EXPECT_EQ(PlayCursorPosition(p), pos) << k;
      EXPECT_TRUE(ShowsLine(p, "P: " + FormatPosition(p, pos, 0))) << selection << ", step " << k;
      // A window drawn anew while it plays names the same position.
      if (k == 1) {
        RedrawProjekt(p);
        EXPECT_TRUE(ShowsLine(p, "P: " + FormatPosition(p, pos, 0))) << selection << " redrawn";
      }
    }
    Space(w);
    ASSERT_FALSE(IsPlaying);
    EXPECT_EQ(PlayCursorPosition(p), -1);
    EXPECT_TRUE(ShowsLine(p, selection)) << "the selection is back at the stop: " << selection;
    RunUntilClosed();
  }
}

TEST_F(PlayViewTest, WindowDrawnAnewWhilePlayingKeepsOneLine) {
  ProjektViewWidget* w = nullptr;
  ProjektInfo* p = Shown(&w);
  ASSERT_TRUE(p);
  Space(w);
  AdvanceSimulatedClockMs(200);
  w->resize(700, 360);
  w->grab();
  ExpectOneLineAtPlayPosition(p, "after a new size");
  AdvanceSimulatedClockMs(200);
  ExpectOneLineAtPlayPosition(p, "moved after a new size");
  RedrawProjekt(p);
  RedrawSpan(p, PlayUnits[0].pu_DrawnPos - 3000, PlayUnits[0].pu_DrawnPos + 3000);
  ExpectOneLineAtPlayPosition(p, "after redraws");
  AdvanceSimulatedClockMs(200);
  ExpectOneLineAtPlayPosition(p, "moved after redraws");
  Space(w);
  ASSERT_FALSE(IsPlaying);
  EXPECT_TRUE(Image(p) == Clean(p)) << FirstDifference(Image(p), Clean(p));
}

TEST_F(PlayViewTest, ARampWindowIsDrawnFromItsSamplesNotFromLeftoverMemory) {
  // The line checks compare a picture drawn in strips with one drawn whole;
  // both read the ramp's overview levels, which hold its samples' peaks only
  // once they are computed. Computing them again changes nothing.
  ProjektViewWidget* w = nullptr;
  ProjektInfo* p = Shown(&w);
  ASSERT_TRUE(p);
  const QImage drawn = Image(p).copy();
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) UpdateTrackGraphicData(t, 0, t->si_Length, 0);
  RedrawProjekt(p);
  EXPECT_TRUE(Image(p) == drawn) << FirstDifference(Image(p), drawn);
}

TEST_F(PlayViewTest, PagedAutoscrollTurnsThePageUnderOneLine) {
  TheSettings.Flags |= FLAGS_AUTOSCROLL | FLAGS_AUTOSCROLL_PAGE;
  ProjektViewWidget* w = nullptr;
  ProjektInfo* p = Shown(&w);
  ASSERT_TRUE(p);
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Sections[0].vs_EndSample = 20000;
  RedrawChangedSections(p, 1);
  Space(w);
  int pages = 0;
  int32_t start = 0;
  for (int k = 0; k < 12; k++) {
    AdvanceSimulatedClockMs(150);
    const ViewSection& s = GetTrack(p, 0)->si_Sections[0];
    pages += s.vs_StartSample != start;
    start = s.vs_StartSample;
    ExpectOneLineAtPlayPosition(p, ("step " + std::to_string(k)).c_str());
  }
  EXPECT_GE(pages, 3);
  Space(w);
  ASSERT_FALSE(IsPlaying);
  EXPECT_TRUE(Image(p) == Clean(p)) << FirstDifference(Image(p), Clean(p));
}

TEST_F(PlayViewTest, MouseOverASectionAnswersTheScrubQuestion) {
  for (bool vertical : {false, true}) {
    TheSettings.ObjectDef1 = WINFLAG_FRAME | WINFLAG_BACKGROUND | (vertical ? WINFLAG_VERTICAL : 0);
    ProjektViewWidget* w = nullptr;
    ProjektInfo* p = Shown(&w);
    ASSERT_TRUE(p);
    w->show();
    w->grab();
    const ViewSection& s = GetTrack(p, 1)->si_Sections[0];
    // Section coordinates along time (x) and across (y); a vertical window
    // shows them swapped.
    auto mouseAt = [&](int32_t x, int32_t y) {
      QCursor::setPos(w->mapToGlobal(vertical ? QPoint(y, x) : QPoint(x, y)));
    };
    const int32_t x = s.vs_X + s.vs_Width / 3, y = s.vs_Y + s.vs_Height / 2;
    mouseAt(x, y);
    int32_t sample = -1, mouseX = -1, playX = -1;
    EXPECT_EQ(ScrubMousePosition(p, 100000, &sample, &mouseX, &playX), 1) << vertical;
    EXPECT_EQ(sample, XToSample(&s, x)) << vertical;
    EXPECT_EQ(mouseX, x) << vertical;
    EXPECT_EQ(playX, SampleToX(&s, 100000)) << vertical;
    // Above the sections (the text line) there is nothing to scrub towards.
    mouseAt(x, 3);
    EXPECT_EQ(ScrubMousePosition(p, 100000, &sample, &mouseX, &playX), 0) << vertical;
    w->hide();
  }
}

TEST_F(PlayViewTest, TheScrubKeyRemembersTheMousesSampleAndPointScrubbingPlaysTowardsIt) {
  ProjektViewWidget* w = nullptr;
  ProjektInfo* p = Shown(&w);
  ASSERT_TRUE(p);
  w->show();
  w->grab();
  const ViewSection& s = GetTrack(p, 0)->si_Sections[0];
  const int32_t x = s.vs_X + s.vs_Width * 3 / 4;
  QCursor::setPos(w->mapToGlobal(QPoint(x, s.vs_Y + s.vs_Height / 2)));
  const int32_t target = XToSample(&s, x);
  auto insert = [&](QEvent::Type type) {
    QKeyEvent e(type, Qt::Key_Insert, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    TheSettings.ScrubbingMode = mode;
    Select(p, 0, 0);
    ScrubMouseSample = -1;
    insert(QEvent::KeyPress);
    ASSERT_TRUE(IsPlaying);
    EXPECT_EQ(ScrubActive, 1);
    EXPECT_EQ(ScrubMouseSample, target);
    AdvanceSimulatedClockMs(300);
    const int32_t reached = PlayUnits[0].pu_RenderPos;
    if (mode == 2) {
      // The mouse lies far ahead: play runs there at the fastest speed.
      EXPECT_DOUBLE_EQ(PlaySpeed, 2.0);
      EXPECT_GT(reached, 2 * kN);
      EXPECT_LT(reached, target);
      EXPECT_EQ(ScrubMouseSample, target);
    } else {
      // Absolute scrubbing moves only with the mouse: it stands still.
      EXPECT_DOUBLE_EQ(PlaySpeed, 0.0);
      EXPECT_LE(reached, kN);
    }
    insert(QEvent::KeyRelease);
    EXPECT_FALSE(IsPlaying);
    EXPECT_EQ(ScrubActive, 0);
    EXPECT_DOUBLE_EQ(PlaySpeed, 1.0);
    RunUntilClosed();
  }
  w->hide();
}

}  // namespace
