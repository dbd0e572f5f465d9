/*
 * Maps gains to pixel rows and back for both draw modes, builds the grid with its labels, and
 * reduces an impulse to one peak per block. The axes start from fixed rows and derive the dB text
 * through the inverse mapping, so a change to the scale in one direction must be made in the other
 * too. Nothing is kept between calls.
 */
#include "effects/room_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "effects/block_convolution.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace {

constexpr int kLineStep = 24;  // 192 pixels of gain over the 8 lines

std::string Format(const char* format, double v) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}
std::string FormatInt(const char* format, int v) {
  char text[24];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The gain a row stands for: the inverse of RoomGraphY.
double GainOfRow(int y, int drawMode) {
  if (drawMode == 2) return (std::pow(10.0, (283.0 - y) / 38.0) - 1.0) / 2.5e7;
  return (193.0 - y) / 192.0;
}

}  // namespace

// The negated test also catches NaN, which lands on row 0 like a value above the plot. In log mode
// the 1 added inside the logarithm keeps a gain of 0 finite: it gives 283, held to row 199.
int RoomGraphY(double g, int drawMode) {
  const double y = drawMode == 2 ? 283.0 - 38.0 * std::log10(std::max(g, 0.0) * 2.5e7 + 1.0) : 193.0 - 192.0 * g;
  if (!(y > 0.0)) return 0;
  return std::min(static_cast<int>(y), kRoomGraphHeight - 1);
}

RoomGraphAxes RoomGraphAxesFor(int32_t used, int32_t rate, int drawMode) {
  RoomGraphAxes a;
  for (int i = 0; i < kRoomGraphLines; ++i) {
    const int y = 1 + kLineStep * i;
    a.rows.push_back(y);
    const double g = GainOfRow(y, drawMode);
    // Row 97 in linear mode stands for gain 0.5: 20 log10(16384) is 84.3, less 90 gives -5.7, and
    // the cast cuts it to -5.
    const double db = 20.0 * std::log10(g * 32768.0) - (drawMode == 2 ? 91.0 : 90.0);
    int value = static_cast<int>(db);
    if (drawMode == 2 && i == kRoomGraphLines - 1) value = -80;
    // "%.d" writes nothing for 0: the top line carries its own "0".
    a.dbLabels.push_back(i == 0 ? "0" : FormatInt(value > -100 ? "%.d" : "%d", value));
  }
  const double seconds = rate > 0 ? static_cast<double>(used) / rate : 0.0;
  for (int j = 0; j <= kRoomGraphLines; ++j) {
    a.columns.push_back(j * kRoomGraphWidth / kRoomGraphLines);
    const double t = seconds * j / kRoomGraphLines;
    a.timeLabels.push_back(j == kRoomGraphLines ? "s" : t >= 1000.0 ? FormatInt("%d", static_cast<int>(t))
                                                                      : Format("%#.2f", t));
  }
  return a;
}

std::vector<double> RoomImpulsePeaks(ProjektInfo* impulse, int32_t used, int blocks) {
  SampleInfo* t = impulse ? GetTrack(impulse, 0) : nullptr;
  if (!t || blocks <= 0) return {};
  const int ch = std::max(t->si_Channels, 1);
  used = std::min(used, t->si_Length / ch);
  if (used <= 0) return {};
  std::vector<double> peaks(static_cast<size_t>(blocks), 0.0);
  for (int c = 0; c < ch; ++c) {
    const std::vector<double> v = effects::ReadImpulse({t, ch, c}, used);
    if (v.empty()) return {};
    for (int k = 0; k < blocks; ++k) {
      // Widened to 64 bits because the product can pass 32. With 1000 frames and 2048 blocks,
      // block 2047 covers just frame 999.
      const int64_t from = static_cast<int64_t>(used) * k / blocks;
      // A block shorter than one frame looks at the frame it starts in.
      const int64_t to = std::max(from + 1, static_cast<int64_t>(used) * (k + 1) / blocks);
      double m = 0.0;
      for (int64_t i = from; i < to; ++i) m = std::max(m, std::abs(v[static_cast<size_t>(i)]));
      peaks[static_cast<size_t>(k)] = std::max(peaks[static_cast<size_t>(k)], m / 32768.0);
    }
  }
  return peaks;
}
