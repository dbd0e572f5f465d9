// Reading audio CDs from the image drive: the drive list and its setup files,
// the track list, the copy of tracks into one wave file and its failures.
#include "cd/cd_reading.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "cd/cd_doc.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/replace_commit.h"
#include "model/projfile/openprojekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "platform/cd/image.h"
#include "platform/file/file.h"
#include "platform/msg/msg.h"
#include "platform/sys/sys.h"
#include "tests/cd/cd_write_fixture.h"
#include "tests/support/kill_steps.h"
#include "tests/support/projekt_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFive = 220500;
constexpr uint64_t kSector = 2352;

class CdReading : public CdWriteTest {
 protected:
  void SetUp() override {
    CdWriteTest::SetUp();
    ResetCdReader();
    MakeAudio("a.raw", kFive, 1);
    MakeAudio("b.raw", kFive, 2);
    MakeAudio("c.raw", kFive, 3);
    const std::string toc = SealToc("DISC.TCX",
                                    "FILE a.raw AT 00:02:00\r\nFILE b.raw AT 00:09:00\r\nFILE c.raw AT 00:14:00\r\n"
                                    "INDEX AT 00:02:00\r\nPAUSE AT 00:07:00\r\nINDEX AT 00:09:00\r\n"
                                    "INDEX AT 00:14:00 COPYPROT\r\n");
    ASSERT_EQ(WriteCDFromTOC(nullptr, toc), 1);
    ASSERT_EQ(CdImageLastDisc(), 1);
    ui->shown.clear();
  }
  void TearDown() override {
    DeleteAllProjekts();
    ResetCdReader();
    SetFreeDiskBytesForTests(-1);
    UseSimulatedClock(false);
    unsetenv("TESSAROVEN_CD_DISC");
    CdWriteTest::TearDown();
  }
  // The track list of the image drive, run through its dialog's rules.
  void WithTrackList(std::function<void(CTrackListRules&)> steps) {
    dialogs.onDriveList = [](CDriveListRules& r) { r.TrackList(-1); };
    dialogs.onTrackList = std::move(steps);
    LoadAudioCDTracks();
  }
  std::string Copy(const std::vector<int>& tracks) {
    ui->AnswerFile(FileDialogResult{Path("copy.wav"), 1});
    WithTrackList([&](CTrackListRules& r) { r.CopySelectedTracks(tracks); });
    return Path("copy.wav");  // the user's name as typed
  }
};

TEST_F(CdReading, SelectedTracksBecomeOneWaveFileAsCdParanoiaReadsThem) {
  std::vector<std::string> lines;
  std::string status, summary;
  WithTrackList([&](CTrackListRules& r) {
    lines = r.Lines();
    status = r.StatusText();
    r.UpdateSelectionSummary({0, 1, 2});
    summary = r.Summary();
  });
  EXPECT_EQ(status, "CD inserted");
  EXPECT_EQ(lines, (std::vector<std::string>{"01\t 00:00 \t00:07 \tAudio\tNo\t", "02\t 00:07 \t00:05 \tAudio\tNo\t",
                                             "03\t 00:12 \t00:05 \tAudio\tYes\t"}));
  EXPECT_EQ(summary, "Tracks selected: 3\nDuration:  0:017\nMemory: 3.022.228 Bytes");
  const std::string wav = ReadAll(Copy({0, 1, 2}));
  ASSERT_EQ(wav.size(), 44 + (525 + 375 + 375) * kSector) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  std::string paranoia;
  for (int n = 1; n <= 3; ++n) {
    const std::string raw = Path("t" + std::to_string(n) + ".raw");
    Run("cd-paranoia -c -d " + Image(1, "cue") + " -r " + std::to_string(n) + " " + raw);
    paranoia += ReadAll(raw);
  }
  EXPECT_TRUE(wav.compare(44, std::string::npos, paranoia) == 0);
  // Each track its source audio, then the next pause's silence.
  EXPECT_TRUE(wav.compare(44, 375 * kSector, ReadAll(Path("a.raw"))) == 0);
  EXPECT_EQ(wav.substr(44 + 375 * kSector, 150 * kSector), std::string(150 * kSector, '\0'));
  EXPECT_TRUE(wav.compare(44 + 525 * kSector, 375 * kSector, ReadAll(Path("b.raw"))) == 0);
  EXPECT_TRUE(wav.compare(44 + 900 * kSector, 375 * kSector, ReadAll(Path("c.raw"))) == 0);
  EXPECT_EQ(dialogs.copyEvents.front(), "show Copying Track # 1");
  EXPECT_NE(std::find(dialogs.copyEvents.begin(), dialogs.copyEvents.end(), "progress 100 %"),
            dialogs.copyEvents.end());
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// Objects on all tracks of a project, and its CD track markers.
std::pair<size_t, size_t> Placed(ProjektInfo* p) {
  size_t objects = 0, markers = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    objects += t->si_Objects.count;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) markers += IsCDTrackMarker(c);
  return {objects, markers};
}

TEST_F(CdReading, OnlyAStereoVipTakesTheTracksAndItsCopiesAreCounted) {
  TheSettings.HDDirectory = Path("") + "/";
  ProjektInfo* hd = ProjektBuilder("HD.HDP").Hd().Stereo().Folder(Path("") + "/").Make();
  ProjektInfo* mono = CreateNewVIP(0);
  ProjektInfo* stereo = CreateNewVIP(4, 2);
  ASSERT_TRUE(hd && mono && stereo);
  mono->pi_Name = "MONO.VIP";
  stereo->pi_Name = "STEREO.VIP";
  const struct {
    ProjektInfo* play;
    const char* offered;  // the default name
    const char* chosen;
    const char* written;  // a wave extension kept in the user's case, else ".WAV"
    std::pair<size_t, size_t> placed;  // objects and markers after the copy
  } rows[] = {
      {hd, "HD0.WAV", "p.wav", "p.wav", {0, 0}},
      {mono, "MONO0.WAV", "m.Wav", "m.Wav", {0, 0}},
      {stereo, "STEREO0.WAV", "s.wav", "s.wav", {1, 1}},
      {stereo, "STEREO1.WAV", "t", "t.WAV", {2, 2}},
      {stereo, "STEREO2.WAV", "u.raw", "u.WAV", {3, 3}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.chosen);
    CurrentProjekt = r.play;
    ui->fileRequests.clear();
    ui->AnswerFile(FileDialogResult{Path(r.chosen), 1});
    WithTrackList([](CTrackListRules& t) { t.CopySelectedTracks({1}); });
    ASSERT_EQ(ui->fileRequests.size(), 1u);
    EXPECT_EQ(fs::path(ui->fileRequests[0].initialPath).filename(), r.offered);
    // The track's 375 sectors as the wave's data (its markers may follow them).
    const std::string wav = ReadAll(Path(r.written));
    ASSERT_GE(wav.size(), 44 + 375 * kSector);
    EXPECT_EQ(wav.compare(36, 4, "data"), 0);
    EXPECT_EQ(static_cast<uint8_t>(wav[40]) | static_cast<uint8_t>(wav[41]) << 8 | static_cast<uint8_t>(wav[42]) << 16 |
                  static_cast<uint32_t>(static_cast<uint8_t>(wav[43])) << 24,
              375 * kSector);
    // One file: none beside it in another case.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(Path("")))
      files += strcasecmp(e.path().stem().c_str(), fs::path(r.chosen).stem().c_str()) == 0 &&
               strcasecmp(e.path().extension().c_str(), ".wav") == 0;
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(Placed(r.play), r.placed);
  }
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// Tracks copied to H.wav beside a closed HD project H (its project file,
// channel files and overviews): the project file and the overview the wave
// would take are asked about by name before the disc is read. Cancel leaves
// every file of H as it was and writes no wave; Overwrite lets the copy have
// those two names and leaves H's channel files alone.
TEST_F(CdReading, ACopyBesideAClosedHdProjectOfItsNameAsksBeforeReplacingItsFiles) {
  TheSettings.HDDirectory = Path("") + "/";
  std::map<std::string, std::string> project;
  for (const std::string ext : {"HDP", "S0", "S1", "H0", "H1"}) {
    project[Path("H." + ext)] = "H's " + ext;
    std::ofstream(Path("H." + ext), std::ios::binary) << "H's " + ext;
  }
  ui->AnswerFile(FileDialogResult{Path("H.wav"), 1});
  ui->Answer(UiAnswer::Button2);
  WithTrackList([](CTrackListRules& t) { t.CopySelectedTracks({1}); });
  ASSERT_EQ(BoxTexts().size(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_NE(BoxTexts()[0].find(Path("H.HDP")), std::string::npos) << BoxTexts()[0];
  for (const auto& [file, bytes] : project) EXPECT_EQ(ReadAll(file), bytes) << file;
  EXPECT_FALSE(fs::exists(Path("H.wav")));

  ui->shown.clear();
  ui->AnswerFile(FileDialogResult{Path("H.wav"), 1});
  ui->Answer(UiAnswer::Button1);
  ui->Answer(UiAnswer::Button1);
  WithTrackList([](CTrackListRules& t) { t.CopySelectedTracks({1}); });
  ASSERT_EQ(BoxTexts().size(), 2u) << ::testing::PrintToString(BoxTexts());
  EXPECT_NE(BoxTexts()[0].find(Path("H.HDP")), std::string::npos) << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[1].find(Path("H.H0")), std::string::npos) << BoxTexts()[1];
  EXPECT_EQ(ReadAll(Path("H.wav")).size(), 44 + 375 * kSector);
  for (const std::string ext : {"S0", "S1", "H1"}) EXPECT_EQ(ReadAll(Path("H." + ext)), project[Path("H." + ext)]);
}

// Tracks copied over an earlier copy of that name (its wave, project file
// and overview), killed before each of the copy's writes: the clean-up of
// the next start leaves no temporary beside it, and the wave under its name
// opens without a word, the earlier one or the new one.
TEST_F(CdReading, ACopyKilledAtAnyWriteLeavesNoTemporaryAfterTheNextStart) {
  TheSettings.HDDirectory = Path("") + "/";
  CurrentProjekt = CreateNewVIP(4, 2);
  Copy({1});
  ASSERT_TRUE(fs::exists(Path("copy.HDP")));
  DeleteAllProjekts();
  const auto filesIn = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(Path("")))
      if (e.is_regular_file()) files[e.path().filename().string()] = ReadAll(e.path().string());
    return files;
  };
  const std::map<std::string, std::string> before = filesIn();
  const auto copy = [&] {
    CurrentProjekt = CreateNewVIP(4, 2);
    Copy({0});
  };
  const int total = killtest::CountWriteSteps(copy);
  ASSERT_GT(total, 3);
  for (int step : killtest::SpreadSteps(total, 24)) {
    SCOPED_TRACE("killed before write " + std::to_string(step) + " of " + std::to_string(total));
    for (const auto& e : fs::directory_iterator(Path("")))
      if (e.is_regular_file() && !before.count(e.path().filename().string())) fs::remove(e.path());
    for (const auto& [name, bytes] : before) std::ofstream(Path(name), std::ios::binary) << bytes;
    ASSERT_TRUE(killtest::RunKilledAtStep(step, copy));
    ClearKilledWorkingFiles();
    for (const auto& [name, bytes] : filesIn())
      EXPECT_TRUE(before.count(name)) << "left over: " << name;
    ui->shown.clear();
    ProjektInfo* wave = OpenPhysProjektFile(Path("copy.wav"), 0, 0x20, 1);
    EXPECT_NE(wave, nullptr);
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    DeleteAllProjekts();
  }
}

TEST_F(CdReading, ExtractionErrorsAreReportedAndEndTheCopy) {
  const struct {
    int code, id;
  } rows[] = {{1, 270},  {2, 271},  {3, 272},   {6, 273},   {8, 274},   {11, 275},  {12, 276},
              {14, 277}, {15, 278}, {256, 279}, {257, 280}, {258, 281}, {259, 282}, {260, 283}};
  for (const auto& r : rows) {
    ui->shown.clear();
    CdReaderTestFaults().extractError = r.code;
    const std::string wav = ReadAll(Copy({0, 1}));
    EXPECT_EQ(ui->Ids(), std::vector<int>{r.id}) << r.code;
    EXPECT_EQ(wav.size(), 44u) << r.code;  // nothing copied
  }
  ui->shown.clear();
  CdReaderTestFaults().extractError = 99;
  Copy({0});
  EXPECT_TRUE(ui->Ids().empty());
  // A copy that cannot start says so, and nothing is copied.
  CdReaderTestFaults().extractError = kCdErrStart;
  EXPECT_EQ(ReadAll(Copy({0, 1})).size(), 44u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error starting data copy!"});
}

TEST_F(CdReading, TheWaveGoesOutInLargeBlocksAndAFullDiskEndsTheTrack) {
  FileInstrumentation watch;
  watch.recordWrites = true;
  SetFileInstrumentation(&watch);
  const std::string wav = ReadAll(Copy({0, 1, 2}));
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(wav.size(), 44 + (525 + 375 + 375) * kSector);
  // The header twice, the rest by megabytes and what is left at each
  // track's end: not one write per sector.
  const auto toWave = std::count_if(watch.writes.begin(), watch.writes.end(),
                                    [](const FileWriteEvent& w) { return w.path.find("copy") != std::string::npos; });
  EXPECT_LE(toWave, 8);
  EXPECT_GE(toWave, 3);

  // The disk fills in the second track, whose end is still held back: one
  // box names the wave, the system's reason and what is left under its name
  // (no drive error for it): nothing, or the wave that was there, whole.
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "over an older wave" : "a new wave");
    ui->shown.clear();
    fs::remove(Path("copy.wav"));
    if (old) std::ofstream(Path("copy.wav"), std::ios::binary) << "an older copy";
    watch = FileInstrumentation{};
    watch.failWritesAfterBytes = 44 + 600 * kSector;
    SetFileInstrumentation(&watch);
    Copy({0, 1, 2});
    SetFileInstrumentation(nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The file\n" + Path("copy.wav") +
                                                   "\ncould not be written: No space left on device.\n" +
                                                   (old ? "The file that was there before is kept as it was."
                                                        : "Nothing was written under that name.")});
    EXPECT_EQ(fs::exists(Path("copy.wav")), old);
    if (old) EXPECT_EQ(ReadAll(Path("copy.wav")), "an older copy");
  }
}

TEST_F(CdReading, CancelDataTracksAndTooLittleSpace) {
  // Cancel in the progress window ends the track with 283; the tracks copied
  // before it stay.
  dialogs.cancelCopyAfter = 3;
  std::string wav = ReadAll(Copy({0, 1}));
  EXPECT_EQ(ui->Ids(), std::vector<int>{283});
  EXPECT_LT(wav.size(), 44 + 525 * kSector);
  // Too little space: asked, and Cancel copies nothing.
  dialogs.cancelCopyAfter = 0;
  ui->shown.clear();
  fs::remove(Path("copy.wav"));
  SetFreeDiskBytesForTests(1000000);
  ui->Answer(UiAnswer::Button2);
  Copy({0});
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("is\n1.000.000 Bytes, but the project needs\n1.244.446 Bytes"), std::string::npos)
      << BoxTexts()[0];
  EXPECT_FALSE(fs::exists(Path("copy.wav")));
  SetFreeDiskBytesForTests(-1);
  // A data track (MODE1/2352) in the list: said, and nothing is copied.
  ui->shown.clear();
  {
    std::ofstream cue(Path("data.cue"));
    cue << "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
        << "  TRACK 02 AUDIO\n    INDEX 01 00:07:00\n";
  }
  fs::create_symlink(Image(1, "bin"), Path("data.bin"));  // libcdio finds the BIN by the CUE's name
  setenv("TESSAROVEN_CD_DISC", Path("data.cue").c_str(), 1);
  std::string summary;
  ui->AnswerFile(FileDialogResult{Path("copy.wav"), 1});
  WithTrackList([&](CTrackListRules& r) {
    r.UpdateSelectionSummary({0});
    summary = r.Summary();
    r.Play({0});
    r.CopySelectedTracks({0});
  });
  EXPECT_NE(summary.find("Tracks selected: 0"), std::string::npos) << summary;
  EXPECT_EQ(ui->Ids(), (std::vector<int>{255, 255}));
  EXPECT_EQ(ReadAll(Path("copy.wav")).size(), 44u);
}

// The image drive given a file it cannot read as a disc says why there is
// no CD: a TOC file, a CUE sheet without its BIN file, a file that is not there.
TEST_F(CdReading, AnImageItCannotReadIsNamedWithTheReason) {
  std::ofstream(Path("disc.toc")) << "CD_DA\n\nTRACK AUDIO\nFILE \"disc.bin\" 0\n";
  std::ofstream(Path("lonely.cue")) << "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  const std::string notCue = "\nis none (a TOC file is not read).";
  const struct {
    const char* file;
    std::string reason;
  } cases[] = {
      {"disc.toc", "The image drive reads a CUE sheet with its BIN file;\n" + Path("disc.toc") + notCue},
      {"lonely.cue", "The image drive reads a CUE sheet with its BIN file;\n" + Path("lonely.cue") + notCue},
      {"nowhere.cue", "The image drive's disc\n" + Path("nowhere.cue") + "\nis not there."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    setenv("TESSAROVEN_CD_DISC", Path(c.file).c_str(), 1);
    std::string status;
    size_t lines = 1;
    WithTrackList([&](CTrackListRules& r) {
      status = r.StatusText();
      lines = r.Lines().size();
    });
    EXPECT_EQ(status, "No CD inserted\n" + c.reason);
    EXPECT_EQ(lines, 0u);
  }
  // The disc the recorder wrote is read as before.
  unsetenv("TESSAROVEN_CD_DISC");
  std::string status;
  WithTrackList([&](CTrackListRules& r) { status = r.StatusText(); });
  EXPECT_EQ(status, "CD inserted");
}

TEST_F(CdReading, TheTimerSeesTheTrayOpenAndClose) {
  UseSimulatedClock(true);
  std::vector<std::string> seen;
  WithTrackList([&](CTrackListRules& r) {
    r.OpenTray();
    AdvanceSimulatedClockMs(499);
    seen.push_back(r.StatusText() + ":" + std::to_string(r.Lines().size()));
    AdvanceSimulatedClockMs(1);
    seen.push_back(r.StatusText() + ":" + std::to_string(r.Lines().size()));
    r.CloseTray();
    AdvanceSimulatedClockMs(500);
    seen.push_back(r.StatusText() + ":" + std::to_string(r.Lines().size()));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"CD inserted:3", "No CD inserted:0", "CD inserted:3"}));
  EXPECT_EQ(MsUntilNextDue(), -1);  // the timer went with the dialog
}

// A copy asks the drive for as many sectors at a time as the drive's
// configuration says.
TEST_F(CdReading, EachReadAsksTheDrivesSectorsPerRead) {
  for (int32_t perRead : {5, 40}) {
    SCOPED_TRACE(perRead);
    ui->AnswerFile(FileDialogResult{Path("copy.wav"), 1});
    dialogs.onDriveList = [perRead](CDriveListRules& r) {
      r.Table().GetInfo(0).sectorsPerRead = perRead;
      r.TrackList(0);
    };
    dialogs.onTrackList = [](CTrackListRules& r) { r.CopySelectedTracks({1}); };
    LoadAudioCDTracks();
    EXPECT_EQ(CdReaderLargestRead(), perRead);
    EXPECT_EQ(ReadAll(Path("copy.wav")).size(), 44 + 375 * kSector);
  }
}

TEST_F(CdReading, DriveListConfigurationAndSetupFiles) {
  CDriveListRules rules;
  EXPECT_EQ(rules.Lines(), std::vector<std::string>{"Image drive\t00\t00\t00\tGeneric SCSI-3 (MMC)"});
  // Sectors per read at least twice the sync sectors.
  const struct {
    int32_t perRead, sync;
    bool taken;
  } rows[] = {{10, 5, true}, {9, 5, false}};
  for (const auto& r : rows) {
    ui->shown.clear();
    CdDriveInfo d;
    DriveConfigValues v = CDriveListRules::ValuesOf(d);
    v.sectorsPerRead = r.perRead;
    v.syncSectors = r.sync;
    v.name = "Mine";
    rules.ApplyConfig(d, v);
    EXPECT_EQ(d.sectorsPerRead, r.taken ? r.perRead : 27);
    EXPECT_EQ(ui->Ids(), r.taken ? std::vector<int>{} : std::vector<int>{252});
  }
  // Add Drive with refused values appends the new drive as it was.
  DriveConfigValues bad;
  bad.sectorsPerRead = 4;
  bad.syncSectors = 3;
  dialogs.config = bad;
  rules.AddDrive();
  ASSERT_EQ(rules.Table().GetMaxDrives(), 2);
  EXPECT_EQ(rules.Table().GetInfo(1).name, "<New Drive>");
  EXPECT_EQ(rules.Table().GetInfo(1).sectorsPerRead, 27);
  EXPECT_EQ(rules.Table().GetInfo(1).syncSectors, 3);
  // Save and load round trip; bad files refused with 251, the table kept.
  rules.Table().GetInfo(1).copyMode = 2;
  rules.Table().GetInfo(1).type = 7;
  ui->AnswerFile(FileDialogResult{Path("drives"), 1});
  ui->fileRequests.clear();
  rules.SaveSetup();
  ASSERT_TRUE(fs::exists(Path("drives.cfg")));
  ASSERT_EQ(ui->fileRequests.size(), 1u);
  EXPECT_EQ(fs::path(ui->fileRequests[0].initialPath).filename(), "*.cfg");
  rules.Delete(0);
  rules.Delete(0);
  EXPECT_EQ(rules.Table().GetMaxDrives(), 0);
  rules.TrackList(-1);  // nothing with an empty table
  rules.Configure(-1);
  rules.Delete(-1);
  ui->AnswerFile(FileDialogResult{Path("drives.cfg"), 1});
  rules.LoadSetup();
  ASSERT_EQ(rules.Table().GetMaxDrives(), 2);
  EXPECT_EQ(rules.Table().GetInfo(1).copyMode, 2);
  EXPECT_EQ(rules.Table().GetInfo(1).type, 7);
  const struct {
    const char* text;
  } bad_files[] = {{"[Drives]\nCount=2\n[Drive0]\nName=x\nHostAdapter=0\nTarget=0\nLun=0\nType=0\nSectorsPerRead=27\n"
                    "SyncSectors=3\nCopyMode=0\n"},
                   {"[Drives]\nCount=x\n"},
                   {"not an ini file at all"},
                   {"[Drives]\nCount=1\n[Drive0]\nName=x\nHostAdapter=0\nTarget=0\nLun=0\nType=0\nSectorsPerRead=27\n"
                    "SyncSectors=3\nCopyMode=0\n[Drive1]\nName=y\n"}};
  for (const auto& b : bad_files) {
    ui->shown.clear();
    std::ofstream(Path("bad.cfg")) << b.text;
    ui->AnswerFile(FileDialogResult{Path("bad.cfg"), 1});
    rules.LoadSetup();
    EXPECT_EQ(ui->Ids(), std::vector<int>{251}) << b.text;
    EXPECT_EQ(rules.Table().GetMaxDrives(), 2);
  }
  // Values beyond the dialog's ranges are clamped.
  std::ofstream(Path("wide.cfg")) << "[Drives]\nCount=1\n[Drive0]\nName=a name longer than sixteen\nHostAdapter=9\n"
                                     "Target=-1\nLun=3\nType=40\nSectorsPerRead=5000\nSyncSectors=0\nCopyMode=7\n";
  ASSERT_TRUE(rules.Table().Read(Path("wide.cfg")));
  const CdDriveInfo& w = rules.Table().GetInfo(0);
  EXPECT_EQ(w.name, "a name longer th");
  EXPECT_EQ((std::vector<int32_t>{w.hostAdapter, w.target, w.lun, w.type, w.sectorsPerRead, w.syncSectors, w.copyMode}),
            (std::vector<int32_t>{7, 0, 3, 19, 999, 1, 2}));
}

TEST(CdSummary, BytesOfWholeSecondsAndTheirHundredTwentyEighth) {
  EXPECT_EQ(CdSummaryBytes(2 * 60 * 75), 21333375);
  EXPECT_EQ(CdSummaryBytes(74), 0);
  EXPECT_EQ(CdSummaryBytes(75), 176400 + 1378);
}

}  // namespace
