/*
 * Checks message formatting, path shortening, message boxes and the callback list. A text starts
 * with specifiers that declare its arguments and end at %z; after that, %0, %1 and so on mark
 * where the formatted arguments go. Box tests read what a scripted UI recorded, and the callback
 * test collects into a global list that it clears first.
 */
#include "platform/textkit/textkit.h"

#include <gtest/gtest.h>

#include "platform/ui/messages.h"
#include "tests/support/scripted_ui.h"

namespace {

std::string Fmt(std::string_view text, std::initializer_list<MsgArg> args) {
  // The list's backing array lives until the call to Fmt is over, so the pointer handed on stays
  // valid while the text is formatted.
  return MsgFormatText(text, MsgArgs(args.begin(), args.size()));
}

TEST(MsgFormat, TableTextsWithTheirArguments) {
  EXPECT_EQ(MsgFormat(8702, 1, {5, 3}),
            "Number of sub-indexes within track 5 (index no. 3) exceeds 98. Please correct your TOC file and retry the "
            "operation.");
  // A message continued in the next id: the declaration of the first covers both.
  EXPECT_EQ(MsgFormat(8748, 2, {2, 3, 0}), "Writing CD 2 of 3, 0 errors");
  // With a count of 1 the text of the next id is left out, though the same three arguments are
  // passed.
  EXPECT_EQ(MsgFormat(8748, 1, {2, 3, 0}), "Writing CD");
  EXPECT_EQ(MsgFormat(8112, 1, {12, "AT"}),
            "Line 12: An illegal sample frame number is given behind token 'AT'.");
  EXPECT_EQ(MsgFormat(1, 1, {}), "");         // an id without a text
  EXPECT_EQ(MsgFormat(3000, 1, {"x"}), "");   // "%N" takes no argument and prints nothing
}

TEST(MsgFormat, SpecifiersAndPlainPercents) {
  // In the first row -1 under %u is read as 32 unsigned bits and gives 4294967295. In the second,
  // %-4u pads 7 on the right to four places, and %05d counts the sign in its width, so -3 becomes
  // -0003.
  const struct {
    std::string_view text;
    std::vector<MsgArg> args;
    std::string want;
  } rows[] = {
      {"%d%u%z%0 %1", {-5, -1}, "-5 4294967295"},
      {"%5d%-4u%05d%z[%0][%1][%2]", {42, 7, -3}, "[   42][7   ][-0003]"},
      {"%#x%X%.3u%z%0 %1 %2", {255, 255, 7}, "0xff FF 007"},
      {"%c%.3s%z%0%1", {'A', "abcdef"}, "Aabc"},
      {"%s%z100%% %q %", {"x"}, "100% q "},  // "%" then any other char gives that char; a last "%" goes
      {"%s%z%0 %7", {"a"}, "a "},           // an undeclared place gives nothing
      {"%s%z%0", {}, ""},                   // a missing argument gives nothing
      {"no declaration %0 %d", {"a"}, "no declaration %0 %d"},
      {"%s%k%z%0", {"a"}, "%s%k%z%0"},      // a broken declaration: the text as it stands
      {"%s", {"a"}, "%s"},                  // no "%z"
      {"%s%z%0", {"%s%z%n%%"}, "%s%z%n%%"}, // an argument is never read as a format
  };
  for (const auto& r : rows)
    EXPECT_EQ(MsgFormatText(r.text, MsgArgs(r.args.data(), r.args.size())), r.want) << r.text;
}

TEST(MsgFormat, PathShortenedToItsWidth) {
  const std::string path = "/home/someone/music/projects/2026/album/mastering/disc.wav";
  ASSERT_EQ(path.size(), 58u);
  // Whole folders are kept from the end while they fit: this result has 29 characters, and /2026
  // would add 5 and pass the limit of 32.
  EXPECT_EQ(Fmt("%.32p%z%0", {path}), "/.../album/mastering/disc.wav");
  EXPECT_LE(Fmt("%.32p%z%0", {path}).size(), 32u);
  EXPECT_EQ(Fmt("%.32p%z%0", {"/short/path.wav"}), "/short/path.wav");
  EXPECT_EQ(Fmt("%.6p%z[%0]", {path}), "[]");
  EXPECT_EQ(Fmt("%.10p%z%0", {path}), "/...");  // no tail fits
  // An exact fit: 4 characters for /... and 10 for /datei.wav make 14.
  EXPECT_EQ(MsgShortenPath("/a/b/ü/datei.wav", 14), "/.../datei.wav");
}

TEST(MsgFormat, CutToTheBufferOnACharacterBoundary) {
  std::string longText(3000, 'a');
  // A size of 0 sets no smaller limit, so the text is cut at kMsgMaxText.
  EXPECT_EQ(MsgFormat(0, 3010, 1, std::vector<MsgArg>{longText}).size(), kMsgMaxText);
  const std::string umlauts = "üüüü";  // two bytes each
  const std::vector<MsgArg> args{umlauts};
  // One byte of the 6 is held back, and the fifth would be only the first half of the third
  // character, so it is dropped too.
  EXPECT_EQ(MsgFormat(6, 3010, 1, args), "üü");   // 5 bytes of room hold two
  EXPECT_EQ(MsgFormat(64, 3010, 1, args), umlauts);
}

TEST(MsgBox, CaptionAndTypeOfTheTable) {
  ScriptedUi ui;
  ui.Answer(UiAnswer::Button1);
  EXPECT_EQ(MsgBoxById(0x2010, 3006, 3022, 1, {"/x/y.wav"}), IDOK);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text, "Cannot open file /x/y.wav");
  EXPECT_EQ(ui.shown[0].caption, "ERROR");
  EXPECT_EQ(ui.shown[0].style, 0x2010u);
  // Id 3000 formats to nothing, as the first test shows, yet the box still gets a caption.
  MsgBox(0x2040, 3000, 8132, 1, {});
  EXPECT_EQ(ui.shown[1].caption, "Tessaroven");
  // Caption ids are 3004 plus the type. Types 2 and 3 share a box style, so only the caption tells
  // them apart.
  const struct { int type; unsigned box; int caption; } rows[] = {
      {0, 0x2040, 3004}, {1, 0x2030, 3005}, {2, 0x2010, 3006}, {3, 0x2010, 3007}};
  for (const auto& r : rows) {
    EXPECT_EQ(MsgBoxTypeOf(r.type), r.box);
    EXPECT_EQ(MsgCaptionOf(r.type), r.caption);
  }
  EXPECT_EQ(MsgCaptionText(3007), "FATAL ERROR");
}

std::vector<std::pair<int, std::string>> gHeard;
void Heard(int type, const std::string& text) { gHeard.emplace_back(type, text); }
// Adds 10 to the type so that an entry in gHeard shows which callback wrote it.
void HeardToo(int type, const std::string& text) { gHeard.emplace_back(type + 10, text); }

TEST(MsgCallbacks, TenSlotsEachHearsEveryMessage) {
  ResetMsgCallbacks();
  gHeard.clear();
  MsgPrint(kMsgError, 8132, 1, {});  // nobody registered: nothing happens
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(RegisterMsgCallback(&Heard, std::string(100, 'n')), 1);
  EXPECT_EQ(RegisterMsgCallback(&HeardToo, "second"), 1);
  MsgPrint(kMsgWarning, 8952, 1, {"2"});
  ASSERT_EQ(gHeard.size(), 2u);
  EXPECT_EQ(gHeard[0], (std::pair<int, std::string>{1,
            "------------------------------------------------------------\nLoading disc 2"}));
  EXPECT_EQ(gHeard[1].first, 11);
  // Two slots are taken already, so counting from 2 fills the rest exactly and the next
  // registration must fail.
  for (int i = 2; i < kMsgCallbackSlots; ++i) EXPECT_EQ(RegisterMsgCallback(&Heard, "more"), 1);
  EXPECT_EQ(RegisterMsgCallback(&Heard, "eleventh"), 0);
  // A null function removes a registration and returns 1 while there is one to remove; the loop
  // below relies on the final 0 to stop.
  EXPECT_EQ(RegisterMsgCallback(nullptr, ""), 1);  // frees one slot
  EXPECT_EQ(RegisterMsgCallback(&Heard, "again"), 1);
  int removed = 0;
  while (RegisterMsgCallback(nullptr, "")) ++removed;
  EXPECT_EQ(removed, kMsgCallbackSlots);
  EXPECT_EQ(MsgCallbackCount(), 0);
  ResetMsgCallbacks();
}

}  // namespace
