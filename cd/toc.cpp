/*
 * Keeps the entries of a disc in a doubly linked ring whose root is both its start and its end
 * mark, so walks stop on meeting the root again. The root owns the entries and deletes them, while
 * each index is also linked into a second chain that starts at the root's firstIndex. Writing goes
 * round the ring and lets each entry format its own line, a split puts the new part right behind
 * the old one, and a transfer fills the stretch up to the next entry with skipped bytes.
 */
#include "cd/toc.h"

#include <algorithm>

#include "cd/line_list.h"
#include "cd/toc_lexer.h"
#include "cd/toc_stream.h"
#include "platform/textkit/textkit.h"

// ---------------------------------------------------------------------------
// The ring.

CTOCEntry::CTOCEntry(CTOC* o, int32_t k) : owner(o), kind(k) {}

CTOCEntry::~CTOCEntry() { Unlink(); }

// An entry outside any ring points at itself, so unlinking it again changes nothing; LinkAfter
// relies on this to take both new and already linked entries.
void CTOCEntry::Unlink() {
  prev->next = next;
  next->prev = prev;
  prev = next = this;
}

void CTOCEntry::LinkAfter(CTOCEntry* where) {
  Unlink();
  prev = where;
  next = where->next;
  where->next->prev = this;
  where->next = this;
}

void CTOCEntry::LinkBefore(CTOCEntry* where) { LinkAfter(where->prev); }

bool CTOCEntry::WriteLine(CTOCStream&) { return true; }
bool CTOCEntry::ParseLine(std::string_view, uint16_t) { return false; }
CTOCEntry* CTOCEntry::Split(uint64_t) { return nullptr; }
bool CTOCEntry::Transfer() { return TransferGap(); }

bool CTOCEntry::TransferGap() {
  // Behind the last entry comes the root, so no gap is sent there.
  if (next == owner) return true;
  if (next->address <= End()) return true;
  const uint64_t gap = next->address - End();
  if (!owner->SkipBytes(gap)) return false;
  // The render runs on: what the gap covers is dropped from it too, in one
  // skip; padding was never rendered, and dropping it cost the next track
  // its first second.
  const uint64_t rendered = gap > padding ? gap - padding : 0;
  // Recorder and render must stay in step: with a gap of 10000 bytes and a padding of 4000, the
  // recorder skips 10000 and the render drops 6000.
  if (owner->onTheFly && owner->render && rendered && owner->render->Read(nullptr, static_cast<size_t>(rendered)) == 0)
    return false;
  return true;
}

CTOC::CTOC() : CTOCEntry(this, TOC_ENTRY_ROOT) {}

// Each deleted entry unlinks itself, which moves next on and ends the loop. It has to happen in
// this body, while firstIndex still exists, because the destructor of an index may update it.
CTOC::~CTOC() {
  while (next != this) delete next;
}

std::vector<CTOCEntry*> CTOC::Entries() const {
  std::vector<CTOCEntry*> out;
  for (CTOCEntry* e = next; e != this; e = e->next) out.push_back(e);
  return out;
}

int CTOC::EntryCount() const {
  int n = 0;
  for (CTOCEntry* e = next; e != this; e = e->next) ++n;
  return n;
}

// Searches from the end, so among entries with the same address the last one in the ring is found.
CTOCEntry* CTOC::LastAtOrBefore(uint64_t at) {
  CTOCEntry* e = prev;
  while (e != this && e->address > at) e = e->prev;
  return e;
}

void CTOC::ShiftAddresses(CTOCEntry* from, int64_t delta) {
  // A negative delta works through unsigned wraparound: 4704 shifted by -2352 gives 2352. Starting
  // at the root shifts nothing.
  for (CTOCEntry* e = from; e != this; e = e->next) e->address += static_cast<uint64_t>(delta);
}

// ---------------------------------------------------------------------------
// Text out.

std::string FormatTocTime(uint64_t frames) {
  // There are 75 frames to a second and 4500 to a minute: 9157 frames give 02:02:07.
  const uint64_t m = frames / 4500, s = (frames % 4500) / 75, f = frames % 75;
  auto two = [](uint64_t v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
  // A hundred minutes or more in full: a mark of the last digit alone lost
  // the hundreds and could not be read back.
  const std::string minutes = m >= 100 ? std::to_string(m) : two(m);
  return minutes + ":" + two(s) + ":" + two(f);
}

std::string QuoteTocText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

namespace {
bool Put(CTOCStream& s, const std::string& line) {
  s.Write(line + "\r\n");
  // Write's outcome is read from the overflow flag, so checking after each line stops the output
  // at the first refusal.
  return !s.Overflowed();
}
}  // namespace

bool CTOC::Write(CTOCStream& stream, bool header) {
  if (header) {
    if (!Put(stream, kTocFirstLine) || !Put(stream, kTocSecondLine)) return false;
    if (startIndex != 1 && !Put(stream, "STARTINDEX " + std::to_string(startIndex))) return false;
    if (!catalog.empty() && !Put(stream, "CATALOG " + catalog)) return false;
    if (!title.empty() && !Put(stream, "TITLE " + QuoteTocText(title))) return false;
  }
  for (CTOCEntry* e = next; e != this; e = e->next)
    if (!e->WriteLine(stream)) return false;
  return true;
}

bool CTOCIndex::WriteLine(CTOCStream& s) {
  // The pause begins at the address and the track where the pause ends: address 0 with 352800
  // bytes of pause writes PAUSE AT 00:00:00, then INDEX AT 00:02:00.
  if (length && !Put(s, "PAUSE AT " + FormatTocTime(address / kCdFrameBytes))) return false;
  std::string line = "INDEX AT " + FormatTocTime(TrackStart() / kCdFrameBytes);
  if (copyProtected) line += " COPYPROT";
  if (copyGeneration) line += " COPYGEN";
  if (preEmphasis) line += " PREEMPHASIS";
  if (!isrc.empty()) line += " ISRC " + isrc;
  if (!title.empty()) line += " " + QuoteTocText(title);
  return Put(s, line);
}

bool CTOCSubIndex::WriteLine(CTOCStream& s) {
  std::string line = "SUBINDEX AT " + FormatTocTime(address / kCdFrameBytes);
  if (!title.empty()) line += " " + QuoteTocText(title);
  return Put(s, line);
}

bool CTOCFileEntry::WriteLine(CTOCStream& s) {
  // AT counts sample frames of 4 bytes, so address 352800 is written as 88200. FROM and TO are
  // left out for a file used whole, unless on the fly.
  std::string line = "FILE " + QuoteTocText(path) + " AT " + std::to_string(address / 4);
  if (offset && !offsetFromHeader) line += " OFFSET " + std::to_string(offset);
  // On the fly the reader takes the end from TO: it is always written there.
  if (from != 0 || to != (dataEnd - offset) / 4 || owner->onTheFly)
    line += " FROM " + std::to_string(from) + " TO " + std::to_string(to);
  if (msbFirst) line += " MSBFIRST";
  return Put(s, line);
}

// ---------------------------------------------------------------------------
// Splits.

CTOCIndex::~CTOCIndex() {
  // An index that was never chained has no prevIndex either, so the head is replaced only when it
  // really is this one.
  if (prevIndex) prevIndex->nextIndex = nextIndex;
  else if (owner && owner->firstIndex == this) owner->firstIndex = nextIndex;
  if (nextIndex) nextIndex->prevIndex = prevIndex;
}

void CTOCIndex::LinkIntoChain() {
  CTOCIndex* after = nullptr;
  // Keeps the chain sorted by address, so the address must be set before the call; an equal
  // address goes in front of the existing one.
  for (CTOCIndex* i = owner->firstIndex; i && i->address < address; i = i->nextIndex) after = i;
  prevIndex = after;
  nextIndex = after ? after->nextIndex : owner->firstIndex;
  if (nextIndex) nextIndex->prevIndex = this;
  (after ? after->nextIndex : owner->firstIndex) = this;
}

CTOCEntry* CTOCIndex::Split(uint64_t at) {
  // Only whole CD frames can be cut. A pause of 10 frames at address 0, cut at 9408, keeps 4
  // frames here and gives the new index 6; title, ISRC and flags stay here.
  if (at % kCdFrameBytes) return nullptr;
  if (at == address) return prev;
  if (at <= address || at >= End()) return nullptr;
  auto* rest = new CTOCIndex(owner);
  rest->address = at;
  rest->length = End() - at;
  length = at - address;
  rest->LinkAfter(this);
  rest->LinkIntoChain();
  return this;
}

// With no length to divide, it names the entry before it, whatever the address.
CTOCEntry* CTOCSubIndex::Split(uint64_t) { return prev; }

CTOCEntry* CTOCFileEntry::Split(uint64_t at) {
  if (at == address) return prev;
  if (at <= address || at >= End()) return nullptr;
  auto* rest = new CTOCFileEntry(owner);
  const uint64_t keep = at - address;
  rest->path = path;
  rest->dataEnd = dataEnd;
  rest->offset = offset;
  rest->offsetFromHeader = offsetFromHeader;
  rest->msbFirst = msbFirst;
  // The old end must be copied before it is overwritten below. With from 10, a cut 100 bytes in
  // makes 35 both this part's to and the new part's from.
  rest->to = to;
  rest->address = at;
  rest->length = length - keep;
  length = keep;
  to = rest->from = from + keep / 4;
  rest->LinkAfter(this);
  return this;
}
