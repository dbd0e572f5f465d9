// A table of contents is text a user may edit: any text must parse safely,
// each refusal with its message. A text that parses is written again, that
// text parsed and written once more: the two writes must be the same. The
// audio of FILE lines is taken as rendered on the fly, so no file is opened.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cd/line_list.h"
#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

std::unique_ptr<CTOC> ParseText(const std::string& text) {
  MemoryTocSink sink;
  CTOCStream w(sink);
  w.Write(text);
  if (!w.Close()) return nullptr;
  MemoryTocSource src(sink.bytes);
  CTOCStream r(src);
  CTOCLineList lines;
  ReadTocLines(r, lines);
  auto toc = std::make_unique<CTOC>();
  toc->onTheFly = true;
  if (!toc->Parse(lines, false)) return nullptr;
  return toc;
}

std::string Write(CTOC& toc) {
  MemoryTocSink sink;
  CTOCStream w(sink);
  if (!toc.Write(w, true)) Finding("a parsed table did not fit its stream");
  return w.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptedUi ui;
  if (size > kTocMaxText) return 0;
  ui.shown.clear();
  auto first = ParseText(std::string(reinterpret_cast<const char*>(data), size));
  if (!first) {
    if (ui.shown.empty()) Finding("a refused table showed no message");
    return 0;
  }
  const std::string once = Write(*first);
  auto second = ParseText(once);
  if (!second) Finding("a written table did not parse");
  if (Write(*second) != once) FindingDiff("written twice, the tables differ", Lines(once), Lines(Write(*second)));
  return 0;
}
