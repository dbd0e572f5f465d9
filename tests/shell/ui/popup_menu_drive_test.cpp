// The real program on its real main window: the right button in a VIP's
// window brings up pop-up menu 176's submenus, over the video strip with the
// strip's heights too, their items greyed as in the menu bar and doing their
// work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/services/views.h"
#include "model/soundfile/avivideo.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "view/layout.h"
#include "view/ui/draw/draw.h"

namespace {

struct Seen {
  QStringList texts;
  bool groupEnabled = true;
};

// Right-clicks the point and reads the pop-up that comes up, then picks the
// item with that text (none: closes it).
Seen RightClick(QWidget* view, QPoint at, const QString& pick = {}) {
  Seen seen;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* chosen = nullptr;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        if (a->menu()) {
          walk(a->menu());
          continue;
        }
        seen.texts << a->text().remove('&');
        if (a->text().remove('&') == "Delete") seen.groupEnabled = a->isEnabled();
        if (a->text().remove('&') == pick) chosen = a;
      }
    };
    walk(menu);
    menu->close();
    if (chosen) chosen->trigger();
  });
  QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
  QApplication::processEvents();
  return seen;
}

TEST(PopupMenuDriveTest, TheRightButtonBringsUpTheObjectAndVideoMenus) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  auto home = std::make_unique<ProgramHome>("popup_menus");
  const std::string avi = (home->Dir() / "blue.avi").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=blue:size=320x240:rate=25:d=1 "
                         "-c:v mpeg4 -q:v 2 '" + avi + "'").c_str()),
            0);
  StartProgramRun();
  auto app = std::make_unique<CTev4App>();
  const auto recordDialog = CancelStartRecordDialog();
  ASSERT_TRUE(app->InitInstance({"-e"}));
  ProjektInfo* vip = nullptr;
  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) vip = w->Doc()->Projekt();
  ASSERT_NE(vip, nullptr);
  QWidget* view = CMainFrame::WindowOf(vip)->View();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  TheSettings.MouseMode = 1;  // ranges: the right button is the menu's

  ViewLayout layout;
  ASSERT_TRUE(LayoutProjektWindow(vip, view->width(), view->height(), &layout));
  const ViewRect& a = layout.areas[0];
  const QPoint track((a.left + a.right) / 2, (a.top + a.bottom) / 2);
  const Seen objects = RightClick(view, track);
  EXPECT_TRUE(objects.texts.contains("Delete")) << objects.texts.join(", ").toStdString();
  EXPECT_TRUE(objects.texts.contains("Colour 20"));
  EXPECT_TRUE(objects.texts.contains("10 Minutes"));
  EXPECT_EQ(objects.groupEnabled, app->Frame()->QueryCommandState(33295).Enabled())
      << "greyed as in the menu bar";

  // With a video linked the strip has a menu of its own, whose heights work.
  vip->pi_VideoFlags |= 0x60;
  OpenVideoFile(vip, avi);
  RedrawProjekt(vip);
  QApplication::processEvents();
  ASSERT_TRUE(LayoutProjektWindow(vip, view->width(), view->height(), &layout));
  const ViewRect& v = layout.videoStrip;
  ASSERT_GT(v.bottom - v.top, 0);
  const int before = VideoStripHeight;
  const Seen video = RightClick(view, QPoint(v.left + 5, (v.top + v.bottom) / 2), "100 Pixel");
  EXPECT_TRUE(video.texts.contains("25 Pixel")) << video.texts.join(", ").toStdString();
  EXPECT_TRUE(video.texts.contains("Colour 1"));
  EXPECT_EQ(VideoStripHeight, 100) << "was " << before;

  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
  app->Frame()->close();
  app->ExitInstance();
  app.reset();
  EndProgramRun();
}

}  // namespace
