// The CD dialogs' controls as their records set them up, and what OK gives
// back.
#include "cd/ui/cd_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "tests/support/core_fixture.h"

namespace {

// Widgets need a QApplication, and a process may hold only one, so an existing one is reused.
// QApplication keeps a reference to argc and uses argv for as long as it lives, which is why both
// are static; the application is left to live until the process ends.
void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "cd_dialogs_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class CdDialogsTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
  }
  // Controls are found by their number, which the dialogs set as decimal object name. The result
  // is null when no child has that name or when it is of another type.
  template <class T>
  static T* Child(QWidget* d, int id) {
    return d->findChild<T*>(QString::number(id));
  }
};

TEST_F(CdDialogsTest, RecordingOptionsFollowTheRecorder) {
  RecordingOptions o;
  o.recorder = true;
  o.allowed = 0x1 | 0x8;  // 1X and 4X
  o.speed = 4;
  // The box is greyed but still shows the stored choice, so enabling and checking are tested
  // apart.
  o.simulateEnabled = false;
  o.simulate = true;
  CRecordingOptionsDlg d(o, nullptr);
  EXPECT_TRUE(Child<QRadioButton>(&d, 4019)->isEnabled());
  EXPECT_FALSE(Child<QRadioButton>(&d, 4020)->isEnabled());
  EXPECT_TRUE(Child<QRadioButton>(&d, 4021)->isChecked());
  EXPECT_FALSE(Child<QRadioButton>(&d, 4022)->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(&d, 4023)->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>(&d, 4023)->isChecked());
  // Copies outside 1..100 are not taken.
  ui->Answer(UiAnswer::Button1);
  Child<QLineEdit>(&d, 1043)->setText("101");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(ui->shown.size(), 1u);
  Child<QLineEdit>(&d, 1043)->setText("3");
  Child<QRadioButton>(&d, 4019)->setChecked(true);
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The dialog writes back into the options it was built on, and the refused attempt has not
  // closed it, so a corrected count goes through.
  EXPECT_EQ(o.copies, 3);
  EXPECT_EQ(o.speed, 1u);
  // Without a recorder Write cannot be pressed.
  RecordingOptions none;
  CRecordingOptionsDlg e(none, nullptr);
  EXPECT_FALSE(Child<QPushButton>(&e, 1)->isEnabled());
}

TEST_F(CdDialogsTest, DiscOptionsAndStartOffset) {
  CdDiscFields f{"Title", "123", 5};
  CCDDiscOptionsDlg d(f, nullptr);
  EXPECT_EQ(Child<QLineEdit>(&d, 490)->text(), "5");
  Child<QLineEdit>(&d, 490)->setText("100");
  // setText does not emit editingFinished, so the signal is sent by hand. The first track number
  // 100 then falls back to 1, not to the 5 the dialog opened with.
  emit Child<QLineEdit>(&d, 490)->editingFinished();
  EXPECT_EQ(Child<QLineEdit>(&d, 490)->text(), "1");
  Child<QLineEdit>(&d, 488)->setText("Other");
  d.accept();
  EXPECT_EQ(f.title, "Other");
  EXPECT_EQ(f.firstTrack, 1);

  CStartOffsetDlg s(150, nullptr);
  EXPECT_EQ(Child<QLineEdit>(&s, 205)->text(), "150");
  ui->Answer(UiAnswer::Button1);
  Child<QLineEdit>(&s, 205)->setText("3001");
  s.accept();
  // accept() with 3001 frames leaves the dialog open with its text editable; 75 then passes and is
  // what Frames() returns.
  EXPECT_EQ(s.result(), QDialog::Rejected);
  Child<QLineEdit>(&s, 205)->setText("75");
  s.accept();
  EXPECT_EQ(s.Frames(), 75);
}

TEST_F(CdDialogsTest, MakeCdGreysTheNewFileForPhysicalProjects) {
  // The choice starts at mode 2. For a physical project radio 299 is greyed, and picking 297 below
  // makes the mode 0.
  MakeCdChoice c{2, true, false};
  MakeCdButtons b;
  b.physical = true;
  int shown = 0;
  b.showToc = [&] { ++shown; };
  CMakeCDDlg d(c, b, nullptr);
  EXPECT_FALSE(Child<QRadioButton>(&d, 299)->isEnabled());
  EXPECT_TRUE(Child<QRadioButton>(&d, 326)->isChecked());
  Child<QPushButton>(&d, 3)->click();
  // The button runs the callback once and leaves the dialog open, so the choices can still be
  // changed before OK.
  EXPECT_EQ(shown, 1);
  Child<QRadioButton>(&d, 297)->setChecked(true);
  Child<QRadioButton>(&d, 327)->setChecked(true);
  Child<QCheckBox>(&d, 318)->setChecked(false);
  d.accept();
  EXPECT_EQ(c.mode, 0);
  EXPECT_FALSE(c.external);
  EXPECT_TRUE(c.sealed);
}

}  // namespace
