// The Snap definition window offscreen: what it shows for a project, a grid
// taken from the selection by its button, a prompt that keeps it open, and
// Snap on.
#include "edit/ui/bar_snap_dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "edit/install.h"
#include "model/project/viptypes.h"
#include "tests/edit/ui/dialog_fixture.h"

namespace {

using SnapDialogTest = EditDialogTest;

TEST_F(SnapDialogTest, GetRangeThenSnapOnWithAPromptFirst) {
  ProjektInfo* vip = CreateNewVIP(1, 2);
  ASSERT_NE(vip, nullptr);
  // The marked range is 98200 - 10000 = 88200 samples. Spread over the 4 beats in the field that
  // is 22050 samples a beat, which at 44100 Hz gives 120 BPM.
  vip->pi_Rate = 44100;
  vip->pi_Tempo = 120.0;
  vip->pi_RangeInfo.ri_Left = 10000;
  vip->pi_RangeInfo.ri_Right = 98200;
  CSnapDefinitionDlg dialog(vip);
  dialog.show();
  auto* object = dialog.findChild<QRadioButton*>("Mode0");
  auto* range = dialog.findChild<QRadioButton*>("Mode1");
  auto* freeGet = dialog.findChild<QPushButton*>("FreeGetRange");
  auto* on = dialog.findChild<QPushButton*>("SnapOn");
  ASSERT_TRUE(object && range && freeGet && on);
  EXPECT_TRUE(object->isEnabled());
  EXPECT_TRUE(object->isChecked());
  EXPECT_FALSE(range->isEnabled());  // no grid yet
  EXPECT_TRUE(freeGet->isEnabled());
  EXPECT_EQ(dialog.BeatsField()->text(), "4");

  QTest::mouseClick(freeGet, Qt::LeftButton);
  EXPECT_EQ(dialog.BpmField()->text(), "120.000000");
  EXPECT_EQ(vip->pi_SamplesPerBeat, 22050.0);
  // The grid starts at the range's left edge. With a grid in place the range mode becomes
  // selectable.
  EXPECT_EQ(vip->pi_GridOffset, 10000);
  EXPECT_TRUE(range->isEnabled());
  QTest::mouseClick(dialog.findChild<QRadioButton*>("Mode3"), Qt::LeftButton);

  // 40 is past the upper limit of 32, so Snap on must stop at the prompt before it writes to the
  // project.
  dialog.BeatsField()->setText("40");
  QTest::mouseClick(on, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ui->shown.back().text, "Please enter an integer between 1 and 32.");
  EXPECT_EQ(vip->pi_SnapOn, 0);
  dialog.BeatsField()->setText("8");
  QTest::mouseClick(on, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(vip->pi_SnapOn, 1);
  // Button "Mode3" is stored as 4, so button names and stored modes count differently.
  EXPECT_EQ(vip->pi_SnapMode, 4);
  // Typing 8 beats does not recompute the tempo: 88200 / 8 would have given 240 BPM.
  EXPECT_EQ(vip->pi_Tempo, 120.0);
}

}  // namespace
