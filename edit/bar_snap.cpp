/*
 * Carries typed bar, tempo and snap settings into the project and back. The bar fields are applied
 * in one go or not at all. SnapDefinition instead writes the grid (samples per beat and offset)
 * into the project while the dialog is used, and holds back only the chosen mode, which Close
 * stores. SnapOn and SnapOff both end in Close.
 */
#include "edit/bar_snap.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/services/views.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "platform/sys/number_text.h"

namespace {

constexpr size_t kFieldChars = 32;
constexpr size_t kShortFieldChars = 9;

bool Blank(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  return *s == '\0';
}

// A whole field that holds an integer (spaces around it allowed).
std::optional<int64_t> ParseInteger(const std::string& text) {
  const std::string t = text.substr(0, kFieldChars);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  // Refuses a field without digits, with text after the number or with a value beyond 64 bits: "12
  // " gives 12, "12a" gives nothing.
  if (end == t.c_str() || !Blank(end) || errno == ERANGE) return std::nullopt;
  return v;
}

std::optional<double> ParseNumber(const std::string& text) {
  return ReadTypedDecimal(text.substr(0, kFieldChars));
}

// What the leading characters of a short field say (nothing readable: 0).
double LeadingNumber(const std::string& text) {
  return ReadLeadingDecimal(text.substr(0, kShortFieldChars)).value_or(0.0);
}
int64_t LeadingInteger(const std::string& text) {
  // atoll stops at the first character that does not fit: "4 beats" gives 4, "x" gives 0.
  return std::atoll(text.substr(0, kShortFieldChars).c_str());
}

// Up to 15 significant digits, without trailing zeros: 120.0 becomes "120".
std::string FormatG15(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", 15, v);
  return buf;
}

int32_t SelectionLength(const ProjektInfo* p) {
  return p->pi_RangeInfo.ri_Right - p->pi_RangeInfo.ri_Left;
}

}  // namespace

std::string PromptIntegerBetween(int64_t low, int64_t high) {
  return FillText("Please enter an integer between %d and %d.", {low, high});
}

BarFields BarFieldsOf(const ProjektInfo* p) {
  return {std::to_string(p->pi_BarNumerator), std::to_string(p->pi_BarDenominator), FormatG15(p->pi_Tempo),
          std::to_string(p->pi_TicksPerBeat)};
}

// Returns the first field refused with its prompt, or nullopt on success. The project is written
// only after the last check, so a refusal leaves it untouched.
std::optional<FieldPrompt> ApplyBarFields(ProjektInfo* p, const BarFields& f) {
  const struct {
    int field;
    const std::string* text;
  } ints[] = {{kBarNumeratorField, &f.numerator}, {kBarDenominatorField, &f.denominator}, {kBarPpqField, &f.ppq}};
  int32_t values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto v = ParseInteger(*ints[i].text);
    if (!v) return FieldPrompt{ints[i].field, kPromptInteger};
    // The bar arithmetic divides by them: none may be below 1.
    if (*v < 1 || *v > INT32_MAX) return FieldPrompt{ints[i].field, PromptIntegerBetween(1, INT32_MAX)};
    values[i] = static_cast<int32_t>(*v);
  }
  const auto bpm = ParseNumber(f.bpm);
  if (!bpm) return FieldPrompt{kBarBpmField, kPromptNumber};
  // Written as a negated comparison so that NaN is refused too.
  if (!(*bpm > 0)) return FieldPrompt{kBarBpmField, "Please enter a number greater than 0."};
  p->pi_BarNumerator = values[0];
  p->pi_BarDenominator = values[1];
  p->pi_TicksPerBeat = values[2];
  p->pi_Tempo = *bpm;
  return std::nullopt;
}

// The radio index is the snap mode minus one: mode 3 gives radio 2, and Close adds the one back. A
// mode outside 1 to 4 selects radio 0.
SnapDefinition::SnapDefinition(ProjektInfo* p) : projekt_(p) {
  radio_ = (p->pi_SnapMode >= 1 && p->pi_SnapMode <= 4) ? p->pi_SnapMode - 1 : 0;
  lastBpm_ = p->pi_Tempo;
}

bool SnapDefinition::GetRangeEnabled() const { return SelectionLength(projekt_) != 0; }
bool SnapDefinition::GridModesEnabled() const { return projekt_->pi_SamplesPerBeat != 0; }
bool SnapDefinition::ObjectEnabled() const { return projekt_->pi_Kind == PROJEKT_VIRTUAL; }

void SnapDefinition::ChooseRange() {
  if (projekt_->pi_SamplesPerBeat != 0) {
    radio_ = 1;
    return;
  }
  MessageBoxId(61299, MB_OK);
  radio_ = 0;
}

int SnapDefinition::GetRangeGrid() {
  const int32_t length = SelectionLength(projekt_);
  if (length == 0) return MsgNoRangeMarked();
  projekt_->pi_SamplesPerBeat = static_cast<double>(length);
  // The offset lays a grid line on the range's left edge. A range from 1000 to 1400 gives a beat
  // of 400 and an offset of 200, so lines fall on 200, 600, 1000 and 1400.
  projekt_->pi_GridOffset = projekt_->pi_RangeInfo.ri_Left % length;
  return 1;
}

void SnapDefinition::BpmChanged(const std::string& text) {
  const double bpm = LeadingNumber(text);
  if (!(bpm > 1.0) || !std::isfinite(bpm)) return;  // the dialog keeps its last accepted BPM
  // At a rate of 48000 and 120 BPM a beat is 24000 samples long.
  projekt_->pi_SamplesPerBeat = projekt_->pi_Rate * 60.0 / bpm;
  projekt_->pi_GridOffset = 0;
  projekt_->pi_Tempo = bpm;
  lastBpm_ = bpm;
}

void SnapDefinition::ChooseFixedBar(const std::string& bpmText) {
  BpmChanged(bpmText);
  radio_ = 2;
}

std::optional<std::string> SnapDefinition::GetFreeBarRange(const std::string& beatsText) {
  const int32_t length = SelectionLength(projekt_);
  if (length == 0) {
    MsgNoRangeMarked();
    return std::nullopt;
  }
  const int64_t beats = LeadingInteger(beatsText);
  // A beat count below 1 gives no beat length to divide by.
  if (beats < 1) {
    MessageBoxText(PromptIntegerBetween(1, 32));
    return std::nullopt;
  }
  // With 96000 samples marked and 4 beats, a beat is 24000 samples, which at a rate of 48000 makes
  // 120 BPM.
  const double beat = static_cast<double>(length) / static_cast<double>(beats);
  projekt_->pi_Tempo = projekt_->pi_Rate * 60.0 / beat;
  char text[64];
  std::snprintf(text, sizeof text, "%f", projekt_->pi_Tempo);
  BpmChanged(text);
  const int32_t start = projekt_->pi_RangeInfo.ri_Left;
  // Has to follow BpmChanged, which sets the offset to 0. For a start of 100000 and a beat of
  // 24000, four whole beats fit before it and the offset is 4000.
  projekt_->pi_GridOffset = start - static_cast<int32_t>(beat * std::trunc(start / beat));
  return std::string(text);
}

// The beat count is only checked here, not stored. A prompt is returned before anything is
// changed, so the dialog can stay open on the named field.
std::optional<FieldPrompt> SnapDefinition::SnapOn(const std::string& beatsText, const std::string& bpmText) {
  const auto beats = ParseInteger(beatsText);
  if (!beats) return FieldPrompt{kSnapBeatsField, kPromptInteger};
  if (*beats < 1 || *beats > 32) return FieldPrompt{kSnapBeatsField, PromptIntegerBetween(1, 32)};
  const auto bpm = ParseNumber(bpmText);
  if (!bpm) return FieldPrompt{kSnapBpmField, kPromptNumber};
  projekt_->pi_SnapOn = 1;
  projekt_->pi_Tempo = *bpm;
  Close();
  return std::nullopt;
}

void SnapDefinition::SnapOff() {
  projekt_->pi_SnapOn = 0;
  // lastBpm_ is the tempo found at construction or the last one BpmChanged accepted, so text typed
  // but not accepted has no effect.
  projekt_->pi_Tempo = lastBpm_;
  Close();
}

void SnapDefinition::Close() {
  projekt_->pi_SnapMode = radio_ + 1;
  if (projekt_->pi_ShowGrid) RedrawProjekt(projekt_);
}
