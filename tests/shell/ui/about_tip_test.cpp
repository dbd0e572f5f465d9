/*
 * Drives two small dialogs: the about box, whose logo is swept by inverted dots on a timer, and
 * the tip of the day. For the about box a simulated clock replaces real waiting, and the logo
 * shown is compared pixel by pixel with the untouched picture. For the tips a modal script acts as
 * the user while ShowTipOfTheDay runs, and the profile shows what one run leaves for the next.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "platform/msg/msg.h"
#include "platform/profile/profile.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/tip_dialog.h"
#include "tests/shell/ui/ui_fixture.h"

namespace {

int ChangedPixels(const LogoButton& logo) {
  const QImage original = LogoButton::Picture(0);
  int changed = 0;
  for (int y = 0; y < LogoButton::kHeight; ++y)
    for (int x = 0; x < LogoButton::kWidth; ++x) changed += logo.Shown().pixel(x, y) != original.pixel(x, y);
  return changed;
}

class AboutBoxTest : public ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    UseSimulatedClock(true);
  }
  void TearDown() override {
    UseSimulatedClock(false);
    ShellUiTest::TearDown();
  }
};

TEST_F(AboutBoxTest, SweepsInvertTwoRowsATickAndSixSweepsLeaveTheOnceHitColumns) {
  CAboutBoxDlg d;
  d.Tick();
  EXPECT_EQ(ChangedPixels(*d.Logo()), 22);
  // 213 ticks of two rows make 426 rows, or six sweeps of 71. Each sweep hits 11 columns a row, 66
  // in all; ten columns are hit twice and return to the original, leaving 46.
  for (int i = 1; i < 213; ++i) d.Tick();
  // Six sweeps over columns k + shift: the columns two shifts share are back.
  EXPECT_EQ(ChangedPixels(*d.Logo()), 46 * 71);
  // The same 213 ticks invert the same dots a second time, which restores the logo.
  for (int i = 0; i < 213; ++i) d.Tick();
  EXPECT_EQ(ChangedPixels(*d.Logo()), 0);
}

TEST_F(AboutBoxTest, EachExposeRedrawsTheLogoAndRestartsTheOneTimer) {
  CAboutBoxDlg d;
  d.show();
  QApplication::processEvents();
  // Three ticks of 10 ms, each with 22 pixels. They fill rows 0 to 5, so the sweep goes on at row
  // 6 after the exposes.
  AdvanceSimulatedClockMs(30);
  EXPECT_EQ(ChangedPixels(*d.Logo()), 66);
  for (int i = 0; i < 5; ++i) ExposeDialog(d);
  EXPECT_EQ(ChangedPixels(*d.Logo()), 0);  // the dots are gone
  // Had each of the five exposes added a timer, far more than ten ticks would have run.
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(ChangedPixels(*d.Logo()), 10 * 22);  // one timer: ten ticks
  // The sweep went on below the rows drawn before the expose.
  EXPECT_EQ(d.Logo()->Shown().pixel(0, 0), LogoButton::Picture(0).pixel(0, 0));
  EXPECT_NE(d.Logo()->Shown().pixel(0, 6), LogoButton::Picture(0).pixel(0, 6));
  d.close();
  // A new box starts again at row 0.
  CAboutBoxDlg again;
  again.Tick();
  EXPECT_NE(again.Logo()->Shown().pixel(0, 0), LogoButton::Picture(0).pixel(0, 0));
  EXPECT_NE(again.Logo()->Shown().pixel(50, 1), LogoButton::Picture(0).pixel(50, 1));
}

class TipDialogTest : public ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    setenv("TESSAROVEN_DATA_DIR", tempDir.c_str(), 1);
    std::ofstream(tempDir + "/tips.txt") << "; ours\nfirst tip\nsecond tip\n";
  }
  void TearDown() override {
    unsetenv("TESSAROVEN_DATA_DIR");
    ShellUiTest::TearDown();
  }
  static int32_t Profile(const char* key) {
    return GetPrivateProfileInt("Tip", key, -1, ProgramProfilePath());
  }
};

TEST_F(TipDialogTest, StartUpBuildsTheTipUnshownAndCloseStoresTheInvertedBox) {
  WritePrivateProfileInt("Tip", "StartUp", 1, ProgramProfilePath());
  EXPECT_FALSE(TipShowsAtStartup());  // About shows instead, yet the tip moved on
  // 17 bytes are the comment line (7) and the first tip with its newline (10), so the next reader
  // starts at the second tip.
  EXPECT_EQ(Profile("FilePos"), 17);
  SetModalScript([](QDialog& q) {
    auto& d = dynamic_cast<CTipOfTheDayDlg&>(q);
    EXPECT_EQ(d.Ctl<QLabel>(1004)->text(), "second tip");
    EXPECT_FALSE(d.Ctl<QCheckBox>(1001)->isChecked());
    // 1002 moves on to the next tip, and after the second the reader wraps to the first; that
    // brings FilePos back to 17.
    d.Press(1002);
    EXPECT_EQ(d.Ctl<QLabel>(1004)->text(), "first tip");
    d.Ctl<QCheckBox>(1001)->click();
    QTest::keyClick(&d, Qt::Key_Escape);  // Escape stores nothing
  });
  ShowTipOfTheDay();
  EXPECT_EQ(Profile("StartUp"), 1);
  EXPECT_EQ(Profile("FilePos"), 17);
  SetModalScript([](QDialog& q) {
    auto& d = dynamic_cast<CTipOfTheDayDlg&>(q);
    EXPECT_EQ(d.Ctl<QLabel>(1004)->text(), "second tip");
    d.Ctl<QCheckBox>(1001)->click();
    d.Press(kIdOk);
  });
  ShowTipOfTheDay();
  EXPECT_EQ(Profile("StartUp"), 0);
}

TEST_F(TipDialogTest, WithoutATipsFileTheTextSaysSoAndNextIsOff) {
  std::filesystem::remove(tempDir + "/tips.txt");
  SetModalScript([](QDialog& q) {
    auto& d = dynamic_cast<CTipOfTheDayDlg&>(q);
    EXPECT_EQ(d.Ctl<QLabel>(1004)->text(), "Tips file does not exist in the prescribed directory");
    EXPECT_FALSE(d.Ctl<QPushButton>(1002)->isEnabled());
    d.Press(kIdOk);
  });
  ShowTipOfTheDay();
  EXPECT_EQ(Profile("FilePos"), -1);
}

}  // namespace
