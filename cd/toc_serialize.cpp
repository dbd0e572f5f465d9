// A table of contents to and from its sealed text.
#include "cd/line_list.h"
#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "platform/textkit/textkit.h"

namespace {
void TrimIncompleteUtf8(std::string& s) {
  size_t lead = s.size();
  while (lead > 0 && (static_cast<unsigned char>(s[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return;
  const auto c = static_cast<unsigned char>(s[lead - 1]);
  const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (s.size() - (lead - 1) < need) s.resize(lead - 1);
}
}  // namespace

void ReadTocLines(CTOCStream& stream, CTOCLineList& lines) {
  std::string line;
  uint32_t lineNo = 1;
  bool cut = false, blank = false;
  auto end = [&] {
    if (!line.empty() && line[0] != ';' && lineNo <= 0xFFFF)
      lines.Insert(line, static_cast<uint16_t>(lineNo));
    line.clear();
    cut = blank = false;
  };
  char chunk[4096];
  for (size_t n; (n = stream.Read(chunk, sizeof chunk)) > 0;) {
    for (size_t i = 0; i < n; ++i) {
      const char c = chunk[i];
      if (c == '\r') continue;
      if (c == '\n') {
        end();
        ++lineNo;
        continue;
      }
      if (cut) continue;
      if (c == ' ' || static_cast<unsigned char>(c) < 0x20) {
        blank = !line.empty();
        continue;
      }
      // Room for the longest line our writer makes: a FILE line's name of 511
      // characters, each quote doubled, and its positions after it.
      if (line.size() + (blank ? 1 : 0) >= 2047) {
        // Full: the rest of the line is skipped, and never half a character kept.
        cut = true;
        TrimIncompleteUtf8(line);
        continue;
      }
      if (blank) line += ' ';
      blank = false;
      line += c;
    }
  }
  end();
}

std::unique_ptr<CTOC> LoadToc(CTOCStream& stream, bool onTheFly) {
  CTOCLineList lines;
  ReadTocLines(stream, lines);
  auto toc = std::make_unique<CTOC>();
  toc->onTheFly = onTheFly;
  if (!toc->Parse(lines, true)) return nullptr;
  if (!onTheFly && toc->EntryCount() < 2) {
    MsgBoxById(0x2040, 3004, 8132, 1, {});
    return nullptr;
  }
  return toc;
}

bool StoreToc(CTOC& toc, CTOCStream& stream) {
  const bool written = toc.Write(stream, true);
  return stream.Close() && written;
}
