/*
 * Checks the EDL writer and reader against each other and against fixed texts. A VIP built in
 * memory is written to a file and taken back as a string, and that string or a handwritten one is
 * imported as a new VIP, whose objects are flattened into one line for comparison. Sources are
 * found through the table of paths in the text, so a test either leaves its source open or closes
 * it to make the import open it from disk. The import shows its result only in the shared project
 * list, and answers to its questions must be queued in the scripted user interface beforehand.
 */
#include "model/projfile/edl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/projfile/session.h"
#include "tests/model/projfile_support.h"

namespace {

class EdlTest : public ProjfileTest {
 protected:
  std::string EdlPath() { return TempDir() + "cut.edl"; }

  std::string WriteText(ProjektInfo* vip) {
    std::string path = EdlPath();
    HMMIO f = MyOpenFile(path, MMIO_CREATE | MMIO_READWRITE, 1);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(WriteEDL(vip, f, path), 1);
    // Closed before the bytes are read back, so that the comparison sees the finished file.
    Close(f);
    const std::vector<uint8_t> b = Bytes(path);
    return std::string(b.begin(), b.end());
  }
  // Reads an EDL text; the new VIP, or null when none was made.
  ProjektInfo* ReadText(const std::string& text, const std::string& name = "cut.edl") {
    const std::string path = TempDir() + name;
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    std::string opened = path;
    HMMIO f = MyOpenFile(opened, MMIO_READ, 1);
    EXPECT_NE(f, nullptr);
    // The import reports 1 even when it makes no VIP, as for a text without a sample rate, so the
    // project count before and after tells the two outcomes apart. Taking the last list entry
    // relies on the VIP being added behind the sources that the same import opened.
    const int before = TheSampleBase->sb_PLProjekts.count;
    EXPECT_EQ(ImportEDL(f, path), 1);
    Close(f);
    if (TheSampleBase->sb_PLProjekts.count == before) return nullptr;
    return LastEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  }
  // One entry for each object, in list order: track counted from 0, source name, place in the VIP,
  // then the span in the source. An object playing samples 100 to 1100 at 5000 on the first track
  // gives "0:TAKE.RAP 5000..6000 <- 100..1100; ". Ends are exclusive, so both spans are 1000 long.
  // Equal strings mean equal tracks, order and positions, but labels and folders are not compared.
  static std::string Spans(ProjektInfo* vip) {
    std::string s;
    int n = 0;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), n++)
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
        s += std::to_string(n) + ":" + o->ple_Projekt->pi_Name + " " + std::to_string(o->ple_Position) +
             ".." + std::to_string(o->ple_EndPosition) + " <- " + std::to_string(o->ple_StartSample) +
             ".." + std::to_string(o->ple_EndSample) + "; ";
    return s;
  }
};

TEST_F(EdlTest, FormatRightAligned) {
  EXPECT_EQ(FormatRightAligned(1, 7), "      1");
  EXPECT_EQ(FormatRightAligned(-42, 6), "   -42");
  // The width is a minimum: a number longer than its column is written whole, not cut.
  EXPECT_EQ(FormatRightAligned(123456789, 4), "123456789");
}

TEST_F(EdlTest, OneObjectWritesTheRowOfThePart) {
  ProjektInfo* src = MakeSource("TAKE.RAP", 1, 20000, MEM_RAM);
  ProjektInfo* vip = MakeVip(1, "SHOW.VIP");
  std::snprintf(GetTrack(vip, 0)->si_Label, 32, "%s", "Dialog");
  AddObject(vip, 0, src, 0, 100, 1100, 5000);
  const std::string text = WriteText(vip);
  // Source and track count from 1 in the text, while the calls here count from 0. Play-In and
  // Play-Out are the place in the VIP, Record-In and Record-Out the span in the source, so
  // 100..1100 placed at 5000 gives 5000, 5000 + 1000 = 6000, 100 and 1100.
  const std::string expected =
      "D-Eroruv Audio Project File Format Version 1.0 \r\n"
      "Title: \"SHOW.VIP\" \r\n"
      "Sample Rate: 48000 \r\n"
      "Output Channels: 2 \r\n"
      "\r\n"
      "Source Table Entries: 1 \r\n"
      "   1 \"" + PathOf(src) + "\" \r\n"
      "\r\n"
      "Track 1: \"Dialog\"\r\n"
      "#Source Track Play-In     Play-Out    Record-In   Record-Out \r\n"
      "#------ ----- ----------- ----------- ----------- ----------- \r\n"
      "      1     1        5000        6000         100        1100 \r\n";
  EXPECT_EQ(text, expected);
  // The RAM source is named by its project file, and the user is told.
  EXPECT_EQ(ui->CountText("TAKE.RAP"), 1);

  // Read under another file name to show that the new VIP is named after the file and not after
  // the Title line, which still says SHOW.VIP.
  ProjektInfo* back = ReadText(text, "again.edl");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pi_Name, "again.VIP");
  EXPECT_EQ(back->pi_Size, 10000);  // the largest play-out is smaller
  EXPECT_EQ(back->pi_Rate, 48000);
  EXPECT_EQ(Spans(back), "0:TAKE.RAP 5000..6000 <- 100..1100; ");
  EXPECT_STREQ(GetTrack(back, 0)->si_Label, "Dialog");
}

TEST_F(EdlTest, WrittenEdlReopensWithSourcesLabelsAndSpans) {
  ProjektInfo* a = MakeSource("A.RAP", 2, 100000, MEM_RAM);
  ProjektInfo* b = MakeSource("B.HDP", 1, 100000, MEM_HD);
  ProjektInfo* unused = MakeSource("UNUSED.RAP", 1, 10, MEM_RAM);
  ProjektInfo* vip = MakeVip(3, "ROUND.VIP");
  const char* labels[] = {"Music", "FX \"loud\"", ""};
  for (int i = 0; i < 3; i++) std::snprintf(GetTrack(vip, i)->si_Label, 32, "%s", labels[i]);
  AddObject(vip, 0, a, 0, 0, 50000, 0);
  AddObject(vip, 0, b, 0, 10, 20, 60000);
  AddObject(vip, 2, a, 0, 1000, 91000, 20000);
  const std::string text = WriteText(vip);
  // A project that no object plays is left without a file number by the write.
  EXPECT_EQ(unused->pi_FileNumber, -1);
  ProjektInfo* back = ReadText(text);
  ASSERT_NE(back, nullptr);
  // The middle track has no object, yet its label is found again below, so empty tracks are
  // written too.
  EXPECT_EQ(TrackCount(back), 3);
  EXPECT_EQ(Spans(back), Spans(vip));
  // The last object starts at 20000 and plays 91000 - 1000 = 90000 samples, so it ends at 110000.
  // That is above the 10000 seen for shorter VIPs, so the largest play-out sets the size.
  EXPECT_EQ(back->pi_Size, 110000);
  EXPECT_STREQ(GetTrack(back, 0)->si_Label, "Music");
  // A label holding a quote ends at it: the format has no escape.
  EXPECT_STREQ(GetTrack(back, 1)->si_Label, "FX ");
}

// A source in folders deeper than 259 characters reopens from the EDL
// written for it.
TEST_F(EdlTest, ASourceInADeepFolderReopens) {
  // Many folders of 60 letters make the path long while each single name stays within what file
  // systems accept.
  std::string deep = TempDir();
  while (deep.size() < 320) deep += std::string(60, 'd') + "/";
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  ProjektInfo* a = MakePhysical("DEEP.RAP", 1, 1000, MEM_RAM, deep);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(SaveProjekt(a), 1);
  ProjektInfo* vip = MakeVip(1, "DEEPEDL.VIP");
  AddObject(vip, 0, a, 0, 0, 500, 100);
  ProjektInfo* back = ReadText(WriteText(vip));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Spans(back), Spans(vip));
}

TEST_F(EdlTest, ReaderRules) {
  ProjektInfo* src = MakeSource("S.RAP", 1, 1000, MEM_RAM);
  // Source 1 is open already, and source 2 names a file that does not exist, so a row using number
  // 2 has nothing to play.
  const std::string source = "Source Table Entries: 2\n   1 \"" + PathOf(src) + "\"\n   2 \"" + TempDir() +
                             "gone.rap\"\n";
  // Each text is imported on its own. The row's second number chooses the track, not the Track
  // line above it: a row for track 7 under Track 1 is dropped. Among the invalid rows, one ends
  // before it starts (50 to 10), one has a negative record-in, one exceeds 32 bits and one is cut
  // short; the good row after them must still be placed.
  struct Case {
    const char* name;
    std::string text;
    bool made;
    const char* spans;
    int tracks;
  } cases[] = {
      {"no sample rate", source + "Track 1: \"a\"\n 1 1 0 10 0 10\n", false, "", 0},
      {"no track", "Sample Rate: 44100\n" + source, false, "", 0},
      {"lower-case keywords", "sample rate: 44100\r\n" + source + "track 1: \"a\"\r\n 1 1 0 10 0 10\r\n", true,
       "0:S.RAP 0..10 <- 0..10; ", 1},
      {"rows after Gain make nothing", "Sample Rate: 44100\n" + source +
       "Track 1: \"a\"\n 1 1 0 10 0 10\nGain\n 1 1 20 30 0 10\nTrack 2: \"b\"\n 1 2 40 50 0 10\n", true,
       "0:S.RAP 0..10 <- 0..10; 1:S.RAP 40..50 <- 0..10; ", 2},
      {"a source that did not open makes no object", "Sample Rate: 44100\n" + source +
       "Track 1: \"a\"\n 2 1 0 10 0 10\n 1 1 5 6 0 1\n", true, "0:S.RAP 5..6 <- 0..1; ", 1},
      {"rows out of order are placed sorted", "Sample Rate: 44100\n" + source +
       "Track 1: \"a\"\n 1 1 500 600 0 100\n 1 1 100 200 0 100\n", true,
       "0:S.RAP 100..200 <- 0..100; 0:S.RAP 500..600 <- 0..100; ", 1},
      {"a row of a track outside the VIP", "Sample Rate: 44100\n" + source +
       "Track 1: \"a\"\n 1 7 0 10 0 10\n", true, "", 1},
      {"invalid rows are skipped", "Sample Rate: 44100\n" + source +
       "Track 1: \"a\"\n 1 1 50 10 0 10\n 1 1 0 10 -5 10\n 1 1 0 9999999999 0 10\n 1 1 x\n 1 1 0 10 0 10\n",
       true, "0:S.RAP 0..10 <- 0..10; ", 1},
      {"rate 0 makes nothing", "Sample Rate: 0\n" + source + "Track 1: \"a\"\n", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* vip = ReadText(c.text);
    EXPECT_EQ(vip != nullptr, c.made);
    // Without a VIP there are no spans or tracks to compare.
    if (!vip) continue;
    EXPECT_EQ(Spans(vip), c.spans);
    EXPECT_EQ(TrackCount(vip), c.tracks);
    DeleteProjekt(vip);
  }
}

// Rows reaching past their 1000-sample source ask 61243: Continue skips each
// such row, Cancel ends the import without a VIP.
TEST_F(EdlTest, RowsPastTheirSourceAsk) {
  ProjektInfo* src = MakeSource("S.RAP", 1, 1000, MEM_RAM);
  // The source holds 1000 samples, so the record-outs of 1000 in the first and last rows just fit.
  // The second row runs far past the end and the third starts behind it at 1001, which makes two
  // questions and needs two queued answers.
  const std::string text = "Sample Rate: 44100\nSource Table Entries: 1\n   1 \"" + PathOf(src) +
                           "\"\nTrack 1: \"a\"\n 1 1 0 1000 0 1000\n 1 1 0 2000000000 0 2000000000\n"
                           " 1 1 5000 5010 1001 1011\n 1 1 7000 7010 990 1000\n";
  ui->Answer(UiAnswer::Button1);  // Continue
  ui->Answer(UiAnswer::Button1);
  ProjektInfo* vip = ReadText(text);
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61243, 61243}));
  EXPECT_EQ(Spans(vip), "0:S.RAP 0..1000 <- 0..1000; 0:S.RAP 7000..7010 <- 990..1000; ");
  // The skipped row's play-out of 2000000000 must not stretch the VIP; the largest one kept is
  // 7010, below the smallest size of 10000.
  EXPECT_EQ(vip->pi_Size, 10000);
  DeleteProjekt(vip);

  ui->shown.clear();
  ui->Answer(UiAnswer::Button2);  // Cancel
  // The first row is valid and comes before the question, so an unchanged count shows that Cancel
  // also discards what was already read.
  const int open = TheSampleBase->sb_PLProjekts.count;
  EXPECT_EQ(ReadText(text), nullptr);
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, open);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61243});
}

TEST_F(EdlTest, TrackCountIsCappedAt999) {
  ProjektInfo* vip = ReadText("Sample Rate: 44100\nTrack 5000: \"many\"\n");
  ASSERT_NE(vip, nullptr);
  // The highest Track number sets how many tracks are made, even with no lines for the lower ones,
  // so 5000 would ask for as many without the cap.
  EXPECT_EQ(TrackCount(vip), 999);
}

// An HD project keeps its samples in channel files (".S0"), which cannot be
// opened as a source: the EDL names the project file, says so, and reopens
// from it.
TEST_F(EdlTest, ChannelFileSourceIsNamedByItsProjectFile) {
  ProjektInfo* src = MakeSource("TAKES.HDP", 2, 30000, MEM_HD);
  ASSERT_NE(src, nullptr);
  const std::string channelFile = GetTrack(src, 0)->si_Extension->se_Path;
  ASSERT_EQ(channelFile, TempDir() + "TAKES.S0");
  ProjektInfo* vip = MakeVip(1, "HD.VIP");
  AddObject(vip, 0, src, 1, 200, 2200, 100);
  ui->shown.clear();
  const std::string text = WriteText(vip);
  EXPECT_NE(text.find("   1 \"" + PathOf(src) + "\" \r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(".S0"), std::string::npos) << text;
  EXPECT_NE(text.find("      1     1         100        2100         200        2200 \r\n"), std::string::npos)
      << text;
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "The EDL\n" + EdlPath() +
                                   "\nnames these sources by their project files, since their samples are not "
                                   "kept in wave files:\n" + PathOf(src));

  // Kept before closing, since the project is gone afterwards. With nothing open, the import has
  // to load the source from the path in the table.
  const std::string srcPath = PathOf(src);
  CloseAll();
  ProjektInfo* back = ReadText(text, "again.edl");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Spans(back), "0:TAKES.HDP 100..2100 <- 200..2200; ");
  ASSERT_EQ(GetTrack(back, 0)->si_Objects.count, 1);
  ProjektInfo* reopened = FirstEntry<PlayListEntry>(&GetTrack(back, 0)->si_Objects.list)->ple_Projekt;
  EXPECT_EQ(PathOf(reopened), srcPath);
  EXPECT_TRUE(reopened->pi_Mode & MEM_HD);
}

TEST_F(EdlTest, WaveSourceKeepsItsWavePath) {
  // A 16-bit mono wave file of 100 samples, opened in place as an HD project.
  std::vector<uint8_t> wav;
  // Lowest byte first, as the numbers in a wave file are stored.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint32_t v) {
    wav.push_back(static_cast<uint8_t>(v));
    wav.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* s) { wav.insert(wav.end(), s, s + 4); };
  tag("RIFF");
  // Counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the data
  // header and 200 of samples (100 samples of 2 bytes).
  put32(36 + 200);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(44100);
  put32(88200);
  put16(2);
  put16(16);
  tag("data");
  put32(200);
  wav.resize(wav.size() + 200, 0);
  const std::string path = TempDir() + "take.wav";
  WriteBytes(path, wav);
  ProjektInfo* src = OpenProjektByName(path, 0, 1);
  ASSERT_NE(src, nullptr);
  ProjektInfo* vip = MakeVip(1);
  AddObject(vip, 0, src, 0, 0, 50, 0);
  const std::string text = WriteText(vip);
  EXPECT_NE(text.find("   1 \"" + path + "\" \r\n"), std::string::npos) << text;
  // The samples are in a wave file here, so the message about sources named by project files must
  // not appear.
  EXPECT_EQ(ui->CountText("project files"), 0);

  // Imported again while the wave is open: its objects play the open project.
  ProjektInfo* back = ReadText(text, "again.edl");
  ASSERT_NE(back, nullptr);
  // The table holds take.wav while the project is called take.HDP, so the open project is matched
  // by its wave's path and not by its name.
  EXPECT_EQ(Spans(back), "0:take.HDP 0..50 <- 0..50; ");
  EXPECT_EQ(ui->Ids(), std::vector<int>{});
}

}  // namespace
