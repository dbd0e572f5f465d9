// The windows of the VIP object editors offscreen: each opens, an edit of
// one control and OK or Cancel reach its rules, and the fade previews are
// read back from the back buffer's pixels.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "edit/install.h"
#include "edit/ui/fade_dialogs.h"
#include "edit/ui/new_vip_dialog.h"
#include "edit/ui/object_manager_dialogs.h"
#include "edit/ui/take_manager_dialog.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

// Widgets need a QApplication, and a process can have just one, so an existing instance is kept.
// The new one is not deleted: it serves the tests that follow.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  // QApplication keeps references to argc and argv, so they have to live as long as it does;
  // locals would dangle after the return.
  static int argc = 1;
  static char name[] = "edit_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Looks a widget up by object name, which is the control's number in decimal: id 461 finds the
// child named "461". The type must match too. A miss is reported with its id and returns null.
template <typename T>
T* Control(QWidget* dialog, int id) {
  T* c = dialog->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

class VipEditorDialogsTest : public CoreTest {
 protected:
  // The application comes first because the tests build widgets. A failed ASSERT here keeps the
  // test body from running on null projects.
  void SetUp() override {
    EnsureApp();
    CoreTest::SetUp();
    InstallEdit();
    source = ProjektBuilder("SRC.RAP").Tracks(2).Length(200000).Storage(MEM_RAM).Folder("/tmp/").Make();
    vip = CreateNewVIP(1, 2);
    ASSERT_TRUE(source && vip);
    vip->pi_Rate = 44100;
    vip->pi_Size = 200000;
  }
  void TearDown() override {
    // The projects go before CoreTest takes down the base they were built on.
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  // Puts an object on a VIP track that plays the source track of the same index from sample 0, so
  // Place(1, 500, 1000, ...) plays samples 0 to 500. It is selected unless other flags are passed.
  // The position is filled in before the sorted insert, which needs it.
  PlayListEntry* Place(int track, int32_t position, int32_t end, const char* name, uint32_t flags = PLE_SELECTED) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, track));
    o->ple_StartSample = 0;
    o->ple_EndSample = end - position;
    o->ple_Position = position;
    o->ple_EndPosition = end;
    o->ple_Flags = flags;
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
    InsertObjectSorted(o, GetTrack(vip, track));
    return o;
  }
  ProjektInfo* source = nullptr;
  ProjektInfo* vip = nullptr;
};

TEST_F(VipEditorDialogsTest, NewVipDialogSwitchesTheNamePromptsFor1025AndFillsTheRecordOnOk) {
  // The dialog writes its result back into this record on OK, so the record must outlive it.
  NewVipDialogRecord r;
  r.type = 4;
  r.name = "new.vip";
  CNewVipDlg dialog(r);
  dialog.show();
  EXPECT_TRUE(Control<QRadioButton>(&dialog, 150)->isChecked());
  Control<QRadioButton>(&dialog, 152)->click();
  EXPECT_EQ(Control<QLineEdit>(&dialog, 252)->text(), "NEW_LR.VIP");
  Control<QLineEdit>(&dialog, 461)->setText("1025");
  QTest::mouseClick(Control<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  // Reading back() of an empty list would be undefined, hence the ASSERT.
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().text, "Please enter an integer between 0 and 1024.");
  // This valid count lets OK through but does not change the layout: the type stays that of button
  // 152.
  Control<QLineEdit>(&dialog, 461)->setText("8");
  Control<QCheckBox>(&dialog, 281)->click();
  QTest::mouseClick(Control<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(r.type, 2);  // "&4 Tracks"
  EXPECT_EQ(r.name, "NEW_LR.VIP");
  EXPECT_TRUE(r.options[0]);
}

TEST_F(VipEditorDialogsTest, ObjectManagerNameAndDrawModeDialogsReachTheirRules) {
  // Flags 0 leave this object unselected, while the next one takes the default and starts
  // selected. The list must show that difference when it opens.
  PlayListEntry* a = Place(0, 0, 1000, "Vocal", 0);
  PlayListEntry* b = Place(1, 500, 1000, "drums");
  ObjectManager manager(vip);
  CObjectManagerDlg list(manager);
  list.show();
  ASSERT_EQ(list.List()->count(), 2);
  EXPECT_TRUE(list.List()->item(1)->isSelected());
  // Selecting a row writes the flag into the object at once, without a button.
  list.List()->item(0)->setSelected(true);
  EXPECT_TRUE(a->ple_Flags & PLE_SELECTED);
  // The search ignores case, so "DRU" finds "drums". It replaces the selection instead of adding
  // to it, which drops the first object again.
  Control<QLineEdit>(&list, 269)->setText("DRU");
  QTest::mouseClick(Control<QPushButton>(&list, 268), Qt::LeftButton);
  EXPECT_FALSE(a->ple_Flags & PLE_SELECTED);
  EXPECT_TRUE(b->ple_Flags & PLE_SELECTED);
  EXPECT_FALSE(list.List()->item(0)->isSelected());
  EXPECT_EQ(vip->pi_Changes, 0);
  // A double-click centres the first track's section on the object.
  ViewSection* section = &GetTrack(vip, 0)->si_Sections[0];
  // The section is 10000 samples wide, so centring it on 500 would begin at -4500.
  section->vs_StartSample = 100000;
  section->vs_EndSample = 110000;
  // Emitting the signal reaches the double-click handler without having to time two mouse clicks.
  emit list.List()->itemDoubleClicked(list.List()->item(1));
  EXPECT_EQ(section->vs_StartSample, 0);  // 500 cannot be centred: the span starts at 0

  CObjectNameDlg name("Object");
  name.show();
  EXPECT_EQ(Control<QLineEdit>(&name, 101)->maxLength(), 29);
  Control<QLineEdit>(&name, 101)->setText("Lead");
  QTest::mouseClick(Control<QPushButton>(&name, 1), Qt::LeftButton);
  EXPECT_EQ(name.result(), QDialog::Accepted);
  EXPECT_EQ(name.Name(), "Lead");

  // Draw mode 1 is active and has Change Mouse set; that switch is mode[1][9], shown by check box
  // 245. OK writes both edits back into s.
  DrawModeSwitches s = DrawModeSwitchesOf(0, WINFLAG_CHANGEMOUSE, 1);
  CObjectDrawModeDlg modes(s);
  modes.show();
  EXPECT_TRUE(Control<QCheckBox>(&modes, 245)->isChecked());
  Control<QCheckBox>(&modes, 245)->click();
  Control<QRadioButton>(&modes, 134)->click();
  QTest::mouseClick(Control<QPushButton>(&modes, 1), Qt::LeftButton);
  EXPECT_FALSE(s.mode[1][9]);
  EXPECT_EQ(s.active, 0);
}

TEST_F(VipEditorDialogsTest, CrossfadeDialogDrawsItsPreviewAndAppliesEveryChangeAtOnce) {
  Place(0, 0, 44100, "a");
  PlayListEntry* b = Place(0, 44100, 88200, "b");
  // The curves are globals, so they are set to 0 here to get straight lines whatever an earlier
  // test left.
  EditFadeInCurve = EditFadeOutCurve = 0;
  {
    CrossfadeEditor editor(vip, 1000);
    CCrossfadeDlg dialog(editor);
    dialog.show();
    const QImage& image = dialog.Image();
    EXPECT_EQ(image.pixel(300, 349), qRgb(0, 128, 0));  // the frame
    EXPECT_EQ(image.pixel(379, 260), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(200, 210), qRgb(0, 0, 0));    // inside
    EXPECT_EQ(image.pixel(199, 275), qRgb(0, 255, 0));  // both straight lines cross in the middle
    // The dot separates thousands: this is 1000 samples, the length given to the editor.
    EXPECT_EQ(Control<QLineEdit>(&dialog, 205)->text(), "1.000");
    QTest::mouseClick(Control<QPushButton>(&dialog, 141), Qt::LeftButton);  // fade-in "Exp."
    EXPECT_EQ(Control<QLineEdit>(&dialog, 143)->text(), "100");
    // The button sets the curve and applies the crossfade in one go. The fade-in belongs to the
    // later object, which gets the editor's length of 1000 without OK.
    EXPECT_EQ(b->ple_FadeInCurve, 100);
    EXPECT_EQ(b->ple_FadeIn, 1000);
    EXPECT_TRUE(b->ple_Flags & PLE_CROSSFADE);
    QTest::mouseClick(Control<QPushButton>(&dialog, 3), Qt::LeftButton);  // Crossfade off
    // Rejected does not mean undone here: the button has removed the crossfade from the object
    // before the window closes.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(b->ple_Flags & PLE_CROSSFADE);
    EXPECT_EQ(b->ple_FadeIn, 0);
    editor.Close();
  }
  // Several edits were applied during the session, yet the VIP counts one change.
  EXPECT_EQ(vip->pi_Changes, 1);
}

TEST_F(VipEditorDialogsTest, ObjectEditorPreviewFollowsTheCurveAndItsButtonsReachTheObjects) {
  PlayListEntry* a = Place(0, 0, 44100, "a");
  a->ple_FadeIn = 500;
  EditFadeInCurve = EditFadeOutCurve = 0;
  ObjectEditor editor(vip);
  CObjectEditorDlg dialog(editor);
  dialog.show();
  // The straight fade-in: y 295 after 85 of its 170 steps (x 104).
  EXPECT_EQ(dialog.Image().pixel(104, 295), qRgb(0, 255, 0));
  Control<QLineEdit>(&dialog, 143)->setText("");
  // Real key presses are used, so the value passes through 1 and 10 on its way to 100. The curve
  // and the preview follow the typing without OK.
  QTest::keyClicks(Control<QLineEdit>(&dialog, 143), "100");
  EXPECT_EQ(EditFadeInCurve, 100);
  // Rows count downwards, so going from 295 to 258 means the curve now bulges upwards at the
  // middle of the fade.
  EXPECT_EQ(dialog.Image().pixel(104, 258), qRgb(0, 255, 0));
  // The inverted fader: position 150 is the curve 50.
  Control<QScrollBar>(&dialog, 140)->setValue(150);
  EXPECT_EQ(EditFadeInCurve, 50);
  // Moving the fader rewrites the number field, so the two controls stay in step.
  EXPECT_EQ(Control<QLineEdit>(&dialog, 143)->text(), "50");
  QTest::mouseClick(Control<QPushButton>(&dialog, 199), Qt::LeftButton);  // No Fade In
  // The button reaches the object before OK is pressed.
  EXPECT_EQ(a->ple_FadeIn, 0);
  QTest::mouseClick(Control<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(VipEditorDialogsTest, TakeManagerListsTakesWithIconsAndReplacesTheClickedOne) {
  PlayListEntry* o = Place(0, 10000, 20000, "Take1");
  // The take spans samples 0 to 50000 and was recorded at position 0, so it covers the object at
  // 10000 to 20000 and gets a row.
  EntryDescriptor d{0, 50000, 0, 0, "Take2"};
  PlayListEntry* take = NewRangeEntry(source, &d);
  take->ple_OrgPosition = 0;
  take->ple_OrgTrack = 0;
  TheSettings.ObjectReplaceFlags = kTakeMatchTime;
  TakeManager manager(vip);
  CTakeManagerDlg dialog(manager);
  dialog.show();
  ASSERT_EQ(dialog.List()->topLevelItemCount(), 1);
  EXPECT_EQ(dialog.List()->headerItem()->text(0), " Name");
  EXPECT_FALSE(dialog.List()->topLevelItem(0)->icon(0).isNull());
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("MatchTime")->isChecked());
  QTreeWidgetItem* row = dialog.List()->topLevelItem(0);
  // A tree widget receives its mouse clicks through the viewport, so the row's rectangle is used
  // in viewport coordinates. The click chooses the take that Replace then uses.
  QTest::mouseClick(dialog.List()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    dialog.List()->visualItemRect(row).center());
  QTest::mouseClick(Control<QPushButton>(&dialog, 3), Qt::LeftButton);
  // The object sits 10000 samples after the take's recording position, so it must play from sample
  // 10000 to keep its timing.
  EXPECT_EQ(o->ple_StartSample, 10000);
  EXPECT_STREQ(o->ple_Name, "Take2");
  QTest::mouseClick(Control<QPushButton>(&dialog, 2), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The dialog has closed with Rejected; the test then calls the manager's Cancel itself, which
  // brings back the object's old name and start.
  manager.Cancel();
  EXPECT_STREQ(o->ple_Name, "Take1");
  EXPECT_EQ(o->ple_StartSample, 0);
}

}  // namespace
