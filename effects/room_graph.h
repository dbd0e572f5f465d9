#pragma once
// The room simulation's graph ("Impulse Response Envelope" of dialog 1560)
// without a window: where a gain lies in the plot, the lines' dB and time
// labels, and the impulse's own block peaks that are drawn under the
// envelope. The plot is 400 by 200 pixels; y counts from its top. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

constexpr int kRoomGraphWidth = 400;
constexpr int kRoomGraphHeight = 200;
constexpr int kRoomGraphPoints = 2048;  // envelope points and peak blocks
constexpr int kRoomGraphLines = 8;      // horizontal lines and time divisions

// The row of gain g (1.0 the impulse's full scale): 193 - 192 g in "dB lin"
// (draw mode 1), 283 - 38 log10(g 2.5e7 + 1) in "dB log" (2); held inside
// the plot.
int RoomGraphY(double g, int drawMode);

struct RoomGraphAxes {
  std::vector<int> rows;                // the horizontal lines, top first
  std::vector<std::string> dbLabels;    // one per row: "0" at the top
  std::vector<int> columns;             // the vertical lines, left first
  std::vector<std::string> timeLabels;  // one per column, seconds; "s" at the last
};
// The lines for a used impulse length of `used` frames at `rate` Hz.
RoomGraphAxes RoomGraphAxesFor(int32_t used, int32_t rate, int drawMode);

// The largest magnitude of each of `blocks` blocks the first `used` frames
// of the impulse's first track are divided into (every channel), over
// 32768, in 16-bit units whatever the track's width. Empty without data.
std::vector<double> RoomImpulsePeaks(ProjektInfo* impulse, int32_t used, int blocks = kRoomGraphPoints);
