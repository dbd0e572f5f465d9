#include "res/strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include "tests/support/test_folder.h"

namespace {

TEST(Strings, LookupAndSharedBuffer) {
  EXPECT_EQ(ResText(61368), "Cancel");
  EXPECT_TRUE(ResText(1).empty());
  const char* a = GetResString(333);
  EXPECT_STREQ(a, "Overwrite");
  EXPECT_STREQ(GetResString(424242), "");
}

// The progress lines of the effects and the spectral filters: an id
// without its text leaves the status line empty while they run.
TEST(Strings, EveryProgressTextOfTheEffectsIsThere) {
  for (int id : {312, 205, 206, 619, 61302, 61312, 61313, 61325, 61326, 61399, 61404, 61408})
    EXPECT_FALSE(ResText(id).empty()) << id;
}

TEST(Strings, NoIdHasTwoTexts) { EXPECT_EQ(ConflictingResIds(), std::vector<int>{}); }

TEST(Strings, LanguageFileReplacesTextsAndCanBeUndone) {
  const ScopedTempFolder folder("tess_strings_");
  const std::string path = folder.Dir() + "lang.txt";
  {
    std::ofstream f(path);
    f << "61368\tAbbrechen\n333\tÜberschreiben\\njetzt\nnot a line\n12x\tbad id\n";
  }
  ASSERT_TRUE(LoadResStringFile(path));
  EXPECT_EQ(ResText(61368), "Abbrechen");
  EXPECT_EQ(ResText(333), "Überschreiben\njetzt");
  EXPECT_EQ(ResText(61247), "Continue");  // not in the file: the program's own
  ASSERT_TRUE(LoadResStringFile(""));
  EXPECT_EQ(ResText(61368), "Cancel");
  EXPECT_FALSE(LoadResStringFile(path + ".missing"));
}

}  // namespace
