/*
 * Table-driven checks of how placeholders in a text are replaced by arguments, and of a comparison
 * that ignores ASCII case. FillText gets its text straight from the table, while FillResText gets
 * a numeric id and fills the text stored under it. The expected strings are compared byte for
 * byte, line breaks included.
 */
#include "res/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct FillCase {
  const char* text;
  std::vector<TextArg> args;
  const char* expected;
};

TEST(FillText, PlaceholdersTakeTheArgumentsInOrder) {
  const std::string path = "/tmp/a b.wav";
  // Five billion does not fit in 32 bits, so the %ld case fails if an argument is narrowed on its
  // way into the text.
  const int64_t big = INT64_C(5000000000);
  const FillCase cases[] = {
      {"DOS-Error while renaming %s in %s !", {"old", "new"}, "DOS-Error while renaming old in new !"},
      {"File %s\nRequested: %ld Actual: %ld\n", {path, big, -3},
       "File /tmp/a b.wav\nRequested: 5000000000 Actual: -3\n"},
      {"%d|%i|%u|%hd|%lu|%lld", {1, 2, 3u, 4, 5ul, 6ll}, "1|2|3|4|5|6"},
      // Missing arguments leave nothing; extra ones are ignored.
      {"'%s' cannot play:\n%s", {"Card"}, "'Card' cannot play:\n"},
      {"%s and %d", {}, " and "},
      {"Only %s", {"one", "two"}, "Only one"},
      // An argument is text only, however many percent signs it holds.
      {"Cannot open %s!", {"50%s %n %%.wav"}, "Cannot open 50%s %n %%.wav!"},
      {"%s%s", {"%", "s"}, "%s"},
      // Percent signs of the text that are no placeholder.
      {"100%% of %s", {"it"}, "100% of it"},
      {"%%s", {"x"}, "%s"},
      {"50%", {"x"}, "50%"},
      {"%x %n %s", {"a"}, "%x %n a"},
      {"%l", {"a"}, "%l"},
      {"plain text", {"x"}, "plain text"},
      {"", {"x"}, ""},
  };
  // The unfilled text is the failure label, which tells the rows of the loop apart.
  for (const FillCase& c : cases) EXPECT_EQ(FillText(c.text, c.args), c.expected) << c.text;
}

TEST(FillText, FillsStringTableTexts) {
  EXPECT_EQ(FillResText(61225, {"/p.hdp", 8, 0}), "Read error in File /p.hdp\nRequested: 8 Actual: 0\n");
  EXPECT_EQ(FillResText(61230, {"Null", "busy"}),
            "Waveform output device 'Null' cannot play this format!\nReason:\nbusy");
  // An id without a text gives an empty result, and the surplus argument does not show up in it.
  EXPECT_EQ(FillResText(424242, {"x"}), "");
}

// Only A to Z and a to z are folded, byte by byte. In the last row the UTF-8 bytes C3 84 are
// identical on both sides and only the x differs in case.
TEST(EqualNoCase, OnlyAsciiLettersIgnoreCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } const cases[] = {
      {"MainWindow", "mainwindow", true},
      {"Song.WAV", "song.wav", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"a", "", false},
      {"[", "{", false},  // 'Z' + 1 and 'z' + 1 are not letters
      {"@", "`", false},
      {"\xC4", "\xE4", false},  // Latin-1 letters keep their case
      {"x\xC3\x84", "X\xC3\x84", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
