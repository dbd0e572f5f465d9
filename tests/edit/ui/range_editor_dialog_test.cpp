// The Range Editor's window offscreen: it opens on the selection, a field
// typed into changes the selection when the focus leaves it and shows the
// changed rows again, and Cancel takes nothing back.
#include "edit/ui/range_editor_dialog.h"

#include <QLineEdit>
#include <QTest>

#include "model/project/projekt.h"
#include "platform/sys/number_text.h"
#include "model/project/viptypes.h"
#include "tests/edit/ui/dialog_fixture.h"

namespace {

using RangeEditorDialogTest = EditDialogTest;

TEST_F(RangeEditorDialogTest, ATypedFieldChangesTheSelectionWhenTheFocusLeavesIt) {
  ProjektInfo* vip = CreateNewVIP(1, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_Rate = 44100;
  vip->pi_Size = 441000;
  vip->pi_RangeInfo.ri_Left = 44100;
  vip->pi_RangeInfo.ri_Right = 88200;
  ScopedNumberMarks german({',', '.'});
  CRangeEditorDlg dialog(vip);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QLineEdit* end = dialog.FieldAt(edit::kRangeEnd, edit::kUnitMs);
  QLineEdit* length = dialog.FieldAt(edit::kRangeLength, edit::kUnitSamples);
  QLineEdit* start = dialog.FieldAt(edit::kRangeStart, edit::kUnitSamples);
  EXPECT_EQ(start->text(), "44.100");
  EXPECT_EQ(end->text(), "2.000 ms");
  EXPECT_EQ(length->text(), "44.100");
  EXPECT_EQ(end->maxLength(), 19);

  end->setFocus();
  end->selectAll();
  QTest::keyClicks(end, "3000");
  QTest::keyClick(end, Qt::Key_Tab);  // the focus leaves the field
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 132300);
  EXPECT_EQ(end->text(), "3.000 ms");
  EXPECT_EQ(length->text(), "88.200");
  EXPECT_EQ(dialog.FieldAt(edit::kRangeEnd, edit::kUnitSamples)->text(), "132.300");

  // A start typed after the end is refused and shown as it was; Cancel
  // keeps what was applied.
  start->setFocus();
  start->selectAll();
  QTest::keyClicks(start, "999999");
  QTest::keyClick(start, Qt::Key_Tab);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 44100);
  EXPECT_EQ(start->text(), "44.100");
  EXPECT_EQ(ui->CountText("left as it was"), 1);
  dialog.reject();
  EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 44100);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 132300);
}

}  // namespace
