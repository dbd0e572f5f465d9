// Files dropped from outside onto the program as a user drops them from a
// file manager: onto a track of a VIP window the wave becomes an object on
// that track from the sample under the mouse; the status bar shows no word
// of the program's insides.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <string>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/drive_support.h"

namespace {

class DropDriveTest : public ProgramDriveTest {
 protected:
  DropDriveTest() : ProgramDriveTest("drop_drive") {}
  User user;
};

TEST_F(DropDriveTest, AWaveDroppedOntoAVipTrackBecomesAnObjectThere) {
  const std::string wave = WriteStereoWave16(program->Home().Work() + "dropped.wav", 30000, SawFrame);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* vip = CreateNewVIP(6);  // four stereo tracks
  ASSERT_NE(vip, nullptr);
  ASSERT_EQ(TrackCount(vip), 4);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  app->Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
  QWidget* view = window->View();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  // The third track's own section: a third of the way across the span it
  // shows, halfway down.
  ViewSection* s = TrackSection(GetTrack(vip, 2), 0);
  ASSERT_NE(s, nullptr);
  ASSERT_GT(s->vs_Width, 0);
  ASSERT_GT(s->vs_Height, 4);
  const int x = s->vs_X + s->vs_Width / 3;
  const int y = s->vs_Y + s->vs_Height / 2;
  const double perPixel = double(s->vs_EndSample - s->vs_StartSample) / s->vs_Width;
  const double expected = s->vs_StartSample + (x - s->vs_X) * perPixel;

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(wave))});
  QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &drop);
  QApplication::processEvents();

  for (int t = 0; t < 4; ++t) {
    SampleInfo* track = GetTrack(vip, t);
    EXPECT_EQ(track->si_Objects.count, t == 2 ? 1 : 0) << "track " << t;
  }
  auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 2)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_NEAR(o->ple_Position, expected, perPixel + 1);
  EXPECT_EQ(o->ple_EndPosition - o->ple_Position, 30000);
  EXPECT_EQ(o->ple_StartSample, 0);
  ASSERT_NE(o->ple_Projekt, nullptr);
  EXPECT_EQ(o->ple_Projekt->pi_Size, 30000);
  EXPECT_NE(app->Frame()->StatusBar()->PaneText(0), "DropFiles");
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
  vip->pi_Changes = 0;
}

}  // namespace
