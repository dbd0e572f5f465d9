/*
 * Checks how a scroll code, the thumb position and the old value give a fader's new value and
 * thumb, where the thumb is the maximum less the value because position 0 is at the top.
 */
#include "shell/fader.h"

#include <gtest/gtest.h>

namespace {

TEST(FaderScrollTest, EachCodeMovesValueAndThumbUpsideDown) {
  // A page is 10: from 90 it reaches 100, but from 95 it would be 105, so 95 stays with the thumb
  // at 5. A thumb of -1 means there is no new position to set.
  const struct {
    int code, position, max, value;
    FaderStep want;
  } cases[] = {
      {SB_THUMBTRACK, 0, 100, 40, {100, 0}},
      {SB_THUMBPOSITION, 100, 100, 40, {0, 100}},
      {SB_THUMBTRACK, 30, 100, 40, {70, 30}},
      {SB_LINEUP, 0, 100, 40, {41, 59}},
      {SB_LINEUP, 0, 100, 100, {100, 0}},  // at max: unchanged, thumb set again
      {SB_LINEDOWN, 0, 100, 40, {39, 61}},
      {SB_LINEDOWN, 0, 100, 0, {0, 100}},
      {SB_PAGEUP, 0, 100, 90, {100, 0}},
      {SB_PAGEUP, 0, 100, 95, {95, 5}},  // a page that does not fit stays
      {SB_PAGEDOWN, 0, 100, 10, {0, 100}},
      {SB_PAGEDOWN, 0, 100, 3, {3, 97}},
      {SB_TOP, 0, 100, 3, {100, 0}},
      {SB_BOTTOM, 0, 100, 97, {0, 100}},
      {SB_ENDSCROLL, 12, 100, 40, {40, -1}},  // after a drag: nothing moves
  };
  for (const auto& c : cases) {
    const FaderStep got = FaderScroll(c.code, c.position, c.max, c.value);
    EXPECT_EQ(got.value, c.want.value) << c.code << " " << c.value;
    EXPECT_EQ(got.thumb, c.want.thumb) << c.code << " " << c.value;
  }
}

}  // namespace
