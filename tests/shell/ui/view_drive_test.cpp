// Mouse work, view commands and track headers in the real program with its
// Qt services: a wave file opened as the command line opens it, a range
// dragged with the mouse in its window, displays and the grid switched
// through the command chain; a VIP's track header clicked.
#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <functional>
#include <QTest>
#include <QToolBar>
#include <memory>
#include <string>

#include "engine/playcontrol.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "view/redraw.h"
#include "view/zoom.h"
#include "view/ui/draw/draw.h"
#include "view/services/new_vip_dialog.h"
#include "model/projfile/projfile.h"
#include "shell/ui/shell_dialogs.h"
#include <QPlainTextEdit>
#include <fstream>
#include "model/base/samplebase.h"
#include <cstdlib>

namespace {

class ViewDriveTest : public FrameDriveTest {
 protected:
  ViewDriveTest() : FrameDriveTest("view_drive", 1000, 700) {}
  static void Wait(int ms) {
    if (IsSimulatedClock()) AdvanceSimulatedClockMs(ms);
    else QTest::qWait(ms);
  }
};

TEST_F(ViewDriveTest, ARangeDraggedWithTheMouseAndTheViewCommands) {
  const std::string wave = WriteStereoWave16((home->Dir() / "ramp.wav").string(), 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 20000), static_cast<int16_t>(-(i % 20000))};
  });
  ProjektInfo* p = OpenDocumentFile(wave);
  ASSERT_NE(p, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  QWidget* view = window->View();
  view->grab();
  const ViewSection* s = &GetTrack(p, 0)->si_Sections[0];
  const QPoint a(s->vs_X + 50, s->vs_Y + s->vs_Height / 2), b(s->vs_X + 250, a.y());
  const QImage before = CanvasOf(p)->Image().copy();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, a);
  QMouseEvent move(QEvent::MouseMove, b, view->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &move);
  Wait(150);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, b);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, XToSample(s, a.x()));
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, XToSample(s, b.x()));
  EXPECT_NE(CanvasOf(p)->Image(), before);  // the selection is shown
  // The first hover of a run took Window > ADAT Bar out of the main menu,
  // also when the menu is built anew.
  auto count = [&](int id) {
    int n = 0;
    std::function<void(QWidget*)> walk = [&](QWidget* m) {
      for (QAction* x : m->actions()) {
        if (x->menu()) walk(x->menu());
        else if (x->data().isValid() && x->data().toInt() == id) n++;
      }
    };
    walk(frame->menuBar());
    return n;
  };
  EXPECT_EQ(count(33342), 0);
  // Through the command chain: two displays, the grid, the range before.
  window->setFocus();
  EXPECT_TRUE(frame->ExecuteCommand(32788));
  EXPECT_EQ(p->pi_Displays, 2);
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[1].vs_StartSample, GetTrack(p, 0)->si_Sections[0].vs_StartSample);
  EXPECT_TRUE(frame->ExecuteCommand(32882));
  EXPECT_EQ(p->pi_ShowGrid, 1);
  EXPECT_TRUE(frame->ExecuteCommand(32787));
  EXPECT_EQ(p->pi_Displays, 1);
  EXPECT_TRUE(frame->ExecuteCommand(32876));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_PrevRangeInfo.ri_Left);
}

TEST_F(ViewDriveTest, AClickOnAVipsMuteButtonMutesTheTrackAndRedrawsTheButton) {
  TheSettings.ObjectDef1 = WINFLAG_HEADERS | WINFLAG_METERS | WINFLAG_SAMPLE | WINFLAG_BACKGROUND;
  ProjektInfo* p = ProjektBuilder("HEAD.VIP").Vip(9).Tracks(2).FirstRecordTrack(2).Length(100000).Rate(44100)
                       .Folder(home->Work()).Make();
  ASSERT_NE(p, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  QWidget* view = window->View();
  window->resize(900, 500);
  QApplication::processEvents();
  view->grab();
  SampleInfo* t = GetTrack(p, 0);
  const HeaderButton& m = t->si_Buttons[HB_MUTE];
  ASSERT_GT(m.hb_Height, 0);
  const QImage before = CanvasOf(p)->Image().copy();
  ASSERT_FALSE(t->si_TrackFlags & TRK_MUTE);
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(m.hb_X + 5, m.hb_Y + 5));
  EXPECT_TRUE(t->si_TrackFlags & TRK_MUTE);
  // Pressed: the button's top-left frame turns black.
  EXPECT_EQ(CanvasOf(p)->Image().pixel(m.hb_X, m.hb_Y), qRgb(0, 0, 0));
  EXPECT_NE(before.pixel(m.hb_X, m.hb_Y), qRgb(0, 0, 0));
}

}  // namespace

namespace {

// The "Setup for new VIP" dialog as a user fills it: a VIP of stereo
// tracks, OK.
struct OkNewVipDialog final : ViewNewVipDialog {
  int runs = 0;
  bool RunNewVipDialog(NewVipDialogRecord& r) override {
    runs++;
    r.type = 4;
    return true;
  }
};

bool MakeSoxWave(const std::string& path, const char* tone) {
  const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + path + "' synth 0.5 sine " + tone + " 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

TEST_F(ViewDriveTest, ANewVipThenTwoWaveFilesOpenedInItsWindowBecomeObjects) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox missing";
  const std::string a = (home->Dir() / "work" / "a.wav").string(), b = (home->Dir() / "work" / "b.wav").string();
  ASSERT_TRUE(MakeSoxWave(a, "440"));
  ASSERT_TRUE(MakeSoxWave(b, "660"));
  OkNewVipDialog dialog;
  Service<ViewNewVipDialog>::Install(&dialog);
  TheSettings.VipDirectory = home->Work();
  ASSERT_TRUE(frame->ExecuteCommand(32907));
  ASSERT_EQ(dialog.runs, 1);
  ProjektInfo* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  ASSERT_NE(vip, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) EXPECT_FALSE(t->si_TrackFlags & TRK_MUTE);
  User user;
  user.names = {a, b};
  user.acceptOpenButton = true;
  int levels = vip->pi_UndoList.count;
  for (int i = 0; i < 2; i++) {
    window->mdiArea()->setActiveSubWindow(window);  // the user clicks into the VIP's window
    QApplication::processEvents();
    ASSERT_TRUE(frame->ExecuteCommand(32983)) << i;
    QApplication::processEvents();
    EXPECT_EQ(vip->pi_UndoList.count, levels + 1) << i;
    levels = vip->pi_UndoList.count;
  }
  int objects = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) objects += t->si_Objects.count;
  EXPECT_GE(objects, 2);
  EXPECT_EQ(user.dialogs.size(), 2u);
}

// File > Open Project > RAM of a project saved with "Show on start": once
// its window is open its comment comes up with the text of its ".ASC" file.
TEST_F(ViewDriveTest, AProjectSavedToShowItsCommentShowsItWhenOpened) {
  ProjektInfo* p = ProjektBuilder("NOTE.RAP").Tracks(2).Length(20000).Rate(44100).Folder(home->Work()).Make();
  ASSERT_NE(p, nullptr);
  p->pi_Flags |= PIF_SHOWCOMMENT;
  ASSERT_TRUE(SaveProjekt(p));
  {
    std::ofstream asc(home->Work() + "NOTE.ASC", std::ios::binary);
    asc << std::string("Take 3 is the keeper\r\nbar 12 clicks", 35) << '\0';
  }
  CTevMDIChildWnd* first = CMainFrame::WindowOf(p);
  ASSERT_NE(first, nullptr);
  first->close();
  QApplication::processEvents();
  ASSERT_EQ(FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list), nullptr);

  User user;
  user.names = {home->Work() + "NOTE.RAP"};
  user.acceptOpenButton = true;
  std::vector<std::string> comments;
  user.answer = [&](QDialog* dialog) {
    auto* comment = qobject_cast<CProjektCommentDlg*>(dialog);
    if (!comment) return false;
    // It comes up over the project's window, which is open by then.
    EXPECT_NE(FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list), nullptr);
    comments.push_back(comment->windowTitle().toStdString() + ": " + comment->Edit()->toPlainText().toStdString());
    comment->Press(kIdOk);
    return true;
  };
  ASSERT_TRUE(frame->ExecuteCommand(32897));
  QApplication::processEvents();
  ProjektInfo* opened = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->pi_Name, "NOTE.RAP");
  EXPECT_NE(CMainFrame::WindowOf(opened), nullptr);
  EXPECT_EQ(comments, std::vector<std::string>{"Comment text for NOTE.RAP: Take 3 is the keeper\nbar 12 clicks"});
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace

namespace {

// The item of a menu of the main menu bar, however deep, that runs id.
QAction* MenuItem(QWidget* menu, int id) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) {
      emit a->menu()->aboutToShow();
      if (QAction* found = MenuItem(a->menu(), id)) return found;
    } else if (a->data().isValid() && a->data().toInt() == id) {
      return a;
    }
  }
  return nullptr;
}

int32_t Middle(ProjektInfo* p) {
  const ViewSection& s = GetTrack(p, 0)->si_Sections[p->pi_ActiveDisplay];
  return s.vs_StartSample + (s.vs_EndSample - s.vs_StartSample) / 2;
}

// View > Horizontally > Cursor Left and Cursor Right, and their buttons of
// the "Position" bar, centre the view on the previous and the next marker.
TEST_F(ViewDriveTest, CursorLeftAndRightCentreTheViewOnTheNeighbouringMarkers) {
  const std::string wave = WriteStereoWave16((home->Dir() / "long.wav").string(), 441000, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 20000), static_cast<int16_t>(-(i % 20000))};
  });
  ProjektInfo* p = OpenDocumentFile(wave);
  ASSERT_NE(p, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  window->mdiArea()->setActiveSubWindow(window);
  window->View()->grab();
  QApplication::processEvents();
  SetSectionSpan(p, 0, 44100);
  const int32_t start = Middle(p);
  QToolBar* bar = frame->Bar(59394);
  ASSERT_NE(bar, nullptr);
  QAbstractButton* right = nullptr;
  for (QAction* a : bar->actions())
    if (a->data().toInt() == 32979) right = qobject_cast<QAbstractButton*>(bar->widgetForAction(a));
  ASSERT_NE(right, nullptr);
  QAction* left = MenuItem(frame->menuBar(), 32978);
  ASSERT_NE(left, nullptr);

  for (int32_t at : {100000, 300000}) {
    EntryDescriptor d{at, at, 0, 0, "M"};
    ASSERT_NE(NewCursorEntry(p, &d), nullptr);
  }
  frame->UpdateCommandUI();
  ASSERT_TRUE(right->isEnabled());
  service::ClearDefaultsReached();
  QTest::mouseClick(right, Qt::LeftButton);
  EXPECT_NEAR(Middle(p), 100000, 1);
  QTest::mouseClick(right, Qt::LeftButton);
  EXPECT_NEAR(Middle(p), 300000, 1);
  QTest::mouseClick(right, Qt::LeftButton);  // no marker further right
  EXPECT_NEAR(Middle(p), 300000, 1);
  MenuItem(frame->menuBar(), 32978);
  ASSERT_TRUE(left->isEnabled());
  left->trigger();
  EXPECT_NEAR(Middle(p), 100000, 1);
  left->trigger();
  EXPECT_NEAR(Middle(p), 100000, 1);
  EXPECT_NE(Middle(p), start);
  EXPECT_TRUE(service::DefaultsReached().empty());
}

}  // namespace
