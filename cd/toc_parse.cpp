// Reading a table of contents from its lines, pass after pass.
#include <algorithm>

#include "cd/line_list.h"
#include "cd/toc.h"
#include "cd/toc_lexer.h"
#include "model/soundfile/soundheader.h"
#include "platform/file/file.h"
#include "platform/textkit/textkit.h"

namespace {

// A time behind a token, in bytes: 0, or false after 8106/8108 and then
// 8112 or 8118 naming the token.
bool TimeBytes(TocLexer& lex, uint16_t lineNo, uint64_t* bytes) {
  if (!lex.Keyword("AT")) {
    TocLineMessage(8118, lineNo, "AT");
    return false;
  }
  uint64_t frames = 0;
  bool colons = false;
  int e = lex.Time(&frames, &colons);
  if (!e && frames * kCdFrameBytes > kTocMaxBytes) e = 8108;
  if (e) {
    TocLineMessage(e, lineNo);
    TocLineMessage(8112, lineNo, "AT");
    return false;
  }
  *bytes = frames * kCdFrameBytes;
  return true;
}

// An address of a FILE line in sample frames (mm:ss:ff counts 588 per CD frame).
int AddressFrames(TocLexer& lex, uint64_t* frames) {
  // With colons, 00:02:00 is 150 CD frames, so 150 * 588 = 88200 sample frames. A bare 1000 stays
  // 1000 sample frames, while in TimeBytes it would count CD frames. The limit is compared in
  // bytes, 4 to a sample frame.
  bool colons = false;
  uint64_t v = 0;
  if (int e = lex.Time(&v, &colons); e) return e;
  *frames = colons ? v * 588 : v;
  return *frames * 4 > kTocMaxBytes ? 8108 : 0;
}

// The value's own message (none for a value in the wrong place), then 8112.
bool Refuse(int id, uint16_t lineNo, std::string_view token) {
  if (id) TocLineMessage(id, lineNo);
  TocLineMessage(8112, lineNo, token);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries' lines.

bool CTOCIndex::ParseLine(std::string_view line, uint16_t lineNo) {
  TocLexer lex(line);
  lex.Keyword("INDEX");
  uint64_t at = 0;
  if (!TimeBytes(lex, lineNo, &at)) return false;
  address = at;
  // Attributes and title may come in any order and repeat, the last title staying. The loop ends
  // at the first text that is none of them, or behind an empty quoted string, and only a comment
  // or the line end may follow.
  for (;;) {
    if (lex.Keyword("COPYPROT")) {
      copyProtected = true;
    } else if (lex.Keyword("COPYGEN")) {
      copyGeneration = true;
    } else if (lex.Keyword("PREEMPHASIS")) {
      preEmphasis = true;
    } else if (lex.Keyword("ISRC")) {
      const std::string_view rest = lex.Rest();
      // The first five characters are capitals or digits, the other seven digits only, as in
      // ABCDE1234567. A thirteenth character must be a space or a semicolon.
      bool ok = rest.size() >= 12 && (rest.size() == 12 || rest[12] == ' ' || rest[12] == ';');
      for (size_t i = 0; ok && i < 12; ++i) {
        const char c = rest[i];
        ok = (c >= '0' && c <= '9') || (i < 5 && c >= 'A' && c <= 'Z');
      }
      if (!ok) {
        TocLineMessage(8126, lineNo);
        return false;
      }
      isrc = std::string(rest.substr(0, 12));
      lex = TocLexer(rest.substr(12));
    } else {
      std::string t;
      const int q = lex.Quoted(&t);
      if (q > 0) {
        TocLineMessage(q, lineNo);
        return false;
      }
      if (q == kTocNotThere || t.empty()) break;
      title = t;
    }
  }
  if (!lex.AtEnd()) {
    TocLineMessage(8104, lineNo);
    return false;
  }
  return true;
}

bool CTOCSubIndex::ParseLine(std::string_view line, uint16_t lineNo) {
  TocLexer lex(line);
  if (!lex.Keyword("SUBINDEX")) lex.Keyword("SUB-INDEX");
  if (!TimeBytes(lex, lineNo, &address)) return false;
  std::string t;
  const int q = lex.Quoted(&t);
  if (q > 0) {
    TocLineMessage(q, lineNo);
    return false;
  }
  if (q == 0) title = t;
  if (!lex.AtEnd()) {
    TocLineMessage(8104, lineNo);
    return false;
  }
  return true;
}

// Works out the data range in the file first (from and to in sample frames behind offset), then
// fits address and length, both in bytes, between the neighbours. Linking into the owner's ring is
// the last step, so after a false return the caller deletes an entry that was not linked.
bool CTOCFileEntry::ParseLine(std::string_view line, uint16_t lineNo) {
  TocLexer lex(line);
  // FILE is a prefix of FILENAME; tried first, it would leave NAME to be read as the path.
  if (!lex.Keyword("FILENAME")) lex.Keyword("FILE");
  if (!lex.FileName(&path)) {
    TocLineMessage(8114, lineNo, "FILE");
    return false;
  }
  if (!owner->onTheFly) {
    DosHandle h = kDosInvalidHandle;
    if (DosOpenFile(path, &h) != 0) {
      MsgBoxById(0x2010, 3006, 3022, 1, {path});
      return false;
    }
    SoundFileHeader header;
    header.Clear();
    const int read = header.Read(path, h);
    DosCloseFile(h);
    if (!read) return false;
    offset = header.sfh_DataOffset;
    dataEnd = offset + header.sfh_DataLength;
    from = 0;
    to = header.sfh_DataLength / 4;
    msbFirst = header.sfh_BigEndian != 0;
    offsetFromHeader = header.sfh_HeaderFound != 0;
  }
  lex.SkipBlanks();
  uint64_t v = 0;
  if (lex.Keyword("AT")) {
    if (int e = AddressFrames(lex, &v); e) return Refuse(e, lineNo, "AT");
    address = v * 4;
  } else {
    // Without AT the file follows on the last entry of the ring, or starts at 0 when the ring is
    // empty.
    address = owner->prev == owner ? 0 : owner->prev->End();
  }
  // FROM and TO count from the offset, so it is settled before them. With data ending at 4044,
  // OFFSET 1044 leaves (4044 - 1044) / 4 = 750 sample frames.
  if (lex.Keyword("OFFSET")) {
    if (int e = lex.Number(&v); e) return Refuse(e, lineNo, "OFFSET");
    if (!owner->onTheFly && v > dataEnd) return Refuse(0, lineNo, "OFFSET");
    offset = v;
    offsetFromHeader = false;
    if (!owner->onTheFly) to = (dataEnd - offset) / 4;
  }
  if (lex.Keyword("FROM")) {
    if (int e = AddressFrames(lex, &v); e) return Refuse(e, lineNo, "FROM");
    if (v > to && !owner->onTheFly) return Refuse(0, lineNo, "FROM");
    from = v;
  }
  if (lex.Keyword("TO")) {
    if (int e = AddressFrames(lex, &v); e) return Refuse(e, lineNo, "TO");
    // On the fly no header was read, so TO itself sets where the data ends, and only a TO before
    // FROM is refused.
    if (owner->onTheFly) dataEnd = offset + v * 4;
    if (v < from || offset + v * 4 > dataEnd) return Refuse(0, lineNo, "TO");
    to = v;
  }
  // Only on the fly can this still fail, because FROM was not checked against to there.
  if (from > to) return Refuse(0, lineNo, "FROM");
  if (lex.Keyword("MSBFIRST")) msbFirst = true;
  if (!lex.AtEnd()) {
    TocLineMessage(8104, lineNo);
    return false;
  }
  length = (to - from) * 4;
  if (address + length > kTocMaxBytes) {
    TocLineMessage(8108, lineNo);
    return false;
  }
  CTOCEntry* e = owner->LastAtOrBefore(address);
  // The tail gives way to the entry behind: 4000 bytes at 0, with the next entry at 3000, leave
  // length 3000 and to = from + 750.
  if (e->next != owner && e->next->address < End()) {
    TocLineMessage(8116, lineNo, path);
    length = e->next->address - address;
    to = from + length / 4;
  }
  // The head gives way to the entry before: if that one ends at 1000, a file of 2000 bytes at 600
  // loses d = 400, so it keeps 1600 bytes at 1000 and from grows by 100. When d covers the whole
  // length, the file stays in the ring, empty.
  if (e != owner && e->End() > address) {
    TocLineMessage(8116, lineNo, path);
    const uint64_t d = e->End() - address;
    if (d < length) {
      length -= d;
      from += d / 4;
    } else {
      length = from = to = 0;
    }
    address = e->End();
  }
  LinkAfter(e);
  return true;
}

// ---------------------------------------------------------------------------
// The passes.

namespace {

// Empty files share their address with what follows them: a track or a
// pause starting there starts before all of them, or the text written from
// the ring would place it between them when read back.
CTOCEntry* FirstAtAddressOf(CTOCEntry* e) {
  while (e->prev != e->owner && e->prev->address == e->address) e = e->prev;
  return e;
}

}  // namespace

// Keeps the ring in address order. A point inside an entry splits it, and the new entry goes
// between the halves. A point on an entry's start goes before all entries there. Otherwise the new
// entry goes after e, which is the ring head when nothing lies before the point. On false the
// entry was not linked.
bool CTOC::PlaceAt(CTOCEntry* entry, uint64_t at, uint16_t) {
  CTOCEntry* e = LastAtOrBefore(at);
  if (e != this && e->address < at && at < e->End()) {
    CTOCEntry* before = e->Split(at);
    if (!before) return false;
    entry->LinkAfter(before);
  } else if (e != this && e->address == at) {
    entry->LinkBefore(FirstAtAddressOf(e));
  } else {
    entry->LinkAfter(e);
  }
  return true;
}

// Takes the header lines it accepts out of the list, so the later passes do not meet them. The
// loop needs Next to carry on after the current line has been removed, and Parse relies on that as
// well.
bool CTOC::ParseHeader(CTOCLineList& lines, bool* seen) {
  for (auto* n = lines.First(); n; n = lines.Next()) {
    TocLexer lex(n->text);
    const uint16_t lineNo = n->key;
    if (lex.Keyword("STARTINDEX")) {
      uint64_t v = 0;
      int e = lex.Number(&v);
      // The disc options offer tracks 1 to 99; the layout keeps the first in a byte.
      if (!e && (v < 1 || v > 99)) e = 8108;
      if (e) {
        TocLineMessage(e, lineNo);
        return false;
      }
      startIndex = static_cast<uint16_t>(v);
    } else if (lex.Keyword("CATALOG")) {
      std::string digits;
      const std::string_view rest = lex.Rest();
      size_t i = 0;
      while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') digits += rest[i++];
      // One to 13 digits are accepted and filled with zeros on the left: 123 becomes
      // 0000000000123.
      if (digits.empty() || digits.size() > 13) {
        TocLineMessage(8124, lineNo);
        return false;
      }
      TocLexer tail(rest.substr(i));
      if (!tail.AtEnd()) {
        TocLineMessage(8104, lineNo);
        return false;
      }
      catalog = std::string(13 - digits.size(), '0') + digits;
    } else if (lex.Keyword(kTocFirstLine) || lex.Keyword(kTocSecondLine)) {
      *seen = true;
    } else if (lex.Keyword("TITLE")) {
      std::string t;
      if (lex.Quoted(&t) != 0 || t.empty()) return true;
      title = t;
    } else {
      continue;
    }
    lines.Remove(lineNo);
  }
  return true;
}

// Makes the stretch from p to the next track start the pause of that track's index: the index's
// address is where the pause begins, End() where the track does. This needs the INDEX lines placed
// already; with no index behind p it fails, and Parse adds 8120.
bool CTOC::ParsePause(std::string_view line, uint16_t lineNo) {
  TocLexer lex(line);
  lex.Keyword("PAUSE");
  uint64_t p = 0;
  if (!TimeBytes(lex, lineNo, &p)) return false;
  if (!lex.AtEnd()) {
    TocLineMessage(8104, lineNo);
    return false;
  }
  CTOCEntry* e = LastAtOrBefore(p);
  if (e != this && e->address < p && p < e->End()) {
    if (e->kind == TOC_ENTRY_INDEX) return true;  // inside a pause already
    e = e->Split(p);
    if (!e) return false;
  } else if (e != this && e->address == p) {
    e = FirstAtAddressOf(e)->prev;
  }
  while (e->next != this && e->next->kind != TOC_ENTRY_INDEX) delete e->next;
  if (e->next == this) return false;
  CTOCEntry* index = e->next;
  // End() must be read before address moves: an index at 352800 with length 0 and p = 176400 gets
  // length 176400 and still ends at 352800.
  index->length = index->End() - p;
  index->address = p;
  return true;
}

// After deleting the entry behind it, e stays where it is, so its new neighbour is tested too.
void CTOC::MergePass() {
  CTOCEntry* e = next;
  while (e != this) {
    CTOCEntry* n = e->next;
    if (e->kind == TOC_ENTRY_INDEX) {
      if (n == this) {
        delete e;
        break;
      }
      // Nothing lies between the two indexes, so the first track is empty: its index stays and
      // takes over the pause of the second.
      if (e->End() == n->address && n->kind == TOC_ENTRY_INDEX) {
        e->length += n->length;
        delete n;
        continue;
      }
      if (e->End() == n->address && n->kind == TOC_ENTRY_SUBINDEX) {
        delete n;
        continue;
      }
    } else if (e->kind == TOC_ENTRY_SUBINDEX && e->address == n->address) {
      if (n == this || n->kind == TOC_ENTRY_INDEX) {
        delete e;
        e = n;
        continue;
      }
      if (n->kind == TOC_ENTRY_SUBINDEX) {
        e->length += n->length;
        delete n;
        continue;
      }
    }
    e = n;
  }
  // An index left last by the deletions after it is a track with nothing
  // in it as well; the text written without this would read back shorter.
  while (prev != this && prev->kind == TOC_ENTRY_INDEX) delete prev;
}

bool CTOC::FinalPass() {
  if (next == this) return true;
  if (firstIndex) {
    if (next->kind != TOC_ENTRY_INDEX) {
      MsgBoxById(0x2010, 3006, 8706, 1, {});
      return false;
    }
  } else {
    // A table left without an index gets a single one, on the CD frame boundary at or before its
    // first entry.
    auto* index = new CTOCIndex(this);
    index->address = next->address / kCdFrameBytes * kCdFrameBytes;
    index->LinkAfter(this);
    index->LinkIntoChain();
    // As the merge pass treats a written index: a subindex where the track
    // starts is that start, and a track with nothing after it goes. Else the
    // text written from this table would read back as another one.
    if (index->next->kind == TOC_ENTRY_SUBINDEX && index->next->address == index->address) delete index->next;
    if (index->next == this) {
      delete index;
      return true;
    }
  }
  // The gap ahead of the first index becomes part of its pause: at 3000 with length 0 it ends up
  // at 0 with length 3000, and the track start does not move.
  if (next->address != 0) {
    next->length += next->address;
    next->address = 0;
  }
  return true;
}

bool CTOC::Parse(CTOCLineList& lines, bool headerRequired) {
  auto fail = [] {
    MsgBoxById(0x2040, 3004, 8132, 1, {});
    return false;
  };
  bool seen = false;
  if (!ParseHeader(lines, &seen)) return fail();
  if (headerRequired && !seen) return fail();
  // The order matters: files come first, as the entries the others are placed among; a pause needs
  // the index behind it; and a subindex placed before the pauses could be deleted with what they
  // drop. Lines that no pass matches are ignored.
  struct Pass {
    const char* words[2];
    int32_t kind;  // of the new entry, 0 for PAUSE
  } const passes[] = {{{"FILENAME", "FILE"}, TOC_ENTRY_FILE},
                      {{"INDEX", nullptr}, TOC_ENTRY_INDEX},
                      {{"PAUSE", nullptr}, 0},
                      {{"SUBINDEX", "SUB-INDEX"}, TOC_ENTRY_SUBINDEX}};
  for (const Pass& pass : passes) {
    for (auto* n = lines.First(); n; n = lines.Next()) {
      TocLexer lex(n->text);
      if (!lex.Keyword(pass.words[0]) && !(pass.words[1] && lex.Keyword(pass.words[1]))) continue;
      const std::string text = n->text;
      const uint16_t lineNo = n->key;
      lines.Remove(lineNo);
      if (pass.kind == 0) {
        if (!ParsePause(text, lineNo)) {
          TocLineMessage(8120, lineNo);
          return fail();
        }
        continue;
      }
      if (pass.kind == TOC_ENTRY_FILE) {
        auto* file = new CTOCFileEntry(this);
        if (!file->ParseLine(text, lineNo)) {
          delete file;
          return fail();
        }
        continue;
      }
      CTOCEntry* entry = pass.kind == TOC_ENTRY_INDEX ? static_cast<CTOCEntry*>(new CTOCIndex(this))
                                                      : new CTOCSubIndex(this);
      if (!entry->ParseLine(text, lineNo) || !PlaceAt(entry, entry->address, lineNo)) {
        delete entry;
        return fail();
      }
      if (auto* index = dynamic_cast<CTOCIndex*>(entry)) index->LinkIntoChain();
    }
  }
  MergePass();
  if (!FinalPass()) return fail();
  return true;
}
