#include "model/projfile/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "res/text.h"
#include "tests/model/projfile_support.h"

namespace {

std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string text(bytes.begin(), bytes.end());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class SessionTest : public ProjfileTest {
 protected:
  std::string SessionPath() { return TempDir() + "work.tev"; }

  int Write() {
    std::string path = SessionPath();
    HMMIO f = MyOpenFile(path, MMIO_CREATE | MMIO_READWRITE, 1);
    EXPECT_NE(f, nullptr);
    const int done = WriteSession(f);
    Close(f);
    return done;
  }
  void Read(int open, int place) { EXPECT_EQ(ReadSession(SessionPath(), open, place), 1); }

  ProjektInfo* SavedVip(const std::string& name) {
    ProjektInfo* v = MakeVip(2, name);
    v->pi_HasFile = 1;
    EXPECT_EQ(SaveVIP(v), 1);
    return v;
  }
};

TEST_F(SessionTest, TwoProjectsRoundTripWithTheirPlacements) {
  ProjektInfo* ram = MakeSource("ONE.RAP", 1, 100, MEM_RAM);
  ram->pi_HasFile = 1;
  ProjektInfo* v1 = SavedVip("FIRST.VIP");
  ProjektInfo* v2 = SavedVip("SECOND.VIP");
  const WindowPlacement main{-1, -1, -4, -4, 10, 810, 20, 620, 0, 3};
  const WindowPlacement p1{0, 0, -1, -1, 5, 400, 6, 300, 2, 1};
  const WindowPlacement p2{0, 0, -1, -1, 50, 700, 60, 500, 0, 2};
  ui->placements[nullptr] = main;
  ui->placements[v1] = p1;
  ui->placements[v2] = p2;
  ASSERT_EQ(Write(), 1);

  const std::vector<std::string> lines = Lines(Bytes(SessionPath()));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "MainWindow -1 -1 -4 -4 10 810 20 620 0 3");
  EXPECT_EQ(lines[1], "\"" + PathOf(ram) + "\" 0 0 0 0 0 0 0 0 0 0");  // no window: zeros
  EXPECT_EQ(lines[2], "\"" + PathOf(v1) + "\" 0 0 -1 -1 5 400 6 300 2 1");
  EXPECT_EQ(lines[3], "\"" + PathOf(v2) + "\" 0 0 -1 -1 50 700 60 500 0 2");

  // The VIPs are closed; the physical project stays open and keeps its window.
  DeleteProjekt(v1);
  DeleteProjekt(v2);
  ui->placements.clear();
  Read(1, 1);
  ASSERT_EQ(TheSampleBase->sb_PLProjekts.count, 2);
  ASSERT_EQ(TheSampleBase->sb_Projekts.count, 1);
  ProjektInfo* back1 = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  ProjektInfo* back2 = NextEntry(back1);
  EXPECT_EQ(back1->pi_Name, "FIRST.VIP");
  EXPECT_EQ(back2->pi_Name, "SECOND.VIP");
  EXPECT_EQ(ui->placements[nullptr], main);
  EXPECT_EQ(ui->placements[back1], p1);
  EXPECT_EQ(ui->placements[back2], p2);
  EXPECT_EQ(ui->placements[ram], WindowPlacement{});
}

TEST_F(SessionTest, FlagsChooseWhatIsApplied) {
  ProjektInfo* v = SavedVip("ONLY.VIP");
  ui->placements[nullptr] = WindowPlacement{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(Write(), 1);
  DeleteProjekt(v);
  ui->placements.clear();
  Read(0, 1);  // start-up's first pass: the main window only
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 0);
  EXPECT_EQ(ui->placements.size(), 1u);
  ui->placements.clear();
  Read(1, 0);  // the second pass: the projects only
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 1);
  EXPECT_EQ(ui->placements.count(nullptr), 0u);
}

TEST_F(SessionTest, LinesAsTheReaderTakesThem) {
  struct Case {
    const char* line;
    bool names;
    const char* name;
    bool placed;
  } cases[] = {
      {"\"/a b/c.vip\" 1 2 3 4 5 6 7 8 9 10", true, "/a b/c.vip", true},
      {"/plain/c.vip 1 2 3 4 5 6 7 8 9 10", true, "/plain/c.vip", true},
      {"mainwindow 1 2 3 4 5 6 7 8 9 10", true, "mainwindow", true},
      {"\"/x.vip\" 1 2 3", true, "/x.vip", false},
      {"\"/unclosed.vip 1 2 3 4 5 6 7 8 9 10", false, "", false},
      {"", false, "", false},
      {"\"\" 1 2 3 4 5 6 7 8 9 10", false, "", false},
  };
  for (const Case& c : cases) {
    std::string name;
    WindowPlacement wp;
    bool placed = true;
    EXPECT_EQ(ParseSessionLine(c.line, name, wp, placed), c.names) << c.line;
    if (!c.names) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(placed, c.placed) << c.line;
    if (placed) {
      EXPECT_EQ(wp, (WindowPlacement{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
  }
  // Numbers beyond 32 bits (a hand-edited file) give the nearest value.
  {
    std::string name;
    WindowPlacement wp;
    bool placed = false;
    ASSERT_TRUE(ParseSessionLine("/big.vip 99999999999999999999 -3000000000 3 4 5 6 7 8 9 10", name, wp, placed));
    EXPECT_TRUE(placed);
    EXPECT_EQ(wp, (WindowPlacement{INT32_MAX, INT32_MIN, 3, 4, 5, 6, 7, 8, 9, 10}));
  }
  // A name as long as the system opens is read; a longer one is not.
  std::string name;
  WindowPlacement wp;
  bool placed;
  const std::string longest(PATH_MAX - 1, 'n');
  EXPECT_TRUE(ParseSessionLine("\"" + longest + "\" 1 2 3 4 5 6 7 8 9 10", name, wp, placed));
  EXPECT_EQ(name, longest);
  EXPECT_TRUE(placed);
  EXPECT_FALSE(ParseSessionLine("\"" + longest + "n\" 1 2 3 4 5 6 7 8 9 10", name, wp, placed));
}

TEST_F(SessionTest, HandWrittenFileWithLowerCaseMainAndALastLineWithoutEnd) {
  ProjektInfo* a = SavedVip("HAND.VIP");
  ProjektInfo* b = SavedVip("LAST.VIP");
  const std::string pathA = PathOf(a), pathB = PathOf(b);
  DeleteProjekt(a);
  DeleteProjekt(b);
  const std::string text = "mainwindow 0 0 0 0 1 2 3 4 0 1\r\n" + pathA + " 0 0 0 0 9 9 9 9 0 1\n\"" +
                           pathB + "\" 0 0 0 0 9 9 9 9 0 1";
  WriteBytes(SessionPath(), std::vector<uint8_t>(text.begin(), text.end()));
  Read(1, 1);
  EXPECT_EQ(ui->placements[nullptr], (WindowPlacement{0, 0, 0, 0, 1, 2, 3, 4, 0, 1}));
  ASSERT_EQ(TheSampleBase->sb_PLProjekts.count, 1);  // the unended last line is lost
  EXPECT_EQ(FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list)->pi_Name, "HAND.VIP");
}

TEST_F(SessionTest, WritingStopsAtAProjectThatCannotBeSaved) {
  ProjektInfo* saved = SavedVip("SAVED.VIP");
  ProjektInfo* unsaved = MakeVip(1, "NOFILE.VIP");  // no file: Save As needs the dialog
  unsaved->pi_Changes = 1;  // edited: an untouched new VIP would be left out
  SavedVip("AFTER.VIP");
  EXPECT_EQ(Write(), 0);
  const std::vector<std::string> lines = Lines(Bytes(SessionPath()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(saved->pi_Name), std::string::npos);
  (void)unsaved;
}

// A VIP in folders hundreds of characters deep is written into the session
// and read back from it.
TEST_F(SessionTest, AVipInADeepFolderIsWrittenAndReadBack) {
  std::string deep = TempDir();
  while (deep.size() < 320) deep += std::string(60, 'd') + "/";
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  ProjektInfo* fits = MakeVip(2, "DEEP.VIP");
  fits->pi_Directory = deep;
  fits->pi_HasFile = 1;
  ASSERT_EQ(SaveVIP(fits), 1);
  ProjektInfo* after = SavedVip("AFTER.VIP");
  ui->shown.clear();
  ASSERT_EQ(Write(), 1);
  EXPECT_TRUE(ui->shown.empty()) << ui->shown[0].text;
  const std::vector<std::string> lines = Lines(Bytes(SessionPath()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "\"" + PathOf(fits) + "\" 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(lines[2], "\"" + PathOf(after) + "\" 0 0 0 0 0 0 0 0 0 0");

  for (ProjektInfo* p : {fits, after}) DeleteProjekt(p);
  Read(1, 0);
  ASSERT_EQ(TheSampleBase->sb_PLProjekts.count, 2);
  const ProjektInfo* back = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  EXPECT_EQ(back->pi_Directory + back->pi_Name, deep + "DEEP.VIP");
}

TEST_F(SessionTest, ShortWriteEndsTheSession) {
  SavedVip("A.VIP");
  SavedVip("B.VIP");
  FileInstrumentation disk;
  disk.failWritesAfterBytes = 10;
  disk.failPathSuffix = ".tev";
  SetFileInstrumentation(&disk);
  EXPECT_EQ(Write(), 0);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(Bytes(SessionPath()).size(), 10u);
  EXPECT_FALSE(ui->Ids().empty());
}

// A name relative to the working folder (as a command line gives it) opens a
// project that knows its whole folder: a session written then names it from
// anywhere.
TEST_F(SessionTest, ARelativeNameOpensWithItsWholeFolder) {
  ProjektInfo* ram = MakeSource("REL.RAP", 1, 100, MEM_RAM);
  ASSERT_NE(ram, nullptr);
  DeleteProjekt(ram);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(TempDir());
  ProjektInfo* p = OpenProjektByName("REL.RAP", 1, 1);
  std::filesystem::current_path(before);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::filesystem::path(p->pi_Directory), std::filesystem::path(TempDir()));
  EXPECT_EQ(p->pi_Name, "REL.RAP");
}

TEST_F(SessionTest, OpenProjektByNameFindsOpenProjectsImportsSoundFilesAndRefusesOtherFiles) {
  ProjektInfo* v = SavedVip("OPEN.VIP");
  EXPECT_EQ(OpenProjektByName(PathOf(v), 1, 1), v);
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 1);
  const std::string text = TempDir() + "notes.txt";
  WriteBytes(text, std::vector<uint8_t>(10, 'x'));
  // A raw file is no project.
  EXPECT_EQ(OpenProjektByName(text, 1, 1), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61270});
  ui->shown.clear();
  EXPECT_EQ(OpenProjektByName(TempDir() + "missing.vip", 1, 1), nullptr);
  EXPECT_EQ(ui->Ids().size(), 1u);  // the open failure
  // An AIFF file is imported, as the Import command takes it, not refused.
  std::vector<uint8_t> aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F',
                               'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 1, 0, 0, 0, 100, 0, 16,
                               0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0,  // 44100 Hz
                               'S', 'S', 'N', 'D', 0, 0, 0, 208, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 100; ++i) aiff.insert(aiff.end(), {static_cast<uint8_t>(i), 0});
  const uint32_t form = static_cast<uint32_t>(aiff.size() - 8);
  for (int k = 0; k < 4; ++k) aiff[4 + k] = static_cast<uint8_t>(form >> (24 - 8 * k));
  WriteBytes(TempDir() + "take.aif", aiff);
  ui->shown.clear();
  ProjektInfo* imported = OpenProjektByName(TempDir() + "take.aif", 1, 1);
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(imported->pi_Size, 100);
  for (int id : ui->Ids()) EXPECT_NE(id, 61270);
  std::string dir, name;
  SplitPathDirName("/a/b/c.VIP", dir, name);
  EXPECT_EQ(dir, "/a/b/");
  EXPECT_EQ(name, "c.VIP");
}


// Save Session over a session file the user protected (mode 0444): replaced
// only on the answer that names the protection, and then protected still. A
// session that would lose a project whose save did not happen (a VIP's Save
// As cancelled) is not written: the file stays as it was and the box names
// the project. A read-only project that was not changed is on the disk as
// it is: no Save As is asked for it, and its line is written.
TEST_F(SessionTest, SaveSessionReplacesAProtectedSessionOnlyWhenToldAndNeverDropsAProject) {
  TheSettings.SessionDirectory = TempDir();
  const std::string path = TempDir() + "S.TEV";
  ProjektInfo* readOnly = SavedVip("RO.VIP");
  readOnly->pi_Flags |= PIF_READONLY;
  ASSERT_EQ(WriteSessionFile(path), 1);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(ui->fileRequests.size(), 0u);
  auto mode = [&path] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  };

  ProjektInfo* extra = SavedVip("EXTRA.VIP");
  const std::vector<uint8_t> before = Bytes(path);
  const struct {
    const char* answer;
    UiAnswer button;
    bool written;
  } answers[] = {{"Cancel", UiAnswer::Button2, false}, {"Replace protected file", UiAnswer::Button1, true}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.answer);
    ui->shown.clear();
    ui->AnswerFile(FileDialogResult{path, 1});
    ui->Answer(a.button);
    SaveSession();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].kind, ScriptedUi::Shown::Question);
    EXPECT_EQ(ui->shown[0].text, FillResText(62380, {path}));
    EXPECT_EQ(Bytes(path) != before, a.written);
    EXPECT_EQ(mode(), 0444u);
  }
  const std::vector<std::string> lines = Lines(Bytes(path));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].find("\"" + PathOf(readOnly) + "\""), 0u) << lines[1];
  EXPECT_EQ(lines[2].find("\"" + PathOf(extra) + "\""), 0u) << lines[2];
  // No Save As was asked for the read-only VIP: the one file dialog of each
  // round was the session's.
  EXPECT_EQ(ui->fileRequests.size(), 2u);

  // A VIP that is not saved (its Save As cancelled, here: it has no file):
  // the session keeps every line it had and the user hears which project
  // kept it.
  DeleteProjekt(extra);  // so that the lines before the unsaved VIP are not the whole session
  ProjektInfo* unsaved = MakeVip(1, "NOFILE.VIP");
  unsaved->pi_Changes = 1;  // edited: an untouched new VIP would be left out
  const std::vector<uint8_t> whole = Bytes(path);
  ui->shown.clear();
  ui->AnswerFile(FileDialogResult{path, 1});
  ui->Answer(UiAnswer::Button1);
  SaveSession();
  EXPECT_EQ(Bytes(path), whole);
  EXPECT_EQ(mode(), 0444u);
  ASSERT_EQ(ui->shown.size(), 2u);
  EXPECT_EQ(ui->shown[0].text, FillResText(62380, {path}));
  EXPECT_EQ(ui->shown[1].kind, ScriptedUi::Shown::Box);
  EXPECT_NE(ui->shown[1].text.find(path), std::string::npos) << ui->shown[1].text;
  EXPECT_NE(ui->shown[1].text.find(PathOf(unsaved)), std::string::npos) << ui->shown[1].text;
  for (const auto& e : std::filesystem::directory_iterator(TempDir()))
    EXPECT_EQ(e.path().filename().string().find(".saving~"), std::string::npos) << e.path();
}

// Save Session keeps a session's extension in the case typed, so that the
// start finds "STARTUP.TEV" as the user named it; any other name becomes a
// ".tev".
TEST_F(SessionTest, SaveSessionKeepsTheTypedExtensionOfASession) {
  TheSettings.SessionDirectory = TempDir();
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {{"STARTUP.TEV", "STARTUP.TEV"}, {"mine.Tev", "mine.Tev"}, {"work", "work.tev"}, {"notes.txt", "notes.tev"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ui->AnswerFile(FileDialogResult{TempDir() + c.typed, 1});
    SaveSession();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(TempDir()))
      if (e.path().stem() == std::filesystem::path(c.written).stem()) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{c.written});
  }
}

// The start-up session of a folder, whatever the case of its name; only a
// regular file named "STARTUP.TEV" is one, the capitals first.
TEST_F(SessionTest, TheStartupSessionIsFoundWhateverTheCaseOfItsName) {
  namespace fs = std::filesystem;
  const struct {
    std::vector<std::string> files;
    std::string found;
  } cases[] = {
      {{}, ""},
      {{"STARTUP.tev"}, "STARTUP.tev"},
      {{"STARTUP.Tev", "STARTUP.TEV"}, "STARTUP.TEV"},
      {{"startup.tev", "STARTUP.tev.bak"}, "startup.tev"},
      {{"Startup.Tev", "STARTUP.TEV"}, "STARTUP.TEV"},
      {{"startup.tev", "Startup.tev"}, "Startup.tev"},
      {{"startup.tev.bak", "xstartup.tev", "startup.te"}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string folder = TempDir() + "case" + std::to_string(++n) + "/";
    SCOPED_TRACE(folder);
    fs::create_directories(folder);
    for (const std::string& f : c.files) std::ofstream(folder + f) << "MainWindow\r\n";
    EXPECT_EQ(FindStartupSession(folder), c.found.empty() ? "" : folder + c.found);
  }
  const std::string folder = TempDir() + "dir/";
  fs::create_directories(folder + "STARTUP.tev");
  EXPECT_EQ(FindStartupSession(folder), "");
  EXPECT_EQ(FindStartupSession(TempDir() + "nowhere/"), "");
}

TEST_F(SessionTest, ASessionThatIsNoRegularFileIsRefusedAtOnce) {
  const std::string pipe = TempDir() + "pipe.tev";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), pipe}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadSession(path, 1, 1), 0);
    EXPECT_EQ(TheSampleBase->sb_PLProjekts.count + TheSampleBase->sb_Projekts.count, 0);
    EXPECT_EQ(OpenFileCount, 0);
  }
}

}  // namespace
