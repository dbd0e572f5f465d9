#pragma once
// Faders on a vertical QScrollBar (see shell/fader.h): the value grows as the
// thumb moves up. A dialog keeps the value and its maximum, connects the bar
// with ConnectFader and stores what its callback is given. ui thread.
#include <functional>

class QScrollBar;

// Range 0..max without a repaint, then the thumb at max - value.
void SetFaderRange(QScrollBar* bar, int max, int value);
// The thumb at max - value.
void SetFaderPos(QScrollBar* bar, int max, int value);
// One scroll notification (FaderScrollCode) of the bar: moves the thumb and
// gives the new value.
int HandleFaderScroll(int code, int position, QScrollBar* bar, int max, int value);
// The scroll code of one of the bar's QAbstractSlider actions; -1 for none.
int FaderScrollCodeOf(int sliderAction);
// Routes the bar's user actions through HandleFaderScroll: value() gives the
// dialog's current value, changed() receives the new one. The thumb is set
// by the rules, not by the bar's own step.
void ConnectFader(QScrollBar* bar, std::function<int()> max, std::function<int()> value,
                  std::function<void(int)> changed);
