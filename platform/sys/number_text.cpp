/*
 * Reads and writes decimal numbers with either mark. Leading scans a number and rewrites it with
 * "." for a stream in the classic locale; ReadTypedDecimal and ReadLeadingDecimal differ only in
 * whether text may follow it. GroupDigits and ReadGroupedDecimal work with a pair of marks
 * instead, by default those of UserNumberMarks, which a ScopedNumberMarks can replace.
 */
#include "platform/sys/number_text.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace {

std::optional<NumberMarks>& Override() {
  static std::optional<NumberMarks> marks;
  return marks;
}

// Gives 0 for a mark that cannot be used, among them a multi-byte one such as a UTF-8 narrow
// space.
char Mark(const char* s) {
  if (!s || !s[0] || s[1]) return 0;
  return s[0] == '.' || s[0] == ',' ? s[0] : 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest number at the text's start (after blanks); its value and where
// it ends, or nothing.
std::optional<double> Leading(std::string_view t, size_t* end) {
  size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  // The number is rewritten for the C reader, whatever the locale.
  std::string c;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
  bool digits = false, mark = false;
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i])) {
      c += t[i];
      digits = true;
    } else if ((t[i] == '.' || t[i] == ',') && !mark) {
      c += '.';
      mark = true;
    } else {
      break;
    }
  }
  // A sign or a mark alone is no number, but ".5" and "5." are.
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    std::string e = "e";
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) e += t[j++];
    // An "e" counts only with digits behind it: "5em" reads as 5 and ends before the "e".
    if (j < t.size() && IsDigit(t[j])) {
      while (j < t.size() && IsDigit(t[j])) e += t[j++];
      c += e;
      i = j;
    }
  }
  std::istringstream in(c);
  in.imbue(std::locale::classic());
  double v = 0.0;
  in >> v;
  if (in.fail() || !std::isfinite(v)) return std::nullopt;
  *end = i;
  return v;
}

}  // namespace

NumberMarks UserNumberMarks() {
  if (Override()) return *Override();
  const std::lconv* l = std::localeconv();
  NumberMarks m;
  m.decimal = l ? Mark(l->decimal_point) : '.';
  if (!m.decimal) m.decimal = '.';
  m.group = l ? Mark(l->thousands_sep) : 0;
  // One character cannot both group and start the fraction, so the decimal mark wins.
  if (m.group == m.decimal) m.group = 0;
  return m;
}

// Keeps the marks in force before, so nested scopes must end in reverse order.
ScopedNumberMarks::ScopedNumberMarks(NumberMarks marks) : saved_(Override()) { Override() = marks; }
ScopedNumberMarks::~ScopedNumberMarks() { Override() = saved_; }

std::optional<double> ReadTypedDecimal(std::string_view text) {
  size_t end = 0;
  std::optional<double> v = Leading(text, &end);
  if (!v) return std::nullopt;
  while (end < text.size() && IsBlank(text[end])) ++end;
  if (end != text.size()) return std::nullopt;
  return v;
}

std::optional<double> ReadLeadingDecimal(std::string_view text) {
  size_t end = 0;
  return Leading(text, &end);
}

std::string GroupDigits(long long value, NumberMarks marks) {
  const bool negative = value < 0;
  // Negated as unsigned, since the smallest long long has no positive counterpart.
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A mark goes in where a multiple of three digits is left: 1234567 gets one before the 2 (six
    // left) and one before the 5 (three left).
    if (marks.group && i > 0 && (digits.size() - i) % 3 == 0) out += marks.group;
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

double ReadGroupedDecimal(std::string_view text, NumberMarks marks) {
  double whole = 0.0, fraction = 0.0, scale = 1.0;
  bool inFraction = false;
  for (char c : text) {
    if (IsDigit(c)) {
      if (inFraction) {
        scale *= 0.1;
        fraction += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else if (!inFraction && c != marks.group &&
               (c == marks.decimal || (!marks.group && (c == '.' || c == ',')))) {
      inFraction = true;
    }
  }
  return whole + fraction;
}
