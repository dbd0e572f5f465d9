#pragma once
// The views' run-time state in one record: the painter the window library
// installs and the height of the video strip. The names the views use stay
// (VideoStripHeight is a reference into it). ui thread.
#include <cstdint>

class ViewPainter;

struct ViewState {
  ViewPainter* painter = nullptr;
  int32_t videoStripHeight = 50;
};
extern ViewState TheViewState;

// Puts every field back as the program starts and ends a scroll-bar drag
// that is under way. Registered with ResetAllState.
void ResetViewState();
