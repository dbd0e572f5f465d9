/*
 * Pins down how INI text is read, edited and stored. IniFile works on text in memory, where Get,
 * Set and the deletions must leave every line they do not concern as it was; the table-driven
 * tests compare whole texts to prove it. The path functions load a file, apply one change and save
 * it through a new file and a rename, so the later tests look at the folder, inode, rights and
 * links. Number scanning and the program's own profile path are checked apart.
 */
#include "platform/profile/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/platform/profile/profile_test_support.h"

namespace {

namespace fs = std::filesystem;

struct ReadCase {
  const char* what;
  const char* text;
  const char* section;
  const char* key;
  // nullopt means the key is absent, which differs from a key present with an empty value.
  std::optional<std::string> expected;
};

TEST(IniFile, ReadsByPrivateProfileRules) {
  const ReadCase cases[] = {
      {"odd spacing", "  [ Factors ]  \n   EchoDelay   =   300   \n", "Factors", "EchoDelay", "300"},
      {"tabs", "[A]\n\tk\t=\tv w\t\n", "A", "k", "v w"},
      {"case of section and key", "[FACTORS]\necHodelay=5\n", "Factors", "EchoDelay", "5"},
      {"duplicate key: first wins", "[A]\nk=1\nk=2\n", "A", "k", "1"},
      {"section twice counts as one", "[A]\nx=1\n[B]\nk=9\n[a]\nk=2\n", "A", "k", "2"},
      {"other section untouched", "[A]\nx=1\n[B]\nk=9\n[a]\nk=2\n", "B", "k", "9"},
      {"missing section", "[A]\nk=1\n", "B", "k", std::nullopt},
      {"missing key", "[A]\nk=1\n", "A", "j", std::nullopt},
      {"key before any section", "k=1\n[A]\n", "A", "k", std::nullopt},
      {"key of the next section", "[A]\n[B]\nk=1\n", "A", "k", std::nullopt},
      {"comment lines", "[A]\n;k=1\n#k=2\n  ; k=4\nk=3\n", "A", "k", "3"},
      {"commented out only", "[A]\n; k=1\n", "A", "k", std::nullopt},
      {"semicolon inside a value", "[A]\nk=v ; c\n", "A", "k", "v ; c"},
      {"empty value", "[A]\nk=\n", "A", "k", ""},
      {"quoted value keeps blanks", "[A]\nk=\" x \"\n", "A", "k", " x "},
      {"single quotes", "[A]\nk='y'\n", "A", "k", "y"},
      {"lone quote stays", "[A]\nk=\"y\n", "A", "k", "\"y"},
      {"equals in value", "[A]\nk=a=b\n", "A", "k", "a=b"},
      {"CRLF", "[A]\r\nk=v\r\n", "A", "k", "v"},
      {"CR alone ends a line", "[A]\rk=v\r[B]\rk=w", "A", "k", "v"},
      {"blank CR-only line", "[A]\r\rk=v\r\n", "A", "k", "v"},
      {"no final newline", "[A]\nk=v", "A", "k", "v"},
      {"byte order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
      {"header without bracket", "[A\nk=1\n", "A", "k", std::nullopt},
      {"text after header", "[A] old\nk=1\n", "A", "k", "1"},
      {"line without equals", "[A]\njunk\nk=1\n", "A", "k", "1"},
      {"empty key", "[A]\n=1\n", "A", "", std::nullopt},
  };
  for (const auto& c : cases) {
    IniFile ini(c.text);
    EXPECT_EQ(ini.Get(c.section, c.key), c.expected) << c.what;
    // Compared byte for byte, so odd spacing, CR line ends and a byte order mark must survive
    // parsing.
    EXPECT_EQ(ini.Text(), c.text) << c.what << ": reading changes nothing";
  }
}

TEST(IniFile, WritingOneKeyChangesOnlyItsLine) {
  // The key is spelled with other case, indented, followed by blanks and repeated further down, so
  // that a writer which normalises lines or touches the duplicate fails.
  const std::string before =
      "; written by hand\r\n"
      "[Factors]\r\n"
      "  EchoDelay = 300   \r\n"
      "strange line\r\n"
      "echodelay=999\r\n"
      "\r\n"
      "; about paths\r\n"
      "[Paths]\r\n"
      "HDDirectory=/x/\r\n";
  IniFile ini(before);
  ASSERT_TRUE(ini.Set("FACTORS", "ECHODELAY", "450"));
  std::string expected = before;
  // Only the six characters "300   " change: the indent, the key's own spelling and the blanks
  // around the equals sign stay, while the blanks after the old value go. The line becomes "
  // EchoDelay = 450", and echodelay=999 below it is left alone.
  expected.replace(expected.find("300   "), 6, "450");
  EXPECT_EQ(ini.Text(), expected);
  EXPECT_EQ(ini.Get("Factors", "EchoDelay"), "450");
}

struct WriteCase {
  const char* what;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

// A new key goes after the last key of the first section of that name, not after the blank lines
// and comments that lead into the next section. A new section goes to the end with a blank line
// before it, except in an empty file. Added lines take the line ending the file already uses, and
// a last line without one is completed first.
TEST(IniFile, NewKeysAndSectionsGoWhereTheyBelong) {
  const WriteCase cases[] = {
      {"after the section's last key, before the next section's comment",
       "[A]\nx=1\n\n; B next\n[B]\ny=2\n", "a", "New", "v",
       "[A]\nx=1\nNew=v\n\n; B next\n[B]\ny=2\n"},
      {"right after an empty section's header", "[A]\n[B]\n", "A", "k", "1",
       "[A]\nk=1\n[B]\n"},
      {"first of two same sections", "[A]\nx=1\n[B]\n[A]\ny=2\n", "A", "k", "1",
       "[A]\nx=1\nk=1\n[B]\n[A]\ny=2\n"},
      {"new section after a blank line", "[A]\nx=1\n", "B", "k", "1", "[A]\nx=1\n\n[B]\nk=1\n"},
      {"last line without newline", "[A]\nx=1", "A", "k", "1", "[A]\nx=1\nk=1\n"},
      {"new section, file without newline", "[A]\nx=1", "B", "k", "1",
       "[A]\nx=1\n\n[B]\nk=1\n"},
      {"empty file", "", "B", "k", "1", "[B]\nk=1\n"},
      {"CRLF file gets CRLF lines", "[A]\r\nx=1\r\n", "C", "k", "1",
       "[A]\r\nx=1\r\n\r\n[C]\r\nk=1\r\n"},
      {"value with blanks is quoted", "[A]\nk=1\n", "A", "k", " padded ",
       "[A]\nk=\" padded \"\n"},
      {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
      {"byte order mark kept", "\xEF\xBB\xBF[A]\n", "A", "k", "1", "\xEF\xBB\xBF[A]\nk=1\n"},
  };
  for (const auto& c : cases) {
    IniFile ini(c.before);
    ASSERT_TRUE(ini.Set(c.section, c.key, c.value)) << c.what;
    EXPECT_EQ(ini.Text(), c.after) << c.what;
    // The value must also read back without the quotes that were added around blanks.
    EXPECT_EQ(ini.Get(c.section, c.key), c.value) << c.what;
  }
}

TEST(IniFile, ValuesReadBackAsWritten) {
  // Reading strips outer blanks and one pair of matching quotes, so values that start or end with
  // either need protection when written. The others hold characters with a meaning elsewhere in
  // the file, such as = and ;.
  for (const char* v : {" lead", "trail ", "\"quoted\"", "'single'", "a=b;c", "\"", "x\ty",
                        "/home/u/My Projects/", "*.mid;*.avi;*.wav"}) {
    IniFile ini;
    ASSERT_TRUE(ini.Set("S", "k", v)) << v;
    // A second object parses the text afresh, so the check does not lean on anything the writing
    // object remembers.
    EXPECT_EQ(IniFile(ini.Text()).Get("S", "k"), v) << v;
  }
}

// Each refused piece would be parsed as something else on the next read: a line break starts a new
// line, "a=b" ends the key at its first equals sign, "[x" looks like a header, ";x" like a
// comment, and "A]" closes its header early.
TEST(IniFile, RefusesNamesAndValuesThatWouldBreakTheFile) {
  const std::string before = "[A]\nk=1\n";
  IniFile ini(before);
  EXPECT_FALSE(ini.Set("A", "k", "two\nlines"));
  EXPECT_FALSE(ini.Set("A", "k", "cr\r"));
  EXPECT_FALSE(ini.Set("A", "a=b", "1"));
  EXPECT_FALSE(ini.Set("A", "", "1"));
  EXPECT_FALSE(ini.Set("A", "[x", "1"));
  EXPECT_FALSE(ini.Set("A", ";x", "1"));
  EXPECT_FALSE(ini.Set("A]", "k", "1"));
  EXPECT_FALSE(ini.Set("", "k", "1"));
  EXPECT_FALSE(ini.Set("A\nB", "k", "1"));
  // A refusal must leave the text untouched, with no half-made section or key behind.
  EXPECT_EQ(ini.Text(), before);
}

TEST(IniFile, DeletesKeysAndSections) {
  IniFile ini("; top\n[A]\nk=1\nx=2\nK=3\n[B]\nk=4\n[a]\nk=5\n; tail\n");
  // Every k in every section named A goes: k=1, K=3 and the k=5 under [a]. If only the first went,
  // the next duplicate would surface as the value, because reading takes the first one left.
  EXPECT_TRUE(ini.DeleteKey("A", "k"));
  EXPECT_EQ(ini.Text(), "; top\n[A]\nx=2\n[B]\nk=4\n[a]\n; tail\n");
  EXPECT_FALSE(ini.DeleteKey("A", "k"));
  EXPECT_EQ(ini.Get("A", "k"), std::nullopt);
  EXPECT_EQ(ini.Get("B", "k"), "4");

  // Both sections of that name go, with all they hold, including the "; tail" comment that stands
  // under the second header.
  EXPECT_TRUE(ini.DeleteSection("a"));
  EXPECT_EQ(ini.Text(), "; top\n[B]\nk=4\n");
  EXPECT_FALSE(ini.DeleteSection("A"));
  EXPECT_EQ(ini.Get("A", "x"), std::nullopt);
}

// Many keys at once give the file that setting them one by one gives, and
// the table of values what Get reads.
TEST(IniFile, SetAllIsSetOneAfterTheOtherAndValuesIsGet) {
  // The start text is awkward on purpose: CRLF line ends, a section that comes twice, a duplicate
  // key, a quoted value and a last header with no line end.
  const std::string start =
      "; head\r\n[One]\r\na=1\r\n; lead into two\r\n\r\n[Two]\r\nb = \"q\"\r\n[one]\r\nc=3\r\nA=dup\r\n[Three]";
  // The list mixes changes, additions, new sections, keys set twice and entries that must be
  // refused, such as "Bad]", "bad=" and a value with a line break. Order matters: for One/new the
  // later n2 has to win, and Four/x ends as "again".
  const std::vector<IniFile::Entry> entries = {
      {"one", "A", "10"},     {"One", "new", "n1"},   {"Four", "x", " padded "}, {"Two", "b", "2"},
      {"Four", "y", "y"},     {"One", "new", "n2"},   {"Three", "t", "t"},       {"Bad]", "k", "v"},
      {"One", "bad=", "v"},   {"One", "v", "a\nb"},   {"Four", "x", "again"},    {"Five", "z", "\"z\""},
      {" One ", " last ", "l"},
  };
  IniFile one(start), all(start);
  // The results are not checked, since some of these calls are meant to be refused.
  for (const auto& e : entries) one.Set(e.section, e.key, e.value);
  all.SetAll(entries);
  EXPECT_EQ(all.Text(), one.Text());
  const auto values = all.Values();
  for (const auto& e : entries) {
    SCOPED_TRACE(e.section + "/" + e.key);
    const auto got = all.Get(e.section, e.key);
    // Values is keyed by LookupName, so a search has to build its key the same way.
    const auto it = values.find(IniFile::LookupName(e.section, e.key));
    // Refused entries count too: a name that Get does not find must be missing from the table as
    // well.
    EXPECT_EQ(got.has_value(), it != values.end());
    if (got && it != values.end()) { EXPECT_EQ(*got, it->second); }
  }
  // c stands only under the second header, [one], yet belongs to the same section as [One].
  EXPECT_EQ(values.at(IniFile::LookupName("ONE", "c")), "3");
}

// A large shortcut table in a section in the middle of a profile: written key by key and read back key by key (linear, so the test
// stays quick), the same text as one pass of SetAll, and a key added then
// changed, deleted or followed by a new section lands where Set puts it.
TEST(IniFile, ALargeTableInTheMiddleOfAFileReadsAndWritesAsOnePass) {
  // Enough keys that a scan of the file per key would take minutes.
  constexpr int kCount = 12000;
  // The table is followed by a comment, a blank line and another section, so each new key has to
  // be inserted before them rather than appended to the file.
  const std::string start = "[Head]\nh=1\n[Accelerators]\nAccelNumbers=0\n; lead into the tail\n\n[Tail]\nt=2\n";
  IniFile one(start), all(start);
  std::vector<IniFile::Entry> entries;
  for (int i = 0; i < kCount; ++i) {
    char key[16];
    // %03d sets a least width only: 5 gives Acc005, while 11999 gives Acc11999.
    std::snprintf(key, sizeof key, "Acc%03d", i);
    entries.push_back({"Accelerators", key, std::to_string(i * 7)});
  }
  // Differs from the AccelNumbers already there, so this adds a key; the section, spelled in lower
  // case, must still be the existing one.
  entries.push_back({"accelerators", "ACCNUMBERS", std::to_string(kCount)});
  entries.push_back({"Accelerators", "Acc005", "changed"});
  entries.push_back({"New", "n", "1"});
  // By now [New] stands at the end of the file, and this key must still go back into the middle.
  entries.push_back({"Accelerators", "AfterNew", "2"});
  for (const auto& e : entries) {
    ASSERT_TRUE(one.Set(e.section, e.key, e.value));
    // Read while the table grows: a key just added is there at once.
    ASSERT_EQ(one.Get(e.section, e.key), e.value) << e.key;
  }
  all.SetAll(entries);
  EXPECT_EQ(one.Text(), all.Text());
  // Spot checks at 0, 997 and so on up to 11964, with the case of section and key changed.
  for (int i = 0; i < kCount; i += 997) {
    char key[16];
    std::snprintf(key, sizeof key, "acc%03d", i);
    EXPECT_EQ(one.Get("ACCELERATORS", key), i == 5 ? "changed" : std::to_string(i * 7));
  }
  EXPECT_EQ(one.Get("Tail", "t"), "2");
  // Deleting shifts the lines below, so the insertion that follows shows whether the section's end
  // is still known correctly.
  ASSERT_TRUE(one.DeleteKey("Accelerators", "Acc001"));
  ASSERT_TRUE(one.Set("Accelerators", "Last", "x"));
  const std::string text = one.Text();
  EXPECT_EQ(text.find("Acc001="), std::string::npos);
  // Last=x belongs with the table's keys, ahead of the comment that leads into [Tail].
  EXPECT_LT(text.find("Last=x"), text.find("; lead into the tail"));
  // After thousands of edits the object must still answer as a fresh parse of its own text does.
  EXPECT_EQ(IniFile(text).Values(), one.Values());
}

TEST(ProfileNumbers, ScanAsLongAndDouble) {
  // Scanning skips leading blanks, takes a sign and stops at the first character that does not
  // fit, so "0x10" gives 0. Values from 2147483648 up to 4294967295 wrap as 32-bit patterns, which
  // makes the latter -1; -2147483649 and 99999999999 fit neither reading and give nothing.
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } longs[] = {
      {"12", 12},           {" -12", -12},        {"+7", 7},
      {"12abc", 12},        {"abc", std::nullopt}, {"", std::nullopt},
      {"-", std::nullopt},  {"0x10", 0},          {"4294967295", -1},
      {"67151872", 67151872}, {"-2147483648", INT32_MIN}, {"-2147483649", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : longs) EXPECT_EQ(ScanProfileLong(c.text), c.value) << c.text;

  // Trailing text is ignored as for whole numbers, but nan, inf and the overflowing 1e999 give
  // nothing, so a caller never receives a value that is not finite.
  const struct {
    const char* text;
    std::optional<double> value;
  } doubles[] = {
      {"100.000000", 100.0}, {"1.0", 1.0},           {" 0.5", 0.5},
      {"+2.5", 2.5},         {"-1e2", -100.0},       {".25", 0.25},
      {"3x", 3.0},           {"abc", std::nullopt},  {"", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt},  {"1e999", std::nullopt},
      {"+-1", std::nullopt},
  };
  for (const auto& c : doubles) EXPECT_EQ(ScanProfileDouble(c.text), c.value) << c.text;

  // Six decimals are always written, even for whole numbers.
  EXPECT_EQ(FormatProfileDouble(100.0), "100.000000");
  EXPECT_EQ(FormatProfileDouble(0.5), "0.500000");
  EXPECT_EQ(FormatProfileDouble(-1.25), "-1.250000");
  EXPECT_EQ(ScanProfileDouble(FormatProfileDouble(100.0f)), 100.0);
  EXPECT_EQ(FormatProfileLong(-1), "-1");
}

TEST_F(ProfileFileTest, FunctionsOnAPath) {
  // Neither sub nor folder exists yet, so the first write has to create both levels.
  const std::string path = dir + "sub/folder/test.ini";
  // A missing file gives the defaults; the first write makes folder and file.
  EXPECT_EQ(GetPrivateProfileString("A", "k", "def", path), "def");
  EXPECT_EQ(GetPrivateProfileInt("A", "n", -12, path), -12);
  ASSERT_EQ(WritePrivateProfileString("A", "k", "v", path), 1);
  ASSERT_EQ(WritePrivateProfileInt("A", "n", 42, path), 1);
  EXPECT_EQ(ReadAll(path), "[A]\nk=v\nn=42\n");
  EXPECT_EQ(GetPrivateProfileString("a", "K", "def", path), "v");
  EXPECT_EQ(GetPrivateProfileInt("A", "n", 0, path), 42);
  // A value that holds no number gives the default.
  ASSERT_EQ(WritePrivateProfileString("A", "n", "none", path), 1);
  EXPECT_EQ(GetPrivateProfileInt("A", "n", 7, path), 7);

  EXPECT_EQ(DeletePrivateProfileKey("A", "n", path), 1);
  EXPECT_EQ(ReadAll(path), "[A]\nk=v\n");
  EXPECT_EQ(DeletePrivateProfileSection("A", path), 1);
  // Removing the last section leaves an empty file, not a missing one.
  EXPECT_EQ(ReadAll(path), "");
  // The refusal shows as 0, where a successful write returns 1.
  EXPECT_EQ(WritePrivateProfileString("A", "bad", "x\ny", path), 0);

  // Deleting from a file that does not exist makes none.
  EXPECT_EQ(DeletePrivateProfileKey("A", "k", dir + "none.ini"), 1);
  // The deletion still reported 1 above: a key that is not there counts as deleted.
  EXPECT_FALSE(fs::exists(dir + "none.ini"));

  // No temporary file stays behind.
  int files = 0;
  // Each regular file adds 1, so a leftover temporary would raise the count to 2.
  for (const auto& e : fs::directory_iterator(dir + "sub/folder/")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(ProfileFileTest, ReplacesTheFileButKeepsItsRightsAndLinks) {
  const std::string real = dir + "real.ini";
  const std::string link = dir + "link.ini";
  WriteAll(real, "[A]\nk=1\n");
  // Rights that a newly created file would not normally get, so they must have been copied over to
  // the new one.
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // The target is relative and is resolved from the link's own folder.
  fs::create_symlink("real.ini", link);

  struct stat before {};
  ASSERT_EQ(::stat(real.c_str(), &before), 0);
  // Writing goes through the link. A rename onto link.ini itself would put a plain file in the
  // link's place and leave real.ini with the old value.
  ASSERT_EQ(WritePrivateProfileString("A", "k", "2", link), 1);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "[A]\nk=2\n");
  struct stat after {};
  ASSERT_EQ(::stat(real.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(after.st_ino, before.st_ino) << "written through a new file and a rename";

  // Writing the value it already has leaves the file alone.
  ASSERT_EQ(WritePrivateProfileString("a", "K", "2", real), 1);
  struct stat same {};
  ASSERT_EQ(::stat(real.c_str(), &same), 0);
  // The same inode shows that no new file was renamed into place.
  EXPECT_EQ(same.st_ino, after.st_ino);
}

TEST_F(ProfileFileTest, AFileThatCannotBeReadIsNeverReplaced) {
  // A folder where the file should be: reads give defaults, writes fail and
  // leave it as it is.
  const std::string path = dir + "folder.ini";
  fs::create_directory(path);
  // A file within lets the end of the test show that the folder was not emptied or replaced.
  WriteAll(path + "/inside", "keep");
  EXPECT_EQ(GetPrivateProfileString("A", "k", "def", path), "def");
  IniFile ini;
  // Failed has to be told apart from a file that is merely missing, because a missing file may be
  // created.
  EXPECT_EQ(ini.Load(path), IniFile::LoadResult::Failed);
  ini.Set("A", "k", "v");
  // The object holds only the new key at this point; saving it would replace contents that were
  // never read.
  EXPECT_FALSE(ini.Save(path));
  EXPECT_EQ(WritePrivateProfileString("A", "k", "v", path), 0);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(ReadAll(path + "/inside"), "keep");
  // The lower-level writer must refuse a folder on its own account too.
  EXPECT_FALSE(WriteFileAtomically(path, "x"));
}

TEST(ProgramProfile, LivesInTheConfigFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied now, because setenv may invalidate the pointer from getenv; below, old is only tested
  // for null.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/tess-cfg", 1);
  EXPECT_EQ(ProgramProfilePath(), "/tmp/tess-cfg/tessaroven/tessaroven.ini");
  // A variable that was unset is unset again, since an empty one is not the same to every reader.
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
