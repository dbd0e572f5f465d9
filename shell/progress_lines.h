#pragma once
// The arithmetic of the progress lines drawn into status pane 0: which pixel
// column a position maps to, and which columns a step from the last drawn
// column inverts. The drawing itself is the status bar's. ui thread.
#include <cstdint>
#include <optional>

// A pane's rectangle in the status bar's coordinates (right and bottom
// exclusive, as the status bar reports them).
struct PaneRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Columns first..last (inclusive) to invert; empty when first > last.
struct ColumnSpan {
  int first = 0;
  int last = -1;
  bool Empty() const { return first > last; }
  int Count() const { return Empty() ? 0 : last - first + 1; }
};

// The columns a step from progressX to x draws: nothing for the same column,
// every column after progressX up to x for a step of two or more (so the
// lines form a solid bar), the column x alone otherwise (one step, or back).
ColumnSpan ProgressColumns(int progressX, int x);

// The column of a position in a run from start to end (a run of 0 counts as
// 1), computed in 64 bits and kept inside the pane's drawable columns
// left + 1 .. right - 2.
int ProgressColumnForPosition(int64_t start, int64_t end, int64_t position, const PaneRect& pane);

// The column of a sample pointer's position within its progress span
// start..end (end below start for a pointer running backwards). Nothing for
// a span or a pane width of 0. Kept inside left + 1 .. right - 2.
std::optional<int> PointerProgressColumn(int64_t start, int64_t end, int64_t position,
                                         const PaneRect& pane);
