#pragma once
// The geometry of a project window from its client size: display areas,
// track rows (the sections' x, y, width and height), the section scroll bars
// and the video strip. In a vertical window the rectangle is transposed
// first, so every result is in section coordinates (x along time). ui thread.
#include <cstdint>

struct ProjektInfo;

struct ViewRect {
  int32_t left, top, right, bottom;
  bool operator==(const ViewRect&) const = default;
};

struct ViewLayout {
  ViewRect working;     // R after the margins
  ViewRect areas[3];    // display areas A1..A3 (unused ones empty)
  ViewRect videoStrip;  // frame strip V1 (empty when there is none)
  ViewRect pictures[2]; // picture areas P1, P2 of a VIP with headers
  int rowsLaidOut;      // 0 when the layout stopped before the track rows
};

// Pixels of the video frame strip (25, 50, 100 or 200).
extern int32_t& VideoStripHeight;

// Computes the layout and writes the sections' geometry and pi_SectionBars.
// 0 without a project or tracks. Every section is at least one pixel wide and
// high, so a narrow or minimised window never yields a width a later step
// divides by.
int LayoutProjektWindow(ProjektInfo* projekt, int32_t clientWidth, int32_t clientHeight,
                        ViewLayout* out);
