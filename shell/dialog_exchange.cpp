/*
 * Turns the text of an edit into a number and tells the user when it cannot be accepted. The
 * Exchange functions parse, the Validate functions check bounds, and the InRange forms chain the
 * two through a local variable. A failing step shows its own message box and returns false, so a
 * caller needs no message of its own.
 */
#include "shell/dialog_exchange.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/sys/number_text.h"
#include "platform/ui/messages.h"
#include "res/strings.h"

namespace {

constexpr int kNotAnInteger = 61712;
constexpr int kIntegerBetween = 61714;
constexpr int kNotANumber = 61713;
constexpr int kNumberBetween = 61715;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The range text with its bounds in place of %1 and %2 (which FillText
// leaves alone).
void ShowBetween(int id, const std::string& lo, const std::string& hi) {
  std::string text(ResText(id));
  // Just the first occurrence of each mark is replaced, and a text without the mark is shown as it
  // is.
  for (const auto& [mark, number] : {std::pair{"%1", lo}, std::pair{"%2", hi}}) {
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, number);
  }
  MessageBoxTextHelp(text, id);
}

std::string Real(double v) {
  char text[32];
  // Six significant digits at most: a bound of 0.1234567 is shown as 0.123457.
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

bool ExchangeInt(const std::string& text, int32_t* value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t end = text.size();
  while (end > i && IsBlank(text[end - 1])) --end;
  const std::string body = text.substr(i, end - i);
  bool ok = !body.empty();
  long long v = 0;
  if (ok) {
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    char* stop = nullptr;
    v = std::strtoll(body.c_str(), &stop, 10);
    // The whole body must be consumed: "12.5" stops at the point and is refused. 3000000000 parses
    // in 64 bits but exceeds INT32_MAX.
    ok = errno == 0 && stop == body.c_str() + body.size() && v >= INT32_MIN && v <= INT32_MAX &&
         body.find_first_of("0123456789") != std::string::npos;
  }
  if (!ok) {
    MessageBoxId(kNotAnInteger, 0);
    return false;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

bool ValidateIntRange(int32_t value, int32_t lo, int32_t hi) {
  if (value >= lo && value <= hi) return true;
  ShowBetween(kIntegerBetween, std::to_string(lo), std::to_string(hi));
  return false;
}

bool ExchangeIntInRange(const std::string& text, int32_t lo, int32_t hi, int32_t* value) {
  int32_t v = 0;
  // The range is checked just after a successful read, so bad text brings one box, not two.
  if (!ExchangeInt(text, &v) || !ValidateIntRange(v, lo, hi)) return false;
  *value = v;
  return true;
}

bool ExchangeReal(const std::string& text, double* value) {
  // '.' and ',' alike, whatever the locale: the C reader would take only the
  // locale's mark and refuse (or cut at) the other.
  const std::optional<double> v = ReadTypedDecimal(text);
  if (!v) {
    MessageBoxId(kNotANumber, 0);
    return false;
  }
  *value = *v;
  return true;
}

bool ValidateRealRange(double value, double lo, double hi) {
  // Comparisons with a NaN are false, so it falls through to the message.
  if (value >= lo && value <= hi) return true;
  ShowBetween(kNumberBetween, Real(lo), Real(hi));
  return false;
}

bool ExchangeRealInRange(const std::string& text, double lo, double hi, double* value) {
  double v = 0.0;
  if (!ExchangeReal(text, &v) || !ValidateRealRange(v, lo, hi)) return false;
  *value = v;
  return true;
}
