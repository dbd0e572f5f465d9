/*
 * Fills placeholders in a single left-to-right pass that writes arguments straight to the output,
 * so a "%" inside an argument is never read as a placeholder.
 */
#include "res/text.h"

#include "res/strings.h"

std::string FillText(std::string_view text, std::span<const TextArg> args) {
  std::string out;
  out.reserve(text.size());
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    // j looks ahead past the size letters; i moves only once a placeholder is recognised.
    size_t j = i + 1;
    if (text[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    while (j < text.size() && (text[j] == 'l' || text[j] == 'h')) ++j;
    if (j < text.size() && (text[j] == 's' || text[j] == 'd' || text[j] == 'u' || text[j] == 'i')) {
      if (next < args.size()) out += args[next++].Text();
      i = j;
    } else {
      // Just the "%" is written here; the following characters pass through the loop as plain
      // text, so "%x" stays "%x".
      out += text[i];
    }
  }
  return out;
}

std::string FillResText(int id, std::initializer_list<TextArg> args) {
  return FillText(ResText(id), args);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
  };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
