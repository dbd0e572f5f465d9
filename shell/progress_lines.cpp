/*
 * Scales positions linearly to pixel columns and picks the columns to invert between two steps.
 * Both mappings end in ClampToPane, which keeps results in the drawable range.
 */
#include "shell/progress_lines.h"

#include <algorithm>

namespace {

int ClampToPane(int64_t x, const PaneRect& pane) {
  const int64_t lo = pane.left + 1;
  // In a pane under three pixels wide, right - 2 lies below left + 1; std::clamp needs hi no lower
  // than lo.
  const int64_t hi = std::max<int64_t>(lo, pane.right - 2);
  return static_cast<int>(std::clamp(x, lo, hi));
}

}  // namespace

ColumnSpan ProgressColumns(int progressX, int x) {
  if (x == progressX) return {};
  // From 10 to 14 gives 11..14; from 10 back to 8 gives column 8 alone.
  if (x - progressX >= 2) return {progressX + 1, x};
  return {x, x};
}

int ProgressColumnForPosition(int64_t start, int64_t end, int64_t position, const PaneRect& pane) {
  int64_t range = end - start;
  if (range == 0) range = 1;
  const int64_t width = static_cast<int64_t>(pane.right) - pane.left - 2;
  // Positions and widths both fit 32 bits, so the product fits 64 bits.
  const int64_t offset = (position - start) * width / range;
  // With a pane 0..102 and a run 0..200, position 50 gives 0 + 1 + 25 = 26; position 200 gives
  // 101, held to 100.
  return ClampToPane(pane.left + 1 + offset, pane);
}

std::optional<int> PointerProgressColumn(int64_t start, int64_t end, int64_t position,
                                         const PaneRect& pane) {
  const int64_t span = end - start;
  const int64_t width = static_cast<int64_t>(pane.right) - pane.left - 2;
  if (span == 0 || width <= 0) return std::nullopt;
  const double samplesPerPixel = static_cast<double>(span) / static_cast<double>(width);
  // A backward span works because both signs cancel: from 200 to 0 over 100 pixels, position 150
  // gives -50 / -2 = 25 pixels.
  const double x = static_cast<double>(position - start) / samplesPerPixel + pane.left + 1;
  // Positions outside the span (a pointer overrunning its range) stay on the pane.
  const double lo = pane.left + 1;
  const double hi = std::max<double>(lo, pane.right - 2);
  // Clamped as a double first, since converting one beyond the int64_t range is undefined.
  return ClampToPane(static_cast<int64_t>(std::clamp(x, lo, hi)), pane);
}
