// Writing a table of contents to discs through the image recorder: the
// layout, the write pass, the document's copies, its failures, and what
// outside tools read from the discs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "cd/cd_doc.h"
#include "cd/messages.h"
#include "cd/recorder.h"
#include "cd/toc.h"
#include "cd/write_state.h"
#include "model/base/settings.h"
#include "platform/cd/burn_session.h"
#include "platform/cd/image.h"
#include "tests/cd/cd_write_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFive = 220500;  // sample frames in 5 s: 375 sectors
constexpr uint64_t kSector = 2352;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Equal bytes, or where they first differ.
::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at " << i;
}

class DiscWrite : public CdWriteTest {
 public:
  using CdWriteTest::dialogs;

 protected:
  // Three tracks of 5 s: a 2 s pause before the first and the second, a
  // subindex 2 s into the first, ISRC and pre-emphasis, copy protection,
  // second generation, a catalog number.
  std::string ThreeTracks() {
    MakeAudio("a.raw", kFive, 1);
    MakeAudio("b.raw", kFive, 2);
    MakeAudio("c.raw", kFive, 3);
    return SealToc("DISC.TCX",
                   "FILE a.raw AT 00:02:00\r\n"
                   "FILE b.raw AT 00:09:00\r\n"
                   "FILE c.raw AT 00:14:00\r\n"
                   "INDEX AT 00:02:00 PREEMPHASIS ISRC DEA129900001\r\n"
                   "SUBINDEX AT 00:04:00\r\n"
                   "PAUSE AT 00:07:00\r\n"
                   "INDEX AT 00:09:00 COPYPROT\r\n"
                   "INDEX AT 00:14:00 COPYGEN\r\n",
                   1, "0123456789012");
  }
  // Three tracks without pauses, the middle one too short for the Red Book.
  std::string ShortMiddle() {
    MakeAudio("a.raw", kFive, 4);
    MakeAudio("b.raw", 132300, 5);  // 3 s: 225 sectors
    MakeAudio("c.raw", kFive, 6);
    return SealToc("DISC.TCX",
                   "FILE a.raw AT 0\r\n"
                   "FILE b.raw AT 00:05:00\r\n"
                   "FILE c.raw AT 00:08:00\r\n"
                   "INDEX AT 0\r\n"
                   "INDEX AT 00:05:00\r\n"
                   "INDEX AT 00:08:00\r\n",
                   3);
  }
  std::string Audio(const std::string& name) { return ReadAll(Path(name)); }
  // The layout pass alone on the image recorder: the ids shown meanwhile.
  bool Layout(CTOC& toc, uint32_t caps = 0) {
    CdImageTestFaults().caps = caps ? caps : CdImageTestFaults().caps;
    // The job's messages in boxes, as before its log opens.
    RegisterMsgCallback([](int type, const std::string& text) { cd::HandleMsgCallback(type, text); }, "test");
    CCDRecorder rec;
    if (!rec.Open(nullptr, 'A') || !rec.ReOpen(nullptr)) return false;
    const CdDevConf conf = *rec.GetConf();
    const bool ok = toc.BuildLayout(rec, conf, nullptr);
    writing = rec.Writing();
    rec.EndWrite();
    RegisterMsgCallback(nullptr, "");
    return ok;
  }
  bool writing = false;
};

TEST_F(DiscWrite, ThreeTracksBecomeADiscThatOutsideToolsRead) {
  ASSERT_EQ(WriteCDFromTOC(nullptr, ThreeTracks()), 1);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{8752, 579}));
  const std::string bin = ReadAll(Image(1, "bin"));
  ASSERT_EQ(bin.size(), (375 + 150 + 375 + 375) * kSector);
  EXPECT_TRUE(SameBytes(bin.substr(0, 375 * kSector), Audio("a.raw")));
  EXPECT_TRUE(SameBytes(bin.substr(375 * kSector, 150 * kSector), std::string(150 * kSector, '\0')));
  EXPECT_TRUE(SameBytes(bin.substr(525 * kSector, 375 * kSector), Audio("b.raw")));
  EXPECT_TRUE(SameBytes(bin.substr(900 * kSector), Audio("c.raw")));
  EXPECT_EQ(ReadAll(Image(1, "cue")),
            "CATALOG 0123456789012\n"
            "FILE \"disc-1.bin\" BINARY\n"
            "  TRACK 01 AUDIO\n"
            "    FLAGS DCP PRE\n"
            "    ISRC DEA129900001\n"
            "    INDEX 01 00:00:00\n"
            "    INDEX 02 00:02:00\n"
            "  TRACK 02 AUDIO\n"
            "    INDEX 00 00:05:00\n"
            "    INDEX 01 00:07:00\n"
            "  TRACK 03 AUDIO\n"
            "    FLAGS DCP SCMS\n"
            "    INDEX 01 00:12:00\n");
  // What cdrdao, libcdio and libburn read from it.
  const std::string cdrdao = Run("cd " + images + " && cdrdao show-toc disc-1.cue");
  for (const char* part : {"CATALOG NUMBER: 0123456789012", "ISRC DE A12 99 00001", "INDEX  2 00:02:00(   150)",
                           "PREGAP 00:02:00(   150)", "START  00:07:00(   525)", "START  00:12:00(   900)",
                           "COPY NOT PERMITTED", "PRE-EMPHASIS", "END    00:17:00(  1275)"})
    EXPECT_TRUE(Has(cdrdao, part)) << part << "\n" << cdrdao;
  const std::string info = Run("cd-info --no-header --no-device-info --cue-file " + Image(1, "cue"));
  for (const char* part : {"  1: 00:02:00  000000 audio  false  yes   2        yes",
                           "  2: 00:09:00  000525 audio  false  no    2        no",
                           "  3: 00:14:00  000900 audio  false  yes   2        no", "170: 00:19:00  001275 leadout",
                           "Media Catalog Number (MCN): 0123456789012"})
    EXPECT_TRUE(Has(info, part)) << part << "\n" << info;
  fs::current_path(images);  // libburn finds the BIN from where it runs
  const std::string ours = BurnSessionOfLayout(CdImageLastLayout());
  EXPECT_EQ(BurnSessionOfCue(Image(1, "cue")), ours);
  EXPECT_TRUE(Has(ours, "start=1 tracks=3; 1 audio=1 copy=1 scms=0 pre=1 sectors=375")) << ours;
  // The log, the results window and the status window.
  const std::string log = Log();
  for (const char* part : {"Starting to record CDs", "Loading disc 1", "Writing of TOC has successfully been completed."})
    EXPECT_TRUE(Has(log, part)) << part << "\n" << log;
  EXPECT_EQ(results.made, 1);
  EXPECT_EQ(results.destroyed, 1);
  EXPECT_FALSE(results.lines.empty());
  for (const char* line : {"Checking TOC", "Writing lead-in area and track 1", "Writing track 2", "Writing track 3",
                           "Writing lead-out area", "Writing ended", "Writing completed"})
    EXPECT_NE(std::find(windows.lines.begin(), windows.lines.end(), line), windows.lines.end()) << line;
}

TEST_F(DiscWrite, ALayoutTheRecorderChangesIsWrittenAgain) {
  TheSettings.StartPauseSamples = 0;
  ASSERT_EQ(WriteCDFromTOC(nullptr, ShortMiddle()), 1);
  EXPECT_EQ(TheSettings.StartPauseSamples, 88200);
  // Said before the log opens, in a box.
  EXPECT_TRUE(Boxed("Modifications had to be applied"));
  EXPECT_EQ(CdImageLastDisc(), 1);  // one disc, from the second pass
  const std::string bin = ReadAll(Image(1, "bin"));
  ASSERT_EQ(bin.size(), (375 + 300 + 375) * kSector);
  EXPECT_EQ(ReadAll(Image(1, "cue")),
            "FILE \"disc-1.bin\" BINARY\n"
            "  TRACK 03 AUDIO\n    FLAGS DCP\n    INDEX 01 00:00:00\n"
            "  TRACK 04 AUDIO\n    FLAGS DCP\n    INDEX 01 00:05:00\n"
            "  TRACK 05 AUDIO\n    FLAGS DCP\n    INDEX 01 00:09:00\n");
  // bchunk's tracks: each its source audio, the padded one followed by
  // silence up to the next track.
  fs::current_path(images);
  Run("bchunk -w disc-1.bin disc-1.cue t");
  const std::string b = Audio("b.raw");
  const struct {
    const char* wav;
    std::string audio;
  } tracks[] = {{"t03.wav", Audio("a.raw")},
                {"t04.wav", b + std::string(300 * kSector - b.size(), '\0')},
                {"t05.wav", Audio("c.raw")}};
  for (const auto& t : tracks) {
    const std::string wav = ReadAll((fs::path(images) / t.wav).string());
    ASSERT_GT(wav.size(), 44u) << t.wav;
    EXPECT_TRUE(SameBytes(wav.substr(44), t.audio)) << t.wav;
  }
}

// The short track ends 145 frames past the sector its next track's index
// was rounded down to: lengthened, it keeps those frames, the silence comes
// after them, and the next track holds its own audio whole (after silence
// where the tail was). The start pause of 3 s is the user's and stays; the
// disc's title goes into the image's cue sheet, and as CD-TEXT into the
// session libburn burns (which reads the cue sheet's title as one too).
TEST_F(DiscWrite, APaddedTrackKeepsItsWholeAudioAndTheStartPauseStays) {
  TheSettings.StartPauseSamples = 132300;
  MakeAudio("a.raw", kFive, 7);
  MakeAudio("b.raw", 132300 + 145, 8);
  MakeAudio("c.raw", kFive, 9);
  const std::string toc = SealToc("DISC.TCX",
                                  "TITLE \"Night \"\"Songs\"\"\"\r\n"
                                  "FILE a.raw AT 00:03:00\r\n"
                                  "FILE b.raw AT 00:08:00\r\n"
                                  "FILE c.raw AT 485245\r\n"
                                  "INDEX AT 00:03:00\r\n"
                                  "INDEX AT 00:08:00\r\n"
                                  "INDEX AT 00:11:00\r\n",
                                  1);
  ASSERT_EQ(WriteCDFromTOC(nullptr, toc), 1);
  EXPECT_EQ(TheSettings.StartPauseSamples, 132300);
  EXPECT_TRUE(Boxed("Track 2 was lengthened to 00:04:00 with silence at its end."));
  EXPECT_FALSE(Boxed("pause before track"));
  EXPECT_EQ(CdImageLastDisc(), 1);
  const std::string cue = ReadAll(Image(1, "cue"));
  EXPECT_EQ(cue.substr(0, cue.find("FILE")), "TITLE \"Night 'Songs'\"\n");
  EXPECT_TRUE(Has(cue, "TRACK 03 AUDIO\n    FLAGS DCP\n    INDEX 01 00:10:00\n")) << cue;
  fs::current_path(images);
  const std::string burned = BurnSessionOfLayout(CdImageLastLayout());
  EXPECT_TRUE(Has(burned, "start=1 tracks=3 text=\"Night \"Songs\"\" charset=0 packs=")) << burned;
  const std::string read = BurnSessionOfCue(Image(1, "cue"));
  EXPECT_TRUE(Has(read, "start=1 tracks=3 text=\"Night 'Songs'\" charset=0 packs=")) << read;
  Run("bchunk -w disc-1.bin disc-1.cue t");
  const std::string b = Audio("b.raw"), c = Audio("c.raw");
  const struct {
    const char* wav;
    std::string audio;
  } tracks[] = {{"t01.wav", Audio("a.raw")},
                {"t02.wav", b + std::string(300 * kSector - b.size(), '\0')},
                {"t03.wav", std::string(145 * 4, '\0') + c}};
  for (const auto& t : tracks) {
    const std::string wav = ReadAll((fs::path(images) / t.wav).string());
    ASSERT_GT(wav.size(), 44u) << t.wav;
    // The last track runs on to the disc's last whole sector.
    EXPECT_TRUE(SameBytes(wav.substr(44, t.audio.size()), t.audio)) << t.wav;
  }
}

// Cancel at the Recording Options of the pass that follows a changed layout:
// no disc, and nothing said of a failure on the way, nor of a finished write.
TEST_F(DiscWrite, CancelAtTheSecondPassIsNoFailure) {
  dialogs.cancelRecordingAt = 2;
  ASSERT_EQ(WriteCDFromTOC(nullptr, ShortMiddle()), 1);
  EXPECT_EQ(std::count(dialogs.ran.begin(), dialogs.ran.end(), "107"), 2);
  EXPECT_EQ(CdImageLastDisc(), 0);
  for (const ScriptedUi::Shown& s : ui->shown) EXPECT_FALSE(Has(s.text, "failed")) << s.text;
  EXPECT_FALSE(Boxed("Writing or simulating CDR finished!"));
  EXPECT_FALSE(Has(ui->LastStatus(0), "Writing completed")) << ui->LastStatus(0);
}

TEST_F(DiscWrite, TwoCopiesAreTwoEqualDiscs) {
  dialogs.recording->copies = 2;
  ui->Answer(UiAnswer::Button1);  // 624: the next disc is in
  ASSERT_EQ(WriteCDFromTOC(nullptr, ThreeTracks()), 1);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{0, 8752, 579}));
  ASSERT_EQ(BoxTexts().size(), 3u);
  EXPECT_TRUE(Has(BoxTexts()[0], "Recording CDR 1 finished.")) << BoxTexts()[0];
  EXPECT_TRUE(SameBytes(ReadAll(Image(1, "bin")), ReadAll(Image(2, "bin"))));
  std::string second = ReadAll(Image(2, "cue"));
  second.replace(second.find("disc-2.bin"), 10, "disc-1.bin");
  EXPECT_EQ(ReadAll(Image(1, "cue")), second);
  EXPECT_TRUE(Has(BoxTexts()[1], "2 CDs successfully completed.")) << BoxTexts()[1];
}

TEST_F(DiscWrite, CancelIsGreyedWhileADiscIsWritten) {
  dialogs.recording->copies = 2;
  ui->Answer(UiAnswer::Button1);  // 624: the next disc is in
  // The user presses Cancel at every chance while a disc is written (the
  // animation plays then).
  std::vector<bool> offeredInPass, offeredBetween;
  windows.onPump = [&](MsgBarRules& r, bool inPass) {
    (inPass ? offeredInPass : offeredBetween).push_back(r.CancelEnabled());
    if (inPass) r.Cancel();
  };
  ASSERT_EQ(WriteCDFromTOC(nullptr, ThreeTracks()), 1);
  // The presses changed nothing: both discs written.
  EXPECT_EQ(CdImageLastDisc(), 2);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{0, 8752, 579}));
  ASSERT_FALSE(offeredInPass.empty());
  EXPECT_EQ(std::count(offeredInPass.begin(), offeredInPass.end(), true), 0);
  // Offered again between the discs.
  ASSERT_FALSE(offeredBetween.empty());
  EXPECT_TRUE(offeredBetween.back());
}

// A write that failed is never reported as finished (579); what the user
// declined (the recorder, the options) still is.
TEST_F(DiscWrite, FailuresEndTheWriteWithTheirMessages) {
  const struct {
    const char* name;
    std::function<void(DiscWrite&)> set;
    std::vector<int> ids;
    const char* said;  // in the log, or in a box before it opens
  } rows[] = {
      {"simulation", [](DiscWrite& t) { t.dialogs.recording->simulate = true; }, {8752, 579},
       "Simulated writing of TOC has successfully been completed."},
      {"write error", [](DiscWrite&) { CdImageTestFaults().failWriteAfter = 500000; }, {8754},
       "CD recorder: write error"},
      {"no disc", [](DiscWrite&) { CdImageTestFaults().disc = CdImageDisc::None; }, {3010},
       "Cannot write to this CD."},
      {"closed disc", [](DiscWrite&) { CdImageTestFaults().disc = CdImageDisc::Closed; }, {3010},
       "Cannot write to this CD."},
      {"appendable disc", [](DiscWrite&) { CdImageTestFaults().disc = CdImageDisc::Appendable; }, {3010},
       "Cannot write to this CD."},
      {"little space", [](DiscWrite&) { CdImageTestFaults().freeFrames = 1000; }, {3010, 0},
       "provides at least 00:19:00 frames"},
      {"no recorder", [](DiscWrite&) { CdImageTestFaults().recorders = 0; }, {8028}, nullptr},
      // Declined before a disc: nothing written, nothing finished.
      {"two recorders, none chosen", [](DiscWrite&) { CdImageTestFaults().recorders = 2; }, {}, nullptr},
      {"options cancelled", [](DiscWrite& t) { t.dialogs.recording.reset(); }, {}, nullptr},
      {"no memory for the transfer",
       [](DiscWrite&) { SetTocBufferAllocator([](std::vector<uint8_t>&, size_t) { throw std::bad_alloc(); }); },
       {8004, 8754},
       nullptr},
  };
  const std::string toc = ThreeTracks();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ResetCdImage();
    ResetCdDeviceList();
    ui->shown.clear();
    dialogs.recording->simulate = false;
    RecordingOptions o;
    o.speed = 4;
    dialogs.recording = o;
    std::remove(cd::CdLogPath().c_str());
    SetTocBufferAllocator(nullptr);
    r.set(*this);
    EXPECT_EQ(WriteCDFromTOC(nullptr, toc), 1);
    EXPECT_EQ(ui->Ids(), r.ids);
    if (r.said) { EXPECT_TRUE(Has(Log(), r.said) || Boxed(r.said)) << r.said; }
    EXPECT_EQ(CdImageLastDisc(), 0);
    EXPECT_TRUE(!fs::exists(images) || fs::is_empty(images));
  }
  EXPECT_EQ(dialogs.table.size(), 2u);  // the two recorders were offered
}

TEST_F(DiscWrite, ARecorderThatFailsToOpenIsTriedAgain) {
  CdImageTestFaults().failingOpens = 1;
  ui->Answer(UiAnswer::Button1);  // Retry
  ASSERT_EQ(WriteCDFromTOC(nullptr, ThreeTracks()), 1);
  // The failure said in the job's messages, then the question.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{3010, 0, 8752, 579}));
  EXPECT_TRUE(Has(BoxTexts()[1], "not ready")) << BoxTexts()[1];
  EXPECT_EQ(CdImageLastDisc(), 1);
}

TEST_F(DiscWrite, ATocThatDoesNotOpenIsSaid) {
  EXPECT_EQ(WriteCDFromTOC(nullptr, Path("MISSING.TCX")), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61223});
  EXPECT_TRUE(Has(ui->shown[0].text, "MISSING.TCX"));
  EXPECT_EQ(results.made, 0);
}

TEST_F(DiscWrite, LayoutLimitsAndRefusals) {
  MakeRaw("big.raw", 100ull * 300 * kSector);
  auto indexes = [](int n, int sub) {
    std::string text = "FILE big.raw AT 00:02:00\r\n";
    for (int i = 0; i < n; ++i) text += "INDEX AT " + FormatTocTime(150 + i * 300) + "\r\n";
    for (int i = 0; i < sub; ++i) text += "SUBINDEX AT " + FormatTocTime(151 + i) + "\r\n";
    return text;
  };
  const std::string emptyTrack =
      "FILE big.raw AT 00:02:00 TO 00:07:00\r\nFILE big.raw AT 00:20:00 TO 00:25:00\r\nINDEX AT 00:02:00\r\n"
      "INDEX AT 00:10:00\r\nSUBINDEX AT 00:12:00\r\nINDEX AT 00:20:00\r\n";
  const struct {
    std::string text;
    bool ok;
    std::string said;  // the one message, or none
    bool onTheFly = false;
  } rows[] = {
      {indexes(99, 98), true, ""},
      {indexes(100, 0), false, "Number of indexes exceeds 99"},
      {indexes(1, 99), false, "Number of sub-indexes within track 1 (index no. 1) exceeds 98."},
      // Two subindexes in one sector (the second added below): one kept.
      {"FILE big.raw AT 00:02:00\r\nINDEX AT 00:02:00\r\nSUBINDEX AT 00:05:00\r\n", true,
       "Two sub-indexes found at address 00:05:00 within track 1 (index no. 1)."},
      // A track of nothing but a subindex is empty, except on the fly.
      {emptyTrack, false, "Track 2 (index no. 2) is empty."},
      {emptyTrack, true, "", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 120));
    ui->shown.clear();
    auto toc = Parse(r.text, r.onTheFly);
    ASSERT_TRUE(toc) << ::testing::PrintToString(BoxTexts());
    for (CTOCEntry* e : toc->Entries())
      if (e->kind == TOC_ENTRY_SUBINDEX && toc->EntryCount() == 4) {
        auto* twin = new CTOCSubIndex(toc.get());
        twin->address = e->address + 4;
        twin->LinkAfter(e);
        break;
      }
    EXPECT_EQ(Layout(*toc), r.ok);
    EXPECT_EQ(BoxTexts().size(), r.said.empty() ? 0u : 1u) << ::testing::PrintToString(BoxTexts());
    if (!r.said.empty()) { EXPECT_TRUE(Boxed(r.said)) << ::testing::PrintToString(BoxTexts()); }
    EXPECT_EQ(toc->layout != nullptr, r.ok);
  }
}

TEST_F(DiscWrite, AnAttributeTheRecorderLacksIsAskedFor) {
  MakeAudio("a.raw", kFive, 1);
  const std::string text = "FILE a.raw AT 00:02:00\r\nINDEX AT 00:02:00 ISRC DEA129900001\r\n";
  const uint32_t noIsrc = CdImageTestFaults().caps & ~kCdCapIsrc;
  auto toc = Parse(text);
  ASSERT_TRUE(toc);
  ui->Answer(UiAnswer::Button2);  // Cancel
  EXPECT_FALSE(Layout(*toc, noIsrc));
  EXPECT_EQ(ui->Ids(), std::vector<int>{8160});
  EXPECT_FALSE(writing);  // the recorder never got a layout
  ui->shown.clear();
  ui->Answer(UiAnswer::Button1);  // OK: written without
  EXPECT_TRUE(Layout(*toc, noIsrc));
  EXPECT_EQ(ui->Ids(), std::vector<int>{8160});
}

TEST(CdWriteTime, WholeMinutesUpAtTheChosenSpeed) {
  const struct {
    uint64_t sectors;
    uint32_t speed;
    uint64_t minutes;
  } rows[] = {{165000, 150, 19}, {165000, 75, 37}, {4500, 75, 1}, {4501, 75, 2}, {0, 300, 0}};
  for (const auto& r : rows) EXPECT_EQ(CdWriteMinutes(r.sectors, r.speed), r.minutes) << r.sectors << "@" << r.speed;
}

}  // namespace
