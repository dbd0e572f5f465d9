/*
 * Draws a track's automation curves into an image in memory and checks the pixels. The fixture
 * lays one section over the canvas, and the tests turn a sample position and a curve value into
 * the pixel to look at. A full draw goes through a painter, while inverting and selecting reach
 * the same image through the canvas attached to the project. Comparing whole images before and
 * after shows whether an inversion has been taken back completely.
 */
#include "mixer/ui/draw/automation_draw.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "mixer/automation.h"
#include "mixer/services/automation_screen.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "tests/mixer/mixer_fixture.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_drawing.h"

namespace {

void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  // QGuiApplication keeps references to argc and argv, so they must live as long as it does. The
  // object is made once per process and kept for all tests.
  static int argc = 1;
  static char name[] = "mixer_draw_test";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

class AutomationDrawTest : public MixerTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    MixerTest::SetUp();
    InstallMixerDrawing();
    vip = Vip();
    ASSERT_NE(vip, nullptr);
    // The project ends at 1000 but the section runs to 1200, which leaves columns inside the
    // section where no curve may appear. At 300 pixels wide, a pixel covers four samples.
    vip->pi_Size = 1000;
    vip->pi_Displays = 1;
    vip->pi_VisibleStartChannels[0] = 0;
    vip->pi_VisibleEndChannels[0] = 8;
    t = GetTrack(vip, 0);
    t->si_TrackFlags |= TRK_SHOWVOLUME | TRK_SHOWPAN;
    t->si_Volume = 0;
    t->si_Pan = 16384;
    s = TrackSection(t, 0);
    *s = {};
    s->vs_X = 10;
    s->vs_Y = 5;
    s->vs_Width = 300;
    s->vs_Height = 100;
    s->vs_EndSample = 1200;
    s->vs_MaxValue = 32767;
    s->vs_MinValue = -32768;
    canvas.Resize(400, 200);
    canvas.Image().fill(Qt::white);
    AttachCanvas(vip, &canvas);
  }
  void TearDown() override {
    // Detached first, so that nothing in the base's teardown can draw on the canvas through the
    // project.
    AttachCanvas(vip, nullptr);
    MixerTest::TearDown();
  }
  void Draw() {
    // The painter ends with this function, so the image is free to be read or painted on by the
    // next call.
    QPainter dc(&canvas.Image());
    DrawTrackAutomation(dc, vip, t, s);  // as the views call it
  }
  QRgb At(int32_t position, int32_t value, int curve) {
    return canvas.Image().pixel(SampleToX(s, position), AutomationValueToY(s, curve, value));
  }
  static QRgb Rgb(uint32_t colorref) { return ColorOf(colorref).rgb(); }

  ProjektInfo* vip = nullptr;
  SampleInfo* t = nullptr;
  ViewSection* s = nullptr;
  ViewCanvas canvas;
};

TEST_F(AutomationDrawTest, CurvesAreDrawnInTheirColoursWithTheirPointsAsSquares) {
  TheSettings.RubberBands = 0x0000FF;          // red
  TheSettings.PanoramaRubberBands = 0xFF0000;  // blue
  MixerInsertAutomationPoint(t, 400, 16000, 0, 0, 1);
  t->si_Automation[5].as_Flags = AS_SHOWN | AS_ACTIVE;
  Draw();
  // The volume curve: its anchor at 0, the point's square around it.
  EXPECT_EQ(At(0, 0, 0), Rgb(0x0000FF));
  const int32_t x = SampleToX(s, 400), y = AutomationValueToY(s, 0, 16000);
  // Two opposite corners next to the point are checked, as a thin line through it would not be
  // expected to cover both.
  EXPECT_EQ(canvas.Image().pixel(x - 1, y - 1), Rgb(0x0000FF));
  EXPECT_EQ(canvas.Image().pixel(x + 1, y + 1), Rgb(0x0000FF));
  // The pan curve at its (negated) anchor all along; curve 5 at 20000.
  EXPECT_EQ(At(100, -16384, 1), Rgb(0xFF0000));
  EXPECT_EQ(At(900, -16384, 1), Rgb(0xFF0000));
  EXPECT_EQ(At(100, 20000, 5), Rgb(GetCurveColor(t, 5)));
  // Nothing past the project's end, nothing outside the section.
  EXPECT_EQ(At(1100, 0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.Image().pixel(5, 50), qRgb(255, 255, 255));
}

TEST_F(AutomationDrawTest, InvertingCurvesAndMarksTwiceRestoresEveryPixel) {
  MixerInsertAutomationPoint(t, 300, 20000, 0, 0, 1);
  MixerInsertAutomationPoint(t, 700, -20000, 0, 0, 1);
  Draw();
  const QImage before = canvas.Image().copy();
  XorAutomationCurve(vip, t, 0);
  // The first inversion must change something, or the comparison after the second would pass with
  // nothing drawn at all.
  EXPECT_NE(canvas.Image(), before);
  XorAutomationCurve(vip, t, 0);
  EXPECT_EQ(canvas.Image(), before);
  XorAutomationMark(vip, s, 50, 50);
  EXPECT_NE(canvas.Image(), before);
  XorAutomationMark(vip, s, 50, 50);
  EXPECT_EQ(canvas.Image(), before);
}

TEST_F(AutomationDrawTest, SelectingAPointMarksItAndDeselectingTakesTheMarkAway) {
  PlayListEntry* e = MixerInsertAutomationPoint(t, 600, 0, 0, 0, 1);
  Draw();
  const QImage before = canvas.Image().copy();
  const int32_t x = SampleToX(s, 600), y = AutomationValueToY(s, 0, 0);
  ASSERT_EQ(SelectAutomationPointAt(vip, t, s, x, y), e);
  // Bit 0x1 says the point is selected and bit 0x2 that its mark is on the canvas.
  EXPECT_EQ(e->ple_Flags & 0x3, 0x3u);
  EXPECT_EQ(canvas.Image().pixel(x + 2, y + 2), qRgb(0, 0, 0));  // white inverted
  DeselectAllAutomationPoints(vip);
  EXPECT_EQ(canvas.Image(), before);
  // A full draw of a selected point draws its mark and notes it drawn.
  e->ple_Flags = 0x1;
  canvas.Image().fill(Qt::white);
  Draw();
  EXPECT_EQ(e->ple_Flags & 0x2, 0x2u);
  EXPECT_EQ(canvas.Image().pixel(x + 2, y + 2), qRgb(0, 0, 0));
}

TEST_F(AutomationDrawTest, APhysicalProjectOrATinySectionGetsNoCurves) {
  MixerInsertAutomationPoint(t, 600, 0, 0, 0, 1);
  s->vs_Height = 2;
  Draw();
  // Restored so that the second draw is stopped by the project's kind alone. Both draws share one
  // image, so a single comparison with white covers them.
  s->vs_Height = 100;
  vip->pi_Kind = PROJEKT_PHYSICAL;
  Draw();
  vip->pi_Kind = PROJEKT_VIRTUAL;
  QImage white(canvas.Image().size(), canvas.Image().format());
  white.fill(Qt::white);
  EXPECT_EQ(canvas.Image(), white);
}

}  // namespace
