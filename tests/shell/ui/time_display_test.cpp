/*
 * Checks the time display from the choice of cells to redraw up to the window that draws them. The
 * text is set flush right in eleven cells, so an eight-character time fills cells 3 to 10, and
 * only cells that differ from the last text are drawn again. The first test feeds texts straight
 * to the cell logic; the others open the window on the test frame, send positions through
 * UpdateTimeDisplay and read the drawn cells back. Placement and font pass through TheSettings,
 * and key presses end in a log that takes the place of the project key service.
 */
#include "shell/ui/time_display.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "shell/services/projekt_keys.h"
#include "shell/services/time_display.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/ui_fixture.h"
#include "tests/support/projekt_builder.h"
#include "view/services/time_display.h"

namespace {

using Cells = std::vector<int>;

// Each call is compared with the text of the call before, so the order of these lines matters.
TEST(TimeDisplayCellsTest, OnlyChangedCellsAndOneClearWhenTheTextShrinks) {
  TimeDisplayCells c;
  bool cleared = true;
  EXPECT_EQ(c.Show("01:00:00:00", false, &cleared), (Cells{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(cleared);
  EXPECT_EQ(c.Show("01:00:00:01", false, &cleared), (Cells{10}));
  EXPECT_EQ(c.Show("01:00:00:01", false, &cleared), Cells{});  // the same text draws nothing
  // The colons in cells 5 and 8 are the same as before and yet are drawn: a shorter text clears
  // the whole display first, so nothing of the old picture can be kept.
  EXPECT_EQ(c.Show("59:59:24", false, &cleared), (Cells{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(cleared);
  EXPECT_EQ(c.Show("59:59:24", true, &cleared).size(), 8u);  // force draws them all
  // From 100 hours on the text has 12 characters and more: its last 11 show.
  EXPECT_EQ(c.Show("1100:00:00:05", false, &cleared), (Cells{0, 1, 2, 3, 4, 6, 7, 9, 10}));
  // Of "1100:00:00:05" the first two characters are dropped, which leaves "00:00:00:05". Its
  // colons in cells 5 and 8 match those of "59:59:24" and were therefore skipped above.
  EXPECT_EQ(c.Drawn(0), '0');
  EXPECT_EQ(c.Drawn(10), '5');
  EXPECT_EQ(c.StartCell(), 0);
}

// Writes down presses and releases in one list, so that their order can be compared too. The key
// is logged as a decimal number, 32 for Space.
struct KeyLog final : ShellProjektKeys {
  std::vector<std::string> calls;
  void ProjektKeyDown(ProjektInfo*, uint16_t key, uint8_t) override {
    calls.push_back("down " + std::to_string(key));
  }
  void ProjektKeyUp(ProjektInfo*, uint16_t key, uint8_t) override { calls.push_back("up " + std::to_string(key)); }
};

// The log is installed after the base fixture is set up, and from then on receives the keys the
// window passes on.
class TimeDisplayTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallTimeDisplay();
    Service<ShellProjektKeys>::Install(&keys);
  }
  KeyLog keys;
};

TEST_F(TimeDisplayTest, OneWindowThatExposesToBackgroundAndKeepsItsPlacement) {
  OpenTimeDisplay();
  CTimeDisplayDlg* w = TimeDisplayWindow();
  ASSERT_NE(w, nullptr);
  // A QRect made of two corner points includes both of them, so this window is 210 wide and 64
  // high.
  EXPECT_EQ(w->geometry(), QRect(QPoint(10, 10), QPoint(219, 73)));
  EXPECT_EQ(w->LastDrawnCells(), (Cells{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(StoreTimeDisplayPos(0), 1);
  OpenTimeDisplay();  // no second window; "00:00:00" again, nothing changed
  EXPECT_EQ(TimeDisplayWindow(), w);
  EXPECT_EQ(w->LastDrawnCells(), Cells{});
  // Covered and uncovered: background only, every cell drawn by the next text.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  w->Exposed();
  const QImage& b = w->Buffer();
  EXPECT_EQ(b.pixel(b.width() / 2, b.height() / 2), QColor(0xC0, 0xC0, 0xC0).rgb());
  ProjektInfo* p = ProjektBuilder("T.RAP").Make();
  ASSERT_NE(p, nullptr);
  // A negative position draws nothing and does not use up the pending full redraw: the next valid
  // position still draws all eight cells.
  UpdateTimeDisplay(p, -5);
  EXPECT_EQ(w->LastDrawnCells(), Cells{});
  UpdateTimeDisplay(p, 44100);
  EXPECT_EQ(w->LastDrawnCells(), (Cells{3, 4, 5, 6, 7, 8, 9, 10}));
  // The placement is kept: stored in the settings at close, used at reopening.
  w->setGeometry(40, 50, 300, 90);
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(TimeDisplayWindow(), nullptr);
  EXPECT_EQ(StoreTimeDisplayPos(1), 0);
  EXPECT_EQ(TheSettings.TimeWindowLeft, 40);
  // The stored right edge is left plus width, 40 + 300, one more than QRect::right() would give.
  EXPECT_EQ(TheSettings.TimeWindowRight, 340);
  OpenTimeDisplay();
  EXPECT_EQ(TimeDisplayWindow()->geometry(), QRect(40, 50, 300, 90));
}

TEST_F(TimeDisplayTest, KeysGoToTheCurrentProjectAndEscapeLeavesTheWindowOpen) {
  ProjektInfo* p = ProjektBuilder("K.RAP").Make();
  ASSERT_NE(p, nullptr);
  OpenTimeDisplay();
  CTimeDisplayDlg* w = TimeDisplayWindow();
  CurrentProjekt = p;
  QTest::keyClick(w, Qt::Key_Space);
  QTest::keyClick(w, Qt::Key_Escape);
  QTest::keyClick(w, Qt::Key_Return);
  // Enter is a key of the frame's table (Tile): its command takes the press.
  EXPECT_EQ(keys.calls, (std::vector<std::string>{"down 32", "up 32", "down 27", "up 27", "up 13"}));
  EXPECT_EQ(TimeDisplayWindow(), w);
  EXPECT_TRUE(w->isVisible());
  // With no current project the window has nobody to pass keys to, and the log must stay empty.
  CurrentProjekt = nullptr;
  keys.calls.clear();
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_TRUE(keys.calls.empty());
  EXPECT_EQ(CTimeDisplayDlg::PopupCommands(), (std::vector<int>{33142, 33143, 33141}));
}

TEST_F(TimeDisplayTest, AChosenFaceIsKeptAndAMissingOneFallsToDejaVu) {
  ChooseTimeDisplayFont();  // closed: no dialog
  EXPECT_TRUE(ui->fontRequests.empty());
  TheSettings.TimeWindowFontName = "NoSuchFaceAnywhere";
  OpenTimeDisplay();
  CTimeDisplayDlg* w = TimeDisplayWindow();
  ASSERT_NE(w, nullptr);
  w->resize(220, 64);
  QApplication::processEvents();
  EXPECT_EQ(QFontInfo(w->DisplayFont()).family(), "DejaVu Sans");
  // Noted before the font is chosen, to show later that the dialog's 8 points do not change the
  // size, which follows the window.
  const int pixels = w->DisplayFont().pixelSize();

  ChooseTimeDisplayFont();  // Cancel keeps everything
  ASSERT_EQ(ui->fontRequests.size(), 1u);
  // The dialog is offered the name from the settings, not the substitute face that is really on
  // screen.
  EXPECT_EQ(ui->fontRequests[0].face, "NoSuchFaceAnywhere");
  EXPECT_EQ(TheSettings.TimeWindowFontName, "NoSuchFaceAnywhere");
  UiFont f;
  f.face = "DejaVu Sans Mono";
  f.pointSize = 8;
  f.weight = 700;
  // The answer has to be left ready before the font is asked for. The earlier request had none and
  // counted as Cancel.
  ui->AnswerFont(f);
  ChooseTimeDisplayFont();
  EXPECT_EQ(TheSettings.TimeWindowFontName, "DejaVu Sans Mono");
  EXPECT_EQ(QFontInfo(w->DisplayFont()).family(), "DejaVu Sans Mono");
  EXPECT_EQ(w->DisplayFont().weight(), QFont::Bold);
  EXPECT_EQ(w->DisplayFont().pixelSize(), pixels) << "the window's size, not the dialog's";
  // The characters are drawn anew in the new face.
  UpdateTimeDisplay(ProjektBuilder("F.RAP").Make(), 0);
  EXPECT_EQ(w->LastDrawnCells().size(), 8u);
}

}  // namespace
