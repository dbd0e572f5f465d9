#pragma once
// Menus, the default accelerator table and the tool bars as data: the shell
// builds its windows from these tables, and the keyboard-shortcut editor
// starts from and restores the accelerators.
#include <cstdint>
#include <string>
#include <vector>

// One menu item: its path of menu titles and item text separated by ">"
// ("File>Open Project>RAM"), and its command id. Items are in menu order.
struct MenuEntry {
  const char* path;
  int id;
};

// Menu 179: the main frame's menu while no project window is open.
const std::vector<MenuEntry>& MainFrameMenu();
// Menu 3: the menu every project window shares.
const std::vector<MenuEntry>& ProjektMenu();
// The pop-up menus of a VIP's window by resource name: "POPUPMENUV" and
// "POPUP_VIDEO" (over the video strip, with the strip's heights) show the
// submenus of pop-up menu 176 (object commands, object colours, section
// lengths, the CD items). The first title of each path is the pop-up's own;
// empty for another name.
const std::vector<MenuEntry>& PopupMenu(const std::string& name);

// Accelerator flags (as a shortcut file stores them).
constexpr uint8_t FVIRTKEY = 0x01;  // key is a virtual-key code, else a character
constexpr uint8_t FNOINVERT = 0x02;  // no menu flash: carried by every entry, not matched
constexpr uint8_t FSHIFT = 0x04;
constexpr uint8_t FCONTROL = 0x08;
constexpr uint8_t FALT = 0x10;

struct AccelEntry {
  uint8_t flags;
  uint16_t key;  // virtual-key code, or the character for a character entry
  uint16_t cmd;
};

// Accelerator table 179 (149 entries, in table order: the first match wins).
const std::vector<AccelEntry>& DefaultAccelerators();
// The first entry of table whose key and FVIRTKEY/modifier bits match; 0
// when none does.
int FindAccelerator(const std::vector<AccelEntry>& table, uint8_t flags, uint16_t key);

// Virtual-key codes used by the tables.
namespace vk {
constexpr uint16_t Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D, Pause = 0x13,
                   Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
                   Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D,
                   Delete = 0x2E, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D,
                   Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, Escape = 0x1B;
}  // namespace vk

// Tool bars of the main frame; a button id of 0 is a separator.
struct ToolBarDef {
  int barId;
  const char* title;
  enum Side { Top, Bottom } side;
  bool hiddenAtStart;
  std::vector<int> buttons;
};
const std::vector<ToolBarDef>& ToolBars();
// The tooltip name of a tool-bar button ("Save Project"); empty when none.
std::string ToolButtonName(int id);
