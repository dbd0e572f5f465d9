/*
 * Checks that a vertical scroll bar behaves as a fader whose value grows upwards, so the thumb
 * sits at the maximum minus the value. One test passes the current value to the scroll handler by
 * hand; the other triggers Qt slider actions and lets the connected callbacks read and store a
 * local value.
 */
#include "widgets/fader_scroll.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include "shell/fader.h"

namespace {

TEST(FaderScrollBarTest, RangeAndPositionPutTheThumbAtMaxMinusValue) {
  QScrollBar bar(Qt::Vertical);
  SetFaderRange(&bar, 100, 95);
  EXPECT_EQ(bar.maximum(), 100);
  EXPECT_EQ(bar.sliderPosition(), 5);
  // Page up from 95 does not fit: value and thumb stay.
  EXPECT_EQ(HandleFaderScroll(SB_PAGEUP, 0, &bar, 100, 95), 95);
  EXPECT_EQ(bar.sliderPosition(), 5);
  EXPECT_EQ(HandleFaderScroll(SB_BOTTOM, 0, &bar, 100, 95), 0);
  EXPECT_EQ(bar.sliderPosition(), 100);
  // The value passed in is now 0, where the bottom step left it.
  EXPECT_EQ(HandleFaderScroll(SB_ENDSCROLL, 0, &bar, 100, 0), 0);
  EXPECT_EQ(bar.sliderPosition(), 100);
}

TEST(FaderScrollBarTest, TheBarsOwnActionsFollowTheFaderRules) {
  QScrollBar bar(Qt::Vertical);
  int value = 95;
  SetFaderRange(&bar, 100, value);
  ConnectFader(&bar, [] { return 100; }, [&] { return value; }, [&](int v) { value = v; });
  const struct {
    QAbstractSlider::SliderAction action;
    int value, thumb;
  } steps[] = {
      {QAbstractSlider::SliderPageStepSub, 95, 5},   // page up does not fit
      {QAbstractSlider::SliderSingleStepSub, 96, 4},  // line up
      {QAbstractSlider::SliderPageStepAdd, 86, 14},   // page down
      {QAbstractSlider::SliderSingleStepAdd, 85, 15},
      {QAbstractSlider::SliderToMinimum, 100, 0},     // top
      {QAbstractSlider::SliderSingleStepSub, 100, 0},  // line up at max
      {QAbstractSlider::SliderToMaximum, 0, 100},     // bottom
      {QAbstractSlider::SliderPageStepAdd, 0, 100},
  };
  // The rows build on each other: 96 less a page of 10 gives 86, thumb 100 - 86 = 14.
  for (const auto& s : steps) {
    bar.triggerAction(s.action);
    EXPECT_EQ(value, s.value) << s.action;
    EXPECT_EQ(bar.sliderPosition(), s.thumb) << s.action;
  }
}

}  // namespace
