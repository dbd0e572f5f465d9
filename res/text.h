#pragma once
// Text helpers every library shares: a string-table text with its
// placeholders filled in, and names compared without regard to case.
#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// One argument of FillText: a text, or a whole number written in decimal.
class TextArg {
 public:
  TextArg(std::string_view text) : text_(text) {}
  TextArg(const std::string& text) : text_(text) {}
  TextArg(const char* text) : text_(text ? text : "") {}
  template <std::integral N>
    requires(!std::same_as<N, bool> && !std::same_as<N, char>)
  TextArg(N number) : text_(std::to_string(number)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The text with each "%s", "%d", "%i" and "%u" (also with "l" or "h" before
// the letter) replaced by the next argument. A placeholder without an
// argument gives nothing, "%%" gives "%", any other "%" stays as it is. A
// language file may replace any text and a file name may hold "%n", so the
// text never reaches printf and the arguments are never scanned.
std::string FillText(std::string_view text, std::span<const TextArg> args);
inline std::string FillText(std::string_view text, std::initializer_list<TextArg> args) {
  return FillText(text, std::span<const TextArg>(args.begin(), args.size()));
}
// The same with the string-table text of id.
std::string FillResText(int id, std::initializer_list<TextArg> args);

// Equal texts when ASCII letters are taken without regard to case; every
// other byte must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b);
