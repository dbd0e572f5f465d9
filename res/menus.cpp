/*
 * Holds the program's fixed command tables: menus, keyboard shortcuts, toolbars and button names,
 * with lookups by key and by number. The command number ties them together, so one that changes
 * has to change in every table that uses it. Tables are built on first use and handed out as const
 * references that stay valid until the program ends. The pop-up menus are drawn from ProjektMenu,
 * so an edit there can reach them too. A lookup that finds nothing returns an empty menu, 0 or an
 * empty string.
 */
#include "res/menus.h"

#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

// A path spells out where an item sits: ">" separates the levels and "&" stands before the letter
// that picks the item by keyboard. "&File>&Open Project>&RAM" is the item RAM in the submenu Open
// Project of File. Items of one submenu stand next to each other in the list.
const std::vector<MenuEntry>& MainFrameMenu() {
  static const std::vector<MenuEntry> menu = {
      {"&File>&Open Project>&RAM", 32897},
      {"&File>&Open Project>&HD", 32898},
      {"&File>&Open Project>&Wave", 32983},
      {"&File>&Open Project>&Virtual", 32899},
      {"&File>&Open Project>&EDL...", 33504},
      {"&File>&New Multitrack Project (VIP)...", 32907},
      {"&File>&Record...", 32903},
      {"&File>&Import Sample...", 32803},
      {"&File>&Delete HD-Project...", 32909},
      {"&File>&Load Session...", 32985},
      {"&File>Sa&ve Session...", 32986},
      {"&File>&Preferences>&V8 Settings>&Input from CardD", 33230},
      {"&File>&Preferences>&V8 Settings>Input &not from CardD", 33231},
      {"V&iew>&Positionbar", 59394},
      {"V&iew>&Realtimebar", 59396},
      {"V&iew>P&laybar", 59397},
      {"V&iew>Ra&ngebar", 59398},
      {"V&iew>&CD bar", 59399},
      {"Set&up>&System...", 32808},
      {"&Help>&Tip of the day", 33232},
      {"&Help>System &Information...", 33057},
      {"&Help>&About Tessaroven...", 57664},
  };
  return menu;
}

// The included text is spliced in between the braces, so it has to consist of MenuEntry
// initialisers separated by commas. PopupEntries picks from this list and keeps its order.
const std::vector<MenuEntry>& ProjektMenu() {
  static const std::vector<MenuEntry> menu = {
#include "res/menu_projekt.inc"
  };
  return menu;
}

namespace {

// A menu title as it reads: its "&" marks taken out.
std::string WithoutMnemonics(std::string_view text) {
  // Lets titles be compared wherever their mark sits: "V&iew" becomes "View". A doubled "&&"
  // vanishes as well.
  std::string out;
  for (char c : text)
    if (c != '&') out += c;
  return out;
}

// The submenus of pop-up menu 176: the object pop-up commands, the object
// colours, the section lengths and the CD items, under the pop-up's own
// title.
std::vector<MenuEntry> PopupEntries(const char* root, std::vector<MenuEntry> extra) {
  // A MenuEntry carries only a pointer to its text. A deque leaves its elements where they are
  // when it grows at the end; a vector would move the strings, and short ones keep their
  // characters inside the object, so earlier pointers would dangle. It is static because the menus
  // outlive this call, and all the pop-ups share it.
  static std::deque<std::string> texts;  // the paths the entries point into; never moved
  std::vector<MenuEntry> m;
  auto add = [&](const std::string& path, int id) {
    // With the root "POPUP_VIDEO" the path "V&ideo Height>&25 Pixel" becomes "POPUP_VIDEO>V&ideo
    // Height>&25 Pixel".
    texts.push_back(std::string(root) + ">" + path);
    m.push_back({texts.back().c_str(), id});
  };
  // The extra entries come first and so head the pop-up; the ones taken from the project menu
  // follow.
  for (const MenuEntry& e : extra) add(e.path, e.id);
  for (const MenuEntry& e : ProjektMenu()) {
    const std::string path = e.path;
    // The top-level title alone: "&File>&Record..." gives "File". A path without ">" is taken
    // whole, as substr then runs to the end.
    const std::string menu = WithoutMnemonics(path.substr(0, path.find('>')));
    // Of the CD menu just these three commands are taken, while the other named menus come over
    // complete. The number alone would not do: the same command under another title is left out.
    const bool cd = menu == "CD" && (e.id == 33153 || e.id == 33154 || e.id == 33149);
    if (menu == "Object2" || menu == "Object Colours" || menu == "Section Length" || cd)
      add(path, e.id);
  }
  return m;
}

}  // namespace

// The first call builds both pop-ups, whichever name it asks for. Names must match exactly,
// capitals included; any other name gets the shared empty menu, so the reference is valid in every
// case.
const std::vector<MenuEntry>& PopupMenu(const std::string& name) {
  static const std::vector<MenuEntry> objects = PopupEntries("POPUPMENUV", {});
  static const std::vector<MenuEntry> video = PopupEntries(
      "POPUP_VIDEO", {{"V&ideo Height>&25 Pixel", 33219},
                      {"V&ideo Height>&50 Pixel", 33220},
                      {"V&ideo Height>&100 Pixel", 33221},
                      {"V&ideo Height>200 &Pixel", 33222},
                      {"&MIDI/Video Link...", 32972}});
  static const std::vector<MenuEntry> none;
  if (name == "POPUPMENUV") return objects;
  if (name == "POPUP_VIDEO") return video;
  return none;
}

namespace {

// V says that the key is a virtual-key code, and S, C and A add Shift, Ctrl and Alt. A row with 0
// instead, as for '#' and '?', holds a character, whichever keys the keyboard layout needs to type
// it.
constexpr uint8_t V = FVIRTKEY, S = FSHIFT, C = FCONTROL, A = FALT;

// In the order of the resource: the shortcut editor and the menu texts list a
// command's keys in this order, and "Return" is bound twice (Tile first, and
// the first match wins).
std::vector<AccelEntry> BuildAccelerators() {
  // Function keys count up from F1, so vk::F1 + 9 is F10. One command may stand under several
  // keys: 57634 is on C, Ctrl+C and Ctrl+Insert. A repeated key and modifier pair is legal, but
  // FindAccelerator reaches only the earlier row; for Return that is 57651, and 32789 is merely
  // listed. Moving rows can therefore change what a key does.
  const AccelEntry keys[] = {
      {0, '#', 32882}, {V, '0', 32862}, {V | A, '0', 33035},
      {V | S, '0', 32852}, {V, '1', 32853}, {V | A, '1', 33026},
      {V | S, '1', 32843}, {V, '2', 32854}, {V | A, '2', 33027},
      {V | S, '2', 32844}, {V, '3', 32855}, {V | A, '3', 33028},
      {V | S, '3', 32845}, {V, '4', 32856}, {V | A, '4', 33029},
      {V | S, '4', 32846}, {V, '5', 32857}, {V | A, '5', 33030},
      {V | S, '5', 32847}, {V, '6', 32858}, {V | A, '6', 33031},
      {V | S, '6', 32848}, {V, '7', 32859}, {V | A, '7', 33036},
      {V | S, '7', 32849}, {V, '8', 32860}, {V | A, '8', 33033},
      {V | S, '8', 32850}, {V, '9', 32861}, {V | A, '9', 33034},
      {V | S, '9', 32851}, {0, '?', 32842}, {V, 'A', 32781},
      {V | C, 'A', 32969}, {V, 'B', 32890}, {V | S, 'B', 32787},
      {V, 'C', 57634}, {V | C, 'C', 57634}, {V | A, 'C', 33297},
      {V | S, 'C', 33077}, {V, 'E', 32907}, {V, 'F', 32872},
      {V, 'G', 33007}, {V, 'H', 32980}, {V, 'I', 33019},
      {V | C, 'I', 32803}, {V | C | S, 'I', 32975}, {V, 'L', 32897},
      {V | S, 'L', 32898}, {V, 'M', 33271}, {V, 'N', 33266},
      {V | S, 'N', 32873}, {V, 'O', 32899}, {V, 'P', 32954},
      {V | C, 'P', 57607}, {V, 'Q', 32944}, {V, 'R', 32903},
      {V | C, 'R', 33048}, {V | S, 'R', 32966}, {V, 'S', 57603},
      {V | C, 'S', 57603}, {V | A, 'S', 32985}, {V | C | A, 'S', 32986},
      {V | S, 'S', 57604}, {V | C | S, 'S', 33038}, {V, 'T', 32942},
      {V | C, 'T', 33235}, {V, 'V', 57637}, {V | C, 'V', 57637},
      {V | A, 'V', 32929}, {V, vk::Add, 33179}, {V, vk::Back, 33037},
      {V | A, vk::Back, 32968}, {V, vk::Clear, 33078}, {V, vk::Decimal, 32788},
      {V, vk::Delete, 32804}, {V | C, vk::Delete, 32819}, {V | A, vk::Delete, 33296},
      {V | S, vk::Delete, 57635}, {V | C | S, vk::Delete, 33015}, {V, vk::Divide, 33176},
      {V, vk::Down, 32798}, {V | C, vk::Down, 33182}, {V, vk::End, 32783},
      {V | S, vk::End, 32875}, {V | S, vk::F1 + 0, 57669}, {V, vk::F1 + 9, 32840},
      {V | S, vk::F1 + 9, 32829}, {V | C | S, vk::F1 + 9, 33170}, {V | S, vk::F1 + 10, 32830},
      {V, vk::F1 + 1, 32832}, {V | S, vk::F1 + 1, 32821}, {V | C | S, vk::F1 + 1, 33162},
      {V, vk::F1 + 2, 32833}, {V | S, vk::F1 + 2, 32822}, {V | C | S, vk::F1 + 2, 33163},
      {V, vk::F1 + 3, 32834}, {V | S, vk::F1 + 3, 32823}, {V | C | S, vk::F1 + 3, 33164},
      {V, vk::F1 + 4, 32835}, {V | S, vk::F1 + 4, 32824}, {V | C | S, vk::F1 + 4, 33165},
      {V, vk::F1 + 5, 32836}, {V | S, vk::F1 + 5, 32825}, {V | C | S, vk::F1 + 5, 33166},
      {V, vk::F1 + 6, 32837}, {V | S, vk::F1 + 6, 32826}, {V | C | S, vk::F1 + 6, 33167},
      {V, vk::F1 + 7, 32838}, {V | S, vk::F1 + 7, 32827}, {V | C | S, vk::F1 + 7, 33168},
      {V, vk::F1 + 8, 32839}, {V | S, vk::F1 + 8, 32828}, {V | C | S, vk::F1 + 8, 33169},
      {V, vk::Home, 32782}, {V | S, vk::Home, 32874}, {V, vk::Insert, 32929},
      {V | C, vk::Insert, 57634}, {V | S, vk::Insert, 57637}, {V, vk::Left, 32784},
      {V | C, vk::Left, 32772}, {V | A, vk::Left, 33024}, {V | S, vk::Left, 33067},
      {V | C | S, vk::Left, 32779}, {V, vk::Multiply, 33177}, {V, vk::Next, 32878},
      {V | S, vk::Next, 32880}, {V | S, vk::Pause, 32849}, {V, vk::Prior, 32877},
      {V | S, vk::Prior, 32879}, {V, vk::Return, 57651}, {V, vk::Return, 32789},
      {V | S, vk::Return, 33021}, {V, vk::Right, 32785}, {V | C, vk::Right, 32774},
      {V | A, vk::Right, 33025}, {V | S, vk::Right, 33068}, {V | C | S, vk::Right, 32780},
      {V | S, vk::Space, 33014}, {V, vk::Subtract, 33178}, {V, vk::Tab, 32949},
      {V | S, vk::Tab, 32948}, {V, vk::Up, 32792}, {V | C, vk::Up, 33181},
      {V, 'W', 32983}, {V, 'X', 57635}, {V | C, 'X', 57635},
      {V, 'Y', 32808}, {V | C, 'Z', 32968},
  };
  std::vector<AccelEntry> t(std::begin(keys), std::end(keys));
  // Every row gets this flag here, so the table above leaves it out. It plays no part in matching,
  // as kMatched does not contain it.
  for (AccelEntry& e : t) e.flags |= FNOINVERT;
  return t;
}

}  // namespace

// The table is const; a changed set of shortcuts needs a copy, which FindAccelerator searches in
// the same way.
const std::vector<AccelEntry>& DefaultAccelerators() {
  static const std::vector<AccelEntry> table = BuildAccelerators();
  return table;
}

namespace {
// The bits that tell one shortcut from another. Without this mask FNOINVERT, set on every default
// row, would keep a caller's plain modifier flags from ever matching.
constexpr uint8_t kMatched = FVIRTKEY | FSHIFT | FCONTROL | FALT;
}  // namespace

// Goes through the table from the front and wants exactly the same modifiers. In the default table
// A gives 32781 and Ctrl+A gives 32969, but Ctrl+Shift+A gives 0, since no row has that
// combination. A caller looking up a character must leave FVIRTKEY out, or '?' will not be found.
// 0 means no command, so no row may use it as its number.
int FindAccelerator(const std::vector<AccelEntry>& table, uint8_t flags, uint16_t key) {
  for (const AccelEntry& e : table)
    if ((e.flags & kMatched) == (flags & kMatched) && e.key == key) return e.cmd;
  return 0;
}

// The buttons of a bar appear as command numbers from left to right in the list; a 0 among them is
// no command and has no name. A bar's own number doubles as its command in the View menu where it
// has one: 59398 is both the Range bar and "Ra&ngebar".
const std::vector<ToolBarDef>& ToolBars() {
  static const std::vector<ToolBarDef> bars = {
      {59392, "Work", ToolBarDef::Top, false,
       {57603, 0, 57635, 57634, 57637, 0, 32907, 33048, 33050, 32812, 32813, 0, 32782, 32781,
        32783, 0, 32873, 32806, 32967, 32921, 0, 0, 32958, 102, 32956, 32957, 33022, 0, 32903,
        33217, 0, 33271, 0, 57669}},
      {59394, "Position", ToolBarDef::Bottom, false,
       {32768, 32769, 32770, 32771, 32772, 32773, 32774, 32775, 32776, 32777, 32778, 0, 0, 32794,
        32795, 32796, 32797, 0, 32976, 32977, 0, 32978, 32979, 0, 33145, 33146, 33147, 33148}},
      {59398, "Range", ToolBarDef::Bottom, true,
       {33024, 33025, 0, 32779, 32780, 0, 32879, 32877, 32880, 32878, 0, 32937, 0, 33041}},
      {59397, "Play", ToolBarDef::Top, false,
       {33213, 33214, 33216, 33215, 33212, 0, 33324, 33396, 33326, 33399, 33357, 0, 33398}},
      {59399, "CD", ToolBarDef::Bottom, false, {33150, 33151, 33156, 33183}},
  };
  return bars;
}

// Covers every non-zero number in ToolBars, so a button added there needs a row here or its name
// comes back empty. Each number may appear once: the map would keep a single row of a repeated
// one.
std::string ToolButtonName(int id) {
  static const std::unordered_map<int, const char*> names = {
      {57603, "Save Project"}, {57635, "Cut"}, {57634, "Copy"}, {57637, "Paste / Insert Clip"},
      {32907, "New Multitrack Project (VIP)"}, {33048, "Snap to grid"},
      {33050, "Auto Crossfade active"}, {32812, "Group Objects"}, {32813, "Ungroup Objects"},
      {32782, "Move Cursor to Beginning"}, {32781, "Range all"}, {32783, "Move Cursor to End"},
      {32873, "Normalize File"}, {32806, "Extract"}, {32967, "Build Physical Loop"},
      {32921, "Crossfade"}, {32958, "Stop"}, {102, "Play Once"}, {32956, "Play Loop"},
      {32957, "Play in Range"}, {33022, "Change Play Direction"}, {32903, "Record"},
      {33217, "Record multiple files"}, {33271, "Mixer"}, {57669, "Context Help"},
      {32768, "Section to Beginning"}, {32769, "Section Left"}, {32770, "Half Section Left"},
      {32771, "1 Pixel = 1 Sample"}, {32772, "Zoom In"}, {32773, "Range to Section"},
      {32774, "Zoom Out"}, {32775, "Show All"}, {32776, "Half Section Right"},
      {32777, "Section Right"}, {32778, "Section to End"}, {32794, "vertical Zoom In"},
      {32795, "vertical Range to Section"}, {32796, "vertical Zoom Out"},
      {32797, "vertical Show All"}, {32976, "Objectborder Left"}, {32977, "Objectborder Right"},
      {32978, "Cursor Left"}, {32979, "Cursor Right"}, {33145, "zoom 1 s"},
      {33146, "zoom 10 s"}, {33147, "zoom 60 s"}, {33148, "zoom 10 min"},
      {33024, "Move Cursor to Range Start"}, {33025, "Move Cursor to Range End"},
      {32779, "Flip Range Left"}, {32780, "Flip Range Right"},
      {32879, "Beginning of Range <- 0"}, {32877, "Beginning of Range -> 0"},
      {32880, "End of Range <- 0"}, {32878, "End of Range -> 0"}, {32937, "Range Editor"},
      {33041, "Object Lasso"}, {33213, "Play to Cut start"}, {33214, "Play from Cut start"},
      {33216, "Play to Cut end"}, {33215, "Play from Cut end"}, {33212, "Play over Cut"},
      {33324, "Punch In Mode active"}, {33396, "Punch In Record"},
      {33326, "Set Start Marker"}, {33399, "Set End Marker"},
      {33357, "Remove Punch In/Punch Out Markers"}, {33398, "Live Input Mode active"},
      {33150, "Set Track"}, {33151, "Set SubIndex"},
      {33156, "Set Track Indices on Object Edges"}, {33183, "Make CD"},
  };
  // Searches with find, because the map is const and operator[] would have to insert. An unknown
  // number, 0 included, gives an empty string.
  auto it = names.find(id);
  return it == names.end() ? std::string() : it->second;
}
