// Context Help on the real main window: Shift+F1 or the Work bar's button
// turns the next click into a question about the control clicked, which
// then tells what the control is and its keys instead of doing its work;
// Esc leaves the mode without an answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>
#include <filesystem>
#include <memory>
#include <string>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWorkBar = 59392, kContextHelp = 57669, kRangeAll = 32781, kSaveProject = 57603;

class ContextHelpDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("context_help_drive");
    StartProgramRun();
    fs::create_directories(fs::path(ProgramProfilePath()).parent_path());
    WritePrivateProfileString("Factors", "Flags", std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD),
                              ProgramProfilePath());
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance({"-e"}));
    frame = app->Frame();
  }
  void TearDown() override {
    QWhatsThis::hideText();
    if (app) {
      for (CTevMDIChildWnd* w : frame->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
      frame->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }

  QToolButton* Button(int id) const {
    QToolBar* bar = frame->Bar(kWorkBar);
    for (QAction* a : bar->actions())
      if (a->data().toInt() == id) return qobject_cast<QToolButton*>(bar->widgetForAction(a));
    return nullptr;
  }
  QAction* MenuItem(int id) const {
    for (QAction* top : frame->menuBar()->actions())
      if (top->menu())
        for (QAction* a : top->menu()->actions())
          if (a->data().isValid() && a->data().toInt() == id) return a;
    return nullptr;
  }
  // The answer's window, while one is shown.
  static bool AnswerShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && QByteArray(w->metaObject()->className()) == "QWhatsThat") return true;
    return false;
  }

  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
  CMainFrame* frame = nullptr;
  User user;
};

TEST_F(ContextHelpDriveTest, TheKeyOrTheButtonAsksAndTheClickedButtonAnswersInsteadOfWorking) {
  const std::string wave = WriteStereoWave16(home->Work() + "take.wav", 20000, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 3000))};
  });
  ProjektInfo* p = OpenDocumentFile(wave);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 2000;
  frame->UpdateCommandUI();

  // What each control tells: its name and the keys of the live table.
  QToolButton* rangeAll = Button(kRangeAll);
  ASSERT_NE(rangeAll, nullptr);
  EXPECT_EQ(rangeAll->whatsThis(), "Range all\nKeys: A");
  ASSERT_NE(MenuItem(kSaveProject), nullptr);
  EXPECT_EQ(MenuItem(kSaveProject)->whatsThis(), "Save Project\nKeys: S, Ctrl+S");

  // Shift+F1 asks; the clicked button answers, and its work is not done.
  QWidget* view = CMainFrame::WindowOf(p)->View();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F1, Qt::ShiftModifier);
  ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
  ASSERT_TRUE(rangeAll->isEnabled());
  QTest::mouseClick(rangeAll, Qt::LeftButton);
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  EXPECT_TRUE(AnswerShown());
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 2000);
  QWhatsThis::hideText();

  // A menu item answers the same way.
  QAction* item = MenuItem(kRangeAll);
  ASSERT_NE(item, nullptr);
  auto* menu = qobject_cast<QMenu*>(item->parent());
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(view, Qt::Key_F1, Qt::ShiftModifier);
  ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
  menu->popup(frame->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(item->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  EXPECT_TRUE(AnswerShown());
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 100);
  menu->hide();
  QWhatsThis::hideText();

  // The Work bar's own button asks too; Esc leaves without an answer, and the
  // next click works again.
  QToolButton* help = Button(kContextHelp);
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->isEnabled());
  QTest::mouseClick(help, Qt::LeftButton);
  ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  EXPECT_FALSE(AnswerShown());
  QTest::mouseClick(rangeAll, Qt::LeftButton);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);

  // A key taken away in the shortcut editor is no longer named.
  std::vector<AccelEntry> table = frame->Accelerators();
  std::erase_if(table, [](const AccelEntry& e) { return e.cmd == kRangeAll; });
  frame->ApplyAccelerators(table);
  EXPECT_EQ(rangeAll->whatsThis(), "Range all");
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
