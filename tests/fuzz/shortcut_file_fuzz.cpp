// A keyboard-shortcut file (".ssc") is a text the user may take from anyone:
// any bytes must read as a table of at most the largest count, whose every
// entry has a text, and whose commands show in the editor's list. The table read is written
// to a fresh file and read back equal, and each entry's own text scans back
// to the entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "shell/install.h"
#include "shell/shortcuts.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("shortcut_file"); }

bool Same(const AccelEntry& a, const AccelEntry& b) {
  return a.flags == b.flags && a.key == b.key && a.cmd == b.cmd;
}

bool SameTable(const std::vector<AccelEntry>& a, const std::vector<AccelEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), Same);
}

// A small menu of the table's first commands, one item each, for the
// editor's list and the menu texts.
std::vector<MenuNode> MenuOf(const std::vector<AccelEntry>& table) {
  MenuNode top;
  top.text = "&File";
  std::set<int> ids;
  for (const AccelEntry& e : table) {
    if (ids.size() == 40) break;
    if (!ids.insert(e.cmd).second) continue;
    MenuNode item;
    item.text = "Item " + std::to_string(e.cmd) + "\tOld";
    item.id = e.cmd;
    top.items.push_back(item);
  }
  return {top};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  InstallShell();
  if (!InitSampleBase()) __builtin_trap();
  const std::string path = Folder() + "FUZZ.SSC";
  WriteWhole(path, bytes);

  const std::vector<AccelEntry> table = ReadShortcutTable(path.c_str());
  if (table.size() > 32767) Finding("a table beyond the largest count is read");
  for (const AccelEntry& e : table) {
    if (!Same(ScanShortcutEntry(FormatShortcutEntry(e)), e)) Finding("an entry's text scans to another entry");
    if (ShortcutText(e).empty()) Finding("an entry has no text");
  }
  const std::vector<MenuNode> menu = MenuOf(table);
  const std::string list = ShortcutListText(menu, table);
  for (const ShortcutCommandLine& line : ShortcutCommandLines(menu))
    if (line.id >= 0 && list.find(line.text) == std::string::npos)
      Finding("a listed command is missing from the list");
  for (const MenuNode& item : menu[0].items)
    if (MenuTextWithShortcuts(item.text, table, item.id).rfind("Item ", 0) != 0)
      Finding("a menu text loses its name");

  const std::string copy = Folder() + "COPY.SSC";
  std::filesystem::remove(copy);
  if (!table.empty()) {
    if (!WriteShortcuts(table, copy.c_str())) Finding("a table read cannot be written");
    if (!SameTable(ReadShortcutTable(copy.c_str()), table)) Finding("a table written reads back different");
  }
  ResetAllState();
  return 0;
}
