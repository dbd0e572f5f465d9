#pragma once
// Faders: vertical scroll bars used upside down, so the value grows as the
// thumb moves up. The caller keeps the value (0..max); the thumb sits at
// max - value. These are the rules of one scroll notification, free of any
// window toolkit (widgets/fader_scroll.h applies them to a scroll bar).

// The scroll codes of a vertical scroll notification.
enum FaderScrollCode {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

struct FaderStep {
  int value;  // the new value
  int thumb;  // where the thumb goes; -1 leaves it where it is
};

// One notification: a line step moves by 1, a page step by 10 only when the
// whole step fits (else the value stays), top and bottom go to max and 0, the
// thumb codes take max - position; any other code changes nothing.
FaderStep FaderScroll(int code, int position, int max, int value);
