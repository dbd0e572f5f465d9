// The real program on its real main window: a video linked to the start's
// VIP shows its frames in the strip above the tracks, and again when the
// saved VIP is opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "model/project/projekt.h"
#include "model/project/timeconv.h"
#include "model/projfile/projfile.h"
#include "model/services/views.h"
#include "model/soundfile/avivideo.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "view/layout.h"
#include "view/ui/draw.h"

namespace {

namespace fs = std::filesystem;

TEST(VideoStripDriveTest, ALinkedVideoShowsItsFramesInTheWindow) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  auto home = std::make_unique<ProgramHome>("video_strip");
  const std::string avi = (home->Dir() / "green.avi").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=green:size=320x240:rate=25:d=2 "
                         "-c:v mpeg4 -q:v 2 '" + avi + "'").c_str()),
            0);
  StartProgramRun();
  auto app = std::make_unique<CTev4App>();
  const auto recordDialogCloser = CancelStartRecordDialog();
  ASSERT_TRUE(app->InitInstance({"-e"}));
  ProjektInfo* vip = nullptr;
  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) vip = w->Doc()->Projekt();
  ASSERT_NE(vip, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(CMainFrame::WindowOf(vip)->View()));

  // What the AVI / MIDI Link dialog does with a chosen file.
  vip->pi_VideoFlags |= 0x60;
  OpenVideoFile(vip, avi);
  RedrawProjekt(vip);
  QApplication::processEvents();
  ASSERT_NE(CanvasOf(vip), nullptr);
  const QImage& picture = CanvasOf(vip)->Image();
  ViewLayout layout;
  ASSERT_TRUE(LayoutProjektWindow(vip, picture.width(), picture.height(), &layout));
  const ViewRect strip = layout.videoStrip;
  ASSERT_GT(strip.bottom - strip.top, 0) << "the window is too low for a strip";
  const QColor c = picture.pixelColor(strip.left + 10, (strip.top + strip.bottom) / 2);
  EXPECT_GT(c.green(), 100) << c.name().toStdString();
  EXPECT_LT(c.red(), 60) << c.name().toStdString();

  // A project file that names the video opens it again with the project.
  vip->pi_AviFileName = avi;
  const std::string linked = (home->Dir() / "LINKED.VIP").string();
  ASSERT_EQ(SaveProjektFile(vip, linked, 1), 1);
  ProjektInfo* again = OpenDocumentFile(linked);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, vip);
  ASSERT_NE(again->pi_Video, nullptr);
  EXPECT_EQ(again->pi_Video->firstVideoStream, 0);
  EXPECT_GE(again->pi_Size, MsToSamples(again, 2000) - 1) << "lengthened to the video";

  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
  app->Frame()->close();
  app->ExitInstance();
  app.reset();
  EndProgramRun();
}

}  // namespace
