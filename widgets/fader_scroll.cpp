#include "widgets/fader_scroll.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include "shell/fader.h"

void SetFaderRange(QScrollBar* bar, int max, int value) {
  bar->setUpdatesEnabled(false);
  bar->setRange(0, max);
  bar->setUpdatesEnabled(true);
  SetFaderPos(bar, max, value);
}

void SetFaderPos(QScrollBar* bar, int max, int value) {
  const QSignalBlocker quiet(bar);
  bar->setSliderPosition(max - value);
  bar->setValue(max - value);
  bar->update();
}

int HandleFaderScroll(int code, int position, QScrollBar* bar, int max, int value) {
  const FaderStep step = FaderScroll(code, position, max, value);
  if (step.thumb >= 0) SetFaderPos(bar, max, max - step.thumb);
  return step.value;
}

int FaderScrollCodeOf(int sliderAction) {
  // The bar is upside down: its "sub" direction is up, towards a larger value.
  switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return -1;
  }
}

void ConnectFader(QScrollBar* bar, std::function<int()> max, std::function<int()> value,
                  std::function<void(int)> changed) {
  // actionTriggered comes before the bar applies its own step; the position
  // the rules choose replaces it (setSliderPosition), so a page step that
  // does not fit leaves the thumb where it was.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                   [bar, max, value, changed](int action) {
                     const int code = FaderScrollCodeOf(action);
                     if (code < 0) return;
                     const int m = max();
                     const FaderStep step = FaderScroll(code, bar->sliderPosition(), m, value());
                     if (step.thumb >= 0) bar->setSliderPosition(step.thumb);
                     changed(step.value);
                   });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, max, value, changed] {
    changed(HandleFaderScroll(SB_THUMBPOSITION, bar->sliderPosition(), bar, max(), value()));
  });
}
