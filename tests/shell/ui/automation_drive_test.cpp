// The real program on its real main window with the real Qt services: the
// mixer's strips are reset when the frame is made, a volume curve put on a
// track of the VIP the program starts with is drawn in the track's section
// in the volume colour when the window is redrawn, and drawn again in the
// colour the user picks in the colour dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "mixer/automation.h"
#include "mixer/strips.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/mixer.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "view/ui/draw/draw.h"

namespace {

class AutomationDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("automation_drive");
    StartProgramRun();
  }
  void TearDown() override {
    if (app) {
      for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
      app->Frame()->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }
  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
};

int CountColour(const QImage& picture, QRgb colour) {
  int n = 0;
  for (int y = 0; y < picture.height(); y++)
    for (int x = 0; x < picture.width(); x++) n += picture.pixel(x, y) == colour;
  return n;
}

TEST_F(AutomationDriveTest, AVolumeCurveOfTheStartingVipIsDrawnInItsWindow) {
  for (MixTrack& m : ScratchStrips) m.mt_Pan = 0.5f;
  app = std::make_unique<CTev4App>();
  const auto recordDialogCloser = CancelStartRecordDialog();
  ASSERT_TRUE(app->InitInstance({"-e"}));
  QApplication::processEvents();
  // The frame's creation reset the strips.
  for (const MixTrack& m : ScratchStrips) {
    EXPECT_EQ(m.mt_Flags, MT_AUDIBLE);
    EXPECT_EQ(m.mt_Pan, 1.0f);
  }
  const auto windows = app->Frame()->ProjektWindows();
  ASSERT_EQ(windows.size(), 1u);
  ProjektInfo* vip = windows[0]->Doc()->Projekt();
  ASSERT_EQ(vip->pi_Kind, PROJEKT_VIRTUAL);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(windows[0]->View()));

  TheSettings.RubberBands = 0x0000FF;  // pure red: nothing else in the window is
  const QRgb red = qRgb(255, 0, 0);
  ASSERT_NE(CanvasOf(vip), nullptr);
  EXPECT_EQ(CountColour(CanvasOf(vip)->Image(), red), 0);
  SampleInfo* t = GetTrack(vip, 0);
  ASSERT_NE(t, nullptr);
  ViewSection* s = TrackSection(t, 0);
  ASSERT_GT(s->vs_Width, 10);
  t->si_TrackFlags |= TRK_SHOWVOLUME;
  t->si_Volume = 0;
  const int32_t middle = s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 2;
  vip->pi_Size = std::max(vip->pi_Size, s->vs_EndSample);
  ASSERT_NE(InsertAutomationPoint(t, middle, 30000, 0, 0, 0), nullptr);
  RedrawProjekt(vip);
  QApplication::processEvents();
  const QImage& picture = CanvasOf(vip)->Image();
  EXPECT_GT(CountColour(picture, red), s->vs_Width / 2);
  // The point's square in the section.
  const int32_t x = SampleToX(s, middle), y = AutomationValueToY(s, 0, 30000);
  EXPECT_EQ(picture.pixel(x - 1, y - 1), red);
  EXPECT_EQ(windows[0]->View()->grab().toImage().convertToFormat(QImage::Format_RGB32),
            picture.convertToFormat(QImage::Format_RGB32));
}

// The colour dialog of the real services, answered by the user with blue:
// the volume colour is blue and the curve is drawn again in it.
TEST_F(AutomationDriveTest, TheChosenVolumeColourRedrawsTheCurve) {
  app = std::make_unique<CTev4App>();
  const auto recordDialogCloser = CancelStartRecordDialog();
  ASSERT_TRUE(app->InitInstance({"-e"}));
  QApplication::processEvents();
  const auto windows = app->Frame()->ProjektWindows();
  ASSERT_EQ(windows.size(), 1u);
  ProjektInfo* vip = windows[0]->Doc()->Projekt();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(windows[0]->View()));
  SampleInfo* t = GetTrack(vip, 0);
  ViewSection* s = TrackSection(t, 0);
  t->si_TrackFlags |= TRK_SHOWVOLUME;
  vip->pi_Size = std::max(vip->pi_Size, s->vs_EndSample);
  ASSERT_NE(InsertAutomationPoint(t, s->vs_StartSample + (s->vs_EndSample - s->vs_StartSample) / 3, 20000, 0, 0, 0),
            nullptr);
  TheSettings.RubberBands = 0x0000FF;
  RedrawProjekt(vip);
  QApplication::processEvents();
  const QRgb blue = qRgb(0, 0, 255);
  ASSERT_EQ(CountColour(CanvasOf(vip)->Image(), blue), 0);

  bool answered = false;
  const ModalAnswerer answering;
  QTimer::singleShot(50, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog && dialog->isVisible()) {
        EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0));  // it starts at the colour in use
        dialog->setCurrentColor(QColor(0, 0, 255));
        dialog->accept();
        answered = true;
      }
  });
  EXPECT_EQ(ChooseAutomationColor(0), 1);
  EXPECT_TRUE(answered);
  EXPECT_EQ(TheSettings.RubberBands, 0xFF0000u);
  QApplication::processEvents();
  EXPECT_GT(CountColour(CanvasOf(vip)->Image(), blue), s->vs_Width / 2);
}

}  // namespace
