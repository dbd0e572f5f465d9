// The keyboard shortcuts' rules without a window: key names and shortcut
// texts, the table in shortcut files and the profile, and what the editor
// lists of a menu.
#include "shell/shortcuts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile/profile.h"
#include "tests/support/core_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs each test against its own temporary directory, which holds both the shortcut files and the
// program's profile. The redirect through XDG_CONFIG_HOME lasts from SetUp to TearDown, so a null
// path in a test reaches this profile and not the user's.
class ShortcutsTest : public CoreTest {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "tess-shortcuts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl + "/";
    if (const char* c = getenv("XDG_CONFIG_HOME")) savedConfig = c, hadConfig = true;
    setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
    // rfind with start 0 can match at the front alone, so this demands that the profile path
    // begins with root. A failure ends SetUp before a test body could write into the user's own
    // settings.
    ASSERT_EQ(ProgramProfilePath().rfind(root, 0), 0u);
    fs::create_directories(root + "config/tessaroven");
    CoreTest::SetUp();
  }
  void TearDown() override {
    CoreTest::TearDown();
    // A variable that was unset must be removed again, not set to an empty string; hadConfig keeps
    // the two cases apart.
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root);
  }
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = root + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root;
  std::string savedConfig;
  bool hadConfig = false;
};

TEST(ShortcutTextTest, KeysAreNamedAsTheTableSays) {
  // The last three entries are keys without a name: 0, then 124, which follows directly on F 12 at
  // 123, and 0xFF.
  const struct {
    uint16_t key;
    const char* name;
  } cases[] = {{'0', "0"},           {'Z', "Z"},           {8, "Back"},
               {9, "Tab"},           {12, "Clear"},        {13, "Return"},
               {18, "Menu"},         {19, "Pause"},        {20, "Capital"},
               {27, "Escape"},       {32, "Space"},        {33, "Page Up"},
               {34, "Page Down"},    {35, "End"},          {36, "Home"},
               {37, "Cursor Left"},  {38, "Cursor Up"},    {39, "Cursor Right"},
               {40, "Cursor Down"},  {41, "Select"},       {44, "Snapshot"},
               {45, "Insert"},       {46, "Delete"},       {96, "Numeric Pad 0"},
               {105, "Numeric Pad 9"}, {106, "'*'"},       {107, "'+'"},
               {108, "Separator"},   {109, "'-'"},         {110, "'Numeric Pad ,'"},
               {111, "'/'"},         {112, "F 1"},         {123, "F 12"},
               {0xBA, ";"},          {0xDE, "'"},          {0, "Unknown"},
               {124, "Unknown"},     {0xFF, "Unknown"}};
  for (const auto& c : cases) EXPECT_EQ(GetKeyName(c.key), c.name) << c.key;
}

TEST(ShortcutTextTest, ModifiersComeInTheirOrderAndCharacterEntriesShowTheCharacter) {
  EXPECT_EQ(ShortcutText({FVIRTKEY | FCONTROL | FALT | FSHIFT, 'S', 1}), "Ctrl+Alt+Shft+S");
  // Without FVIRTKEY the key is a character code, so '#' (0x23) shows as itself; as a virtual key
  // 0x23 is 35 and would read End.
  EXPECT_EQ(ShortcutText({0x02, '#', 32882}), "#");
  EXPECT_EQ(ShortcutText({FVIRTKEY | FSHIFT, 0x71, 1}), "Shft+F 2");
  // The default table's texts, as the editor shows them.
  std::vector<std::string> texts;
  for (const AccelEntry& e : DefaultAccelerators()) texts.push_back(ShortcutText(e));
  ASSERT_EQ(texts.size(), 149u);
  for (const char* t : {"#", "?", "Alt+0", "Ctrl+Shft+Cursor Left", "'Numeric Pad ,'",
                        "Shft+Pause", "Ctrl+Shft+F 10", "Shft+F 11", "Shft+Space", "Alt+Back"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
}

TEST(ShortcutTextTest, MenuTextsNameEveryKeyOfTheirCommandAfterATab) {
  const std::vector<AccelEntry>& table = DefaultAccelerators();
  EXPECT_EQ(MenuTextWithShortcuts("Save Project", table, 57603), "Save Project\tS, Ctrl+S");
  // Whatever follows the tab in the old text is thrown away first, so calling this again on its
  // own result does not pile up keys.
  EXPECT_EQ(MenuTextWithShortcuts("Copy\told keys", table, 57634), "Copy\tC, Ctrl+C, Ctrl+Insert");
  EXPECT_EQ(MenuTextWithShortcuts("Nothing\tX", table, 12345), "Nothing");
  // The keys come in the table's order, which is not the keys' own.
  EXPECT_EQ(MenuTextWithShortcuts("Undo", table, 32968), "Undo\tAlt+Back, Ctrl+Z");
  EXPECT_EQ(MenuTextWithShortcuts("Cut", table, 57635), "Cut\tShft+Delete, X, Ctrl+X");
  // The second Return stays in the table after Tile's.
  EXPECT_EQ(MenuTextWithShortcuts("Tile", table, 57651), "Tile\tReturn");
  EXPECT_EQ(MenuTextWithShortcuts("Sections 3", table, 32789), "Sections 3\tReturn");
}

TEST(ShortcutTextTest, AHotKeyIsAVirtualKeyThatDoesNotInvert) {
  const AccelEntry e = HotKeyEntry('S', true, true, false, 57604);
  // 0x0F is FVIRTKEY 1 + FNOINVERT 2 + FSHIFT 4 + FCONTROL 8; the Alt case below gives 3 + 0x10 =
  // 0x13.
  EXPECT_EQ(e.flags, 0x0F);
  EXPECT_EQ(FormatShortcutEntry(e), "f 53 e104");
  const AccelEntry empty = HotKeyEntry(0, false, false, false, 33311);
  EXPECT_EQ(empty.flags, 3);
  EXPECT_EQ(empty.key, 0);
  EXPECT_EQ(HotKeyEntry('A', false, false, true, 1).flags, 0x13);
}

TEST(ShortcutTextTest, EntriesScanAsHexCutToTheirFields) {
  // Each field is read as hex, with or without 0x, and keeps its low bits: 1ff becomes FF in the
  // 8-bit flags and 12345 becomes 2345 in the 16-bit key. Scanning stops at the first field that
  // is not hex and the rest stay 0, so in "3 q 5" the 5 does not reach cmd.
  const struct {
    const char* text;
    uint8_t flags;
    uint16_t key;
    uint16_t cmd;
  } cases[] = {{"f 53 e104", 0x0F, 0x53, 0xE104},
               {"0x3 0X41 8001", 3, 0x41, 0x8001},
               {"1ff 12345 fffff", 0xFF, 0x2345, 0xFFFF},
               {"3 41", 3, 0x41, 0},
               {"", 0, 0, 0},
               {"zz 41 1", 0, 0, 0},
               {"3 q 5", 3, 0, 0}};
  for (const auto& c : cases) {
    const AccelEntry e = ScanShortcutEntry(c.text);
    EXPECT_EQ(e.flags, c.flags) << c.text;
    EXPECT_EQ(e.key, c.key) << c.text;
    EXPECT_EQ(e.cmd, c.cmd) << c.text;
  }
}

TEST(ShortcutTextTest, OnlyTheRecentFilesWindowCommandsAndWindowListAreUnlisted) {
  // These are the first and last ids of three ranges. The next line takes neighbours just outside
  // them, an ordinary command, and -1, the id that the menus here give to popups.
  for (int id : {57616, 57624, 57648, 57663, 65280, 65535}) EXPECT_FALSE(IsListedMenuCommand(id)) << id;
  for (int id : {-1, 57615, 57625, 57647, 57664, 65279, 33311}) EXPECT_TRUE(IsListedMenuCommand(id)) << id;
}

TEST_F(ShortcutsTest, TheDefaultTableSurvivesAShortcutFile) {
  const std::string path = root + "keys.ssc";
  ASSERT_TRUE(WriteShortcuts(DefaultAccelerators(), path.c_str()));
  const std::string text = Read(path);
  EXPECT_NE(text.find("[Accelerators]"), std::string::npos);
  EXPECT_NE(text.find("AccelNumbers=149"), std::string::npos);
  // Flags 2, key 0x23 and command 0x8072 = 32882, written in hex without a prefix.
  EXPECT_NE(text.find("Acc000=2 23 8072"), std::string::npos);  // "#"
  const std::vector<AccelEntry> back = ReadShortcutTable(path.c_str());
  ASSERT_EQ(back.size(), DefaultAccelerators().size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].flags, DefaultAccelerators()[i].flags) << i;
    EXPECT_EQ(back[i].key, DefaultAccelerators()[i].key) << i;
    EXPECT_EQ(back[i].cmd, DefaultAccelerators()[i].cmd) << i;
  }
}

TEST_F(ShortcutsTest, AShorterTableLeavesTheOldKeysAndReadsBackShort) {
  const std::vector<AccelEntry> five(DefaultAccelerators().begin(), DefaultAccelerators().begin() + 5);
  const std::vector<AccelEntry> three(DefaultAccelerators().begin() + 10,
                                      DefaultAccelerators().begin() + 13);
  const std::string path = root + "short.ssc";
  ASSERT_TRUE(WriteShortcuts(five, path.c_str()));
  ASSERT_TRUE(WriteShortcuts(three, path.c_str()));
  // The second write replaced Acc000 to Acc002 and set the count to 3, but it does not clear the
  // section. Acc003 and Acc004 are leftovers, and the reader must go by AccelNumbers to ignore
  // them.
  EXPECT_EQ(GetPrivateProfileString("Accelerators", "Acc003", "", path), FormatShortcutEntry(five[3]));
  EXPECT_EQ(GetPrivateProfileString("Accelerators", "Acc004", "", path), FormatShortcutEntry(five[4]));
  const std::vector<AccelEntry> back = ReadShortcutTable(path.c_str());
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].cmd, three[2].cmd);
}

TEST_F(ShortcutsTest, TheProfileKeepsTheTableToo) {
  EXPECT_TRUE(ReadShortcutTable(nullptr).empty());  // no profile yet
  const std::vector<AccelEntry> two = {{0x0F, 0x53, 57604}, {3, 0x41, 32781}};
  // A null path stands for the program's profile, as the reads through ProgramProfilePath below
  // confirm.
  ASSERT_TRUE(WriteShortcuts(two, nullptr));
  EXPECT_EQ(GetPrivateProfileInt("Accelerators", "AccelNumbers", 0, ProgramProfilePath()), 2);
  EXPECT_EQ(GetPrivateProfileString("Accelerators", "Acc000", "", ProgramProfilePath()), "f 53 e104");
  const std::vector<AccelEntry> back = ReadShortcutTable(nullptr);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].key, 0x41);
}

TEST_F(ShortcutsTest, CountsThatAreNoTableLoadNothing) {
  // 32768 is one past the largest count accepted. 4294967297 is 2^32 + 1 and would turn into 1 if
  // cut to 32 bits; since the file holds a valid Acc000, that mistake would load one entry and
  // fail the test.
  for (const char* count : {"0", "-1", "32768", "4294967297", "99999999999999", "x", ""}) {
    const std::string path =
        File("bad.ssc", std::string("[Accelerators]\nAccelNumbers=") + count + "\nAcc000=3 41 1\n");
    EXPECT_TRUE(ReadShortcutTable(path.c_str()).empty()) << count;
  }
  EXPECT_TRUE(ReadShortcutTable(File("none.ssc", "[Other]\nAccelNumbers=3\n").c_str()).empty());
  EXPECT_TRUE(ReadShortcutTable((root + "missing.ssc").c_str()).empty());
  // Entries the file lacks are all zero; the count decides the size.
  const std::vector<AccelEntry> gaps =
      ReadShortcutTable(File("gaps.ssc", "[Accelerators]\nAccelNumbers=3\nAcc001=3 41 1\n").c_str());
  ASSERT_EQ(gaps.size(), 3u);
  EXPECT_EQ(gaps[0].cmd, 0);
  EXPECT_EQ(gaps[1].key, 0x41);
  EXPECT_EQ(gaps[2].flags, 0);
  // 32767 is the largest count accepted; the table gets that many entries though the file lists
  // none.
  EXPECT_EQ(ReadShortcutTable(File("max.ssc", "[Accelerators]\nAccelNumbers=32767\n").c_str()).size(),
            32767u);
}

// File > Open (&Wave) / Preferences > Keys, Save; Edit > Copy; a submenu whose
// item also sits two levels down; ids that are never listed (a recent file,
// a window arrangement, the window list).
std::vector<MenuNode> Menu() {
  // A node is a text, an id and its children: id -1 marks a popup and 0 the separator below. The &
  // marks and the old keys after tabs are there so that the tests can see them dropped.
  MenuNode file{"&File", -1, {}};
  file.items.push_back({"&Open", -1, {{"&Wave\tW", 32983, {}}, {"Deep", -1, {{"Copy", 57634, {}}}}}});
  file.items.push_back({"", 0, {}});
  file.items.push_back({"Save Project\tS, Ctrl+S", 57603, {}});
  file.items.push_back({"1 recent.vip", 57616, {}});
  MenuNode edit{"Edit", -1, {{"Co&py", 57634, {}}, {"Tile", 57651, {}}, {"Undo", 32968, {}}, {"Window 1", 65280, {}}}};
  return {file, edit};
}

TEST(ShortcutMenuTest, PathsPreferTheSecondLevelAndDropTheirMarks) {
  EXPECT_EQ(FindMenuPath(Menu(), 57603), "File -> Save Project");
  EXPECT_EQ(FindMenuPath(Menu(), 32983), "File -> Open -> Wave");
  // Copy sits four levels down under File and two under Edit: Edit's is taken.
  EXPECT_EQ(FindMenuPath(Menu(), 57634), "Edit -> Copy");
  EXPECT_EQ(FindMenuPath(Menu(), 4711), "");
}

TEST(ShortcutMenuTest, CommandLinesIndentAndOnlyMarkedPopupsGetDashes) {
  const std::vector<ShortcutCommandLine> lines = ShortcutCommandLines(Menu());
  const std::string dashes(100, '-');
  // The 100 dashes go to File and Open, whose menu texts contain &; Edit and Deep are popups
  // without the mark and get none. The separator, the recent file, Tile and Window 1 yield no
  // line.
  const std::vector<std::pair<std::string, int>> want = {
      {"File" + dashes, -1}, {"\tOpen" + dashes, -1}, {"\t\tWave", 32983}, {"\t\tDeep", -1},
      {"\t\t\tCopy", 57634}, {"\tSave Project", 57603}, {"Edit", -1},     {"\tCopy", 57634},
      {"\tUndo", 32968}};
  ASSERT_EQ(lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(lines[i].text, want[i].first) << i;
    EXPECT_EQ(lines[i].id, want[i].second) << i;
  }
}

TEST(ShortcutMenuTest, TheListPutsOneKeyOnTheNamesLineAndSeveralBelowIt) {
  const std::vector<AccelEntry> table = {{3, 'W', 32983}, {0x0B, 'C', 57634}, {3, 'C', 57634},
                                         {3, 0x0D, 57651}, {0x0B, 'Z', 32968}, {3, 'R', 57616}};
  // A single key follows its command's name after depth + 2 tabs: Undo at depth 1 gets three, Wave
  // at depth 2 gets four. Copy has two keys, so each goes on its own line with the indent worked
  // out the same way. Save Project has no entry and stays bare, and the keys for 57651 and 57616
  // drop out with their items.
  EXPECT_EQ(ShortcutListText(Menu(), table),
            "File\r\n"
            "\tOpen\r\n"
            "\t\tWave\t\t\t\tW\r\n"
            "\t\tDeep\r\n"
            "\t\t\tCopy\r\n\t\t\t\t\tCtrl+C\r\n\t\t\t\t\tC\r\n"
            "\tSave Project\r\n"
            "Edit\r\n"
            "\tCopy\r\n\t\t\tCtrl+C\r\n\t\t\tC\r\n"
            "\tUndo\t\t\tCtrl+Z\r\n");
}

// The project menu as a tree, built from its paths as the main frame builds it.
std::vector<MenuNode> TreeOf(const std::vector<MenuEntry>& entries) {
  std::vector<MenuNode> tree;
  for (const MenuEntry& e : entries) {
    // level points at the item list being filled. Inserting into that list may move its nodes but
    // not the list itself, so the pointer stays good until it steps down.
    std::vector<MenuNode>* level = &tree;
    std::string path = e.path;
    // Each pass takes one popup title off the front; what remains without a '>' is the item's own
    // text. "File>Preferences>Keys" would open two popups and leave Keys.
    for (size_t cut; (cut = path.find('>')) != std::string::npos; path.erase(0, cut + 1)) {
      const std::string title = path.substr(0, cut);
      // The id test keeps a command with the same text from being taken for a popup.
      auto it = std::find_if(level->begin(), level->end(),
                             [&](const MenuNode& n) { return n.id == -1 && n.text == title; });
      if (it == level->end()) it = level->insert(level->end(), MenuNode{title, -1, {}});
      level = &it->items;
    }
    level->push_back({path, e.id, {}});
  }
  return tree;
}

TEST(ShortcutMenuTest, EveryCommandOfTheProjectMenuHasOneItemAndOneLineOfTheEditor) {
  std::map<int, int> lines;
  for (const ShortcutCommandLine& l : ShortcutCommandLines(TreeOf(ProjektMenu()))) ++lines[l.id];
  std::map<int, int> items;
  for (const MenuEntry& e : ProjektMenu()) ++items[e.id];
  for (const auto& [id, count] : items) {
    EXPECT_EQ(count, 1) << id;
    // Indexing the map adds a 0 for an id without a line, which is what an unlisted command must
    // show.
    EXPECT_EQ(lines[id], IsListedMenuCommand(id) ? 1 : 0) << id;
    if (IsListedMenuCommand(id)) { EXPECT_FALSE(FindMenuPath(TreeOf(ProjektMenu()), id).empty()) << id; }
  }
  EXPECT_EQ(FindMenuPath(TreeOf(ProjektMenu()), 33311), "File -> Preferences -> Edit Keyboard Shortcuts...");
}

}  // namespace
