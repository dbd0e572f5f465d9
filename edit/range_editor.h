#pragma once
// The rules of the Range Editor (Range > Range Editor...), without a window:
// the selection's start, length and end in samples, milliseconds, SMPTE and
// bars at once; each field edited is read in its unit when it loses the focus
// and changes the selection at once. OK and Cancel only close the window:
// every change is already made. ui thread.
#include <array>
#include <cstdint>
#include <string>

struct ProjektInfo;

namespace edit {

// Rows and columns of the twelve fields.
enum RangeRow : int { kRangeStart = 0, kRangeLength = 1, kRangeEnd = 2 };
enum RangeUnit : int { kUnitSamples = 0, kUnitMs = 1, kUnitSmpte = 2, kUnitBars = 3 };
// A field holds at most this many characters.
constexpr int kRangeFieldChars = 19;

class RangeEditor {
 public:
  // Opens on the project's selection.
  explicit RangeEditor(ProjektInfo* projekt);

  int32_t Start() const { return start_; }
  int32_t Length() const { return end_ - start_; }
  int32_t End() const { return end_; }
  // The text a field shows.
  const std::string& Text(int row, int unit) const { return texts_[row][unit]; }

  // A field lost the focus holding text (cut to kRangeFieldChars); unless it
  // is the text the field shows, the value in its unit is applied to the
  // selection (a start not below 0; an end at most the project length; a
  // length ending at most at the project length), redrawn and shown, and the
  // changed rows are written again in every unit. An end before the start or
  // a start behind the end is refused with a message and the field shows
  // its edge again.
  void FieldDone(int row, int unit, const std::string& text);

 private:
  void Fill(int row);
  int32_t Read(int row, int unit, const std::string& text) const;

  ProjektInfo* projekt_;
  int32_t start_;
  int32_t end_;
  std::array<std::array<std::string, 4>, 3> texts_;
};

}  // namespace edit
