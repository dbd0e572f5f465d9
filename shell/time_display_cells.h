#pragma once
// The time display's 11 character cells: which cells a new text needs drawn.
// The text sits right-aligned, its last character in cell 10; a cell is drawn
// only when its character changed, and a text that got shorter clears the
// window once first. Free of any window toolkit. ui thread.
#include <string>
#include <vector>

constexpr int kTimeCells = 11;

class TimeDisplayCells {
 public:
  // Nothing drawn (after an expose, a resize or a clear).
  void Forget();
  // The cells to draw for text (force draws every cell of it); clearAll is
  // set when the window must be cleared first. A text longer than the cells
  // keeps its last 11 characters.
  std::vector<int> Show(const std::string& text, bool force, bool* clearAll);
  char Drawn(int cell) const { return drawn_[cell]; }
  int StartCell() const { return startCell_; }
  // x of cell k in a client area of the given width.
  static int CellX(int cell, int clientWidth) { return cell * (clientWidth / kTimeCells); }

 private:
  char drawn_[kTimeCells] = {};
  int startCell_ = kTimeCells;
};
