// Make CD's refusals, modes and outside programs, the start offset, the disc
// fields, the TOC text, and the rules of the CD dialogs without windows.
#include "cd/make_cd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cd/cd_doc.h"
#include "cd/install.h"
#include "cd/recorder.h"
#include "cd/toc_writers.h"
#include "cd/write_state.h"
#include "edit/install.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "platform/cd/image.h"
#include "tests/cd/cd_write_fixture.h"
#include "tests/model/projekt_fixture.h"

namespace {

namespace fs = std::filesystem;

class MakeCd : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEdit();
    InstallCd();
    Service<CdDialogs>::Install(&dialogs);
    Service<CdStatusWindows>::Install(&windows);
    Service<CdResultsWindow>::Install(&results);
    // The environment selects the image recorder and its folder. It belongs to the whole process,
    // so TearDown has to unset both or later tests would inherit them.
    setenv("TESSAROVEN_CD", "image", 1);
    setenv("TESSAROVEN_CD_IMAGES", (TempDir() + "images").c_str(), 1);
    ResetCdImage();
    // 88200 samples are two seconds at 44100 Hz, or 150 CD frames of 588 samples; the start offset
    // test meets the same value again as 150.
    TheSettings.StartPauseSamples = 88200;
  }
  void TearDown() override {
    ResetCdImage();
    unsetenv("TESSAROVEN_CD");
    unsetenv("TESSAROVEN_CD_IMAGES");
    // TheSettings outlives a test, so the flag that some tests set is cleared here.
    TheSettings.Flags &= ~kFlagsSealedToc;
    ProjektTest::TearDown();
  }
  // Builds a VIP with one object that plays the whole 441000-sample source from position 0, ten
  // seconds at 44100 Hz. The rate goes to both source and VIP, so a test that wants them to differ
  // changes one afterwards.
  ProjektInfo* Vip(int32_t rate = 44100) {
    ProjektInfo* src =
        ProjektBuilder("SRC.HDP").Hd().Stereo().Rate(rate).Folder(TempDir()).Length(441000).Make();
    ProjektInfo* v = CreateNewVIP(4, 2);
    v->pi_Directory = TempDir();
    v->pi_Name = "DISC.VIP";
    v->pi_Rate = rate;
    for (auto* t = FirstEntry<SampleInfo>(&v->pi_Tracks.list); t; t = NextEntry(t)) t->si_Channels = 2;
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(GetTrack(src, 0));
    o->ple_StartSample = 0;
    o->ple_EndSample = 441000;
    o->ple_Position = 0;
    o->ple_EndPosition = 441000;
    InsertObjectSorted(o, GetTrack(v, 0));
    v->pi_Size = 441000;
    PlayListEntry* c = AddCursor(v, 0, "");
    // The flag is what makes the plain cursor a track marker, so it must be set before the markers
    // are renumbered.
    c->ple_Flags |= CURSOR_CDTRACK;
    model::RenumberCDMarkers(v);
    return v;
  }
  CdWriteTest::Dialogs dialogs;
  CdWriteTest::Windows windows;
  CdWriteTest::Results results;
};

TEST_F(MakeCd, PhysicalProjectsThatNoCdHoldsAreRefusedBeforeTheDialog) {
  // Left and right in two files are told how they become a disc.
  const std::string leftRight = "\nThis HD project keeps its left and right channel in two files (L & R)";
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the folder comes in
    // as an argument, since TempDir is reached through the fixture.
    ProjektInfo* (*make)(const std::string&);
    bool toldLeftRight;
  } rows[] = {
      {"RAM", [](const std::string&) { return ProjektBuilder("R.HDP").Stereo().Make(); }, false},
      {"48000 Hz", [](const std::string& d) { return ProjektBuilder("F.HDP").Hd().Stereo().Rate(48000).Folder(d).Make(); },
       false},
      {"two mono tracks", [](const std::string& d) { return ProjektBuilder("M.HDP").Hd().Tracks(2).Folder(d).Make(); },
       true},
      {"two mono tracks in RAM", [](const std::string&) { return ProjektBuilder("N.RAP").Tracks(2).Make(); }, false},
  };
  for (const auto& r : rows) {
    // Messages are cleared for each row so that the ids and the count belong to that project
    // alone, while dialogs.ran is kept to cover all rows at the end.
    ui->shown.clear();
    ProjektInfo* p = r.make(TempDir());
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(MakeCD(p), 0) << r.name;
    EXPECT_EQ(ui->Ids(), std::vector<int>{606}) << r.name;
    EXPECT_EQ(ui->CountText(leftRight), r.toldLeftRight ? 1 : 0) << r.name;
  }
  EXPECT_TRUE(dialogs.ran.empty());
}

TEST_F(MakeCd, ModesWriteTheirTocAndModeOneWritesTheFilesItNames) {
  ProjektInfo* v = Vip(48000);
  // Mode 0 at 48000 Hz: refused before its TOC is written.
  dialogs.makeCd = MakeCdChoice{0, false, true};
  std::error_code ec;
  // With any earlier TOC gone, the exists check below proves that the refused call wrote none.
  fs::remove(TocPathOf(v, true), ec);
  EXPECT_EQ(MakeCD(v), -1);
  EXPECT_EQ(ui->Ids(), std::vector<int>{621});
  EXPECT_FALSE(fs::exists(TocPathOf(v, true)));
  // Mode 1 after a write on the fly: the files of the TOC beside the VIP,
  // not a render. There is none, and that is said.
  CDOnTheFly = true;
  ui->shown.clear();
  // Source and VIP both go to 44100 Hz, so the rate refusal of the first part cannot hide the
  // missing TOC.
  v->pi_Rate = FirstEntry<PlayListEntry>(&GetTrack(v, 0)->si_Objects.list)->ple_Projekt->pi_Rate = 44100;
  dialogs.makeCd = MakeCdChoice{1, false, true};
  EXPECT_EQ(MakeCD(v), -1);
  // The flag was set to true above; choosing mode 1 must clear it even though the call ends in a
  // refusal.
  EXPECT_FALSE(CDOnTheFly);
  // Stops the test if no message came, because shown[0] is read next.
  ASSERT_EQ(ui->Ids(), std::vector<int>{61223});
  EXPECT_NE(ui->shown[0].text.find("DISC.TCX"), std::string::npos) << ui->shown[0].text;
  // The outside program refuses a write on the fly.
  ui->shown.clear();
  dialogs.makeCd = MakeCdChoice{0, true, true};
  EXPECT_EQ(MakeCD(v), -1);
  EXPECT_EQ(ui->Ids(), std::vector<int>{342});
  // The choice is remembered although the write was refused: mode went from 1 to 0 and external
  // from false to true.
  EXPECT_EQ(MakeCdMemory().mode, 0);
  EXPECT_TRUE(MakeCdMemory().external);
}

// A 48 kHz source: the TOC that names the files as they stand is refused
// with a word, and so is Make CD from a TOC left from before.
TEST_F(MakeCd, SourcesThatAreNotCdAudioAreRefusedWhereNothingConvertsThem) {
  ProjektInfo* v = Vip();
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(v, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  ProjektInfo* src = o->ple_Projekt;
  ASSERT_NE(src, nullptr);
  // Only the source changes; the VIP stays at 44100 Hz, so the refusal must come from looking at
  // the object's source and not at the VIP's own rate.
  src->pi_Rate = 48000;
  TheSettings.Flags |= kFlagsSealedToc;
  std::error_code ec;
  fs::remove(TocPathOf(v, true), ec);
  EXPECT_EQ(SaveTOCFromObjects(v), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{606});
  EXPECT_FALSE(fs::exists(TocPathOf(v, true)));
  // The file now exists but holds no usable TOC. The answer is still 606, as it was for saving, so
  // the source's rate decides before the file's text matters.
  std::ofstream(TocPathOf(v, true)) << "left from before";
  ui->shown.clear();
  dialogs.makeCd = MakeCdChoice{1, false, true};
  EXPECT_EQ(MakeCD(v), -1);
  EXPECT_EQ(ui->Ids(), std::vector<int>{606});
  EXPECT_EQ(CdImageLastDisc(), 0);
  // At 44.1 kHz the same VIP's TOC is written.
  src->pi_Rate = 44100;
  ui->shown.clear();
  EXPECT_EQ(SaveTOCFromObjects(v), 1);
  EXPECT_TRUE(ui->Ids().empty());
}

TEST_F(MakeCd, TheOutsideProgramGetsTheToc) {
  ProjektInfo* v = Vip();
  const std::string script = TempDir() + "burner.sh";
  const std::string out = TempDir() + "argv.txt";
  {
    std::ofstream f(script);
    // The script writes its own path and then each argument on a line of its own, so quotes or
    // extra arguments added by the caller would show in the output.
    f << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do echo \"$a\"; done > " << out << "\n";
  }
  chmod(script.c_str(), 0755);
  // Mode 2 writes the TOC of one new file; the ASCII form goes unquoted.
  ASSERT_EQ(SaveTOCFromObjects(v), 1);
  dialogs.makeCd = MakeCdChoice{1, true, false};
  dialogs.program = script;
  const std::string toc = TocPathOf(v, false);
  EXPECT_EQ(MakeCD(v), -1);
  EXPECT_EQ(TheSettings.CDAudioFileName, script);
  // The program runs on its own after MakeCD returns, so its output is awaited for up to 200 steps
  // of 10 ms, about two seconds.
  for (int i = 0; i < 200 && !fs::exists(out); ++i) usleep(10000);
  // The shell creates the output file before the loop writes to it, so existence alone does not
  // mean that the lines are there yet.
  usleep(20000);
  std::ifstream f(out);
  std::string line, all;
  while (std::getline(f, line)) all += line + "|";
  EXPECT_EQ(all, script + "|" + toc + "|");
  EXPECT_EQ(dialogs.ran, (std::vector<std::string>{"199", "1674:"}));
}

TEST_F(MakeCd, StartOffsetDiscFieldsAndTocText) {
  dialogs.startOffset = 150;
  SetCDStartPause();
  EXPECT_EQ(TheSettings.StartPauseSamples, 88200);
  // 3001 is turned down and the setting stays as it was; taken over, it would have become 3001 *
  // 588 = 1764588 samples.
  dialogs.startOffset = 3001;
  SetCDStartPause();
  EXPECT_EQ(TheSettings.StartPauseSamples, 88200);
  // The second dialog started from the stored setting: 88200 / 588 = 150 frames.
  EXPECT_EQ(dialogs.ran.back(), "1666:150");

  ProjektInfo* v = Vip();
  const struct {
    std::string typed;
    int32_t want;
  } tracks[] = {{"0", 1}, {"100", 1}, {"99", 99}, {"7", 7}, {"x", 1}};
  // Track numbers 1 to 99 are taken as typed; 0, 100 and text that is no number all fall back to
  // 1.
  for (const auto& t : tracks) EXPECT_EQ(DiscOptionsFirstTrack(t.typed), t.want) << t.typed;
  dialogs.disc = CdDiscFields{"Title", "0123456789012", 0};
  RunCDDiscOptions(v);
  EXPECT_EQ(v->pi_CDTitle, "Title");
  EXPECT_EQ(v->pi_CDCatalog, "0123456789012");
  EXPECT_EQ(v->pi_CDFirstTrack, 1);
  // An empty optional plays a cancelled dialog. The first track is set to 5 beforehand so that an
  // untouched project can be told from the fallback to 1.
  dialogs.disc.reset();
  v->pi_CDFirstTrack = 5;
  RunCDDiscOptions(v);
  EXPECT_EQ(v->pi_CDFirstTrack, 5);

  // Before a TOC exists there is no empty window: the user is told how one is made.
  ui->shown.clear();
  // Forgets the earlier dialogs, so that the empty list below speaks for this call only.
  dialogs.ran.clear();
  RunTOCTextDialog(v);
  EXPECT_TRUE(dialogs.ran.empty());
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find(TocPathOf(v, false)), std::string::npos) << ui->shown[0].text;
  EXPECT_NE(ui->shown[0].text.find("Save TOC"), std::string::npos) << ui->shown[0].text;
  // The TOC text dialog shows a TOC of any length whole.
  std::string text;
  for (int i = 0; text.size() < 40000; ++i) text += "SUBINDEX AT 00:0" + std::to_string(i % 10) + ":00 \"x\"\r\n";
  {
    // Binary mode keeps each CR LF as written, which the exact comparison with the shown text
    // relies on.
    std::ofstream f(TocPathOf(v, false), std::ios::binary);
    f << text;
  }
  RunTOCTextDialog(v);
  EXPECT_EQ(dialogs.tocText, text);
  // Show TOC in the Make CD dialog writes the ASCII form whatever is chosen.
  TheSettings.Flags |= kFlagsSealedToc;
  // The callback presses the button while the Make CD dialog is running, so the TOC is shown from
  // inside that call.
  dialogs.pressInMakeCd = [](const MakeCdButtons& b) { b.showToc(); };
  MakeCD(v);
  EXPECT_NE(dialogs.tocText.find("INDEX AT 00:02:00"), std::string::npos) << dialogs.tocText;
  // Showing the ASCII form must not change the user's choice of the sealed one.
  EXPECT_TRUE(TheSettings.Flags & kFlagsSealedToc);
}

TEST_F(MakeCd, RecorderDiscAndSelftestCommands) {
  ShowCDRDriveInfo();
  ShowCDRDiscInfo();
  EXPECT_EQ(dialogs.ran, (std::vector<std::string>{"1020", "1019"}));
  EXPECT_EQ(dialogs.discInfo.title, "Information about compact disc in drive 'A:'");
  EXPECT_EQ(dialogs.discInfo.type, "empty (new) disc");
  EXPECT_EQ(dialogs.discInfo.state, "disc is writable,\nsession 1 open and empty");
  // 360000 frames at 75 per second are 4800 seconds, which gives 80:0:0.
  EXPECT_EQ(dialogs.discInfo.freeSpace, "360000 audio frames\n80:0:0 MSF");
  ui->Answer(UiAnswer::Button1);
  RunCDRSelftest();
  ui->Answer(UiAnswer::Button1);
  CdImageTestFaults().selftestFails = true;
  RunCDRSelftest();
  // Three runs ask question 8031 only twice: without this capability the last run ends without
  // asking, so no answer is queued for it.
  CdImageTestFaults().caps &= ~kCdCapSelftest;
  RunCDRSelftest();
  EXPECT_EQ(ui->Ids(), (std::vector<int>{8031, 8033, 8031, 0, 8035, 8037}));
  // With two recorders the user chooses; with none it is said.
  ResetCdDeviceList();
  // The device list is dropped before the number of recorders changes, so that the next command
  // looks for them again.
  CdImageTestFaults().recorders = 2;
  dialogs.select = 1;
  ShowCDRDriveInfo();
  EXPECT_EQ(dialogs.table.size(), 2u);
  EXPECT_EQ(SelectDriveLine(dialogs.table[1]), "00/01/00\tB:\tTESSAROV IMAGE RECORDER");
  ResetCdDeviceList();
  CdImageTestFaults().recorders = 0;
  ui->shown.clear();
  ShowCDRDriveInfo();
  EXPECT_EQ(ui->Ids(), std::vector<int>{8028});
}

TEST(CdDialogRules, RecordingOptionsStartFromTheRecorder) {
  CdDevConf c;
  c.caps = kCdCapSpeed | kCdCapSimulate;
  c.speedMask = 0x1 | 0x8;  // 1X, 4X
  c.speed = 150;            // 2X: not offered
  RecordingOptions o = RecordingOptionsFor(&c, 0xFFFFFFFF);
  // Bit n of the mask stands for speed n + 1, so 0x9 offers 1X and 4X. The recorder's 2X is not
  // among them and the choice lands on 4; with the caller's mask 0x1 only 1X is left.
  EXPECT_EQ(o.speed, 4u);
  EXPECT_EQ(o.allowed, 0x9u);
  EXPECT_TRUE(o.simulateEnabled);
  EXPECT_TRUE(o.recorder);
  EXPECT_EQ(RecordingOptionsFor(&c, 0x1).speed, 1u);  // the caller's mask
  // Without capabilities the speed mask, still 0x9, counts for nothing, and simulation keeps the
  // recorder's setting but can no longer be changed.
  c.caps = 0;
  c.simulation = 1;
  o = RecordingOptionsFor(&c, 0xFFFFFFFF);
  EXPECT_EQ(o.allowed, 0u);
  EXPECT_FALSE(o.simulateEnabled);
  EXPECT_TRUE(o.simulate);
  o = RecordingOptionsFor(nullptr, 0xFFFFFFFF);
  EXPECT_FALSE(o.recorder);
  // With no recorder at all, simulation is on by default and the speed is 0.
  EXPECT_TRUE(o.simulate);
  EXPECT_EQ(o.speed, 0u);
}

TEST(CdDialogRules, DiscInformationTexts) {
  CdDriveEntry e;
  e.letter = 'B';
  CdDevConf c;
  c.discPresent = true;
  c.firstSession = c.currentSession = 1;
  // One minute is 60 * 75 = 4500 frames, so this disc has 45000 free; a one-minute TOC leaves
  // 40500, or 9:0:0.
  c.freeFrames = 10 * 4500;
  // A 12-minute TOC on 10 free minutes: 2 minutes short.
  DiscInfoTexts t = DiscInfoFor(&e, &c, nullptr, 12 * 4500, true);
  EXPECT_EQ(t.freeLeft, "-9000 audio frames \n-2:0:0 MSF");
  // The last argument says whether a TOC is loaded; when it is false, the text replaces the
  // calculation.
  EXPECT_EQ(DiscInfoFor(&e, &c, nullptr, 0, false).freeLeft, "no table of contents loaded");
  EXPECT_EQ(DiscInfoFor(&e, &c, nullptr, 4500, true).freeLeft, "40500 audio frames\n9:0:0 MSF");
  c.discType = 1;
  c.firstTrack = c.lastTrack = 1;
  // The two track lists differ only in the third value, so that value alone turns the type from
  // audio to data.
  const std::vector<CdDiscTrack> audio{{1, 1, 0x10, 0, 4500}}, data{{1, 1, 0x44, 0, 4500}};
  EXPECT_EQ(DiscInfoFor(&e, &c, &audio, 0, false).type, "digital audio disc");
  EXPECT_EQ(DiscInfoFor(&e, &c, &data, 0, false).type, "data disc, format unknown");
  EXPECT_EQ(DiscInfoFor(&e, &c, &audio, 0, false).state, "disc is writable,\nsession 1 not yet finalised");
  EXPECT_EQ(DiscInfoFor(&e, &c, &audio, 0, false).sessions, "1");
  // freeFrames is still 45000, yet a closed disc shows no free space, while its track count is
  // still given.
  c.discClosed = true;
  t = DiscInfoFor(&e, &c, &audio, 0, false);
  EXPECT_EQ(t.state, "disc is not writable,\neither write protected or closed");
  EXPECT_EQ(t.freeSpace, "");
  EXPECT_EQ(t.tracks, "1");
}

}  // namespace
