#pragma once
// Numbers as the user types and reads them: the decimal mark and the
// thousands mark of the user's locale (LC_NUMERIC), and the one reader of a
// typed decimal number every field uses. A German user types "100,5" and
// reads "1.004"; under C or English "100.5" and "1004" or "1,004".
#include <optional>
#include <string>
#include <string_view>

struct NumberMarks {
  char decimal = '.';
  char group = 0;  // 0: numbers are not grouped
  bool operator==(const NumberMarks&) const = default;
};

// The marks of the locale the program runs in (a mark of more than one
// character, or none that is '.' or ',', counts as none).
NumberMarks UserNumberMarks();
// Runs the program with other marks while it lives (a user's locale that is
// not installed on the machine), as if LC_NUMERIC named them.
class ScopedNumberMarks {
 public:
  explicit ScopedNumberMarks(NumberMarks marks);
  ~ScopedNumberMarks();
  ScopedNumberMarks(const ScopedNumberMarks&) = delete;
  ScopedNumberMarks& operator=(const ScopedNumberMarks&) = delete;

 private:
  std::optional<NumberMarks> saved_;
};

// A number typed into a field without grouping: blanks around it, an
// optional sign, digits with at most one decimal mark ('.' or ',', whatever
// the locale: both mean the same in such a field), an optional exponent.
// Nothing else may follow. The value, or nothing when the text is not a
// finite number.
std::optional<double> ReadTypedDecimal(std::string_view text);
// The leading number of a text (what follows it is ignored, as a unit
// behind it); nothing when the text does not start with one.
std::optional<double> ReadLeadingDecimal(std::string_view text);

// A count written with the user's thousands mark ("1.234.567" in German,
// "1234567" under C).
std::string GroupDigits(long long value, NumberMarks marks = UserNumberMarks());
// A count typed in the form GroupDigits writes, perhaps with a fraction:
// every thousands mark and every character that is no digit is passed over
// (a unit behind the number, as " ms"), the first decimal mark starts the
// fraction. Where the locale groups no digits both '.' and ',' are decimal
// marks. Never fails: a text without digits is 0.
double ReadGroupedDecimal(std::string_view text, NumberMarks marks = UserNumberMarks());
