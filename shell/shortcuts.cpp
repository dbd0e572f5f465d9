/*
 * Turns accelerator entries into readable text, sets them against a menu tree and stores them as
 * numbered keys of one INI section. GetKeyName and ShortcutText supply the wording that the menu
 * texts, the help text and the assignment list share. WalkMenu visits a menu in display order for
 * both listings, while PathAtDepth looks for a single command one level at a time. Storage rests
 * on one entry format: FormatShortcutEntry writes three hexadecimal numbers, and ScanShortcutEntry
 * takes them apart again. No table is kept here between calls; the caller holds it.
 */
#include "shell/shortcuts.h"

#include <cctype>
#include <cstdio>
#include <functional>

#include "model/store/vpointer.h"
#include "platform/profile/profile.h"
#include "res/strings.h"

namespace {

constexpr int kStatusLoadingShortcuts = 326;
// Counts beyond this are no table the program wrote.
constexpr int64_t kMaxShortcutCount = 32767;

// The text up to the first tab, without its first "&".
std::string ItemName(std::string_view text) {
  // Without a tab, find gives npos and substr takes the whole text. "&Save\tCtrl+S" becomes
  // "Save".
  std::string name(text.substr(0, text.find('\t')));
  if (const size_t amp = name.find('&'); amp != std::string::npos) name.erase(amp, 1);
  return name;
}

// The item of the US keyboard that types c without shift, for the keys the
// name table does not name.
char UnshiftedCharacterOf(uint16_t key) {
  static const struct {
    uint16_t key;
    char c;
  } kKeys[] = {{0xBA, ';'}, {0xBB, '='}, {0xBC, ','}, {0xBD, '-'}, {0xBE, '.'}, {0xBF, '/'},
               {0xC0, '`'}, {0xDB, '['}, {0xDC, '\\'}, {0xDD, ']'}, {0xDE, '\''}};
  for (const auto& k : kKeys)
    if (k.key == key) return k.c;
  return 0;
}

// Walks items from depth 0 (the top-level titles) to depth 3.
void WalkMenu(const std::vector<MenuNode>& items, int depth,
              const std::function<void(const MenuNode&, int)>& visit) {
  if (depth > 3) return;
  for (const MenuNode& item : items) {
    visit(item, depth);
    if (!item.items.empty()) WalkMenu(item.items, depth + 1, visit);
  }
}

// Submenu titles pass as well, because their id of -1 lies outside the ranges IsListedMenuCommand
// excludes.
bool Listed(const MenuNode& item) { return !item.text.empty() && IsListedMenuCommand(item.id); }

// The path to cmd at exactly `depth` levels below the top (1: a top-level
// menu's own item), in menu order.
bool PathAtDepth(const std::vector<MenuNode>& items, int cmd, int depth,
                 std::vector<std::string>& path) {
  for (const MenuNode& item : items) {
    if (item.text.empty()) continue;
    // The name goes on before the search below it and comes off when that search fails, so on
    // success path holds just the titles leading to the command.
    path.push_back(ItemName(item.text));
    // At depth 0 the item itself must carry the command and open no submenu. Above that the search
    // goes one level down, where an item without a submenu fails at once.
    if (depth == 0 ? item.id == cmd && item.items.empty()
                   : PathAtDepth(item.items, cmd, depth - 1, path))
      return true;
    path.pop_back();
  }
  return false;
}

// One value of "%lx": blanks, a sign, "0x", hex digits; false when there are
// no digits (scanning stops there).
bool ScanHex(std::string_view text, size_t& pos, uint64_t& value) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // The prefix is passed over only when a hex digit follows it; "0xg" therefore still yields the 0
  // before the x.
  if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
      pos + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos + 2])))
    pos += 2;
  uint64_t v = 0;
  size_t digits = 0;
  for (; pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])); ++pos, ++digits) {
    const char c = text[pos];
    // Setting bit 0x20 folds upper case to lower: "E" becomes "e", and 'e' - 'a' + 10 is 14.
    const unsigned d = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
    // A value that another shift would overflow sticks at UINT64_MAX, which is itself above the
    // limit and so stays put for the remaining digits.
    v = v > (UINT64_MAX >> 4) ? UINT64_MAX : (v << 4) | d;
  }
  if (digits == 0) return false;
  // Negation wraps in 64 bits: "-1" becomes all ones, which a flag byte later cuts to ff.
  value = negative ? ~v + 1 : v;
  return true;
}

std::string EntryKey(size_t index) {
  char key[32];
  // Three digits are the minimum, not the limit: index 7 gives "Acc007", index 1000 gives
  // "Acc1000".
  std::snprintf(key, sizeof key, "Acc%03ld", static_cast<long>(index));
  return key;
}

}  // namespace

std::string GetKeyName(uint16_t key) {
  // The virtual key codes of digits and letters equal their ASCII characters, so the code is its
  // own name.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
  if (key >= 0x60 && key <= 0x69) return "Numeric Pad " + std::to_string(key - 0x60);
  if (key >= 0x70 && key <= 0x7B) return "F " + std::to_string(key - 0x70 + 1);
  switch (key) {
    case 8: return "Back";
    case 9: return "Tab";
    case 12: return "Clear";
    case 13: return "Return";
    case 18: return "Menu";
    case 19: return "Pause";
    case 20: return "Capital";
    case 27: return "Escape";
    case 32: return "Space";
    case 33: return "Page Up";
    case 34: return "Page Down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Cursor Left";
    case 38: return "Cursor Up";
    case 39: return "Cursor Right";
    case 40: return "Cursor Down";
    case 41: return "Select";
    case 42: return "Print";
    case 43: return "Execute";
    case 44: return "Snapshot";
    case 45: return "Insert";
    case 46: return "Delete";
    case 106: return "'*'";
    case 107: return "'+'";
    case 108: return "Separator";
    case 109: return "'-'";
    case 110: return "'Numeric Pad ,'";
    case 111: return "'/'";
    default: break;
  }
  // Runs after the switch, so it decides only codes without a name above; 0 means the key is not
  // in that table either.
  if (const char c = UnshiftedCharacterOf(key)) return std::string(1, c);
  return "Unknown";
}

std::string ShortcutText(const AccelEntry& e) {
  std::string text;
  if (e.flags & FCONTROL) text += "Ctrl+";
  if (e.flags & FALT) text += "Alt+";
  if (e.flags & FSHIFT) text += "Shft+";
  if (e.flags & FVIRTKEY)
    text += GetKeyName(e.key);
  else
    text += static_cast<char>(e.key & 0xFF);
  return text;
}

std::string MenuTextWithShortcuts(std::string_view text, const std::vector<AccelEntry>& table,
                                  int id) {
  std::string out(text.substr(0, text.find('\t')));
  bool first = true;
  for (const AccelEntry& e : table) {
    // cmd is an unsigned 16-bit value, so a submenu's id of -1 matches no entry and its text gets
    // no shortcut part.
    if (e.cmd != id) continue;
    out += first ? "\t" : ", ";
    out += ShortcutText(e);
    first = false;
  }
  return out;
}

std::string CommandHelpText(int id, std::string_view name, const std::vector<AccelEntry>& table) {
  const std::string_view prompt = ResText(id);
  std::string out(prompt.empty() ? name : prompt.substr(0, prompt.find('\n')));
  // With an empty text only the shortcut part comes back, as in "\tF 2, F 3"; substr(1) then drops
  // the leading tab.
  const std::string keys = MenuTextWithShortcuts("", table, id);
  if (!keys.empty()) out += "\nKeys: " + keys.substr(1);
  return out;
}

AccelEntry HotKeyEntry(uint16_t key, bool shift, bool control, bool alt, int cmd) {
  // Virtual key, and no menu flash: the flag byte of every entry the editor adds.
  uint8_t flags = FVIRTKEY | 0x02;
  if (alt) flags |= FALT;
  if (control) flags |= FCONTROL;
  if (shift) flags |= FSHIFT;
  // The command is cut to 16 bits. Ctrl and Shift with S give flags 0x0F and key 0x53, which
  // ShortcutText shows as "Ctrl+Shft+S".
  return {flags, key, static_cast<uint16_t>(cmd)};
}

bool IsListedMenuCommand(int id) {
  if (id >= 57616 && id <= 57624) return false;
  if (id >= 57648 && id <= 57663) return false;
  return id < 65280;
}

std::string FindMenuPath(const std::vector<MenuNode>& menu, int cmd) {
  // Each depth is searched through the whole menu before the next, so the shallowest occurrence of
  // a command wins over an earlier but deeper one.
  for (int depth = 1; depth <= 3; ++depth) {
    std::vector<std::string> path;
    if (PathAtDepth(menu, cmd, depth, path)) {
      std::string out;
      for (const std::string& name : path) out += (out.empty() ? "" : " -> ") + name;
      return out;
    }
  }
  return {};
}

std::vector<ShortcutCommandLine> ShortcutCommandLines(const std::vector<MenuNode>& menu) {
  std::vector<ShortcutCommandLine> lines;
  WalkMenu(menu, 0, [&lines](const MenuNode& item, int depth) {
    if (!Listed(item)) return;
    std::string line(static_cast<size_t>(depth), '\t');
    line += ItemName(item.text);
    // The "&" is looked for in the item's own text, because ItemName has already taken it out of
    // line.
    if (item.id == -1 && item.text.find('&') != std::string::npos) line += std::string(100, '-');
    lines.push_back({line, item.id});
  });
  return lines;
}

std::string ShortcutListText(const std::vector<MenuNode>& menu,
                             const std::vector<AccelEntry>& table) {
  std::string text;
  WalkMenu(menu, 0, [&](const MenuNode& item, int depth) {
    if (!Listed(item)) return;
    std::string keys;
    int count = 0;
    for (const AccelEntry& e : table) {
      // The cast turns -1 into 65535, so the sign test is needed to keep a submenu from claiming
      // an entry with that command.
      if (e.cmd != static_cast<uint16_t>(item.id) || item.id < 0) continue;
      keys += std::string(static_cast<size_t>(depth) + 2, '\t') + ShortcutText(e) + "\r\n";
      ++count;
    }
    text += std::string(static_cast<size_t>(depth), '\t') + ItemName(item.text);
    // With exactly one shortcut the break is left out, and the tabs that start keys separate it
    // from the name on the same line. With none, this break ends the line.
    if (count != 1) text += "\r\n";
    text += keys;
  });
  return text;
}

std::string FormatShortcutEntry(const AccelEntry& e) {
  char value[64];
  std::snprintf(value, sizeof value, "%lx %lx %lx", static_cast<unsigned long>(e.flags),
                static_cast<unsigned long>(e.key), static_cast<unsigned long>(e.cmd));
  return value;
}

AccelEntry ScanShortcutEntry(std::string_view text) {
  uint64_t values[3] = {0, 0, 0};
  size_t pos = 0;
  // The first value without digits ends the scan and leaves itself and those after it at 0: "f 53"
  // gives flags 15, key 83 and command 0.
  for (uint64_t& v : values)
    if (!ScanHex(text, pos, v)) break;
  return {static_cast<uint8_t>(values[0]), static_cast<uint16_t>(values[1]),
          static_cast<uint16_t>(values[2])};
}

std::vector<AccelEntry> ReadShortcutTable(const char* file) {
  const std::string path = file ? std::string(file) : ProgramProfilePath();
  IniFile ini;
  if (ini.Load(path) != IniFile::LoadResult::Loaded) return {};
  // A shortcut file's count is scanned as "%ld"; the profile's as a profile integer.
  const std::string countText = ini.Get(kAcceleratorSection, "AccelNumbers").value_or("0");
  const int64_t count = ScanProfileLong(countText).value_or(0);
  // The count comes from a file, so it is bounded before it sizes the table; leaving here also
  // comes before StartProgress, which needs its EndProgress.
  if (count <= 0 || count > kMaxShortcutCount) return {};
  std::vector<AccelEntry> table(static_cast<size_t>(count), AccelEntry{0, 0, 0});
  StartProgress(0, static_cast<int32_t>(count), kStatusLoadingShortcuts);
  for (size_t i = 0; i < table.size(); ++i) {
    SetProgress(static_cast<int32_t>(i));
    // A missing key becomes an all-zero entry rather than being dropped, so the following entries
    // keep their index.
    table[i] = ScanShortcutEntry(ini.Get(kAcceleratorSection, EntryKey(i)).value_or(""));
  }
  EndProgress();
  return table;
}

bool WriteShortcuts(const std::vector<AccelEntry>& table, const char* file) {
  const std::string path = file ? std::string(file) : ProgramProfilePath();
  // One write of the whole file: the table is one change, not one per key.
  IniFile ini;
  // Set changes only the shortcut keys, and Save writes the file as loaded. Going on after a
  // failed load would replace the other sections with nothing.
  if (ini.Load(path) == IniFile::LoadResult::Failed) return false;
  ini.Set(kAcceleratorSection, "AccelNumbers", std::to_string(table.size()));
  // Old keys past the new count are harmless to ReadShortcutTable, which stops at "AccelNumbers".
  for (size_t i = 0; i < table.size(); ++i)
    ini.Set(kAcceleratorSection, EntryKey(i), FormatShortcutEntry(table[i]));
  return ini.Save(path);
}
