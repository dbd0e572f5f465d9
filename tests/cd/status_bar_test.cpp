/*
 * Exercises the rules behind a progress bar without a window: positions scaled to strip pixels,
 * the cancel button's state, and the cut and blinking of texts. The constructor's flag selects a
 * bar with progress, and time is passed in as milliseconds, so no test waits.
 */
#include "cd/status_bar.h"

#include <gtest/gtest.h>

#include "tests/support/core_fixture.h"

namespace {

class StatusBar : public CoreTest {};

TEST_F(StatusBar, RangePositionAndPaintedWidth) {
  MsgBarRules bar(true);
  bar.SetStripWidth(170);
  EXPECT_EQ(bar.StripHeight(), 10);
  bar.SetRange(0);  // ignored
  EXPECT_EQ(bar.Total(), 1);
  bar.SetRange(1000);
  // The painted width is width * position / range rounded down: 170 * 500 / 1000 = 85, and at 750
  // the exact 127.5 becomes 127.
  bar.SetPosition(500);
  EXPECT_EQ(bar.PaintedWidth(), 85);
  EXPECT_EQ(bar.RepaintFrom(), 0);
  bar.Advance(250);
  EXPECT_EQ(bar.PaintedWidth(), 127);
  EXPECT_EQ(bar.RepaintFrom(), 85);  // only the new part
  bar.Advance(5000);
  EXPECT_EQ(bar.Position(), 1000);
  EXPECT_EQ(bar.PaintedWidth(), 170);
  bar.SetPosition(-3);
  EXPECT_EQ(bar.PaintedWidth(), 0);
  EXPECT_EQ(bar.RepaintFrom(), 0);  // shrunk: from the left edge
}

TEST_F(StatusBar, CancelFlag) {
  MsgBarRules bar(false);
  EXPECT_TRUE(bar.CancelEnabled());
  bar.Cancel();
  EXPECT_TRUE(bar.Cancelled());
  EXPECT_FALSE(bar.CancelEnabled());  // greyed once pressed
  bar.EnableCancel(false);
  EXPECT_TRUE(bar.Cancelled());
  // Offering the button again is what clears the flag; disabling it keeps an earlier press.
  bar.EnableCancel(true);
  EXPECT_FALSE(bar.Cancelled());
  // Greyed, a press does nothing; offered again, it counts.
  bar.EnableCancel(false);
  bar.Cancel();
  EXPECT_FALSE(bar.Cancelled());
  bar.EnableCancel(true);
  bar.Cancel();
  EXPECT_TRUE(bar.Cancelled());
}

TEST_F(StatusBar, TextsIn64CharactersAndTheBlink) {
  MsgBarRules bar(false);
  bar.SetLineMessage(8731, {12});
  EXPECT_EQ(bar.LineText(), "Writing lead-in area and track 12");
  bar.SetLineText(std::string(100, 'x'));
  EXPECT_EQ(bar.LineText().size(), 63u);
  bar.SetLineMessage(8902, {});
  // The phase counts from this first call at 1000 and flips every 700: shown to 1699, hidden from
  // 1700, shown from 2400. At 4500 five flips have passed, so the line is hidden.
  EXPECT_EQ(bar.ShownLine(1000), "Waiting for CD-R drive...");
  EXPECT_EQ(bar.ShownLine(1699), "Waiting for CD-R drive...");
  EXPECT_EQ(bar.ShownLine(1700), "");
  EXPECT_EQ(bar.ShownLine(2400), "Waiting for CD-R drive...");
  EXPECT_EQ(bar.ShownLine(2400 + 700 * 3), "");
  MsgBarRules progress(true);
  progress.SetLineMessage(8730, {});
  progress.SetSecondLineMessage(8732, {3});
  EXPECT_EQ(progress.ShownLine(0), "Checking TOC");
  EXPECT_EQ(progress.ShownLine(5000), "Checking TOC");  // a bar with progress never blinks
  EXPECT_EQ(progress.SecondLine(), "Writing track 3");
}

}  // namespace
