#include "shell/time_display_cells.h"

#include <cstring>

void TimeDisplayCells::Forget() { std::memset(drawn_, 0, sizeof drawn_); }

std::vector<int> TimeDisplayCells::Show(const std::string& text, bool force, bool* clearAll) {
  // From 100 hours on a position has 12 characters: the last 11 show, so no
  // cell lies left of the window.
  const std::string shown = text.size() > kTimeCells ? text.substr(text.size() - kTimeCells) : text;
  const int n = static_cast<int>(shown.size());
  const int start = kTimeCells - n;
  *clearAll = start > startCell_ && !force;
  if (*clearAll) Forget();
  std::vector<int> cells;
  for (int i = 0; i < n; ++i) {
    const int cell = start + i;
    if (shown[i] != drawn_[cell] || force) {
      drawn_[cell] = shown[i];
      cells.push_back(cell);
    }
  }
  startCell_ = start;
  return cells;
}
