// Renaming, splitting, joining, mono and stereo of physical projects, on real
// files in a temporary folder: what each leaves on disk, what a reopened
// project holds, and that a refusal or failure changes no name and no sample.
#include <filesystem>

#include "model/project/rename.h"
#include "model/projfile/projekt_ops.h"
#include "model/projfile/session.h"
#include "tests/support/overview_values.h"
#include "model/services/shell.h"
#include "tests/model/projfile_support.h"
#include "tests/model/soundproject_tools.h"

namespace {

namespace fs = std::filesystem;
using soundfile_test::FillTrack;
using soundfile_test::TrackValues;

// Writes project files as the document would.
struct SavingShell final : ModelShell {
  // Both ways of saving end in SaveProjekt without a dialog; the form and the generation asked for
  // are ignored.
  int WriteProjekt(ProjektInfo* p, SaveAsForm, VipFileGeneration) override { return SaveProjekt(p); }
  int SaveOrSaveAs(ProjektInfo* p) override { return SaveProjekt(p); }
  void SetUnitOfMeasurement(ProjektInfo*, int) override {}
  void AddRecentFile(const std::string&) override {}
};

class ProjektOps : public ProjfileTest {
 protected:
  // The operations reach the shell through the service, so it has to be installed before a test
  // calls them.
  void SetUp() override {
    ProjfileTest::SetUp();
    Service<ModelShell>::Install(&shell);
  }
  void TearDown() override {
    // A test that stops at an ASSERT may leave its local instrumentation installed, so this clears
    // it first. The shell is taken out while the member it points to still exists.
    SetFileInstrumentation(nullptr);
    Service<ModelShell>::Install(nullptr);
    ProjfileTest::TearDown();
  }

  // An HD project of the given tracks, each filled with its own signal, saved.
  ProjektInfo* MakeHd(const std::string& name, int tracks, int32_t length = 3000, uint32_t extra = 0,
                      int bits = 16) {
    // The values of every track are appended to signal, across all calls in a test: a second
    // project of two tracks has its values at 2 and 3. The save is checked with EXPECT because a
    // fatal assertion cannot stand in a function that returns a value.
    ProjektInfo* p = ProjektBuilder(name).Tracks(tracks).Length(length).Storage(MEM_HD | extra).Bits(bits)
                         .Folder(TempDir()).Make();
    if (!p) return nullptr;
    for (int i = 0; i < tracks; i++) signal.push_back(FillTrack(GetTrack(p, i), 300.0 + 170 * i, i));
    EXPECT_EQ(SaveProjekt(p), 1);
    return p;
  }

  // Sorted because a directory is listed in no fixed order and the tests compare whole lists.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(TempDir())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The bytes of every file in the folder by name (a project file only by
  // name: each save stamps it with the time; an overview file without the
  // stamp each save writes behind its values, which names its track file's
  // dates).
  std::map<std::string, std::vector<uint8_t>> Contents() {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const std::string& n : Names()) {
      std::vector<uint8_t> bytes = n.ends_with(".HDP") ? std::vector<uint8_t>{} : Bytes(TempDir() + n);
      // A project file's name contains .H too, so its empty list takes the same way as an
      // overview.
      out[n] = n.find(".H") != std::string::npos ? overview_values::WithoutStamp(std::move(bytes)) : bytes;
    }
    return out;
  }

  ProjektInfo* Reopen(const std::string& name) { return OpenProjektByName(TempDir() + name, 0, 1); }

  SavingShell shell;
  // Expected samples of the tracks in the order MakeHd filled them. Tests that start over with an
  // empty folder have to clear it, or index 0 would belong to the earlier project.
  std::vector<std::vector<int32_t>> signal;
};

TEST_F(ProjektOps, RenameMovesEveryFileAndTheProjectReopensUnderTheNewName) {
  struct Row {
    uint32_t extra;
    std::vector<std::string> after;
  };
  // Plain tracks end in S and their number, wave tracks in WA and their number. The full list also
  // shows that no OLD file remains and that the note in the ASC file moved along.
  const std::vector<Row> rows = {
      {0, {"NEW.ASC", "NEW.H0", "NEW.H1", "NEW.HDP", "NEW.S0", "NEW.S1"}},
      {MEM_WAVE, {"NEW.ASC", "NEW.H0", "NEW.H1", "NEW.HDP", "NEW.WA0", "NEW.WA1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extra);
    ProjektInfo* p = MakeHd("OLD.HDP", 2, 3000, row.extra);
    ASSERT_NE(p, nullptr);
    WriteBytes(TempDir() + "OLD.ASC", {'n', 'o', 't', 'e'});
    ASSERT_EQ(RenameProjektAs(p, TempDir() + "NEW.HDP"), 1);
    EXPECT_EQ(p->pi_Name, "NEW.HDP");
    EXPECT_EQ(Names(), row.after);
    CloseAll();
    ProjektInfo* back = Reopen("NEW.HDP");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(TrackCount(back), 2);
    EXPECT_EQ(TrackValues(GetTrack(back, 0)), signal[0]);
    EXPECT_EQ(TrackValues(GetTrack(back, 1)), signal[1]);
    CloseAll();
    fs::remove_all(TempDir());
    fs::create_directories(TempDir());
    signal.clear();
  }
}

TEST_F(ProjektOps, ARenameThatCannotCompleteLeavesEveryNameAndByte) {
  // Cancel at a clash, a failure at the third rename (the first overview),
  // and one at the project file after all tracks moved.
  for (int failAt : {0, 3, 5}) {
    SCOPED_TRACE(failAt);
    ProjektInfo* p = MakeHd("OLD.HDP", 2);
    ASSERT_NE(p, nullptr);
    // The clash sits at the last overview, so files before it in the order must not have been left
    // under the new name.
    if (failAt == 0) WriteBytes(TempDir() + "NEW.H1", {1, 2, 3});
    // Taken after the foreign NEW.H1 is placed, so that file has to keep its three bytes as well.
    const auto before = Contents();
    FileInstrumentation fail;
    fail.failRenameNumber = failAt;
    // The files go in the order S0, S1, H0, H1, HDP. A failure at 3 means two renames to take
    // back, a failure at 5 means four.
    SetFileInstrumentation(&fail);
    ui->shown.clear();
    EXPECT_EQ(RenameProjektFiles(p, "NEW.HDP"), 0);
    SetFileInstrumentation(nullptr);
    EXPECT_EQ(p->pi_Name, "OLD.HDP");
    if (failAt == 0) {
      ASSERT_EQ(ui->shown.size(), 1u);
      // Compares only the beginning of the text, because the folder named after it changes from
      // run to run.
      EXPECT_EQ(ui->shown[0].text.rfind("Error while renaming HDP. Cannot rename:\nOLD.H1 in", 0), 0u);
      EXPECT_EQ(ui->shown[0].captions, (std::vector<std::string>{"Overwrite", "Cancel"}));
    }
    EXPECT_EQ(Contents(), before);
    // Reads through the project that stayed open, which must again be using the file under its old
    // name.
    EXPECT_EQ(TrackValues(GetTrack(p, 1)), signal[1]);
    CloseAll();
    fs::remove_all(TempDir());
    fs::create_directories(TempDir());
    signal.clear();
  }
}

TEST_F(ProjektOps, OverwriteAtAClashReplacesTheOtherFiles) {
  ProjektInfo* p = MakeHd("OLD.HDP", 1);
  ASSERT_NE(p, nullptr);
  WriteBytes(TempDir() + "NEW.S0", {1, 2, 3});
  // The first button is Overwrite. The samples checked below show that NEW.S0 is now the track and
  // not the three foreign bytes.
  ui->Answer(UiAnswer::Button1);
  ASSERT_EQ(RenameProjektFiles(p, "NEW.HDP"), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"NEW.H0", "NEW.HDP", "NEW.S0"}));
  EXPECT_EQ(TrackValues(GetTrack(p, 0)), signal[0]);
}

TEST_F(ProjektOps, UnlinkSplitsIntoTwoProjectsThatLinkBackBitForBit) {
  ProjektInfo* p = MakeHd("ABCDEFGHI.HDP", 2);
  ASSERT_NE(p, nullptr);
  AddRange(p, 100, 900, "verse");
  ASSERT_EQ(UnlinkProjekt(p), 1);
  // The stem is cut to seven characters before the digit, so ABCDEFGHI becomes ABCDEFG1 and
  // ABCDEFG2, eight characters each. A short stem such as WAVY just gets the digit.
  EXPECT_EQ(p->pi_Name, "ABCDEFG1.HDP");
  EXPECT_EQ(Names(), (std::vector<std::string>{"ABCDEFG1.H0", "ABCDEFG1.HDP", "ABCDEFG1.S0", "ABCDEFG2.H0",
                                                "ABCDEFG2.HDP", "ABCDEFG2.S0"}));
  CloseAll();
  ProjektInfo* one = Reopen("ABCDEFG1.HDP");
  ProjektInfo* two = Reopen("ABCDEFG2.HDP");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(TrackCount(one), 1);
  ASSERT_EQ(TrackCount(two), 1);
  EXPECT_EQ(TrackValues(GetTrack(one, 0)), signal[0]);
  EXPECT_EQ(TrackValues(GetTrack(two, 0)), signal[1]);
  // Both halves keep the range, not only the one that was the original project.
  EXPECT_NE(FindRangeByName(two, "verse"), nullptr);

  // Confirms the question LinkProjekts asks first. The second project's S0 and H0 then become S1
  // and H1 of the first, and its project file disappears.
  ui->Answer(UiAnswer::Button1);
  ASSERT_EQ(LinkProjekts(one, two), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ABCDEFG1.H0", "ABCDEFG1.H1", "ABCDEFG1.HDP", "ABCDEFG1.S0",
                                                "ABCDEFG1.S1"}));
  CloseAll();
  ProjektInfo* linked = Reopen("ABCDEFG1.HDP");
  ASSERT_NE(linked, nullptr);
  ASSERT_EQ(TrackCount(linked), 2);
  EXPECT_EQ(TrackValues(GetTrack(linked, 0)), signal[0]);
  EXPECT_EQ(TrackValues(GetTrack(linked, 1)), signal[1]);
}

TEST_F(ProjektOps, AWaveFormatProjectSplitsIntoTwoWaveFiles) {
  ProjektInfo* p = MakeHd("WAVY.HDP", 2, 3000, MEM_WAVE);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(UnlinkProjekt(p), 1);
  // Two numbered wave tracks, WA0 and WA1, become ordinary WAV files, as each project now has a
  // single track.
  EXPECT_EQ(Names(), (std::vector<std::string>{"WAVY1.H0", "WAVY1.HDP", "WAVY1.WAV", "WAVY2.H0", "WAVY2.HDP",
                                                "WAVY2.WAV"}));
  CloseAll();
  for (int i : {0, 1}) {
    ProjektInfo* back = Reopen(i == 0 ? "WAVY1.HDP" : "WAVY2.HDP");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(TrackValues(GetTrack(back, 0)), signal[static_cast<size_t>(i)]);
  }
}

TEST_F(ProjektOps, UnlinkRefusesOtherTrackCountsAndProjectsAVipUses) {
  ProjektInfo* four = MakeHd("FOUR.HDP", 4);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(UnlinkProjekt(four), 0);
  ProjektInfo* used = MakeHd("USED.HDP", 2);
  ProjektInfo* vip = MakeVip(2);
  AddObject(vip, 0, used, 0, 0, 100, 0);
  EXPECT_EQ(UnlinkProjekt(used), 0);
  // The order tells the reasons apart: 61239 for the four tracks, 61334 for the project that a VIP
  // plays.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61239, 61334}));
  EXPECT_EQ(TrackCount(four), 4);
  EXPECT_EQ(TrackCount(used), 2);
  EXPECT_EQ(used->pi_Name, "USED.HDP");
}

TEST_F(ProjektOps, UnlinkThroughAVipPointsItsObjectsAtTheNewProject) {
  ProjektInfo* p = MakeHd("TAKE.HDP", 2);
  ProjektInfo* vip = MakeVip(2);
  PlayListEntry* left = AddObject(vip, 0, p, 0, 0, 100, 0);
  PlayListEntry* right = AddObject(vip, 1, p, 1, 0, 100, 0);
  // Only the left object is selected, yet the right one has to follow to the new project as well.
  left->ple_Flags |= PLE_SELECTED;
  left->ple_Group = right->ple_Group = 3;
  SampleInfo* moved = GetTrack(p, 1);
  UnlinkVIPProjekts(vip);
  EXPECT_EQ(TrackCount(p), 1);
  EXPECT_EQ(left->ple_Projekt, p);
  ASSERT_NE(right->ple_Projekt, p);
  EXPECT_EQ(right->ple_Projekt->pi_Name, "TAKE2.HDP");
  // The track itself changes projects: the object keeps pointing at the same SampleInfo as before
  // the split.
  EXPECT_EQ(right->ple_Sample, moved);
  EXPECT_EQ(left->ple_Group, 0);
  EXPECT_EQ(left->ple_Flags & PLE_SELECTED, 0u);
}

TEST_F(ProjektOps, LinkRefusesEachMismatch) {
  ProjektInfo* a = MakeHd("A.HDP", 1);
  ProjektInfo* b8 = MakeHd("B8.HDP", 1, 3000, 0, 8);
  ProjektInfo* two = MakeHd("TWO.HDP", 2);
  ProjektInfo* ram = MakePhysical("R.RAP", 1, 3000, MEM_RAM, TempDir());
  ProjektInfo* slow = ProjektBuilder("SLOW.HDP").Hd().Length(3000).Rate(22050).Folder(TempDir()).Make();
  ProjektInfo* vip = MakeVip(2);
  struct Row {
    ProjektInfo* other;
    int id;  // 0: a text without id
  };
  // Each partner differs from A in one way: itself, a VIP, two tracks, RAM storage, 8 bits, and
  // another rate, which has a message without an id.
  const std::vector<Row> rows = {{a, 61287}, {vip, 61288}, {two, 61239}, {ram, 61289}, {b8, 61290}, {slow, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.other->pi_Name);
    ui->shown.clear();
    ui->Answer(UiAnswer::Button1);
    EXPECT_EQ(LinkProjekts(a, row.other), 0);
    // The first message is the question, confirmed with the first button; the second is the
    // refusal.
    ASSERT_EQ(ui->shown.size(), 2u);
    EXPECT_EQ(ui->shown[1].id, row.id);
    EXPECT_EQ(TrackCount(a), 1);
  }
  // The list was last cleared at the start of the final row, so it still holds the refusal for
  // SLOW.HDP.
  EXPECT_EQ(ui->shown[1].text, "Only projects with the same sample rate can be linked");
  // Cancel at the question links nothing.
  ui->Answer(UiAnswer::Button2);
  ProjektInfo* c = MakeHd("C.HDP", 1);
  EXPECT_EQ(LinkProjekts(a, c), 0);
  EXPECT_EQ(TrackCount(a), 1);
}

TEST_F(ProjektOps, MonoAveragesTheTracksAndRemovesTheSecondOnlyWhenDone) {
  ProjektInfo* p = MakeHd("DUO.HDP", 2, 70000);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ProjektMono(p), 1);
  ASSERT_EQ(TrackCount(p), 1);
  const std::vector<int32_t> mono = TrackValues(GetTrack(p, 0));
  ASSERT_EQ(mono.size(), signal[0].size());
  for (size_t i = 0; i < mono.size(); i++) {
    const double exact = 0.5 * signal[0][i] + 0.5 * signal[1][i];
    // One step of tolerance leaves the rounding open: 3 and 4 average to 3.5, and either neighbour
    // passes.
    ASSERT_LE(std::abs(mono[i] - exact), 1.0) << i;
  }
  ASSERT_EQ(SaveProjekt(p), 1);
  // The file names are checked after the save, when nothing of the second track may be left in the
  // folder.
  EXPECT_EQ(Names(), (std::vector<std::string>{"DUO.H0", "DUO.HDP", "DUO.S0"}));

  // Escape stops it with both tracks kept.
  ProjektInfo* q = MakeHd("ESC.HDP", 2, 70000);
  ui->AnswerKeys({VK_ESCAPE});
  EXPECT_EQ(ProjektMono(q), 0);
  EXPECT_EQ(TrackCount(q), 2);
  // DUO filled signal 0 and 1, so the second track of ESC is at 3.
  EXPECT_EQ(TrackValues(GetTrack(q, 1)), signal[3]);

  // Float samples are refused before anything changes.
  ProjektInfo* f = MakePhysical("F.RAP", 2, 100, MEM_RAM, TempDir());
  f->pi_Bits = 32;
  // The project is only labelled as float; its samples were made with 2 bytes each. The refusal
  // has to come from these fields before any sample is read.
  GetTrack(f, 0)->si_BytesPerSample = GetTrack(f, 1)->si_BytesPerSample = 4;
  ui->shown.clear();
  EXPECT_EQ(ProjektMono(f), 0);
  EXPECT_EQ(TrackCount(f), 2);
  EXPECT_EQ(ui->CountText("8-bit and 16-bit"), 1);
  // Put back so that closing the project works with the sample size its memory was made for.
  GetTrack(f, 0)->si_BytesPerSample = GetTrack(f, 1)->si_BytesPerSample = 2;
}

TEST_F(ProjektOps, StereoCopiesTheTrackAndReopens) {
  ProjektInfo* p = MakeHd("SOLO.HDP", 1);
  ASSERT_EQ(ProjektStereo(p), 1);
  ASSERT_EQ(TrackCount(p), 2);
  // The new track is compared before the save, and after the reopen once more from the files.
  EXPECT_EQ(TrackValues(GetTrack(p, 1)), signal[0]);
  ASSERT_EQ(SaveProjekt(p), 1);
  CloseAll();
  ProjektInfo* back = Reopen("SOLO.HDP");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(TrackCount(back), 2);
  EXPECT_EQ(TrackValues(GetTrack(back, 0)), signal[0]);
  EXPECT_EQ(TrackValues(GetTrack(back, 1)), signal[0]);
}

TEST_F(ProjektOps, ANewVipsRecordedProjectsTakeItsNameAndOthersKeepTheirs) {
  ProjektInfo* vip = MakeVip(2, "NEW.VIP");
  ProjektInfo* take = MakeHd("NEW01M.HDP", 1);
  ProjektInfo* other = MakeHd("NEWS.HDP", 1);  // named alike, but the VIP does not use it
  AddObject(vip, 0, take, 0, 0, 100, 0);
  ASSERT_EQ(RenameVIPProjekts(vip, TempDir() + "SONG.VIP"), 1);
  // Only the part equal to the VIP's stem is exchanged: NEW01M becomes SONG01M. NEWS begins the
  // same way but stays, because no object of the VIP plays it.
  EXPECT_EQ(take->pi_Name, "SONG01M.HDP");
  EXPECT_EQ(other->pi_Name, "NEWS.HDP");
  EXPECT_TRUE(fs::exists(TempDir() + "SONG01M.S0"));
  EXPECT_TRUE(fs::exists(TempDir() + "SONG01M.HDP"));
  // The second track's file text has to follow the new VIP name too; the track number passed here
  // counts from 1.
  EXPECT_EQ(GetTrack(vip, 1)->si_FileText, MakeTrackFileName(TempDir() + "SONG.VIP", 2, GetTrack(vip, 1)->si_Flags, 0));

  // A saved VIP renames nothing.
  vip->pi_Name = "SONG.VIP";
  ASSERT_EQ(RenameVIPProjekts(vip, TempDir() + "OTHER.VIP"), 1);
  // The call still reports success when it has nothing to rename.
  EXPECT_EQ(take->pi_Name, "SONG01M.HDP");
}

}  // namespace
