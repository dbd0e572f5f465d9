#include "edit/time_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/project/projekt.h"
#include "platform/sys/number_text.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
// Fields of a time text are kept below this magnitude, so that their sums in
// milliseconds stay far inside 64 bits; a larger field clamps the result anyway.
constexpr int64_t kFieldLimit = 1'000'000'000'000;

// The whole number a field begins with: blanks, an optional sign, digits,
// stopping at the first other character (0 when there are no digits).
int64_t LeadingNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(kFieldLimit, v * 10 + (s[i] - '0'));
  return negative ? -v : v;
}

// The colon-separated fields of the text, the rightmost first.
std::vector<int64_t> FieldsFromRight(std::string_view text) {
  std::vector<int64_t> fields;
  size_t end = text.size();
  for (;;) {
    const size_t colon = text.rfind(':', end == 0 ? std::string_view::npos : end - 1);
    if (colon == std::string_view::npos || end == 0) {
      fields.push_back(LeadingNumber(text.substr(0, end)));
      return fields;
    }
    fields.push_back(LeadingNumber(text.substr(colon + 1, end - colon - 1)));
    end = colon;
  }
}

int64_t Field(const std::vector<int64_t>& fields, size_t i) { return i < fields.size() ? fields[i] : 0; }

// samples = rate * ms / 1000, truncated, clamped to the int32 range of
// positions (never a double out of range converted to an integer).
int32_t MsToSamples(const ProjektInfo* p, long double ms) {
  if (!p || !(ms > 0)) return 0;
  // In double, as the fields always computed it (1.000 ms at 44100 Hz is 44100).
  const double samples = static_cast<double>(p->pi_Rate) * static_cast<double>(ms) * 0.001;
  if (!(samples > 0)) return 0;
  if (samples >= static_cast<double>(kMax)) return static_cast<int32_t>(kMax);
  return static_cast<int32_t>(samples);
}

}  // namespace

int32_t edit::DigitTextToLong(std::string_view text) {
  int64_t v = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') v = std::min(kMax, v * 10 + (c - '0'));
  return static_cast<int32_t>(v);
}

int32_t edit::MsTextToSamples(const ProjektInfo* p, std::string_view text) {
  // A fraction typed with the user's decimal mark counts ("100,5" in German,
  // "100.5" under C); the thousands mark and the unit are passed over.
  return MsToSamples(p, static_cast<long double>(ReadGroupedDecimal(text)));
}

int32_t edit::SmpteTextToSamples(const ProjektInfo* p, std::string_view text) {
  const std::vector<int64_t> f = FieldsFromRight(text);
  const int64_t fps = SmpteFrameRate;
  int64_t ms = fps > 0 ? Field(f, 0) * 1000 / fps : 0;
  ms += Field(f, 1) * 1000 + Field(f, 2) * 60000 + Field(f, 3) * 3600000;
  return MsToSamples(p, static_cast<long double>(ms));
}

int32_t edit::BarsTextToSamples(const ProjektInfo* p, std::string_view text, int isLength) {
  if (!p || !(p->pi_Tempo > 0) || p->pi_TicksPerBeat <= 0) return 0;
  const std::vector<int64_t> f = FieldsFromRight(text);
  // Each field is cut to 16 bits, as the bar fields were always read.
  auto cut = [&](size_t i) { return static_cast<int16_t>(static_cast<uint16_t>(Field(f, i) & 0xFFFF)); };
  const long double tempo = p->pi_Tempo;
  const long double from = isLength ? 0 : 1;
  long double ms = cut(0) / (static_cast<long double>(p->pi_TicksPerBeat) * tempo) * 60000;
  if (f.size() > 1) ms += (cut(1) - from) / tempo * 60000;
  if (f.size() > 2) ms += (cut(2) - from) * p->pi_BarNumerator / tempo * 60000;
  return MsToSamples(p, ms);
}
