/*
 * Fills a log window with fifty lines and checks that the vertical scroll bar, the clear action
 * and the window's visibility follow the content. One window runs through the whole sequence, so
 * each check relies on the state left by the steps before it.
 */
#include "shell/ui/results_window.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/services/cd_messages.h"

namespace {

TEST(ResultsWindowTest, FiftyLinesScrollClearGreysAndCloseOnlyHides) {
  QWidget parent;
  CResult w(&parent);
  EXPECT_FALSE(w.isVisible());  // hidden until the job shows it
  EXPECT_FALSE(w.ClearAction()->isEnabled());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  for (int i = 0; i < 50; ++i) w.AddLine(QString("Track %1 written").arg(i));
  QScrollBar* v = w.VerticalBar();
  ASSERT_TRUE(v->isEnabled());
  // The range is what does not fit: the content less the visible height.
  EXPECT_GT(v->maximum(), 0);
  EXPECT_EQ(v->maximum() + v->pageStep(), w.Log().ContentHeight());
  v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // The offset is the slider position negated: a single step of one line height moves the content
  // up by the height of its first line.
  EXPECT_EQ(w.Log().OffsetY(), -w.Log().Lines()[0].height);
  EXPECT_EQ(v->sliderPosition(), w.Log().Lines()[0].height);
  v->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(v->sliderPosition(), v->maximum());
  v->triggerAction(QAbstractSlider::SliderPageStepAdd);  // clamped at the end
  EXPECT_EQ(-w.Log().OffsetY(), v->maximum());
  EXPECT_TRUE(w.ClearAction()->isEnabled());
  w.ClearAction()->trigger();
  EXPECT_TRUE(w.Log().Empty());
  EXPECT_FALSE(v->isEnabled());
  EXPECT_FALSE(w.ClearAction()->isEnabled());
  w.close();
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
