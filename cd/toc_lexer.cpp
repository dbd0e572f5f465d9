/*
 * Reads one line of TOC text through a position that moves past what has been accepted. Callers
 * try keywords and values in turn, since a keyword that does not match leaves the position at the
 * start of the word. Time builds on Number and FileName on Quoted. Where a reader gives an int, a
 * positive one is a message id that the caller can pass to TocLineMessage.
 */
#include "cd/toc_lexer.h"

#include "platform/textkit/textkit.h"

namespace {
// The cast keeps UTF-8 bytes from 0x80 up from counting as blanks where char is signed.
bool IsBlank(char c) { return c == ' ' || (static_cast<unsigned char>(c) < 0x20); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
}  // namespace

void TocLexer::SkipBlanks() {
  while (at_ < line_.size() && IsBlank(line_[at_])) ++at_;
}

// Matches without asking for a word boundary, so where one word begins another the longer must be
// tried first.
bool TocLexer::Keyword(std::string_view word) {
  SkipBlanks();
  if (line_.size() - at_ < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Upper(line_[at_ + i]) != Upper(word[i])) return false;
  at_ += word.size();
  SkipBlanks();
  return true;
}

int TocLexer::Quoted(std::string* out) {
  SkipBlanks();
  if (at_ >= line_.size() || line_[at_] != '"') return kTocNotThere;
  out->clear();
  for (size_t i = at_ + 1; i < line_.size(); ++i) {
    if (line_[i] == '"') {
      if (i + 1 < line_.size() && line_[i + 1] == '"') {
        *out += '"';
        ++i;
        continue;
      }
      at_ = i + 1;
      return out->size() > 511 ? 8128 : 0;
    }
    *out += line_[i];
  }
  return 8128;
}

bool TocLexer::FileName(std::string* out) {
  const int q = Quoted(out);
  if (q == 0) return true;
  if (q != kTocNotThere) return false;
  size_t end = at_;
  while (end < line_.size() && !IsBlank(line_[end])) ++end;
  if (end == at_) return false;
  size_t take = std::min<size_t>(end - at_, 511);
  // A long name is cut on a character's first byte: half a character would
  // read back as a replacement character, longer than the cut, and the
  // table written from it would no longer read.
  if (take < end - at_)
    while (take > 0 && (static_cast<unsigned char>(line_[at_ + take]) & 0xC0) == 0x80) --take;
  *out = std::string(line_.substr(at_, take));
  at_ = end;
  return true;
}

int TocLexer::Number(uint64_t* out) {
  SkipBlanks();
  if (at_ >= line_.size() || !IsDigit(line_[at_])) return 8106;
  uint64_t v = 0;
  bool big = false;
  while (at_ < line_.size() && IsDigit(line_[at_])) {
    v = v * 10 + static_cast<uint64_t>(line_[at_++] - '0');
    // Clamping at each step keeps v from wrapping however many digits follow, and the whole run is
    // still consumed.
    if (v > 0xFFFFFFFFull) {
      big = true;
      v = 0xFFFFFFFFull;
    }
  }
  *out = v;
  return big ? 8108 : 0;
}

int TocLexer::Time(uint64_t* frames, bool* hadColons) {
  uint64_t part[3] = {};
  int parts = 0;
  *hadColons = false;
  for (;;) {
    if (int e = Number(&part[parts]); e) return e;
    ++parts;
    const size_t save = at_;
    SkipBlanks();
    // The limit on parts keeps Number from writing past part[2]. 1:02:03 gives 1 * 4500 + 2 * 75 +
    // 3 = 4653 frames.
    if (at_ < line_.size() && line_[at_] == ':' && parts < 3) {
      ++at_;
      continue;
    }
    // Two numbers without ":" between them are no value.
    if (at_ < line_.size() && IsDigit(line_[at_]) && at_ != save) return 8106;
    at_ = save;
    break;
  }
  if (parts == 2) return 8106;
  if (parts == 1) {
    *frames = part[0];
    return 0;
  }
  *hadColons = true;
  if (part[0] > 65535 || part[1] > 59 || part[2] > 74) return 8108;
  *frames = part[0] * 4500 + part[1] * 75 + part[2];
  return 0;
}

bool TocLexer::AtEnd() {
  SkipBlanks();
  return at_ >= line_.size() || line_[at_] == ';';
}

void TocLineMessage(int id, uint16_t lineNo, std::string_view token) {
  // 8116 reports a FILE line that overlaps a neighbour and is shortened but still accepted.
  if (id == 8116) {
    MsgBoxById(0x2040, 3004, id, 1, {lineNo, token});
    return;
  }
  MsgBoxById(0x2010, 3006, id, 1, {lineNo, token});
}
