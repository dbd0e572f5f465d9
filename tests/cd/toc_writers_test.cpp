/*
 * Checks how CD tables of contents are written from projects, and how CD markers, CD tracks and
 * range bounces change a VIP. The fixture builds one HD stereo source and an empty VIP; tests then
 * place objects that point into the source, add markers, call a writer and compare the file byte
 * for byte. With kFlagsSealedToc set, the result has to be read back through CTOCStream before it
 * can be compared. Refusals are observed as a return of 0 plus the message ids collected by ui,
 * whose answers are queued before the call that asks. Undo tests compare marker or object state
 * before and after EditUndo.
 */
#include "cd/toc_writers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cd/install.h"
#include "cd/line_list.h"
#include "cd/markers.h"
#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "edit/install.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/objects.h"
#include "model/project/undo.h"
#include "model/project/viptypes.h"
#include "platform/file/file.h"
#include "tests/model/projekt_fixture.h"

namespace {

// Binary mode keeps the CR LF pairs the expectations spell out. A file that cannot be opened gives
// an empty string, so a missing TOC shows up as a mismatch with the expected text.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class TocWriters : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEdit();
    InstallCd();
    // 88200 samples are two seconds at 44100 Hz. The writers add them to every position, so an
    // object at 0 is written AT 88200 and a marker at 0 becomes 00:02:00.
    TheSettings.StartPauseSamples = 88200;
    source = ProjektBuilder("SRC.HDP").Hd().Stereo().Folder(TempDir()).Length(441000).Make();
    ASSERT_NE(source, nullptr);
    vip = CreateNewVIP(4, 2);
    ASSERT_NE(vip, nullptr);
    vip->pi_Directory = TempDir();
    vip->pi_Name = "DISC.VIP";
    vip->pi_Size = 441000;
    vip->pi_Rate = 44100;
    // The first track's channel count is one of the things the writer checks; a mono one is
    // refused with 323, so the tests start from stereo tracks.
    for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) t->si_Channels = 2;
  }
  void TearDown() override {
    // TheSettings is global and would carry the sealed form into the next test, which may expect
    // plain text.
    TheSettings.Flags &= ~kFlagsSealedToc;
    ProjektTest::TearDown();
  }
  // Puts a piece of the source on a VIP track. The end is exclusive and the source span gets the
  // same length: Place(1, 100000, 200000, 5000) reads source samples 5000 to 105000. The object
  // holds a lock on its sample, so taking one out by hand also needs UnLockSample.
  PlayListEntry* Place(int track, int32_t position, int32_t end, int32_t start = 0) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, 0));
    o->ple_StartSample = start;
    o->ple_EndSample = start + (end - position);
    o->ple_Position = position;
    o->ple_EndPosition = end;
    InsertObjectSorted(o, GetTrack(vip, track));
    return o;
  }
  // Adds a plain cursor and turns it into a CD marker by its flag. The renumbering has to come
  // after the flag is set, because a cursor without one does not count as a CD marker.
  PlayListEntry* Marker(int32_t at, uint32_t flag, const char* name = "") {
    PlayListEntry* c = ProjektTest::AddCursor(vip, at, name);
    c->ple_Flags |= flag;
    model::RenumberCDMarkers(vip);
    return c;
  }
  std::string Src() { return GetTrack(source, 0)->si_Extension->se_Path; }
  ProjektInfo* source = nullptr;
  ProjektInfo* vip = nullptr;
};

// Marker times are minutes, seconds and frames, with 588 samples to a frame and 75 frames to a
// second, rounded down. The marker at 100000 gives (100000 + 88200) / 588 = 320 whole frames,
// which is 00:04:20; the pause at 95000 gives 311 frames, 00:04:11. The pause is written last
// although it lies before the second track marker, since lines are grouped by kind.
TEST_F(TocWriters, NoCalculationsFormBothWays) {
  Place(0, 0, 100000);
  Place(1, 100000, 200000, 5000);
  // The ISRC takes 12 characters and the terminating zero, hence the 13. The 0x800000 bit is what
  // puts COPYPROT on this marker's line; the second track marker has neither and gets a bare
  // INDEX.
  std::snprintf(Marker(0, CURSOR_CDTRACK | 0x800000, "Say \"Hi\"")->ple_ISRC, 13, "DEA129900001");
  Marker(100000, CURSOR_CDTRACK);
  Marker(150000, CURSOR_CDSUBINDEX, "sub");
  Marker(95000, CURSOR_CDPAUSE);
  vip->pi_CDFirstTrack = 3;
  vip->pi_CDCatalog = "123";
  vip->pi_CDTitle = "Disc";
  ASSERT_EQ(SaveTOCFromObjects(vip), 1) << ::testing::PrintToString(ui->Ids());
  const std::string src = Src();
  // Track 2's object starts with track 1's second one: track 2 first.
  EXPECT_EQ(ReadAll(TocPathOf(vip, false)),
            "FILE " + src + " AT 88200 FROM 0 TO 100000\r\n"
            "FILE " + src + " AT 188200 FROM 5000 TO 105000\r\n"
            "INDEX AT 00:02:00 COPYPROT ISRC DEA129900001 \"Say \"\"Hi\"\"\"\r\n"
            "INDEX AT 00:04:20\r\n"
            "SUBINDEX AT 00:05:30 \"sub\"\r\n"
            "PAUSE AT 00:04:11\r\n");
  // The same VIP is saved again in the sealed form, under the other path. First track number,
  // catalog and title appear only here; the text form above leaves them out although they were
  // already set.
  TheSettings.Flags |= kFlagsSealedToc;
  ASSERT_EQ(SaveTOCFromObjects(vip), 1);
  const std::string sealed = ReadAll(TocPathOf(vip, true));
  // The source is given a pointer into the string, so sealed is a named variable that outlives
  // both the source and the stream.
  MemoryTocSource in({reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size()});
  CTOCStream stream(in);
  EXPECT_EQ(stream.Text(),
            std::string(kTocFirstLine) + "\r\n" + kTocSecondLine + "\r\nSTARTINDEX 3\r\nCATALOG 123\r\n"
            "TITLE \"Disc\"\r\n"
            "FILE \"" + src + "\" AT 88200 FROM 0 TO 100000\r\n"
            "FILE \"" + src + "\" AT 188200 FROM 5000 TO 105000\r\n"
            "INDEX AT 00:02:00 COPYPROT ISRC DEA129900001 \"Say \"\"Hi\"\"\"\r\n"
            "INDEX AT 00:04:20\r\n"
            "SUBINDEX AT 00:05:30 \"sub\"\r\n"
            "PAUSE AT 00:04:11\r\n");
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(TocWriters, RefusalsOfTheNoCalculationsForm) {
  // Returns the message ids so far and clears them, so each check below sees only what its own
  // call produced.
  auto ids = [&] {
    const auto out = ui->Ids();
    ui->shown.clear();
    return out;
  };
  // Nothing marked, nothing placed: 193 first, then 61434.
  EXPECT_EQ(SaveTOCFromObjects(vip), 0);
  EXPECT_EQ(ids(), std::vector<int>{193});
  Place(0, 0, 100000);
  EXPECT_EQ(SaveTOCFromObjects(vip), 0);
  EXPECT_EQ(ids(), std::vector<int>{61434});
  Marker(0, CURSOR_CDTRACK);
  // Volume changes are asked about; Cancel writes nothing.
  GetTrack(vip, 1)->si_Pan = 5;
  // The answer is queued before the save, because the question comes up and is answered inside the
  // call.
  ui->Answer(UiAnswer::Button2);
  EXPECT_EQ(SaveTOCFromObjects(vip), 0);
  EXPECT_EQ(ids(), std::vector<int>{295});
  GetTrack(vip, 1)->si_Pan = 0;
  // Touching objects on the two tracks pass; one sample of overlap is 196.
  Place(1, 100000, 200000);
  EXPECT_EQ(SaveTOCFromObjects(vip), 1);
  EXPECT_EQ(ids(), std::vector<int>{});
  // This object covers only sample 99999, the last one of the object on the first track, which
  // ends at 100000. An end equal to the next start passed just above.
  PlayListEntry* over = Place(1, 99999, 99999 + 1);
  EXPECT_EQ(SaveTOCFromObjects(vip), 0);
  EXPECT_EQ(ids(), std::vector<int>{196});
  EXPECT_EQ(ui->shown.size(), 0u);
  // Taken out by hand: the node leaves the list, the count is corrected to match, and the sample
  // lock is given back while the object can still be read. Freeing comes last.
  RemoveNode(over);
  GetTrack(vip, 1)->si_Objects.count--;
  UnLockSample(over->ple_Sample);
  FreePlayListEntry(over);
  // A fade in the last track's span (after the last marker) refuses it too.
  Marker(150000, CURSOR_CDTRACK);
  // The object runs from 100000 to 200000, so its fade-out at the end lies behind the last marker
  // at 150000. No later marker closes that span, so the check has to cover the open end as well.
  FirstEntry<PlayListEntry>(&GetTrack(vip, 1)->si_Objects.list)->ple_FadeOut = 10;
  EXPECT_EQ(SaveTOCFromObjects(vip), 0);
  ASSERT_EQ(ids(), std::vector<int>{195});
  FirstEntry<PlayListEntry>(&GetTrack(vip, 1)->si_Objects.list)->ple_FadeOut = 0;
  // A mono first track refuses before anything else.
  GetTrack(vip, 0)->si_Channels = 1;
  EXPECT_EQ(SaveTOCFromObjects(vip), 0);
  EXPECT_EQ(ids(), std::vector<int>{323});
  GetTrack(vip, 0)->si_Channels = 2;
  // A 24-bit source.
  GetTrack(source, 0)->si_Bits = 24;
  EXPECT_EQ(SaveTOCFromObjects(vip), 0);
  EXPECT_EQ(ids(), std::vector<int>{291});
  GetTrack(source, 0)->si_Bits = 16;
}

// The markers cut the VIP into CD tracks from 0, 150000 and 200000. The first holds the object at
// 0 and the third the one at 300000, which sits on the other VIP track; nothing lies between
// 150000 and 200000. The number in the text is therefore that of the CD track, not of a VIP track.
TEST_F(TocWriters, TrackTextsNameTheTrack) {
  Place(0, 0, 100000);
  Place(1, 300000, 400000);
  Marker(0, CURSOR_CDTRACK);
  Marker(150000, CURSOR_CDTRACK);
  Marker(200000, CURSOR_CDTRACK);
  EXPECT_EQ(CheckAllTOCTracks(vip), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "Tessaroven cannot create TOC:\nThere are no objects in Track 2 !");
}

TEST_F(TocWriters, AsciiWriteOnAFullDiskLeavesTheOldFile) {
  Place(0, 0, 100000);
  Marker(0, CURSOR_CDTRACK);
  const std::string path = TocPathOf(vip, false);
  { std::ofstream(path) << "old"; }
  FileInstrumentation inst;
  // Ten bytes are fewer than the first FILE line needs, so the write breaks off in the middle of
  // the content. The old file must still be whole afterwards, which rules out writing straight
  // over it.
  inst.failWritesAfterBytes = 10;
  SetFileInstrumentation(&inst);
  EXPECT_EQ(SaveTOCFromObjects(vip), 0);
  // The instrumentation is a local object reached through a global pointer, so it is taken out
  // before the test goes on and before inst goes out of scope.
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(ReadAll(path), "old");
  ASSERT_EQ(ui->shown.size(), 1u);  // 61224, filled in
  // rfind with position 0 matches only at the start of the text, so this tests a prefix and leaves
  // the rest of the message open.
  EXPECT_EQ(ui->shown[0].text.rfind("Write error in File " + path, 0), 0u) << ui->shown[0].text;
}

// An HD project's own file with its markers, in both forms: the text form
// bare, the sealed one with the header lines and quoted names; markers by
// kind, tracks first.
TEST_F(TocWriters, PhysicalProjectFormBothWays) {
  ProjektInfo* hd = source;
  // Does for the HD project what the fixture's Marker does for the VIP, with the same order of
  // flag first and renumbering second.
  auto mark = [&](int32_t at, uint32_t flag, const char* name = "") {
    PlayListEntry* c = ProjektTest::AddCursor(hd, at, name);
    c->ple_Flags |= flag;
    model::RenumberCDMarkers(hd);
    return c;
  };
  std::snprintf(mark(0, CURSOR_CDTRACK | 0x800000, "name")->ple_ISRC, 13, "DEA129900001");
  mark(220500, CURSOR_CDTRACK);
  mark(264600, CURSOR_CDSUBINDEX, "sub");
  mark(200000, CURSOR_CDPAUSE);
  ProjektTest::AddCursor(hd, 100000, "plain");  // not a CD marker: no line
  hd->pi_CDTitle = "Disc";
  const std::string src = Src();
  // With the two-second start pause the marker at 220500 falls on (220500 + 88200) / 588 = 525
  // frames, exactly 00:07:00. The one at 200000 gives 490 whole frames, 00:06:40.
  const std::string markers = "INDEX AT 00:02:00 COPYPROT ISRC DEA129900001 \"name\"\r\n"
                              "INDEX AT 00:07:00\r\n"
                              "SUBINDEX AT 00:08:00 \"sub\"\r\n"
                              "PAUSE AT 00:06:40\r\n";
  ASSERT_EQ(SaveTOCForPhysProjekt(hd), 1) << ::testing::PrintToString(ui->Ids());
  EXPECT_EQ(ReadAll(TocPathOf(hd, false)), "FILE " + src + " AT 88200 FROM 0 TO 441000\r\n" + markers);
  TheSettings.Flags |= kFlagsSealedToc;
  ASSERT_EQ(SaveTOCForPhysProjekt(hd), 1);
  const std::string sealed = ReadAll(TocPathOf(hd, true));
  MemoryTocSource in({reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size()});
  CTOCStream stream(in);
  // Only a title was set on this project, so the header has no STARTINDEX and no CATALOG line.
  EXPECT_EQ(stream.Text(), std::string(kTocFirstLine) + "\r\n" + kTocSecondLine + "\r\nTITLE \"Disc\"\r\n"
                           "FILE \"" + src + "\" AT 88200 FROM 0 TO 441000\r\n" + markers);
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(TocWriters, SealedTocOfAPhysicalProjectParsesBack) {
  TheSettings.Flags |= kFlagsSealedToc;
  ProjektInfo* hd = source;
  // A project without any CD track marker is refused with 61434 and not written, the same id the
  // VIP form gives.
  EXPECT_EQ(SaveTOCForPhysProjekt(hd), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61434});
  PlayListEntry* t = ProjektTest::AddCursor(hd, 0, "one");
  t->ple_Flags |= CURSOR_CDTRACK;
  t = ProjektTest::AddCursor(hd, 5 * 44100, "");
  t->ple_Flags |= CURSOR_CDTRACK;
  ASSERT_EQ(SaveTOCForPhysProjekt(hd), 1);
  const std::string sealed = ReadAll(TocPathOf(hd, true));
  MemoryTocSource in({reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size()});
  CTOCStream stream(in);
  auto toc = LoadToc(stream, false);
  ASSERT_TRUE(toc) << stream.Text() << ::testing::PrintToString(ui->Ids());
  std::vector<int> kinds;
  for (CTOCEntry* e : toc->Entries()) kinds.push_back(e->kind);
  // The one source file comes back as two FILE entries, each behind its INDEX, because the second
  // track marker at five seconds divides it.
  EXPECT_EQ(kinds, (std::vector<int>{TOC_ENTRY_INDEX, TOC_ENTRY_FILE, TOC_ENTRY_INDEX, TOC_ENTRY_FILE}));
  // Entry lengths are in bytes: the first INDEX holds the start pause of 88200 samples at 4 bytes
  // per stereo 16-bit sample, 352800 bytes.
  EXPECT_EQ(toc->Entries()[0]->length, 88200u * 4);
}

// The source offsets 7 and 9 tell the two lines apart, since both objects begin at position 0 and
// would otherwise differ only in length.
TEST_F(TocWriters, EqualStartsWriteTrackTwoFirst) {
  Place(0, 0, 1000, 7);
  Place(1, 0, 2000, 9);
  Marker(0, CURSOR_CDTRACK);
  ASSERT_EQ(SaveTOCOnTheFly(vip, 1), 1);
  EXPECT_EQ(ReadAll(TocPathOf(vip, false)), "FILE " + Src() + " AT 88200 FROM 9 TO 2009\r\n"
                                            "FILE " + Src() + " AT 88200 FROM 7 TO 1007\r\n"
                                            "INDEX AT 00:02:00\r\n");
}

TEST_F(TocWriters, OnTheFlyAndLengthLines) {
  TheSettings.Flags |= kFlagsSealedToc;
  Place(0, 0, 44100 * 3);
  Marker(0, CURSOR_CDTRACK);
  // In the sealed on-the-fly form a fixed name stands where a source path would be, and the FILE
  // line covers the whole 132300 samples.
  ASSERT_EQ(SaveTOCOnTheFly(vip, 1), 1);
  std::string sealed = ReadAll(TocPathOf(vip, true));
  {
    // This block ends before sealed is assigned again, because the source was given a pointer into
    // that string.
    MemoryTocSource in({reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size()});
    CTOCStream stream(in);
    EXPECT_NE(stream.Text().find("FILE \"Tessaroven CD On The Fly\" AT 88200 FROM 0 TO 132300\r\n"),
              std::string::npos);
    auto toc = LoadToc(stream, true);
    ASSERT_TRUE(toc);
  }
  ASSERT_EQ(SaveTOCOnTheFly(vip, 0), 1);
  sealed = ReadAll(TocPathOf(vip, true));
  MemoryTocSource in({reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size()});
  CTOCStream stream(in);
  // (132300 + 88200) / 588 + 1 = 376 CD frames.
  EXPECT_NE(stream.Text().find("LENGTH 00:05:01\r\n"), std::string::npos);
}

TEST_F(TocWriters, RemoveAllIndicesIsOneUndoStep) {
  CreateUndoProjekt(vip);
  Marker(0, CURSOR_CDTRACK);
  ProjektTest::AddCursor(vip, 500, "plain");
  Marker(10 * 44100, CURSOR_CDTRACK);
  // The state with both markers is recorded here, just before the removal, so a single EditUndo
  // has to bring back both. The three cursors counted at the end are those two and the plain one.
  CreateUndoProjekt(vip);
  cd::RemoveAllCDIndices(vip);
  EXPECT_EQ(cd::CountCDMarkers(vip), 0);
  EXPECT_GE(EditUndo(vip), 1);
  EXPECT_EQ(cd::CountCDMarkers(vip), 2);
  EXPECT_EQ(vip->pi_Cursors.count, 3);
}

TEST_F(TocWriters, SetTrackThenRemoveAllThenUndo) {
  // No snapshot is taken by hand in this test. With UNDO_VIP set, the marker operations have to
  // record their own undo steps.
  TheSettings.UndoFlags |= UNDO_VIP;
  // An empty range serves as the position, here five seconds in.
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 5 * 44100;
  ASSERT_NE(cd::SetCDMarker(vip, cd::kCdTrack, ""), nullptr);
  // One call on a VIP without markers leaves two, so SetCDMarker adds another marker besides the
  // one asked for.
  EXPECT_EQ(cd::CountCDMarkers(vip), 2);
  cd::RemoveAllCDIndices(vip);
  EXPECT_EQ(cd::CountCDMarkers(vip), 0);
  EXPECT_GE(EditUndo(vip), 1);
  EXPECT_EQ(cd::CountCDMarkers(vip), 2) << vip->pi_UndoList.count << " " << vip->pi_UndoPosition;
}

TEST_F(TocWriters, TrackMarkersOnObjectEdges) {
  Place(0, 0, 1000);
  Place(0, 1500, 3000);
  Place(0, 3000, 4000);
  Place(1, 700, 800);  // the first track's objects only
  Marker(1500, CURSOR_CDTRACK);
  // Markers go to object starts: 0, 1500 and 3000. The ends at 1000 and 4000 get none, and the
  // marker already at 1500 is not doubled.
  EXPECT_EQ(cd::SetTrackIndicesOnObjectEdges(vip), 1);
  std::vector<int32_t> at;
  for (auto* c = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); c; c = NextEntry(c)) {
    EXPECT_TRUE(IsCDTrackMarker(c));
    at.push_back(c->ple_StartSample);
  }
  EXPECT_EQ(at, (std::vector<int32_t>{0, 1500, 3000}));
  // For a CD marker ple_LevelHigh holds its number, counted from 1.
  EXPECT_EQ(FirstEntry<PlayListEntry>(&vip->pi_Cursors.list)->ple_LevelHigh, 1);
}

// Three CD tracks of a stereo VIP, one object each: the middle one dragged
// behind the last moves with its object and marker, lengths whole, and Undo
// puts them back.
TEST_F(TocWriters, MovingTheMiddleTrackBehindTheLast) {
  const int32_t a = 200000, b = 300000, c = 440000;
  Place(0, 0, a, 0);
  Place(0, a, b, 1000);
  Place(0, b, c, 2000);
  Marker(0, CURSOR_CDTRACK, "one");
  Marker(a, CURSOR_CDTRACK, "two");
  Marker(b, CURSOR_CDTRACK, "three");
  vip->pi_Size = 600000;
  CreateUndoProjekt(vip);
  // Writes the VIP down as strings, so that one comparison covers it all. Objects read
  // position+length@source start, markers name@position#number.
  auto state = [&] {
    std::vector<std::string> out;
    for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list); o; o = NextEntry(o))
      out.push_back(std::to_string(o->ple_Position) + "+" + std::to_string(o->ple_EndPosition - o->ple_Position) +
                    "@" + std::to_string(o->ple_StartSample));
    for (auto* m = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); m; m = NextEntry(m))
      out.push_back(std::string(m->ple_Name) + "@" + std::to_string(m->ple_StartSample) + "#" +
                    std::to_string(m->ple_LevelHigh));
    return out;
  };
  const auto before = state();
  // Any position inside the track selects it whole; the extra 10 samples show that it need not be
  // the marker itself.
  cd::SelectCDTrackAt(vip, a + 10);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Left, a);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, b);  // half-open: the track's last sample goes along
  // The drop position c is the end of the last track. Track two is 100000 samples long and track
  // three 140000, so three moves up to 200000 and two starts at 340000. The numbers follow the new
  // order while the names stay with their markers.
  cd::MoveCDTrack(vip, c);
  const int32_t len2 = b - a, len3 = c - b;
  EXPECT_EQ(state(), (std::vector<std::string>{
                         "0+200000@0", std::to_string(a) + "+" + std::to_string(len3) + "@2000",
                         std::to_string(a + len3) + "+" + std::to_string(len2) + "@1000", "one@0#1",
                         "three@" + std::to_string(a) + "#2", "two@" + std::to_string(a + len3) + "#3"}))
      << ::testing::PrintToString(ui->Ids());
  EXPECT_FALSE(cd::CDTrackMoving());
  // A drop onto the track's own start or end does nothing, and a drop
  // disarms the drag either way.
  cd::MoveCDTrack(vip, 0);
  EXPECT_GE(EditUndo(vip), 1);
  EXPECT_EQ(state(), before);
}

// Save TOC refuses before its mixdown; a mixdown cancelled writes nothing.
TEST_F(TocWriters, SaveTocWithNewFileRefusals) {
  EXPECT_EQ(SaveTOCWithNewFile(vip), 0);
  Place(0, 0, 1000);
  EXPECT_EQ(SaveTOCWithNewFile(vip), 0);
  // Ids were not cleared in between: 193 comes from the VIP with no objects, 61434 from the one
  // with an object but no track marker.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{193, 61434}));
  Marker(0, CURSOR_CDTRACK);
  // An empty file answer stands for a cancelled file dialog.
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(SaveTOCWithNewFile(vip), 0);
  EXPECT_FALSE(std::filesystem::exists(TocPathOf(vip, false)));
  EXPECT_EQ(SaveTOCWithNewFile(source), 0);  // not a VIP
}

// The internal mixdown stops without a change on an empty range, on Cancel
// of its questions and when the bounce gives no project.
TEST_F(TocWriters, BounceRangeStopsWithoutAChange) {
  Place(0, 0, 100000);
  Place(1, 20000, 90000, 500);
  auto spans = [&] {
    std::vector<std::string> out;
    for (int t = 0; t < 2; ++t)
      for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, t)->si_Objects.list); o; o = NextEntry(o))
        out.push_back(std::to_string(t) + ":" + std::to_string(o->ple_Position) + "-" +
                      std::to_string(o->ple_EndPosition));
    return out;
  };
  // Objects and settings flags are recorded up front, since a bounce that stops early must leave
  // both as they were.
  const auto before = spans();
  const uint32_t flags = TheSettings.Flags;
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 5000;
  cd::BounceRange(vip, 0);
  vip->pi_RangeInfo.ri_Right = 50000;
  ui->Answer(UiAnswer::Button2);
  cd::BounceRange(vip, 1);  // 24 bits asked for, none there
  GetTrack(source, 0)->si_Bits = 24;
  ui->Answer(UiAnswer::Button2);
  cd::BounceRange(vip, 0);  // 16 bits asked for over 24-bit objects
  // 61266 is the empty range, 289 the question for 24 bits over 16-bit objects, and 290 the one
  // for 16 bits over 24-bit objects.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61266, 289, 290}));
  EXPECT_EQ(TheSettings.Flags, flags);
  // Continue, then the bounce's file dialog cancelled: no project, no change.
  ui->Answer(UiAnswer::Button1);
  ui->AnswerFile(std::nullopt);
  cd::BounceRange(vip, 0);
  GetTrack(source, 0)->si_Bits = 16;
  EXPECT_EQ(spans(), before);
}

}  // namespace
