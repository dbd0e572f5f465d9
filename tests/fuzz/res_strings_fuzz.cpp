// Language files come from outside the program: any bytes must parse safely,
// and a text of the file is never a format. The table parsed is written as a
// language file again and must parse to the same table; every text is filled
// the way the program fills them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "res/strings.h"
#include "res/text.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

// One line of a language file: the id, a tab, the text with backslash, line
// feed and tab escaped; a carriage return stays itself behind a backslash,
// and the line ends in CR LF so that a last one in the text survives.
std::string LanguageLine(int id, const std::string& text) {
  std::string line = std::to_string(id) + "\t";
  for (char c : text) {
    if (c == '\\') line += "\\\\";
    else if (c == '\n') line += "\\n";
    else if (c == '\t') line += "\\t";
    else if (c == '\r') line += "\\\r";
    else line += c;
  }
  return line + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptedUi ui;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::map<int, std::string> table = ParseResStringText(text);
  std::string file;
  for (const auto& [id, s] : table) {
    file += LanguageLine(id, s);
    // Two arguments, one holding what printf would take as formats.
    const std::string filled = FillText(s, {"%s%n", 42});
    if (filled.size() > s.size() + 6) Finding("a filled text grew beyond its two arguments");
  }
  if (ParseResStringText(file) != table) Finding("a language file written again parses different");
  return 0;
}
