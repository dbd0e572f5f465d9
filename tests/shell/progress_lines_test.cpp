#include "shell/progress_lines.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const PaneRect kPane{10, 2, 110, 20};  // drawable columns 11..108, width 98

TEST(ProgressColumns, StepRules) {
  struct Case {
    int from, to, first, last;
  } cases[] = {
      {20, 20, 0, -1},  // same column: nothing
      {20, 21, 21, 21}, // one column on
      {20, 25, 21, 25}, // every column in between
      {20, 15, 15, 15}, // backwards: the new column only
  };
  for (const Case& c : cases) {
    ColumnSpan s = ProgressColumns(c.from, c.to);
    EXPECT_EQ(s.first, c.first) << c.from << "->" << c.to;
    EXPECT_EQ(s.last, c.last) << c.from << "->" << c.to;
  }
  EXPECT_TRUE(ProgressColumns(7, 7).Empty());
}

TEST(ProgressColumnForPosition, MapsAndClamps) {
  EXPECT_EQ(ProgressColumnForPosition(0, 98, 0, kPane), 11);
  EXPECT_EQ(ProgressColumnForPosition(0, 98, 49, kPane), 60);
  // Beyond the end stops at right - 2; before the start at left + 1.
  EXPECT_EQ(ProgressColumnForPosition(0, 98, 500, kPane), 108);
  EXPECT_EQ(ProgressColumnForPosition(100, 200, 0, kPane), 11);
  // A run of 0 divides by 1.
  EXPECT_EQ(ProgressColumnForPosition(5, 5, 5, kPane), 11);
  EXPECT_EQ(ProgressColumnForPosition(5, 5, 6, kPane), 108);
}

TEST(ProgressColumnForPosition, LargeRunsDoNotOverflow) {
  const int64_t end = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(ProgressColumnForPosition(0, end, end / 2, kPane), 11 + 48);
  EXPECT_EQ(ProgressColumnForPosition(0, end, end, kPane), 108);
}

TEST(PointerProgressColumn, ForwardBackwardAndDegenerate) {
  // A span equal to the width advances one column per sample.
  EXPECT_EQ(*PointerProgressColumn(0, 98, 0, kPane), 11);
  EXPECT_EQ(*PointerProgressColumn(0, 98, 1, kPane), 12);
  EXPECT_EQ(*PointerProgressColumn(0, 98, 97, kPane), 108);
  // Running towards the start: span negative, position walks down.
  EXPECT_EQ(*PointerProgressColumn(980, 0, 490, kPane), 11 + 49);
  // Zero span or zero width draws nothing.
  EXPECT_FALSE(PointerProgressColumn(50, 50, 50, kPane).has_value());
  EXPECT_FALSE(PointerProgressColumn(0, 100, 50, PaneRect{10, 2, 12, 20}).has_value());
  // Overrun stays on the pane.
  EXPECT_EQ(*PointerProgressColumn(0, 98, 100000, kPane), 108);
}

}  // namespace
