/*
 * Tests the table of contents model from text to recorder. A text is parsed into a ring of index,
 * subindex and file entries, which is compared as a string, written back, or transferred to a
 * recording sink. Ring addresses and lengths are bytes on the disc, with 4 to a sample frame and
 * 2352 (588 sample frames) to a CD frame, 75 of which make a second. The expected message ids
 * matter as much as the results, since they are how a refused line or a failed transfer is
 * reported.
 */
#include "cd/toc.h"
#include "cd/toc_lexer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file/file.h"
#include "tests/cd/toc_fixture.h"

namespace {

constexpr uint32_t kTenSeconds = 441000;  // sample frames

class TocModel : public TocTest {
 protected:
  void SetUp() override {
    TocTest::SetUp();
    // The base SetUp must come first, because the file goes into the folder it creates. Ten
    // seconds at 4 bytes a sample frame make 1764000 bytes, the length seen in most rings below.
    MakeRaw("a.raw", kTenSeconds * 4);
  }
  const std::string raw = "a.raw";
};

// An index's address is where its pause starts and its length is that pause. With PAUSE at 5 and
// INDEX at 7 seconds, the index is at 5 * 176400 = 882000 with 352800 bytes of pause. The file is
// split around it: sample frames 220500 to 308700 fall into the pause and are dropped.
TEST_F(TocModel, EdgeCasesGiveTheirRings) {
  const struct {
    std::string text;
    std::string ring;
    std::vector<int> ids;
  } rows[] = {
      // No INDEX: one at the file's address taken down to a CD frame; its
      // pause runs from the disc's start.
      {"FILE a.raw AT 1000", "I0+2352 F4000+1764000[0,441000]", {}},
      {"FILE a.raw AT 88200\nINDEX AT 00:02:00", "I0+352800 F352800+1764000[0,441000]", {}},
      {"FILE a.raw AT 0\nINDEX AT 0\nPAUSE AT 00:05:00\nINDEX AT 00:07:00",
       "I0+0 F0+882000[0,220500] I882000+352800 F1234800+529200[308700,441000]", {}},
      {"FILE a.raw AT 0\nFILE a.raw", "I0+0 F0+1764000[0,441000] F1764000+1764000[0,441000]", {}},
      // The later-placed one of two overlapping files loses its front.
      {"FILE a.raw AT 0\nFILE a.raw AT 220500",
       "I0+0 F0+1764000[0,441000] F1764000+882000[220500,441000]", {8116}},
      // Overlapping the next file: cut at its start.
      {"FILE a.raw AT 441000\nFILE a.raw AT 0",
       "I0+0 F0+1764000[0,441000] F1764000+1764000[0,441000]", {}},
      {"FILE a.raw AT 300000\nFILE a.raw AT 0",
       "I0+0 F0+1200000[0,300000] F1200000+1764000[0,441000]", {8116}},
      {"FILE a.raw AT 0\nINDEX AT 0\nSUBINDEX AT 00:03:00\nSUB-INDEX AT 00:03:00",
       "I0+0 F0+529200[0,132300] S529200 F529200+1234800[132300,441000]", {}},
      // Two indexes at one place are one track; an index at the very end goes.
      {"FILE a.raw AT 0\nINDEX AT 0\nINDEX AT 0\nINDEX AT 00:10:00",
       "I0+0 F0+1764000[0,441000]", {}},
      // A PAUSE inside the pause of an index changes nothing.
      {"FILE a.raw AT 88200\nINDEX AT 00:02:00\nPAUSE AT 00:01:00\nPAUSE AT 00:01:30",
       "I0+352800 F352800+1764000[0,441000]", {}},
      // Without an INDEX a subindex at the first track's start is that
      // start, and with nothing else there is no track.
      {"FILE a.raw AT 88200\nSUBINDEX AT 00:02:00", "I0+352800 F352800+1764000[0,441000]", {}},
      {"SUBINDEX AT 00:04:00 \"s\"", "", {}},
      // An index left last once the ones after it went is empty too.
      {"SUBINDEX AT 1\nINDEX AT 1\nINDEX AT 0", "", {}},
      // Empty files share the address of what follows: a track or a pause
      // starting there starts before all of them.
      {"FILE a.raw AT 0 TO 0\nFILE a.raw AT 0 TO 0\nINDEX AT 0", "I0+0 F0+0[0,0] F0+0[0,0]", {}},
      {"FILE a.raw AT 0 TO 88200\nFILE a.raw AT 88200 TO 0\nFILE a.raw AT 88200 FROM 88200\n"
       "INDEX AT 0\nINDEX AT 00:03:00\nPAUSE AT 00:02:00",
       "I0+0 F0+352800[0,88200] I352800+176400 F529200+1234800[132300,441000]", {}},
      {"FILE a.raw AT 0 FROM 00:00:01 TO 1000", "I0+0 F0+1648[588,1000]", {}},
      {"FILENAME \"a.raw\" AT 0 OFFSET 4 MSBFIRST ; a comment", "I0+0 F0+1763996[0,440999]", {}},
      {"FILE a.raw AT 0\nINDEX AT 0\nINDEX AT 00:01:00 COPYPROT ISRC DEA129900001 \"One\"\n",
       "I0+0 F0+176400[0,44100] I176400+0 F176400+1587600[44100,441000]", {}},
  };
  for (const auto& r : rows) {
    // Cleared for each row, so the ids compared are those of this row's first parse. Id 8116 is a
    // report only: the text still gives a toc.
    ui->shown.clear();
    auto toc = Parse(r.text);
    // Rows with an empty ring must also return a toc; null is kept for refused texts.
    ASSERT_TRUE(toc) << r.text << " " << ::testing::PrintToString(ui->Ids());
    EXPECT_EQ(Ring(*toc), r.ring) << r.text;
    EXPECT_EQ(ui->Ids(), r.ids) << r.text;
    // What is written from the ring reads back as the same ring.
    auto again = Parse(Written(*toc));
    ASSERT_TRUE(again) << Written(*toc);
    EXPECT_EQ(Ring(*again), r.ring) << Written(*toc);
  }
}

// Each refusal ends with 8132, after the ids that give the cause. Blank lines count in the line
// numbers. A plain number after INDEX AT counts CD frames, so 1826160 * 2352 passes 2^32 - 1.
// After FILE AT it counts sample frames: 1073741824 * 4 is 2^32 and is refused as an address,
// while one less fits and is refused only for the file's end.
TEST_F(TocModel, RefusedLinesNameTheirLineAndToken) {
  const struct {
    std::string text;
    std::vector<int> ids;
    std::string message;  // the first message's text, when given
  } rows[] = {
      {"FILE a.raw\n\nINDEX AT x1", {8106, 8112, 8132}, "Line 3: The format of an address value is illegal."},
      {"INDEX 00:02:00", {8118, 8132}, "Line 1: Token 'AT' is missing."},
      {"INDEX AT 00:60:00", {8108, 8112, 8132}, ""},
      {"INDEX AT 00:02", {8106, 8112, 8132}, ""},
      {"INDEX AT 12 34", {8106, 8112, 8132}, ""},
      {"INDEX AT 5000000000", {8108, 8112, 8132}, ""},
      // Beyond 2^32 - 1 bytes on the disc.
      {"INDEX AT 65535:59:74", {8108, 8112, 8132}, ""},
      {"INDEX AT 1826160", {8108, 8112, 8132}, ""},
      {"FILE a.raw AT 1073741824", {8108, 8112, 8132}, ""},
      {"FILE a.raw AT 1073741823", {8108, 8132}, ""},  // its end lies beyond
      {"FILE", {8114, 8132}, "Line 1: A file name is expected behind token 'FILE'."},
      {"FILE a.raw AT 0 OFFSET 99999999", {8112, 8132},
       "Line 1: An illegal sample frame number is given behind token 'OFFSET'."},
      {"FILE a.raw AT 0 FROM 500000", {8112, 8132}, ""},
      {"FILE a.raw AT 0 FROM 10 TO 5", {8112, 8132}, ""},
      {"FILE a.raw AT 0 TO 441001", {8112, 8132}, ""},
      {"FILE a.raw AT 0 TO", {8106, 8112, 8132}, ""},
      {"FILE a.raw AT 0 junk", {8104, 8132}, ""},
      {"FILE missing.raw AT 0", {3022, 8132}, ""},
      {"CATALOG 12345678901234", {8124, 8132}, ""},
      {"CATALOG", {8124, 8132}, ""},
      {"CATALOG 123 x", {8104, 8132}, ""},
      {"INDEX AT 0 junk", {8104, 8132}, ""},
      {"INDEX AT 0 \"open", {8128, 8132}, "Line 1: Expected a quoted string."},
      {"INDEX AT 0 ISRC dea129900001", {8126, 8132}, ""},
      {"INDEX AT 0 ISRC DEA12990000", {8126, 8132}, ""},
      {"INDEX AT 0 ISRC DEA1299000X1", {8126, 8132}, ""},
      {"SUBINDEX 0", {8118, 8132}, ""},
      {"SUBINDEX AT 0 \"t\" x", {8104, 8132}, ""},
      {"FILE a.raw AT 0\nINDEX AT 0\nPAUSE AT 00:05:00", {8120, 8132}, "Line 3: Illegal pause entry."},
      {"PAUSE AT 00:01:00 x\nINDEX AT 00:02:00", {8104, 8120, 8132}, ""},
      {"STARTINDEX 100", {8108, 8132}, ""},
      {"STARTINDEX 0", {8108, 8132}, ""},
      {"FILE a.raw AT 88200\nINDEX AT 00:03:00", {8706, 8132}, ""},
  };
  for (const auto& r : rows) {
    ui->shown.clear();
    EXPECT_EQ(Parse(r.text), nullptr) << r.text;
    EXPECT_EQ(ui->Ids(), r.ids) << r.text;
    // The size is tested as well, so a row that wrongly shows no message fails above instead of
    // reading past an empty list.
    if (!r.message.empty() && !ui->shown.empty()) { EXPECT_EQ(ui->shown[0].text, r.message); }
    if (!ui->shown.empty() && ui->shown[0].id > 8000) { EXPECT_EQ(ui->shown[0].caption, "ERROR"); }
  }
}

TEST_F(TocModel, HeaderLinesAndTheirValues) {
  // Shows the header values being normalised: a short catalog number is filled with zeros to 13
  // digits, and a doubled quote inside a quoted string stands for one quote, doubled again on
  // writing.
  auto toc = Parse(std::string(kTocFirstLine) + "\nSTARTINDEX 7\nCATALOG 123 ; ok\n" +
                   "TITLE \"Say \"\"Hi\"\"\"\nFILE a.raw AT 0\n");
  ASSERT_TRUE(toc);
  EXPECT_EQ(toc->startIndex, 7);
  EXPECT_EQ(toc->catalog, "0000000000123");
  EXPECT_EQ(toc->title, "Say \"Hi\"");
  EXPECT_EQ(Written(*toc, true),
            std::string(kTocFirstLine) + "\r\n" + kTocSecondLine + "\r\nSTARTINDEX 7\r\n" +
                "CATALOG 0000000000123\r\nTITLE \"Say \"\"Hi\"\"\"\r\nINDEX AT 00:00:00\r\n" +
                "FILE \"" + raw + "\" AT 0\r\n");
  // Without the fixed lines a load that asks for them fails.
  MemoryTocSink sink;
  CTOCStream w(sink);
  w.Write("FILE a.raw AT 0\r\nINDEX AT 0\r\n");
  w.Close();
  MemoryTocSource src(sink.bytes);
  CTOCStream r(src);
  // LoadToc is given the same kind of sealed text as Parse, but insists on the two fixed lines and
  // returns null without them.
  EXPECT_EQ(LoadToc(r, false), nullptr);
  EXPECT_EQ(ui->Ids().back(), 8132);
  // An empty TITLE ends the header pass; the header lines after it are left.
  toc = Parse("TITLE \"\"\nSTARTINDEX 9\nFILE a.raw AT 0");
  ASSERT_TRUE(toc);
  // The 9 comes after the empty TITLE, so the start index keeps its default of 1.
  EXPECT_EQ(toc->startIndex, 1);
}

TEST_F(TocModel, WriterLinesOfEveryEntry) {
  // The first FILE comes back as three, cut at the subindex and around the pause. The piece after
  // the index at 7 seconds is placed at 7 * 44100 = 308700 and starts 308700 - 88200 = 220500 into
  // the file. The flags are written in a fixed order, whatever order they were read in.
  auto toc = Parse(
      "FILE a.raw AT 88200\nINDEX AT 00:02:00 COPYPROT PREEMPHASIS COPYGEN ISRC DEA129900001 "
      "\"A \"\"b\"\"\"\nSUBINDEX AT 00:04:00 \"sub\"\nPAUSE AT 00:06:00\nINDEX AT 00:07:00\n"
      "FILE a.raw AT 529200 OFFSET 8 FROM 2 TO 300 MSBFIRST\n");
  ASSERT_TRUE(toc);
  EXPECT_EQ(Written(*toc),
            "PAUSE AT 00:00:00\r\n"
            "INDEX AT 00:02:00 COPYPROT COPYGEN PREEMPHASIS ISRC DEA129900001 \"A \"\"b\"\"\"\r\n"
            "FILE \"" + raw + "\" AT 88200 FROM 0 TO 88200\r\n"
            "SUBINDEX AT 00:04:00 \"sub\"\r\n"
            "FILE \"" + raw + "\" AT 176400 FROM 88200 TO 176400\r\n"
            "PAUSE AT 00:06:00\r\n"
            "INDEX AT 00:07:00\r\n"
            "FILE \"" + raw + "\" AT 308700 FROM 220500 TO 441000\r\n"
            "FILE \"" + raw + "\" AT 529200 OFFSET 8 FROM 2 TO 300 MSBFIRST\r\n");
}

TEST_F(TocModel, TimeFormatter) {
  // A minute has 60 * 75 = 4500 CD frames, so 12:03:04 is 54000 + 225 + 4 = 54229. The minutes
  // grow to a third digit and do not wrap.
  const struct { uint64_t frames; const char* text; } rows[] = {
      {0, "00:00:00"}, {4500 * 12 + 75 * 3 + 4, "12:03:04"}, {4500 * 99 + 4499, "99:59:74"},
      {4500 * 100, "100:00:00"}, {4500 * 123 + 76, "123:01:01"}};
  for (const auto& r : rows) EXPECT_EQ(FormatTocTime(r.frames), r.text);
  // What is written reads back, past a hundred minutes too.
  for (const auto& r : rows) {
    TocLexer lex(r.text);
    uint64_t frames = 0;
    bool colons = false;
    // Time returns 0 on success; the refused rows elsewhere show other results as message ids.
    EXPECT_EQ(lex.Time(&frames, &colons), 0) << r.text;
    EXPECT_EQ(frames, r.frames) << r.text;
  }
}

TEST_F(TocModel, WriteParseWriteIsEqualFor99TracksAnd98Subindexes) {
  // Each of the 99 tracks lasts 5 seconds. The file is 87318000 bytes long but sparse, so it is
  // cheap to create.
  const uint64_t frames = 99ull * 5 * 44100;
  MakeRaw("long.raw", frames * 4);
  std::string text = "FILE long.raw AT 0\n";
  for (int t = 0; t < 99; ++t) {
    const int s = t * 5;
    // The pause starts 60 CD frames before its index, inside the 375 frames of the track before.
    // The first one comes at t = 2, so the number cannot become negative.
    if (t % 3 == 2) text += "PAUSE AT " + std::to_string(s * 75 - 60) + "\n";
    // Minutes and seconds are left without padding on purpose of coverage: 65 seconds reads
    // 1:5:00.
    text += "INDEX AT " + std::to_string(s / 60) + ":" + std::to_string(s % 60) + ":00";
    if (t % 2) text += " COPYPROT \"Track \"\"" + std::to_string(t + 1) + "\"\"\"";
    // 100 + t stays at three digits, which keeps each code at the required 12 characters and makes
    // it unique.
    if (t % 5 == 1) text += " ISRC US1232600" + std::to_string(100 + t);
    text += "\n";
  }
  // The last subindex is at 294, so all 98 lie in the first track, before the second index at 375.
  for (int i = 1; i <= 98; ++i) text += "SUBINDEX AT " + std::to_string(i * 3) + " \"s\"\n";
  auto first = Parse(text);
  ASSERT_TRUE(first) << ::testing::PrintToString(ui->Ids());
  int indexes = 0, subs = 0;
  for (CTOCEntry* e : first->Entries()) {
    indexes += e->kind == TOC_ENTRY_INDEX;
    subs += e->kind == TOC_ENTRY_SUBINDEX;
  }
  EXPECT_EQ(indexes, 99);
  EXPECT_EQ(subs, 98);
  const std::string once = Written(*first, true);
  auto second = Parse(once);
  ASSERT_TRUE(second);
  // The first writing has already settled order and padding, so from here on the text must repeat
  // exactly; the user's text could not be compared this way.
  EXPECT_EQ(Written(*second, true), once);
  EXPECT_EQ(Ring(*second), Ring(*first));
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(TocModel, FileHeadersOfEveryKind) {
  for (const std::string kind : {"WAV", "RIFX", "AIFF"}) {
    uint64_t offset = 0;
    const std::string p = MakeSound("s." + kind, kind, 1000, &offset);
    auto toc = Parse("FILE \"" + p + "\" AT 0");
    ASSERT_TRUE(toc) << kind;
    // The index made for a text without INDEX comes before the file, so the file is the last
    // entry.
    auto* f = dynamic_cast<CTOCFileEntry*>(toc->Entries().back());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->offset, offset) << kind;
    // The 1000 sample frames take 4000 bytes. For WAV the data thus runs from 44 to 4044, and
    // dataEnd is an offset in the file, not a length.
    EXPECT_EQ(f->dataEnd, offset + 4000) << kind;
    EXPECT_EQ(f->msbFirst, kind != "WAV") << kind;
    EXPECT_TRUE(f->offsetFromHeader);
    EXPECT_EQ(f->length, 4000u);
    // The header's offset is not written: the reader finds it again.
    EXPECT_EQ(Written(*toc), "INDEX AT 00:00:00\r\nFILE \"" + p + "\" AT 0" +
                                 (kind == "WAV" ? "" : " MSBFIRST") + "\r\n");
  }
  auto toc = Parse("FILE a.raw AT 0 OFFSET 44");
  ASSERT_TRUE(toc);
  auto* f = dynamic_cast<CTOCFileEntry*>(toc->Entries().back());
  EXPECT_FALSE(f->offsetFromHeader);
  EXPECT_FALSE(f->msbFirst);
  // A given offset shortens the file: (1764000 - 44) / 4 = 440989 sample frames remain.
  EXPECT_EQ(f->to, (kTenSeconds * 4 - 44) / 4);
  EXPECT_EQ(Written(*toc), "INDEX AT 00:00:00\r\nFILE \"" + raw + "\" AT 0 OFFSET 44\r\n");
}

// A recorder that keeps what it is sent.
struct ByteRecorder final : CdTransferSink {
  bool bigEndian = false;
  std::vector<uint8_t> bytes;
  std::vector<std::string> steps;
  bool WriteBlock(const uint8_t* d, size_t n) override {
    bytes.insert(bytes.end(), d, d + n);
    return true;
  }
  // Gaps are stored as zeros, so the size of bytes is always the position on the disc, which
  // CloseTrack then notes.
  bool SkipBytes(uint64_t n) override {
    steps.push_back("skip " + std::to_string(n));
    bytes.insert(bytes.end(), n, 0);
    return true;
  }
  bool CloseTrack() override {
    steps.push_back("close at " + std::to_string(bytes.size()));
    return true;
  }
  bool WantsBigEndian() const override { return bigEndian; }
};

TEST_F(TocModel, TransfersDeliverTheSourceBytes) {
  // The 45 extra bytes leave exactly 300000 whole sample frames even behind the odd offset of 45.
  const uint64_t size = 300000 * 4 + 45;
  const std::string p = MakeRaw("p.raw", size, true);
  // Bytes are swapped just when the file's order and the recorder's differ. The span is offset + 4
  // * FROM up to offset + 4 * TO, so OFFSET 45 FROM 256 TO 257 sends the four bytes from 1069 to
  // 1073.
  const struct {
    std::string options;
    bool bigRecorder;
    uint64_t first, last;  // byte span of the file sent
    bool swapped;
  } rows[] = {
      {"TO 300000", false, 0, 1200000, false},
      {"TO 300000", true, 0, 1200000, true},
      {"TO 300000 MSBFIRST", true, 0, 1200000, false},
      {"TO 300000 MSBFIRST", false, 0, 1200000, true},
      // An odd offset; FROM inside a 1024-byte block; more than one buffer.
      {"OFFSET 45 FROM 300 TO 299000", false, 45 + 1200, 45 + 1196000, false},
      {"OFFSET 45 FROM 256 TO 257", true, 45 + 1024, 45 + 1028, true},
  };
  for (const auto& r : rows) {
    auto toc = Parse("FILE p.raw AT 0 " + r.options);
    ASSERT_TRUE(toc) << r.options;
    ByteRecorder rec;
    rec.bigEndian = r.bigRecorder;
    ASSERT_TRUE(toc->TransferAll(rec)) << r.options;
    std::vector<uint8_t> want;
    for (uint64_t i = r.first; i < r.last; ++i) want.push_back(PatternByte(i));
    if (r.swapped)
      for (size_t i = 0; i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
    ASSERT_EQ(rec.bytes.size(), want.size()) << r.options;
    EXPECT_TRUE(rec.bytes == want) << r.options;
  }
}

TEST_F(TocModel, TransfersSkipGapsAndCloseTracks) {
  MakeRaw("p.raw", 4704 * 4, true);
  auto toc = Parse("FILE p.raw AT 0 TO 588\nINDEX AT 0\nFILE p.raw AT 1176 TO 588\n"
                   "INDEX AT 2\nFILE p.raw AT 1764 FROM 588 TO 1176");
  ASSERT_TRUE(toc);
  ByteRecorder rec;
  ASSERT_TRUE(toc->TransferAll(rec));
  // The first file fills 2352 bytes and the gap up to sample frame 1176 another 2352. The second
  // index at CD frame 2 closes the first track at 4704. The two files after it adjoin, so nothing
  // is skipped before the last track closes at 9408.
  EXPECT_EQ(rec.steps, (std::vector<std::string>{"skip 2352", "close at 4704", "close at 9408"}));
}

TEST_F(TocModel, TransferFailuresNameTheFile) {
  MakeRaw("p.raw", 8192, true);
  auto toc = Parse("FILE p.raw AT 0");
  ASSERT_TRUE(toc);
  ByteRecorder rec;
  FileInstrumentation inst;
  inst.failDosSeeks = true;
  SetFileInstrumentation(&inst);
  EXPECT_FALSE(toc->TransferAll(rec));
  // Reset before the next transfer, so that the failures below come from the file itself, and
  // before inst goes out of scope while still registered.
  SetFileInstrumentation(nullptr);
  // The toc keeps the length found while parsing, so the shortened file fails on reading and the
  // removed one on opening. The order of the three steps gives the order of the ids.
  std::filesystem::resize_file(Path("p.raw"), 4000);
  EXPECT_FALSE(toc->TransferAll(rec));
  std::filesystem::remove(Path("p.raw"));
  EXPECT_FALSE(toc->TransferAll(rec));
  EXPECT_EQ(ui->Ids(), (std::vector<int>{3028, 3024, 3022}));
  EXPECT_EQ(ui->shown[1].text, "Read error in file p.raw");
  EXPECT_EQ(ui->shown[1].caption, "ERROR");
}

}  // namespace
