// The range and cursor keys of a project window in the real program: stored
// and recalled selections, cursors, the length of a stored range, the play
// position taken while playing on the null device, and the keys that ask for
// a name in the name dialogs.
#include <QApplication>
#include <QMdiArea>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/project/ranges.h"
#include "model/services/engine.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/ui/program/install_list.h"
#include "res/menus.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"

namespace {

class RangeKeysDriveTest : public FrameDriveTest {
 protected:
  RangeKeysDriveTest() : FrameDriveTest("range_keys") {}
  void Configure() override {
    TheSettings.PlayDevice = 0;
    TheSettings.BufferNumber = 4;
    TheSettings.RamBuffer = 1000;
  }
  void SetUp() override {
    FrameDriveTest::SetUp();
    const std::string wave = WriteStereoWave16((home->Dir() / "take.wav").string(), 44100, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 20000), static_cast<int16_t>(-(i % 20000))};
    });
    p = OpenDocumentFile(wave);
    ASSERT_NE(p, nullptr);
    view = CMainFrame::WindowOf(p)->View();
    view->setFocus();
  }
  void Select(int32_t left, int32_t right) {
    p->pi_RangeInfo.ri_Left = left;
    p->pi_RangeInfo.ri_Right = right;
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view, key, modifiers);
  }

  ProjektInfo* p = nullptr;
  QWidget* view = nullptr;
};

TEST_F(RangeKeysDriveTest, StoredRangesAndCursorsComeBackByKey) {
  // What fetches range 2 or cursor 1 is greyed until they are stored, the
  // keys along with the items.
  const auto enabled = [this](int id) { return frame->QueryCommandState(id).Enabled(); };
  for (int id : {32832, 33162, 32853}) EXPECT_FALSE(enabled(id)) << id;
  Select(1000, 3000);
  Key(Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_TRUE(enabled(32832));
  EXPECT_TRUE(enabled(33162));
  EXPECT_FALSE(enabled(32833));  // range 3 is still not stored
  Select(5000, 6000);
  Key(Qt::Key_F2);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 3000);

  // The stored range's length, from where the selection starts now.
  Select(8000, 8100);
  Key(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 8000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 10000);

  Select(7000, 7000);
  EXPECT_FALSE(enabled(32853));
  Key(Qt::Key_1, Qt::ShiftModifier);
  EXPECT_TRUE(enabled(32853));
  Select(0, 0);
  Key(Qt::Key_1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 7000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 7000);
}

TEST_F(RangeKeysDriveTest, AltDigitWhilePlayingStoresThePlayPosition) {
  Select(0, 0);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  ASSERT_TRUE(frame->ExecuteCommand(102));
  AdvanceSimulatedClockMs(200);
  const int32_t heard = GetPlayPosition(p);
  ASSERT_GT(heard, 0);
  Key(Qt::Key_1, Qt::AltModifier);
  PlayListEntry* c = FindCursorByName(p, "1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ple_StartSample, heard);
}

TEST_F(RangeKeysDriveTest, TheKeysOfTheNameDialogsAskForTheName) {
  EXPECT_TRUE(frame->QueryCommandState(32830).Enabled());
  EXPECT_TRUE(frame->QueryCommandState(32842).Enabled());
  Select(400, 900);
  // Store Range > Other...: the Range Name dialog opens with "Range"; the
  // name typed names the stored range.
  QString offered;
  const ModalAnswerer answering;  // both name dialogs, from the timers below
  QTimer::singleShot(0, [&offered] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    auto* field = w->findChild<QLineEdit*>("101");
    ASSERT_NE(field, nullptr);
    offered = field->text();
    field->selectAll();
    QTest::keyClicks(field, "Verse");
    QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  Key(Qt::Key_F11, Qt::ShiftModifier);
  EXPECT_EQ(offered, "Range");
  PlayListEntry* range = FindRangeByName(p, "Verse");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->ple_StartSample, 400);
  EXPECT_EQ(range->ple_EndSample, 900);
  // Store Cursor > Other... cancelled stores nothing.
  QTimer::singleShot(0, [] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Cursor Name");
    QTest::mouseClick(w->findChild<QPushButton*>("2"), Qt::LeftButton);
  });
  QTest::keyClick(view, '?');
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Cursors.list), nullptr);
}

}  // namespace

namespace {

// A key of the table reaches its command before the widgets' own keys: Tab
// moves no focus, and Ctrl+Tab, once assigned, is no longer the MDI area's.
TEST_F(RangeKeysDriveTest, TableKeysBeatTheWidgetsOwnKeys) {
  QWidget* before = QApplication::focusWidget();
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), before);
  // With a second window the MDI area would switch windows on Ctrl+Tab.
  const std::string second = WriteStereoWave16((home->Dir() / "second.wav").string(), 4410, [](int32_t) {
    return std::pair{int16_t{0}, int16_t{0}};
  });
  ASSERT_NE(OpenDocumentFile(second), nullptr);
  CMainFrame::WindowOf(p)->activateWindow();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  view->setFocus();
  QApplication::processEvents();
  frame->Accelerators().insert(frame->Accelerators().begin(),
                               AccelEntry{FVIRTKEY | FCONTROL, vk::Tab, 32781});
  Select(10, 20);
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, p->pi_Size);
}

}  // namespace
