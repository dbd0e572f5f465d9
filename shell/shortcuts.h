#pragma once
// The keyboard shortcuts without a window: the names and texts of keys, the
// shortcut table as the profile and shortcut files (".ssc") store it, and
// what the shortcut editor lists of a menu (the command lines, the menu path
// of a command, the text of all assignments). The menu is handed in as a
// tree, so that these rules hold for whichever menu a window shows. ui thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "res/menus.h"

// The section of the shortcuts in the profile and in shortcut files alike.
inline constexpr const char* kAcceleratorSection = "Accelerators";

// One item of a menu as it is shown: its text (a tab may start the shortcut
// part) and command id; an item that opens a submenu has id -1 and its items.
struct MenuNode {
  std::string text;
  int id = -1;
  std::vector<MenuNode> items;
};

// The display name of a virtual key ("F 2", "Cursor Left", "A"); "Unknown"
// for a code no key of the keyboard gives.
std::string GetKeyName(uint16_t key);
// "Ctrl+Alt+Shft+<key>": the key by its name, or a character entry's character.
std::string ShortcutText(const AccelEntry& entry);
// An item's text up to its first tab, then "\t" and the shortcuts of the
// command in table order joined by ", " (nothing after the text without any).
std::string MenuTextWithShortcuts(std::string_view text, const std::vector<AccelEntry>& table,
                                  int id);
// What context help tells of a command's control: the command's prompt when
// the string table holds one (its status part, up to the first line break),
// else the control's own name; then "Keys: " and the command's shortcuts in
// table order, on a line of its own, when the table has any.
std::string CommandHelpText(int id, std::string_view name, const std::vector<AccelEntry>& table);
// The entry of a hot key: key code and the control's modifiers, always a
// virtual key that does not invert the menu.
AccelEntry HotKeyEntry(uint16_t key, bool shift, bool control, bool alt, int cmd);

// False for the recent-file entries, the window arrangement commands and the
// window list of the project windows (ids from 65280 on); true otherwise.
bool IsListedMenuCommand(int id);
// "File -> Preferences -> Edit Keyboard Shortcuts...": the titles down to the
// command, each without its shortcut part and its first "&"; the second level
// is searched first, then the third, then the fourth. Empty when not found.
std::string FindMenuPath(const std::vector<MenuNode>& menu, int cmd);

// A line of the shortcut editor's command list: depth tabs and the name; a
// submenu whose name has a "&" is followed by 100 dashes. id is -1 for a submenu.
struct ShortcutCommandLine {
  std::string text;
  int id;
};
std::vector<ShortcutCommandLine> ShortcutCommandLines(const std::vector<MenuNode>& menu);
// The list of every listed item with its shortcuts, "\r\n" between lines: a
// single shortcut on the name's line, several on lines of their own below it.
std::string ShortcutListText(const std::vector<MenuNode>& menu,
                             const std::vector<AccelEntry>& table);

// The table stored in a shortcut file (file) or the profile (null). Empty when
// the store holds no table, a count of 0, or a count below 0 or above 32767.
// Shows "Loading Keyboard Shortcuts..." in the status bar while it reads.
std::vector<AccelEntry> ReadShortcutTable(const char* file);
// "AccelNumbers" and one "Acc%03ld" key per entry, into the file or (null) the
// profile; keys of entries beyond the count stay. False when it was not written.
bool WriteShortcuts(const std::vector<AccelEntry>& table, const char* file);
// "f 53 e104": flag byte, key and command in lower-case hexadecimal.
std::string FormatShortcutEntry(const AccelEntry& entry);
// As "%lx %lx %lx" scans it, each value cut to its field; missing ones are 0.
AccelEntry ScanShortcutEntry(std::string_view text);
