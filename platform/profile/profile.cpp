/*
 * Reads and changes INI files so that lines not touched keep their exact bytes. Parse cuts the
 * text into lines_, each with its own ending, and Text joins them again. Lookups go through an
 * index from lower-case section and key to a position in lines_ or in added_, which holds new
 * lines waiting behind an existing one until Flush moves them in. Whatever shifts positions in
 * lines_ has to drop the index. Save hands the text to WriteFileAtomically, which renames a
 * finished temporary file over the target. The profile functions load the file on each call and,
 * for a change, write it back.
 */
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/sys/durable.h"
#include "platform/sys/folders.h"
#include "platform/sys/kill_points.h"

namespace {

namespace fs = std::filesystem;

// LF is not among these, so the number scanners test for it themselves.
constexpr std::string_view kBlanks = " \t\v\f\r";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// ASCII letters only, whatever the locale. The bytes of other UTF-8 letters compare as they are,
// so names that differ in the case of an accented letter are different names.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// Takes off one pair of equal quotes and no more; there are no escapes. A lone quote character
// stays, as a pair needs two.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back()) return v.substr(1, v.size() - 2);
  return v;
}

// Quotes a value that trimming or unquoting would otherwise change on reading.
std::string QuoteIfNeeded(std::string_view v) {
  // Has to come first, as front() and back() need a character.
  if (v.empty()) return {};
  // A value already in quotes gets a second pair, because Unquote will take one off: "x" is stored
  // as ""x"" and reads back as "x".
  const bool needs = IsBlank(v.front()) || IsBlank(v.back()) ||
                     (v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back());
  if (!needs) return std::string(v);
  std::string q;
  q.reserve(v.size() + 2);
  q += '"';
  q += v;
  q += '"';
  return q;
}

// A ']' in the name would end the header early in ParseLine, and a line break would split it in
// two.
bool ValidSectionName(std::string_view s) {
  return !s.empty() && s.find(']') == std::string_view::npos && !HasLineBreak(s);
}

// Refuses names that ParseLine would not give back: the first '=' ends a name, and a line starting
// with '[', ';' or '#' is read as a header or a comment. Callers trim first, so front() is the
// character ParseLine will judge by.
bool ValidKeyName(std::string_view k) {
  return !k.empty() && k.find('=') == std::string_view::npos && !HasLineBreak(k) &&
         k.front() != '[' && k.front() != ';' && k.front() != '#';
}

// write may take fewer bytes than asked, so the loop goes on with the rest.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    KillPoint();
  }
  return true;
}

// The temporary files a writer of this naming left beside target ("." name
// ".tmp" pid "-" n) when it died before its rename. A writer that still runs
// keeps its own; no other file is touched.
// The process id in the rest of a temporary's name ("PID-N", both decimal).
std::optional<long> WriterOf(std::string_view rest) {
  // Ten digits at most keep std::stol within a 64-bit long, so a strange file name does not make
  // it throw.
  auto decimal = [](std::string_view s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // "123-4" gives 123. "123" has no dash and "12-3-4" has a second one, so neither counts as a
  // writer's name.
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !decimal(rest.substr(0, dash)) || !decimal(rest.substr(dash + 1)))
    return std::nullopt;
  return std::stol(std::string(rest.substr(0, dash)));
}

void RemoveStaleTemporaries(const fs::path& dir, const std::string& targetName) {
  const std::string prefix = "." + targetName + ".tmp";
  // Listed whole first: entries removed while a folder is read may hide others.
  std::vector<fs::path> stale;
  std::error_code ec;
  // An error ends the listing quietly, and what was found by then is still removed. A target named
  // without a folder has an empty dir, read as the current one.
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // The prefix alone is not enough, as .a.ini.tmpfoo has it too. When the rest is not PID-N
    // there is no writer and the file stays.
    const std::optional<long> writer = WriterOf(std::string_view(name).substr(prefix.size()));
    if (writer && !ProcessRuns(*writer)) stale.push_back(it->path());
  }
  for (const fs::path& p : stale)
    if (::unlink(p.c_str()) == 0) KillPoint();
}

}  // namespace

// Sorts a line by its first non-blank character. A line that fits no case, such as text without
// '=', keeps the kind a new Line starts with. One that begins with '[' is not tried as a key, so
// [a=b is no entry. The text is kept whole, blanks included.
IniFile::Line IniFile::ParseLine(std::string text, std::string eol) {
  Line line;
  line.eol = std::move(eol);
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) {
    line.kind = Line::Blank;
  } else if (text[first] == ';' || text[first] == '#') {
    line.kind = Line::Comment;
  } else if (text[first] == '[') {
    const size_t close = text.find(']', first + 1);
    if (close != std::string::npos) {
      line.name = std::string(Trim(std::string_view(text).substr(first + 1, close - first - 1)));
      if (!line.name.empty()) line.kind = Line::Section;
    }
  } else if (const size_t eq = text.find('=', first); eq != std::string::npos) {
    line.name = std::string(Trim(std::string_view(text).substr(first, eq - first)));
    if (!line.name.empty()) {
      line.kind = Line::Key;
      const size_t v = text.find_first_not_of(kBlanks, eq + 1);
      // Offset in the text where the value begins. For "a = 1" it is 4; for "a=" it is 2, the size
      // of the text, where substr still gives an empty value.
      line.valueStart = v == std::string::npos ? text.size() : v;
    }
  }
  line.text = std::move(text);
  return line;
}

// Replaces all the object held, waiting lines included. Each byte after the BOM lands in a line's
// text or its eol, so Text gives the input back unchanged.
void IniFile::Parse(std::string_view text) {
  lines_.clear();
  added_.clear();
  index_.built = false;
  bom_ = text.substr(0, kBom.size()) == kBom;
  if (bom_) text.remove_prefix(kBom.size());
  lines_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t pos = 0;
  // A break at the very end leaves no empty line behind it: "a=1", CR LF, "b" makes two lines, the
  // second with an empty eol, and "a=1" with LF makes one.
  while (pos < text.size()) {
    // A line ends at LF, CR LF, or a lone CR (older editors' files).
    const size_t nl = text.find_first_of("\r\n", pos);
    std::string_view body;
    std::string eol;
    if (nl == std::string_view::npos) {
      body = text.substr(pos);
      pos = text.size();
    } else {
      body = text.substr(pos, nl - pos);
      if (text[nl] == '\n') {
        eol = "\n";
      } else if (nl + 1 < text.size() && text[nl + 1] == '\n') {
        eol = "\r\n";
      } else {
        eol = "\r";
      }
      pos = nl + eol.size();
    }
    lines_.push_back(ParseLine(std::string(body), std::move(eol)));
  }
}

std::string IniFile::NewLineEnding() const {
  // New lines follow the file's own convention, judged by its first line.
  for (const Line& l : lines_)
    if (!l.eol.empty()) return l.eol;
  return "\n";
}

// The object is emptied first, so after Missing or Failed it reads as a file without entries. A
// missing file may be saved later and is then created. Any other failure sets unreadable_, which
// makes Save refuse, since the content on disk was not taken in.
IniFile::LoadResult IniFile::Load(const std::string& path) {
  lines_.clear();
  added_.clear();
  index_.built = false;
  bom_ = false;
  unreadable_ = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return LoadResult::Missing;
    unreadable_ = true;
    return LoadResult::Failed;
  }
  std::string bytes;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      unreadable_ = true;
      return LoadResult::Failed;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  Parse(bytes);
  return LoadResult::Loaded;
}

bool IniFile::Save(const std::string& path) const {
  if (unreadable_) {
    // Never replaced unread; the reason is the one reading it gives.
    char byte;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int error = fd < 0 ? errno : ::read(fd, &byte, 1) < 0 ? errno : EIO;
    if (fd >= 0) ::close(fd);
    // close may set errno itself, so the reason is put back last.
    errno = error;
    return false;
  }
  return WriteFileAtomically(path, Text());
}

// Indexes the entries under the names LookupName makes. A key ahead of the first header belongs to
// no section and is left out. try_emplace keeps the first entry of a name, so later duplicates are
// not found.
void IniFile::BuildIndex() const {
  if (index_.built) return;
  index_.keys.clear();
  index_.sections.clear();
  // The first entry of a key in any appearance of its section; new keys go
  // after the last key of the section's first appearance (or its header).
  const std::string* current = nullptr;
  std::string sectionName;
  bool first = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Line::Section) {
      current = &l.name;
      // With an empty key this name ends in the line feed. The key's own name starts with one,
      // which substr(1) drops below, so the two join to what LookupName gives for both.
      sectionName = LookupName(l.name, "");
      first = index_.sections.try_emplace(sectionName, i).second;
    } else if (current && l.kind == Line::Key) {
      index_.keys.try_emplace(sectionName + LookupName("", l.name).substr(1), Place{i, std::string::npos});
      if (first) index_.sections[sectionName] = i;
    }
  }
  // Lines still waiting to be added exist only while the index stands: every
  // change that drops the index moves them in first.
  index_.built = true;
}

// Without an added number, a Place is an index into lines_. Otherwise line is the existing line
// the waiting ones stand behind, and added is the position in that list.
IniFile::Line& IniFile::LineAt(const Place& p) {
  return p.added == std::string::npos ? lines_[p.line] : added_[p.line][p.added];
}

const IniFile::Line& IniFile::LineAt(const Place& p) const {
  return p.added == std::string::npos ? lines_[p.line] : added_.at(p.line)[p.added];
}

std::optional<IniFile::Place> IniFile::FindKey(std::string_view section, std::string_view key) const {
  BuildIndex();
  const auto it = index_.keys.find(LookupName(section, key));
  if (it == index_.keys.end()) return std::nullopt;
  return it->second;
}

// Puts each waiting list right behind its line, where Text already shows it, so the text does not
// change. Positions in lines_ do, so the index goes.
void IniFile::Flush() {
  if (added_.empty()) return;
  size_t extra = 0;
  for (const auto& [after, lines] : added_) extra += lines.size();
  std::vector<Line> out;
  out.reserve(lines_.size() + extra);
  for (size_t i = 0; i < lines_.size(); ++i) {
    out.push_back(std::move(lines_[i]));
    if (auto a = added_.find(i); a != added_.end())
      for (Line& l : a->second) out.push_back(std::move(l));
  }
  lines_ = std::move(out);
  added_.clear();
  index_.built = false;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const auto i = FindKey(Trim(section), Trim(key));
  if (!i) return std::nullopt;
  const Line& l = LineAt(*i);
  return std::string(Unquote(Trim(std::string_view(l.text).substr(l.valueStart))));
}

// Changes the entry Get would find, else adds one to the section's first appearance or to a new
// section. Returns false, with nothing changed, when a name or the value would break the line
// format.
bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (!ValidSectionName(section) || !ValidKeyName(key) || HasLineBreak(value)) return false;
  const std::string v = QuoteIfNeeded(value);

  if (const auto i = FindKey(section, key)) {
    Line& l = LineAt(*i);
    // What stands before valueStart stays, so the key's spelling and the blanks around '=' survive
    // and valueStart still holds. Setting 2 in "a = 1" gives "a = 2".
    l.text.replace(l.valueStart, std::string::npos, v);
    return true;
  }

  const std::string eol = NewLineEnding();
  std::string entry(key);
  entry += '=';
  entry += v;

  const std::string sectionName = LookupName(section, "");
  if (const auto s = index_.sections.find(sectionName); s != index_.sections.end()) {
    // After the section's last key, so that comments and blank lines that
    // lead into the next section stay where they are.
    const size_t last = s->second;
    std::vector<Line>& list = added_[last];
    Line& before = list.empty() ? lines_[last] : list.back();
    // The file's last line may lack an ending; the new entry would then run on in that line.
    if (before.eol.empty()) before.eol = eol;
    list.push_back(ParseLine(std::move(entry), eol));
    // Waiting lines do not shift lines_, so the index stays right and adding many keys needs no
    // rebuild. The section's place stays too, and the next new key joins the same list.
    index_.keys.try_emplace(LookupName(section, key), Place{last, list.size() - 1});
    return true;
  }

  // A new section goes at the very end, after every waiting line.
  Flush();
  if (!lines_.empty()) {
    if (lines_.back().eol.empty()) lines_.back().eol = eol;
    if (lines_.back().kind != Line::Blank) lines_.push_back(ParseLine("", eol));
  }
  std::string head = "[";
  head += section;
  head += ']';
  lines_.push_back(ParseLine(std::move(head), eol));
  lines_.push_back(ParseLine(std::move(entry), eol));
  // Needed besides Flush, which leaves the index standing when nothing was waiting.
  index_.built = false;
  return true;
}

namespace {

// Tab passes. The unsigned cast matters: where char is signed, UTF-8 bytes would be negative and
// count as below 0x20.
bool HoldsControlCharacters(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::vector<IniFile::DamagedLine> IniFile::DamagedLines() const {
  std::vector<DamagedLine> damaged;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::Other || HoldsControlCharacters(lines_[i].text))
      damaged.push_back({i + 1, lines_[i].text});
  return damaged;
}

// Waiting lines are moved in first so that they are checked as well. Erasing shifts positions, so
// the index has to go even when Flush had nothing to do.
void IniFile::RemoveDamagedLines() {
  Flush();
  index_.built = false;
  std::erase_if(lines_, [](const Line& l) { return l.kind == Line::Other || HoldsControlCharacters(l.text); });
}

// The line feed keeps the two parts apart, so section ab with key c and section a with key bc stay
// different names.
std::string IniFile::LookupName(std::string_view section, std::string_view key) {
  std::string name;
  section = Trim(section);
  key = Trim(key);
  name.reserve(section.size() + key.size() + 1);
  for (char c : section) name += Lower(c);
  name += '\n';
  for (char c : key) name += Lower(c);
  return name;
}

// The map's keys are LookupName names, so whoever searches it must build names the same way.
// Duplicates resolve as in Get: the first entry counts.
std::unordered_map<std::string, std::string> IniFile::Values() const {
  BuildIndex();
  std::unordered_map<std::string, std::string> values;
  values.reserve(index_.keys.size());
  for (const auto& [name, place] : index_.keys) {
    const Line& l = LineAt(place);
    values.emplace(name, Unquote(Trim(std::string_view(l.text).substr(l.valueStart))));
  }
  return values;
}

// Does many sets in one pass: existing keys change in place, new ones are gathered per section,
// and the lines are put together once at the end. Entries that Set would refuse are skipped
// without a sign to the caller. When a key comes twice, the last value wins.
void IniFile::SetAll(const std::vector<Entry>& entries) {
  Flush();
  index_.built = false;
  // Where each key and section stands now: the first entry of a key in any
  // appearance of its section, a section's first header and the last key
  // of that first appearance (new keys go after it).
  std::unordered_map<std::string, size_t> keys;
  struct Place {
    size_t last;
    std::vector<std::string> added;  // new lines after it, in order
  };
  std::unordered_map<std::string, Place> sections;
  // Empty until the first header. After that it holds at least LookupName's line feed, so empty
  // means outside any section.
  std::string current;
  bool first = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Line::Section) {
      current = LookupName(l.name, "");
      first = sections.try_emplace(current, Place{i, {}}).second;
    } else if (l.kind == Line::Key && !current.empty()) {
      keys.try_emplace(current + LookupName("", l.name).substr(1), i);
      if (first) sections[current].last = i;
    }
  }
  struct NewSection {
    std::string name;
    std::vector<std::string> lines;
  };
  std::deque<NewSection> created;  // stable while it grows
  std::unordered_map<std::string, NewSection*> createdByName;
  // New keys of this call: the list and place of their line.
  std::unordered_map<std::string, std::pair<std::vector<std::string>*, size_t>> pending;
  for (const Entry& e : entries) {
    const std::string_view section = Trim(e.section), key = Trim(e.key);
    if (!ValidSectionName(section) || !ValidKeyName(key) || HasLineBreak(e.value)) continue;
    const std::string v = QuoteIfNeeded(e.value);
    const std::string sectionName = LookupName(section, "");
    const std::string name = LookupName(section, key);
    std::string entry(key);
    entry += '=';
    entry += v;
    if (auto k = keys.find(name); k != keys.end()) {
      // lines_ keeps its size until the end, so the positions in keys hold through the whole loop.
      Line& l = lines_[k->second];
      l.text.replace(l.valueStart, std::string::npos, v);
      continue;
    }
    // The key was new earlier in this call. Its line is replaced whole, so x=1 followed by X=2 in
    // one section leaves the single line X=2.
    if (auto p = pending.find(name); p != pending.end()) {
      (*p->second.first)[p->second.second] = std::move(entry);
      continue;
    }
    std::vector<std::string>* list = nullptr;
    if (auto sec = sections.find(sectionName); sec != sections.end()) {
      list = &sec->second.added;
    } else {
      NewSection*& n = createdByName[sectionName];
      if (!n) n = &created.emplace_back(NewSection{std::string(section), {}});
      list = &n->lines;
    }
    list->push_back(std::move(entry));
    // The list and an index, not the string's address, since a later push_back may move the
    // strings.
    pending[name] = {list, list->size() - 1};
  }
  const std::string eol = NewLineEnding();
  // One list per line is enough, as the first appearances of two sections share no line.
  std::vector<std::vector<std::string>*> after(lines_.size(), nullptr);
  for (auto& [name, place] : sections)
    if (!place.added.empty()) after[place.last] = &place.added;
  std::vector<Line> out;
  out.reserve(lines_.size() + entries.size() + 2 * created.size());
  for (size_t i = 0; i < lines_.size(); ++i) {
    out.push_back(std::move(lines_[i]));
    if (after[i]) {
      if (out.back().eol.empty()) out.back().eol = eol;
      for (std::string& l : *after[i]) out.push_back(ParseLine(std::move(l), eol));
    }
  }
  for (NewSection& n : created) {
    if (!out.empty()) {
      if (out.back().eol.empty()) out.back().eol = eol;
      if (out.back().kind != Line::Blank) out.push_back(ParseLine("", eol));
    }
    out.push_back(ParseLine("[" + n.name + "]", eol));
    for (std::string& l : n.lines) out.push_back(ParseLine(std::move(l), eol));
  }
  lines_ = std::move(out);
}

// Removes the key from every appearance of the section, duplicates included. Taking out just the
// first, the one Get reads, would bring the next to light.
bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Flush();
  index_.built = false;
  section = Trim(section);
  key = Trim(key);
  bool inSection = false;
  bool removed = false;
  std::vector<Line> kept;
  kept.reserve(lines_.size());
  for (Line& l : lines_) {
    if (l.kind == Line::Section) inSection = SameName(l.name, section);
    if (inSection && l.kind == Line::Key && SameName(l.name, key)) {
      removed = true;
      continue;
    }
    kept.push_back(std::move(l));
  }
  lines_ = std::move(kept);
  return removed;
}

// Removes from each matching header down to the next header of another name. Comments and blank
// lines in between go too, also those that lead into the following section.
bool IniFile::DeleteSection(std::string_view section) {
  Flush();
  index_.built = false;
  section = Trim(section);
  bool inSection = false;
  bool removed = false;
  std::vector<Line> kept;
  kept.reserve(lines_.size());
  for (Line& l : lines_) {
    if (l.kind == Line::Section) inSection = SameName(l.name, section);
    if (inSection) {
      removed = true;
      continue;
    }
    kept.push_back(std::move(l));
  }
  lines_ = std::move(kept);
  return removed;
}

std::string IniFile::Text() const {
  std::string out;
  if (bom_) out += kBom;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    out += lines_[i].eol;
    if (added_.empty()) continue;
    if (auto a = added_.find(i); a != added_.end())
      for (const Line& l : a->second) {
        out += l.text;
        out += l.eol;
      }
  }
  return out;
}

// Readers find the old bytes or the new ones, not a mixture, because the target's name changes
// hands in one rename. On false the target keeps its old content.
bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  // rename would replace a symbolic link itself, so the path is resolved first.
  const auto resolved = FollowLinks(path);
  if (!resolved) return false;
  const fs::path target(*resolved);
  const fs::path dir = target.parent_path();
  if (!dir.empty() && !EnsureDirectory(dir.string())) return false;

  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  // Never replace a folder or a device by a file.
  if (hadOld && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return false;
  }

  // The temporary file lies beside the target so that the rename stays on one
  // file system; O_EXCL with a fresh name keeps two writers apart, and the
  // creation mode lets the umask decide the rights of a new file.
  RemoveStaleTemporaries(dir, target.filename().string());
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For a.ini and process 123 the first name is .a.ini.tmp123-0. RemoveStaleTemporaries and
    // WriterOf rely on this form, so the three change together.
    temp = (dir / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1))))
               .string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A name already taken is worth another number; other errors end the write at once.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  KillPoint();

  bool ok = true;
  if (hadOld) {
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
      // Keep the owner when we may (an administrator editing a user's file);
      // otherwise the file simply becomes ours.
      [[maybe_unused]] const int kept = ::fchown(fd, old.st_uid, old.st_gid);
    }
  }
  // The bytes must reach the disk before the rename, or a power cut could leave the target's name
  // on an incomplete file.
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (ok) KillPoint();
  // close stands first so that it runs after a failed step too.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (ok) KillPoint();
  if (!ok) {
    // The caller says why: the failed step's reason, not the clean-up's.
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return false;
  }
  // The new name must reach the disk too, or a power cut may bring back the
  // old file after the caller was told it was written. The file is in place
  // either way, so a folder that cannot be synced does not fail the write.
  SyncFolderOf(target.string());
  return true;
}

// A key with an empty value gives an empty string, not the default. A file that is missing or
// cannot be read leaves no entries, so the default comes back.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path) {
  IniFile ini;
  ini.Load(path);
  if (auto v = ini.Get(section, key)) return std::move(*v);
  return std::string(defaultValue);
}

int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t defaultValue,
                             const std::string& path) {
  IniFile ini;
  ini.Load(path);
  const auto v = ini.Get(section, key);
  if (!v) return defaultValue;
  // "12abc" gives 12; text without a leading number or out of range gives the default.
  return ScanProfileLong(*v).value_or(defaultValue);
}

namespace {

// Loads, changes and writes back; a change that leaves the text as it was
// writes nothing.
template <typename Change>
int EditProfile(const std::string& path, Change change) {
  IniFile ini;
  // A missing file goes on as an empty one and is created by the save; one that cannot be read is
  // left alone. The result is 1 for success and 0 for failure.
  if (ini.Load(path) == IniFile::LoadResult::Failed) return 0;
  const std::string before = ini.Text();
  if (!change(ini)) return 0;
  if (ini.Text() == before) return 1;
  return ini.Save(path) ? 1 : 0;
}

}  // namespace

int WritePrivateProfileString(std::string_view section, std::string_view key,
                              std::string_view value, const std::string& path) {
  return EditProfile(path, [&](IniFile& ini) { return ini.Set(section, key, value); });
}

int WritePrivateProfileInt(std::string_view section, std::string_view key, int32_t value,
                           const std::string& path) {
  return WritePrivateProfileString(section, key, FormatProfileLong(value), path);
}

int DeletePrivateProfileKey(std::string_view section, std::string_view key,
                            const std::string& path) {
  // Deleting what is not there counts as success: the text stays the same and nothing is written.
  return EditProfile(path, [&](IniFile& ini) {
    ini.DeleteKey(section, key);
    return true;
  });
}

int DeletePrivateProfileSection(std::string_view section, const std::string& path) {
  return EditProfile(path, [&](IniFile& ini) {
    ini.DeleteSection(section);
    return true;
  });
}

// Reads an optional sign and digits and ignores what follows. Values from 2147483648 to 4294967295
// wrap as 32-bit numbers do, so 4294967295 gives -1.
std::optional<int32_t> ScanProfileLong(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t kLimit = 4294967295LL;  // largest text that still fits 32 bits
  int64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    // Checked at each digit, so value cannot overflow however long the text is: the largest step
    // is 4294967295 * 10 + 9.
    if (value > kLimit) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  if (negative) {
    // Negative numbers do not wrap; -2147483648 is the last one taken.
    if (value > 2147483648LL) return std::nullopt;
    return static_cast<int32_t>(-value);
  }
  if (value > 2147483647LL) value -= 4294967296LL;
  return static_cast<int32_t>(value);
}

std::optional<double> ScanProfileDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n')) ++i;
  text.remove_prefix(i);
  if (!text.empty() && text.front() == '+') {
    // from_chars takes no plus sign but does take a minus, so "+-1" would pass as -1 without the
    // check below.
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads inf and nan, which isfinite turns away. Text behind the number is
  // ignored.
  if (ec != std::errc() || end == text.data() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FormatProfileLong(int32_t value) { return std::to_string(value); }

std::string FormatProfileDouble(double value) {
  // Room for the longest finite result: a sign, 309 digits, the point and 6 decimals make 317
  // characters.
  char buf[400];
  // Uses a point whatever the locale: 1.5 gives 1.500000. Six decimals are kept, so 0.0000001 is
  // written as 0.000000.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  if (ec != std::errc()) return "0.000000";
  return std::string(buf, end);
}

// No separator is added here, so ConfigDirectory has to end in one.
std::string ProgramProfilePath() { return ConfigDirectory() + "tessaroven.ini"; }
