// A sealed table of contents comes from the disk: any bytes must read safely,
// as a text or as nothing. A text that reads is sealed again and reads back
// the same; the bytes taken as a text to seal read back as that text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cd/toc_stream.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

std::string Read(const std::vector<uint8_t>& bytes) {
  MemoryTocSource src(bytes);
  CTOCStream r(src);
  return r.Text();
}

std::vector<uint8_t> Seal(const std::string& text) {
  MemoryTocSink sink;
  CTOCStream w(sink);
  w.Write(text);
  if (!w.Close()) Finding("a text that fits was not sealed");
  return sink.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptedUi ui;
  const std::vector<uint8_t> bytes(data, data + size);
  const std::string text = Read(bytes);
  if (!text.empty() && Read(Seal(text)) != text) Finding("a read text sealed again reads otherwise");
  if (size <= kTocMaxText) {
    const std::string asText(reinterpret_cast<const char*>(data), size);
    const std::string clean = Utf16LeToUtf8(Utf8ToUtf16Le(asText));
    const auto sealed = Seal(asText);
    if (sealed.empty() != asText.empty()) Finding("an empty seal of a text, or a seal of nothing");
    if (Read(sealed) != clean) Finding("a sealed text reads back otherwise");
  }
  return 0;
}
