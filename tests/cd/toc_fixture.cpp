/*
 * Gives the table of contents tests a folder of their own, audio files with known bytes, and ways
 * to turn text into a CTOC and back. SetUp makes the folder current, so relative names in the
 * texts resolve there. Parse sends its text through a sealed stream first, and Written and Ring
 * turn the result into strings to compare.
 */
#include "tests/cd/toc_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

void TocTest::SetUp() {
  CoreTest::SetUp();
  std::string tmpl = (std::filesystem::temp_directory_path() / "tess_toc_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  // The texts name their files relative to the folder, as a TOC beside its files does.
  old_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
}

void TocTest::TearDown() {
  std::error_code ec;
  // The folder is left before it is removed, so the process does not stay in a deleted directory.
  // The error_code forms keep a failed cleanup from throwing.
  std::filesystem::current_path(old_, ec);
  std::filesystem::remove_all(dir_, ec);
  CoreTest::TearDown();
}

std::string TocTest::MakeRaw(const std::string& name, uint64_t bytes, bool pattern) {
  const std::string p = Path(name);
  std::ofstream f(p, std::ios::binary);
  if (pattern) {
    std::vector<char> data(bytes);
    for (uint64_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(PatternByte(i));
    f.write(data.data(), static_cast<std::streamsize>(bytes));
  }
  f.close();
  // Closing the stream has created the file empty; growing it then fills it with zeros without
  // writing them.
  if (!pattern) std::filesystem::resize_file(p, bytes);
  return p;
}

namespace {
// Appends the four bytes of v, highest first when big is set: 0x01020304 gives 01 02 03 04,
// otherwise 04 03 02 01.
void Put32(std::string& s, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (big ? 24 - 8 * i : 8 * i));
}
void Put16(std::string& s, uint16_t v, bool big) {
  s += static_cast<char>(big ? v >> 8 : v);
  s += static_cast<char>(big ? v : v >> 8);
}
}  // namespace

std::string TocTest::MakeSound(const std::string& name, const std::string& kind, uint32_t frames,
                               uint64_t* offset) {
  const uint32_t bytes = frames * 4;
  std::string h;
  if (kind == "AIFF") {
    h += "FORM";
    // The size leaves out the 8 bytes of the FORM header itself: 4 for "AIFF", 26 for the COMM
    // chunk, 16 for the SSND header with its two zero fields, then the samples.
    Put32(h, 4 + 26 + 16 + bytes, true);
    h += "AIFFCOMM";
    Put32(h, 18, true);
    Put16(h, 2, true);
    Put32(h, frames, true);
    Put16(h, 16, true);
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    h.append(reinterpret_cast<const char*>(rate), 10);
    h += "SSND";
    Put32(h, 8 + bytes, true);
    Put32(h, 0, true);
    Put32(h, 0, true);
  } else {
    const bool big = kind == "RIFX";
    h += big ? "RIFX" : "RIFF";
    // Again without the first 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8 for the data header.
    // The samples thus start at 44.
    Put32(h, 36 + bytes, big);
    h += "WAVEfmt ";
    Put32(h, 16, big);
    Put16(h, 1, big);
    Put16(h, 2, big);
    Put32(h, 44100, big);
    Put32(h, 176400, big);
    Put16(h, 4, big);
    Put16(h, 16, big);
    h += "data";
    Put32(h, bytes, big);
  }
  *offset = h.size();
  const std::string p = Path(name);
  std::ofstream f(p, std::ios::binary);
  f.write(h.data(), static_cast<std::streamsize>(h.size()));
  // The pattern is counted from the start of the file, not of the samples, so a byte's value tells
  // its file offset as in MakeRaw.
  for (uint64_t i = 0; i < bytes; ++i) f.put(static_cast<char>(PatternByte(i + h.size())));
  return p;
}

std::unique_ptr<CTOC> TocTest::Parse(const std::string& text, bool onTheFly) {
  MemoryTocSink sink;
  CTOCStream w(sink);
  w.Write(text);
  EXPECT_TRUE(w.Close());
  MemoryTocSource src(sink.bytes);
  CTOCStream r(src);
  CTOCLineList lines;
  ReadTocLines(r, lines);
  auto toc = std::make_unique<CTOC>();
  toc->onTheFly = onTheFly;
  if (!toc->Parse(lines, false)) return nullptr;
  return toc;
}

// The text is taken from the writer without closing it, so it is still plain and not sealed.
std::string TocTest::Written(CTOC& toc, bool header) {
  MemoryTocSink sink;
  CTOCStream w(sink);
  EXPECT_TRUE(toc.Write(w, header));
  return w.Text();
}

std::string TocTest::Ring(const CTOC& toc) {
  std::string out;
  for (CTOCEntry* e : toc.Entries()) {
    if (!out.empty()) out += ' ';
    // The kind indexes this literal, so its letters must keep the order of the kind values: 1 is
    // I, 2 is S, 3 is F.
    out += "?ISF"[e->kind];
    out += std::to_string(e->address);
    if (e->kind != TOC_ENTRY_SUBINDEX) out += "+" + std::to_string(e->length);
    if (auto* f = dynamic_cast<CTOCFileEntry*>(e))
      out += "[" + std::to_string(f->from) + "," + std::to_string(f->to) + "]";
  }
  return out;
}
