// The menus of the real main window reached with the keyboard alone, as a
// user without a mouse reaches them: Alt let go and a title's letter, Alt
// with a title's letter, F10 and the arrows; the letters of the key table
// (C, V, the arrows, Enter) pick in a menu there, not their commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "res/menus.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

class MenuKeysDriveTest : public ProgramDriveTest {
 protected:
  MenuKeysDriveTest() : ProgramDriveTest("menu_keys") {}
  void SetUp() override {
    ProgramDriveTest::SetUp();
    if (HasFatalFailure()) return;
    frame = app->Frame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }

  // Where the keyboard's keys go: the menu that is open, else the widget
  // with the focus.
  QWidget* Target() const {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::focusWidget() ? QApplication::focusWidget() : frame;
  }
  void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Target(), key, modifiers);
    QApplication::processEvents();
  }
  // Alt pressed and let go alone.
  void TapAlt() {
    QWidget* target = Target();
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
    QApplication::processEvents();
  }
  // The title of the menu that is open ("" when none is) and its marked item
  // without its keys.
  static std::string OpenMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu ? menu->title().remove('&').toStdString() : "";
  }
  static std::string Marked() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* a = menu ? menu->activeAction() : nullptr;
    return a ? a->text().section('\t', 0, 0).remove('&').toStdString() : "";
  }

  CMainFrame* frame = nullptr;
};

TEST_F(MenuKeysDriveTest, AltAndF10ReachTheMenusAndTheirCommands) {
  const int32_t frames = 4000;
  ProjektInfo* p = Open("take.wav", frames, TakeFrame);
  ASSERT_NE(p, nullptr);
  const std::string second = WriteStereoWave16(program->Home().Work() + "second.wav", 1000, SawFrame);
  ASSERT_FALSE(second.empty());
  CMainFrame::WindowOf(p)->View()->setFocus();
  User user;
  user.acceptOpenButton = true;
  bool shortcutsShown = false;
  user.answer = [&](QDialog* d) {
    if (d->windowTitle() != "Edit Keyboard Shortcuts") return false;
    shortcutsShown = true;
    d->reject();
    return true;
  };

  // A: the key table's Range all. Alt let go puts the keyboard on the menu
  // bar; T there opens Effects (elsewhere T sets a CD track), W runs
  // S&witch Channels.
  Type(Qt::Key_A);
  ASSERT_EQ(p->pi_RangeInfo.ri_Right - p->pi_RangeInfo.ri_Left, frames);
  const std::vector<int16_t> before = StereoFrames(p, 0, frames);
  TapAlt();
  EXPECT_TRUE(frame->menuBar()->hasFocus());
  Type(Qt::Key_T);
  EXPECT_EQ(OpenMenu(), "Effects");
  Type(Qt::Key_W);
  EXPECT_EQ(OpenMenu(), "");
  const std::vector<int16_t> after = StereoFrames(p, 0, frames);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[2 * 100], before[2 * 100 + 1]);
  EXPECT_EQ(after[2 * 100 + 1], before[2 * 100]);
  EXPECT_FALSE(frame->menuBar()->hasFocus()) << "the keyboard is back in the project";

  // Alt+F opens File; P its Preferences, E there Edit Keyboard Shortcuts...
  Type(Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(OpenMenu(), "File");
  Type(Qt::Key_P);
  EXPECT_EQ(OpenMenu(), "Preferences");
  Type(Qt::Key_E);
  EXPECT_TRUE(shortcutsShown);
  EXPECT_EQ(OpenMenu(), "");

  // F10 opens File with its first item marked; the arrows go down into
  // Open Project and to Wave, Enter opens one.
  Type(Qt::Key_F10);
  EXPECT_EQ(OpenMenu(), "File");
  EXPECT_EQ(Marked(), "Import Sample...");
  Type(Qt::Key_Down);
  EXPECT_EQ(Marked(), "Open Project");
  Type(Qt::Key_Right);
  EXPECT_EQ(OpenMenu(), "Open Project");
  EXPECT_EQ(Marked(), "RAM");
  Type(Qt::Key_Down);
  Type(Qt::Key_Down);
  EXPECT_EQ(Marked(), "Wave");
  user.names = {second};
  Type(Qt::Key_Return);
  EXPECT_EQ(OpenMenu(), "");
  ASSERT_EQ(user.dialogs.size(), 1u);
  ASSERT_EQ(frame->ProjektWindows().size(), 2u);
  EXPECT_EQ(frame->ProjektWindows().back()->Doc()->Projekt()->pi_Name, "second.HDP");
  EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();

  // A user's key comes first: with range 10 stored, F10 fetches it.
  Activate(p);
  CMainFrame::WindowOf(p)->View()->setFocus();
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 300;
  Type(Qt::Key_F10, Qt::ShiftModifier);  // Range > Store Range > 10
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  Type(Qt::Key_F10);
  EXPECT_EQ(OpenMenu(), "");
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 300);
  for (CTevMDIChildWnd* w : frame->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
}

// Alt with a title's letter opens that menu, on a wave's window and on a
// VIP's alike: no two titles share a letter, and no key of the table takes
// one (Alt+C, Copy + Clear, greyed on a wave, once kept Effects shut).
TEST_F(MenuKeysDriveTest, AltWithEachTitlesLetterOpensItsMenu) {
  ProjektInfo* p = Open("take.wav", 4000, TakeFrame);
  ASSERT_NE(p, nullptr);
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  for (ProjektInfo* shown : {p, vip}) {
    Activate(shown);
    CMainFrame::WindowOf(shown)->View()->setFocus();
    std::set<QChar> letters;
    int titles = 0;
    for (QAction* title : frame->menuBar()->actions()) {
      if (!title->menu() || !title->isVisible()) continue;
      const QString text = title->text();
      const qsizetype amp = text.indexOf('&');
      ASSERT_GE(amp, 0) << text.toStdString();
      const QChar letter = text.at(amp + 1).toUpper();
      EXPECT_TRUE(letters.insert(letter).second) << text.toStdString() << " shares its letter";
      EXPECT_EQ(FindAccelerator(DefaultAccelerators(), FVIRTKEY | FALT, letter.unicode()), 0) << text.toStdString();
      Type(static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
      EXPECT_EQ(OpenMenu(), text.toStdString().erase(static_cast<size_t>(amp), 1)) << shown->pi_Name;
      Type(Qt::Key_Escape);
      ASSERT_EQ(OpenMenu(), "");
      CMainFrame::WindowOf(shown)->View()->setFocus();
      QApplication::processEvents();
      ++titles;
    }
    EXPECT_GT(titles, 10);
  }
  vip->pi_Changes = 0;
}

// The Range Editor is in the Range menu, reached from the keyboard alone:
// Alt+R, then its letter.
TEST_F(MenuKeysDriveTest, TheRangeEditorOpensFromTheRangeMenu) {
  ProjektInfo* p = Open("take.wav", 4000, TakeFrame);
  ASSERT_NE(p, nullptr);
  CMainFrame::WindowOf(p)->View()->setFocus();
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 300;
  User user;
  bool shown = false;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "RangeEditor") return false;
    shown = true;
    d->reject();
    return true;
  };
  Type(Qt::Key_R, Qt::AltModifier);
  ASSERT_EQ(OpenMenu(), "Range");
  Type(Qt::Key_D);
  EXPECT_TRUE(shown);
  EXPECT_EQ(OpenMenu(), "");
  EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
}

}  // namespace
