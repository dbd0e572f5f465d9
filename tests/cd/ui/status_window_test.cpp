/*
 * Tests the status window shown while a CD is written, in its form with a progress strip and in
 * the one with only text lines. The tests set range, position, message lines and the Cancel state
 * through Rules(), then let PumpCDWriteMessages() or Refresh() bring the widgets up to date before
 * looking at them. The bar disables the active main window for as long as it exists, so the
 * fixture provides one. The blinking line runs on a simulated clock.
 */
#include "cd/ui/status_window.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/msg/msg.h"
#include "tests/support/core_fixture.h"

namespace {

void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "cd_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class StatusWindowTest : public CoreTest {
 protected:
  // The application has to exist before any widget. The frame is shown and made active so that the
  // status window finds a main window to disable.
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
    InstallCdDialogs();
    frame = std::make_unique<QMainWindow>();
    frame->resize(800, 600);
    frame->show();
    QApplication::setActiveWindow(frame.get());
  }
  void TearDown() override {
    frame.reset();
    // Undoes the simulated clock of the blinking test, so that the next test runs on real time
    // again.
    UseSimulatedClock(false);
    CoreTest::TearDown();
  }
  std::unique_ptr<QMainWindow> frame;
};

// Counts pure red pixels along the middle row of the strip, which is the filled width. A strip 200
// pixels wide at 400 of 1000 gives 80.
int RedColumns(QWidget* strip) {
  const QImage img = strip->grab().toImage();
  int n = 0;
  for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, img.height() / 2) == QColor(Qt::red);
  return n;
}

TEST_F(StatusWindowTest, ProgressStripCancelAndTheFrameDisabled) {
  std::unique_ptr<CdStatusBar> bar(MsgBarCreate(true));
  ASSERT_TRUE(bar);
  auto* window = dynamic_cast<CdStatusWindow*>(bar.get());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->objectName(), "2108");
  EXPECT_FALSE(frame->isEnabled());
  auto* strip = window->findChild<QWidget*>("2004");
  ASSERT_TRUE(strip);
  EXPECT_EQ(bar->Rules().StripWidth(), strip->width());
  // The height follows from the width at 10 to 170, so a strip 170 wide is 10 high.
  EXPECT_EQ(bar->Rules().StripHeight(), strip->width() * 10 / 170);
  bar->Rules().SetRange(1000);
  bar->Rules().SetPosition(400);
  bar->Rules().SetLineMessage(8730, {});
  // The number in braces fills the placeholder of the text, giving "Writing track 2".
  bar->Rules().SetSecondLineMessage(8732, {2});
  bar->PumpCDWriteMessages();
  EXPECT_EQ(RedColumns(strip), strip->width() * 400 / 1000);
  // Advance adds to the position: 400 + 600 reaches the range of 1000 and fills the strip.
  bar->Rules().Advance(600);
  bar->PumpCDWriteMessages();
  EXPECT_EQ(RedColumns(strip), strip->width());
  EXPECT_EQ(window->findChild<QLabel*>("3718")->text(), "Checking TOC");
  EXPECT_EQ(window->findChild<QLabel*>("3719")->text(), "Writing track 2");
  // The animation runs while the write does.
  bar->StartAnimation();
  const int before = window->AnimationFrame();
  bar->PumpCDWriteMessages();
  EXPECT_GT(window->AnimationFrame(), before);
  bar->StopAnimation();
  // Greyed while a disc is written: a click does nothing.
  auto* cancel = window->findChild<QPushButton*>("2");
  ASSERT_TRUE(cancel);
  bar->Rules().EnableCancel(false);
  // EnableCancel only changes the state in Rules(); the button follows at the next Refresh().
  bar->Refresh();
  EXPECT_FALSE(cancel->isEnabled());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(bar->Rules().Cancelled());
  bar->Rules().EnableCancel(true);
  bar->Refresh();
  EXPECT_TRUE(cancel->isEnabled());
  // Cancel: the flag set and the button greyed until Cancel is offered again.
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(bar->Rules().Cancelled());
  EXPECT_FALSE(cancel->isEnabled());
  bar->Rules().EnableCancel(true);
  bar->Refresh();
  EXPECT_TRUE(cancel->isEnabled());
  // Destroying the bar is what gives the frame back.
  bar.reset();
  EXPECT_TRUE(frame->isEnabled());  // enabled again as it was
}

TEST_F(StatusWindowTest, ALineWithoutProgressBlinksOnTheQueueClock) {
  // Switched on before the bar is made, so the blink is timed by the simulated clock from the
  // start.
  UseSimulatedClock(true);
  std::unique_ptr<CdStatusBar> bar(MsgBarCreate(false));
  ASSERT_TRUE(bar);
  EXPECT_EQ(dynamic_cast<QWidget*>(bar.get())->objectName(), "106");
  auto* line = dynamic_cast<QWidget*>(bar.get())->findChild<QLabel*>("3718");
  // Without progress there is no strip at all, rather than a hidden one.
  EXPECT_EQ(dynamic_cast<QWidget*>(bar.get())->findChild<QWidget*>("2004"), nullptr);
  bar->Rules().SetLineMessage(8902, {});
  bar->PumpCDWriteMessages();
  EXPECT_EQ(line->text(), "Waiting for CD-R drive...");
  // The line changes every 700'000'000 clock units. 699'000'000 is just short of that and leaves
  // the text standing; the next 1'000'000 reaches it and empties the line.
  AdvanceSimulatedClock(699'000'000);
  bar->PumpCDWriteMessages();
  EXPECT_EQ(line->text(), "Waiting for CD-R drive...");
  AdvanceSimulatedClock(1'000'000);
  bar->PumpCDWriteMessages();
  EXPECT_EQ(line->text(), "");
  // Another full interval brings the text back.
  AdvanceSimulatedClock(700'000'000);
  bar->PumpCDWriteMessages();
  EXPECT_EQ(line->text(), "Waiting for CD-R drive...");
}

}  // namespace
