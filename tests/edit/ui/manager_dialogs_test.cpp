// The windows of the managers, the name dialogs, Set Cursors on Silence and
// the object dialogs offscreen: their controls by id, a field edited with
// QtTest, and OK or Cancel reaching the rules; a nested name dialog is
// answered as it comes up, so no test waits.
#include "edit/ui/manager_dialogs.h"
#include "edit/ui/object_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "edit/install.h"
#include "edit/services/effects.h"
#include "edit/services/object_dialogs.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "tests/support/core_fixture.h"
#include "tests/support/modal_guard.h"
#include "tests/support/projekt_builder.h"
#include "tests/edit/ui/qt_app.h"

namespace {

// Answers the next modal window that comes up (within a second).
void WhenModal(std::function<void(QWidget*)> answer) {
  // Call this before the click that opens the dialog: that click does not return until the dialog
  // closes, and the timer is served meanwhile by the dialog's own event loop. It looks every 10 ms
  // and gives up after 100 empty looks.
  auto* timer = new QTimer;
  // On the heap because the count must outlive this call; the lambda frees it once the timer has
  // stopped and cannot fire again.
  int* tries = new int(0);
  AnswersWhileRunning(timer);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
    QWidget* w = QApplication::activeModalWidget();
    if (w || ++*tries > 100) {
      // Stopped before the answer, so that an event loop run by the answer cannot fire it again;
      // deleteLater because the timer is still emitting its signal.
      timer->stop();
      timer->deleteLater();
      delete tries;
      if (w) answer(w);
    }
  });
  timer->start(10);
}

template <class T>
T* Child(QWidget* w, int id) {
  // Controls carry their id as a decimal object name. A missing one, or one of another type than
  // T, is recorded as a failure but still returned as null, and the test runs on.
  T* c = w->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

// Keeps the dB levels it is handed in call order, so that levels.back() is the latest one the
// dialog sent.
struct TestEffects final : EditEffects {
  std::vector<int> levels;
  void SetRangeHeightFromDB(ProjektInfo*, int dB) override { levels.push_back(dB); }
};

class ManagerDialogsTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
    InstallEdit();
    // Installed after InstallEdit, so that the recorder is the one in use whatever InstallEdit put
    // there.
    Service<EditEffects>::Install(&effects);
    p = ProjektBuilder("DLG.RAP").Tracks(1).Length(441000).Bits(16).Rate(44100).Make();
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    // Projects go first, before the base fixture takes down the core state.
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  static PlayListEntry* Range(ProjektInfo* p, int32_t a, int32_t b, const char* name) {
    EntryDescriptor d{a, b, -100, 100, name};
    return NewRangeEntry(p, &d);
  }
  static PlayListEntry* Cursor(ProjektInfo* p, int32_t at, const char* name) {
    EntryDescriptor d{at, at, 0, 0, name};
    return NewCursorEntry(p, &d);
  }
  TestEffects effects;
  ProjektInfo* p = nullptr;
};

TEST_F(ManagerDialogsTest, RangeManagerRenamesDeletesAndStoresThroughItsControls) {
  Range(p, 100, 200, "Intro");
  PlayListEntry* verse = Range(p, 300, 400, "Verse");
  CRangeManagerDlg dialog(p);
  dialog.show();
  auto* list = Child<QListWidget>(&dialog, 112);
  auto* name = Child<QLineEdit>(&dialog, 101);
  ASSERT_TRUE(list && name);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentRow(), 1);  // the newest range is current
  EXPECT_EQ(name->text(), "Verse");
  EXPECT_EQ(name->maxLength(), 29);

  // Choosing a row also makes that range the project's selection, so ri_Left becomes Intro's 100.
  list->setCurrentRow(0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(name->text(), "Intro");
  name->selectAll();
  // The typed text goes into the list row and the stored entry without OK or Return; the other
  // range keeps its name.
  QTest::keyClicks(name, "Start");
  EXPECT_EQ(list->item(0)->text(), "Start");
  EXPECT_STREQ(FirstEntry<PlayListEntry>(&p->pi_Ranges.list)->ple_Name, "Start");
  EXPECT_STREQ(verse->ple_Name, "Verse");

  QTest::mouseClick(Child<QPushButton>(&dialog, 166), Qt::LeftButton);
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(name->text(), "");
  EXPECT_EQ(p->pi_Ranges.count, 1);

  // New Range asks for the name in dialog 120, which opens with "Range".
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 3000;
  // Filled by the answer before it overwrites the field, and compared after the click, when the
  // name dialog has closed.
  QString offered;
  WhenModal([&offered](QWidget* w) {
    auto* field = w->findChild<QLineEdit*>("101");
    offered = field->text();
    field->setText("Chorus");
    QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  QTest::mouseClick(Child<QPushButton>(&dialog, 168), Qt::LeftButton);
  EXPECT_EQ(offered, "Range");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(name->text(), "Chorus");
  // Cancel of the name dialog stores nothing.
  WhenModal([](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("2"), Qt::LeftButton); });
  QTest::mouseClick(Child<QPushButton>(&dialog, 168), Qt::LeftButton);
  EXPECT_EQ(p->pi_Ranges.count, 2);

  QTest::mouseClick(Child<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ManagerDialogsTest, MarkerManagerBoxesISRCAndApplyToAll) {
  PlayListEntry* plain = Cursor(p, 44100, "Plain");
  PlayListEntry* cd = Cursor(p, 88200, "Track");
  cd->ple_Flags |= CURSOR_CDTRACK;
  // The current cursor decides the first selected row: row 0, although the marker at 88200 was
  // made later.
  p->pi_CurrentCursor = plain;
  CMarkerManagerDlg dialog(p);
  dialog.show();
  auto* list = Child<QListWidget>(&dialog, 112);
  ASSERT_EQ(list->count(), 2);
  // 44100 samples at 44100 Hz are one second; the text before the first tab is empty for this
  // marker.
  EXPECT_EQ(list->item(0)->text(), "\t00:01:00\tPlain");
  EXPECT_EQ(list->currentRow(), 0);
  QTest::mouseClick(Child<QCheckBox>(&dialog, 484), Qt::LeftButton);
  EXPECT_TRUE(plain->ple_Flags & CURSOR_CDCOPYPROT);
  auto* isrc = Child<QLineEdit>(&dialog, 104);
  EXPECT_EQ(isrc->maxLength(), 15);
  isrc->setFocus();
  QTest::keyClicks(isrc, "GBAYE0000001");
  QTest::keyClick(isrc, Qt::Key_Return);
  EXPECT_STREQ(plain->ple_ISRC, "GBAYE0000001");
  // Apply to all gives the other marker the copy protection flag but not the ISRC, which is still
  // empty when that marker is selected below.
  QTest::mouseClick(Child<QPushButton>(&dialog, 169), Qt::LeftButton);
  EXPECT_TRUE(cd->ple_Flags & CURSOR_CDCOPYPROT);
  // Selecting the CD marker shows its boxes.
  list->setCurrentRow(1);
  EXPECT_TRUE(Child<QCheckBox>(&dialog, 484)->isChecked());
  EXPECT_EQ(isrc->text(), "");
  QTest::mouseClick(Child<QPushButton>(&dialog, 167), Qt::LeftButton);
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(p->pi_Cursors.count, 0);
  dialog.reject();
}

TEST_F(ManagerDialogsTest, CursorNameDialogOpensWithItsDefaultAndCutsTo29) {
  // The dialog number chooses the default name: 119 opens with Cursor, 120 with Range.
  CEntryNameDlg dialog(119);
  dialog.show();
  auto* field = Child<QLineEdit>(&dialog, 101);
  EXPECT_EQ(field->text(), "Cursor");
  field->clear();
  QTest::keyClicks(field, QString(40, 'n'));
  EXPECT_EQ(dialog.Name(), std::string(29, 'n'));
}

TEST_F(ManagerDialogsTest, SilenceDialogBarsAndNumbersFollowEachOtherAndOKScans) {
  CSilenceCursorsDlg dialog(p);
  dialog.show();
  auto* bar = Child<QScrollBar>(&dialog, 276);
  auto* field = Child<QLineEdit>(&dialog, 277);
  EXPECT_EQ(field->text(), "-30");
  EXPECT_EQ(bar->value(), 30);  // upside down: 0 dB at the top
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "-20");
  // Return commits the field. The bar holds the dB value with its sign turned, so -20 gives 20,
  // and the level also goes to the effects service.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(dialog.Rules().Threshold(), -20);
  EXPECT_EQ(bar->value(), 20);
  EXPECT_EQ(effects.levels.back(), -20);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);  // a line up: one dB more
  EXPECT_EQ(dialog.Rules().Threshold(), -19);
  EXPECT_EQ(field->text(), "-19");
  field->selectAll();
  // Text that is not a number brings the message and puts back the last accepted value, -19.
  QTest::keyClicks(field, "loud");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(ui->shown.back().text, "Please enter an integer.");
  EXPECT_EQ(field->text(), "-19");
  auto* time = Child<QLineEdit>(&dialog, 286);
  time->setFocus();
  time->selectAll();
  // A time of 0 is raised to 1 when Return commits it.
  QTest::keyClicks(time, "0");
  QTest::keyClick(time, Qt::Key_Return);
  EXPECT_EQ(time->text(), "1");
  QTest::mouseClick(Child<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // A new CSilenceCursors starts from this value, so it outlives the dialog's own rules object.
  EXPECT_EQ(CSilenceCursors(p).Threshold(), -19);  // remembered
}

TEST_F(ManagerDialogsTest, MultipleObjectCopyDialogFieldsAndItsPrompt) {
  ProjektInfo* vip = CreateNewVIP(1, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_Rate = 44100;
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  o->ple_Projekt = p;
  o->ple_Sample = LockSample(GetTrack(p, 0));
  o->ple_EndSample = 1000;
  o->ple_Position = 2000;
  o->ple_EndPosition = 3000;
  o->ple_Flags = PLE_SELECTED;
  InsertObjectSorted(o, GetTrack(vip, 0));
  CMultipleObjectCopy rules(vip);
  CMultipleObjectCopyDlg dialog(rules);
  dialog.show();
  dialog.activateWindow();
  // The delta field commits when it loses the focus, and focus events need an active window, so
  // the test waits for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* number = Child<QLineEdit>(&dialog, 263);
  auto* delta = Child<QLineEdit>(&dialog, 205);
  auto* duration = Child<QLineEdit>(&dialog, 213);
  EXPECT_EQ(number->text(), "10");
  EXPECT_EQ(delta->text(), "1.000");
  EXPECT_EQ(duration->text(), "10.000");
  delta->setFocus();
  delta->selectAll();
  QTest::keyClicks(delta, "1.500");
  number->setFocus();  // the delta field loses the focus
  // The rules count in milliseconds: 1.500 is 1500, and ten copies of it make 15.000.
  EXPECT_EQ(rules.Delta(), 1500);
  EXPECT_EQ(duration->text(), "15.000");
  number->selectAll();
  QTest::keyClicks(number, "0");
  QTest::mouseClick(Child<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());  // the prompt keeps it open
  EXPECT_EQ(ui->shown.back().text, "Please enter an integer between 1 and 2147483647.");
  number->selectAll();
  QTest::keyClicks(number, "3");
  QTest::mouseClick(Child<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(rules.Number(), 3);
  // Three copies at 1500 ms each; the refused 0 left the delta as it was.
  EXPECT_EQ(rules.Duration(), 4500);
}

TEST_F(ManagerDialogsTest, LockAndTimeDialogsHandBackOnOKOnly) {
  CObjectLock lock{false, true, false, false};
  CObjectLockDlg lockDialog(lock);
  lockDialog.show();
  // Box 277 shows the flag that came in set; the click on 281 adds noLength, and OK leaves noMove
  // as it was.
  EXPECT_TRUE(Child<QCheckBox>(&lockDialog, 277)->isChecked());
  QTest::mouseClick(Child<QCheckBox>(&lockDialog, 281), Qt::LeftButton);
  QTest::mouseClick(Child<QPushButton>(&lockDialog, 1), Qt::LeftButton);
  EXPECT_TRUE(lock.noLength);
  EXPECT_TRUE(lock.noMove);

  TimeValue start{p, 44100, false};
  CTimeDlg move(1552, start);
  move.show();
  auto* ms = Child<QLineEdit>(&move, 206);
  ms->setFocus();
  ms->selectAll();
  QTest::keyClicks(ms, "500");
  QTest::keyClick(ms, Qt::Key_Return);
  // 500 ms at 44100 Hz are 22050 samples. They are in start as soon as Return is pressed, before a
  // button is clicked; Cancel is seen here only in the dialog's result.
  EXPECT_EQ(start.samples, 22050);
  EXPECT_EQ(Child<QLineEdit>(&move, 205)->text(), "22.050");
  QTest::mouseClick(Child<QPushButton>(&move, 2), Qt::LeftButton);
  EXPECT_EQ(move.result(), QDialog::Rejected);
}

}  // namespace
