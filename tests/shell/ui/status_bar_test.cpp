/*
 * Checks the status bar's progress drawing by reading pixels back from the buffer of pane 0, and
 * the move-conflict notice by the texts it shows. A run is started, progress calls invert columns
 * from the last drawn position up to the new one, and DarkColumns turns the buffer back into
 * column numbers. These are compared with ProgressX, the position that the progress calls and
 * ShowStatusText share, so the order of calls within a test matters.
 */
#include <QApplication>
#include <QImage>

#include "shell/status.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/ui_fixture.h"

namespace {

class StatusBarTest : public FrameTest {
 protected:
  CTevStatusBar* bar() { return frame->StatusBar(); }
  const QImage& pane0() { return bar()->Pane(0)->Buffer(); }
  PaneRect rect0() { return bar()->PaneRectOf(0); }
  // Pane-0 columns (status-bar coordinates) whose middle pixel is inverted.
  std::vector<int> DarkColumns() {
    std::vector<int> cols;
    const QImage& img = pane0();
    // Progress lines span nearly the full pane height, so one row is enough to find them.
    const int y = img.height() / 2;
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)) == QColor(0x3F, 0x3F, 0x3F)) cols.push_back(x + rect0().left);
    return cols;
  }
  void StartRun() {
    bar()->SetProgressRunning(true);
    // The empty text keeps letters out of the row that DarkColumns reads.
    bar()->BeginProgressPane(QString());
  }
};

TEST_F(StatusBarTest, PointerRunOfPaneWidthAdvancesOneColumnPerSample) {
  StartRun();
  const PaneRect r = rect0();
  // With the run as long as this width, sample s lands on column left + 1 + s: sample 0 draws
  // nothing and sample 9 ends at left + 10, which leaves nine dark columns.
  const int width = r.right - r.left - 2;
  ASSERT_GT(width, 50);
  for (int s = 0; s < 10; ++s) bar()->DrawPointerProgress(0, width, s);
  const std::vector<int> cols = DarkColumns();
  ASSERT_EQ(cols.size(), 9u);  // column left + 1 is where the run starts
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cols[i], r.left + 2 + i);
  EXPECT_EQ(bar()->ProgressX(), r.left + 10);
}

TEST_F(StatusBarTest, BigStepDrawsASolidBarAndRepeatsDrawNothing) {
  StartRun();
  const PaneRect r = rect0();
  bar()->DrawProgress(0, 100, 50);
  const std::vector<int> cols = DarkColumns();
  const int x = bar()->ProgressX();
  // The start column stays undrawn: if x were left + 50, columns left + 2 to left + 50 would be
  // dark, 49 in all.
  ASSERT_EQ(static_cast<int>(cols.size()), x - r.left - 1);
  EXPECT_EQ(cols.front(), r.left + 2);
  EXPECT_EQ(cols.back(), x);
  const QImage before = pane0().copy();
  // Inverting the same columns again would turn them back to grey, so a repeated position must
  // leave the buffer alone.
  bar()->DrawProgress(0, 100, 50);
  EXPECT_EQ(pane0(), before);
  // Every line runs from top + 1 to bottom - 1 (end excluded).
  const QImage& img = pane0();
  const QColor inverted(0x3F, 0x3F, 0x3F);
  EXPECT_EQ(QColor(img.pixel(x - r.left, 1)), inverted);
  EXPECT_EQ(QColor(img.pixel(x - r.left, img.height() - 2)), inverted);
  EXPECT_NE(QColor(img.pixel(x - r.left, img.height() - 1)), inverted);
}

TEST_F(StatusBarTest, GlobalRunEdges) {
  StartRun();
  const PaneRect r = rect0();
  bar()->DrawProgress(7, 7, 7);  // a run of 0 counts as 1
  EXPECT_EQ(bar()->ProgressX(), r.left + 1);
  bar()->DrawProgress(0, 10, 1000);  // beyond the end
  // A position past the end is held at the last column inside the pane's edge.
  EXPECT_EQ(bar()->ProgressX(), r.right - 2);
  // Pointer runs with no span or no width draw nothing.
  const QImage before = pane0().copy();
  bar()->DrawPointerProgress(5, 5, 5);
  EXPECT_EQ(pane0(), before);
}

TEST_F(StatusBarTest, StatusTextInAnotherPaneMovesProgressX) {
  StartRun();
  bar()->DrawProgress(0, 100, 20);
  const int x20 = bar()->ProgressX();
  const size_t drawn = DarkColumns().size();
  bar()->ShowStatusText(1, "00:00:01");
  EXPECT_EQ(bar()->ProgressX(), bar()->PaneRectOf(1).left + 1);
  bar()->DrawProgress(0, 100, 30);
  // One single line at the new column; the columns in between stay as they were.
  const std::vector<int> cols = DarkColumns();
  EXPECT_EQ(cols.size(), drawn + 1);
  EXPECT_GT(cols.back(), x20 + 1);
  // Filling resumes from the column drawn just before, so this step adds several columns again.
  bar()->DrawProgress(0, 100, 40);
  EXPECT_GT(DarkColumns().size(), drawn + 2);
}

TEST_F(StatusBarTest, EndOfRunLeavesPaneZeroEmptyAndGrey) {
  bar()->BeginProgressPane("Saving");
  EXPECT_EQ(bar()->PaneText(0), "Saving");
  bar()->DrawProgress(0, 10, 5);
  bar()->SetProgressRunning(false);
  bar()->ClearProgressPane();
  EXPECT_TRUE(bar()->PaneText(0).isEmpty());
  const QImage& img = pane0();
  for (int x = 0; x < img.width(); x += 7)
    for (int y = 0; y < img.height(); y += 3)
      ASSERT_EQ(QColor(img.pixel(x, y)), CTevStatusBar::kBackground);
}

TEST_F(StatusBarTest, PointerProgressOnlyWhileARunIsActive) {
  bar()->ClearProgressPane();
  // Halfway through a valid span this would draw, but StartRun was not called.
  bar()->DrawPointerProgress(0, 100, 50);
  EXPECT_TRUE(DarkColumns().empty());
}

TEST_F(StatusBarTest, MoveConflictNoticeShowsOnce) {
  ClearMoveConflict();  // nothing shown: nothing happens
  EXPECT_TRUE(ui->shown.empty());
  ShowMoveConflict();
  ShowMoveConflict();
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(bar()->PaneText(0), "Move impossible! Conflict between stereo and mono tracks!");
  ClearMoveConflict();
  ClearMoveConflict();
  // The second entry is the first clearing; repeating it adds none.
  EXPECT_EQ(ui->shown.size(), 2u);
  EXPECT_TRUE(bar()->PaneText(0).isEmpty());
}

}  // namespace
