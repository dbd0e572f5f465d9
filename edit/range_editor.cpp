#include "edit/range_editor.h"

#include <algorithm>

#include "edit/time_text.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "platform/ui/messages.h"
#include "view/formats.h"

edit::RangeEditor::RangeEditor(ProjektInfo* p)
    : projekt_(p), start_(p->pi_RangeInfo.ri_Left), end_(p->pi_RangeInfo.ri_Right) {
  for (int row = 0; row < 3; ++row) Fill(row);
}

void edit::RangeEditor::Fill(int row) {
  const int64_t v = row == kRangeStart ? start_ : row == kRangeEnd ? end_ : int64_t{end_} - start_;
  auto& t = texts_[row];
  t[kUnitSamples] = FormatGroupedNumber(v);
  t[kUnitMs] = FormatMilliseconds(projekt_, v);
  t[kUnitSmpte] = FormatSMPTE(projekt_, v);
  t[kUnitBars] = FormatBarsBeats(projekt_, v, row == kRangeLength ? 1 : 0);
}

int32_t edit::RangeEditor::Read(int row, int unit, const std::string& text) const {
  switch (unit) {
    case kUnitSamples: return DigitTextToLong(text);
    case kUnitMs: return MsTextToSamples(projekt_, text);
    case kUnitSmpte: return SmpteTextToSamples(projekt_, text);
    default: return BarsTextToSamples(projekt_, text, row == kRangeLength ? 1 : 0);
  }
}

void edit::RangeEditor::FieldDone(int row, int unit, const std::string& typed) {
  if (row < 0 || row > 2 || unit < 0 || unit > 3) return;
  const std::string text = typed.substr(0, kRangeFieldChars);
  // A field left as it was shown changes nothing: read back in a coarser
  // unit (a SMPTE frame, a tick) it would move the edge just by being passed.
  if (text == texts_[row][unit]) return;
  const int64_t value = Read(row, unit, text);
  RangeInfo& r = projekt_->pi_RangeInfo;
  // An end before the start (or a start behind the end) is a slip of the
  // user's: taken as the other edge it would leave an empty range that a
  // later Delete or Cut does not expect. The range stays as it was.
  if ((row == kRangeEnd && value < r.ri_Left) || (row == kRangeStart && value > r.ri_Right)) {
    const bool end = row == kRangeEnd;
    MessageBoxText(std::string(end ? "The range end " : "The range start ") + FormatGroupedNumber(value) +
                   (end ? " lies before the range start " : " lies behind the range end ") +
                   FormatGroupedNumber(end ? r.ri_Left : r.ri_Right) +
                   ".\nThe range is left as it was.");
    Fill(row);
    return;
  }
  const int64_t size = std::max<int32_t>(projekt_->pi_Size, 0);
  RangeInfo next = r;
  if (row == kRangeStart) {
    start_ = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(value, r.ri_Right)));
    next.ri_Left = start_;
  } else if (row == kRangeEnd) {
    end_ = static_cast<int32_t>(std::min(std::max<int64_t>(value, r.ri_Left), std::max<int64_t>(size, r.ri_Left)));
    next.ri_Right = end_;
  } else {
    end_ = static_cast<int32_t>(std::min(int64_t{r.ri_Left} + value, std::max<int64_t>(size, r.ri_Left)));
    next.ri_Right = end_;
  }
  // The old selection inverted away, the new one inverted in.
  DrawRangeAllSections(projekt_, &r);
  r = next;
  DrawRangeAllSections(projekt_, &r);
  ShowRangeText(projekt_, 0);
  Fill(row == kRangeStart ? kRangeStart : kRangeEnd);
  Fill(kRangeLength);
}
