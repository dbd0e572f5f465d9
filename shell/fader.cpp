/*
 * Works out the new value first and derives the thumb from it as max - value, so both stay in
 * step.
 */
#include "shell/fader.h"

FaderStep FaderScroll(int code, int position, int max, int value) {
  switch (code) {
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // With max 100, position 30 gives value 70; position is not clamped here.
      return {max - position, position};
    case SB_LINEUP:
      if (value < max) ++value;
      break;
    case SB_LINEDOWN:
      if (value > 0) --value;
      break;
    case SB_PAGEUP:
      if (value + 10 <= max) value += 10;
      break;
    case SB_PAGEDOWN:
      if (value >= 10) value -= 10;
      break;
    case SB_TOP:
      value = max;
      break;
    case SB_BOTTOM:
      value = 0;
      break;
    default:
      return {value, -1};
  }
  return {value, max - value};
}
