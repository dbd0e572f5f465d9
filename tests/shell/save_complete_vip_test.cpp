// Save complete VIP without the editing area: folders compared however they
// are reached, the folder question, and a VIP of RAM projects gathered.
#include "shell/save_complete_vip.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/sys/sys.h"
#include "res/text.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace fs = std::filesystem;

namespace {

// Works in a folder of its own, named after the process id so that parallel runs do not collide.
// The dir member ends in a slash, the form the tests expect in pi_Directory.
class SaveCompleteVipTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
    dir = (fs::temp_directory_path() / ("tess_complete_" + std::to_string(getpid()))).string() + "/";
    fs::remove_all(dir);
    fs::create_directories(dir + "a/b");
    fs::create_directories(dir + "out");
  }
  void TearDown() override {
    // Repeated here so that a test that ends early does not leave its simulated disk space to the
    // next one.
    SetFreeDiskBytesForTests(-1);
    DeleteAllProjekts();
    CoreTest::TearDown();
    fs::remove_all(dir);
  }
  // Builds an unsaved VIP in dir with a single object on its first track, which makes source the
  // one project that has to be gathered with it. The object covers 100 samples, so source must be
  // at least that long.
  ProjektInfo* VipWith(ProjektInfo* source) {
    ProjektInfo* vip = ProjektBuilder("SET.VIP").Vip(0).Storage(0).Length(10).Folder(dir).Make();
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, 0));
    o->ple_EndSample = o->ple_EndPosition = 100;
    InsertObjectSorted(o, GetTrack(vip, 0));
    return vip;
  }
  std::string dir;
};

TEST_F(SaveCompleteVipTest, PathsCompareByTheFolderTheyReach) {
  // Gives a/b a second name, which a comparison of the path text alone could not match.
  fs::create_directory_symlink(dir + "a/b", dir + "link");
  struct Row {
    std::string a, b;
    int equal;
  };
  const std::vector<Row> rows = {
      {dir + "a/b", dir + "a/b/", 1},
      {dir + "a/b/", dir + "a/b", 1},
      {dir + "a/b/../b", dir + "a/b", 1},
      {dir + "link", dir + "a/b/", 1},
      {dir + "a", dir + "a/b", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a + " " + row.b);
    EXPECT_EQ(ComparePaths(row.a, row.b) == 0, row.equal == 1);
  }
  // The sign orders different folders, and this works although dir + "b" does not exist.
  EXPECT_EQ(ComparePaths(dir + "a", dir + "b"), -1);
  EXPECT_EQ(ComparePaths(dir + "b", dir + "a"), 1);
}

TEST_F(SaveCompleteVipTest, AMissingFolderIsCreatedWhenTheUserAgrees) {
  // This project has not been saved yet, so its file in the new folder can come only from the
  // gathering itself.
  ProjektInfo* ram = ProjektBuilder("TAKE.RAP").Length(500).Folder(dir).Make();
  ProjektInfo* vip = VipWith(ram);
  // Cancel at the question: nothing is made, nothing moves.
  ui->AnswerDirectory(dir + "new");
  ui->Answer(UiAnswer::Button2);
  EXPECT_EQ(SaveCompleteVIP(vip), 0);
  EXPECT_FALSE(fs::exists(dir + "new"));
  EXPECT_EQ(vip->pi_Directory, dir);

  ui->AnswerDirectory(dir + "new");
  ui->Answer(UiAnswer::Button1);
  EXPECT_EQ(SaveCompleteVIP(vip), 1);
  EXPECT_TRUE(fs::exists(dir + "new/SET.VIP"));
  EXPECT_TRUE(fs::exists(dir + "new/TAKE.RAP"));
  // The source now belongs to the new folder, and the stored name has gained the closing slash
  // that the chosen path lacked.
  EXPECT_EQ(ram->pi_Directory, dir + "new/");
  EXPECT_EQ(vip->pi_Changes, 0);

  // A path that is a file does nothing.
  std::ofstream(dir + "plain") << "x";
  ui->AnswerDirectory(dir + "plain");
  // Clears the earlier questions, since the refusal of a plain file has to be silent.
  ui->shown.clear();
  EXPECT_EQ(SaveCompleteVIP(vip), 0);
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(SaveCompleteVipTest, ARamProjectThatCannotGoThereKeepsItsFolderAndIsNamed) {
  ProjektInfo* ram = ProjektBuilder("TAKE.RAP").Length(500).Folder(dir).Make();
  ASSERT_EQ(SaveProjekt(ram), 1);
  ProjektInfo* vip = VipWith(ram);
  // A foreign file already holds the name the RAM project would need in the target folder.
  std::ofstream(dir + "out/TAKE.RAP") << "another project";
  // The result is 0 because one source stayed behind, yet the VIP itself is written there, so 0
  // does not mean that nothing was saved.
  EXPECT_EQ(SaveVIPToDirectory(vip, dir + "out"), 0);
  EXPECT_EQ(ram->pi_Directory, dir);
  EXPECT_TRUE(fs::exists(dir + "out/SET.VIP"));
  EXPECT_EQ(ui->CountText(dir + "TAKE.RAP"), 1);
  ASSERT_FALSE(ui->shown.empty());
  // The last message names the target folder first, then the project left behind by its full old
  // path on a line of its own.
  EXPECT_EQ(ui->shown.back().text, FillResText(61992, {dir + "out/"}) + "\n" + dir + "TAKE.RAP");
}

// The folder the RAM project already lies in, however it is named, is no
// other folder: the project is saved where it is, with its unsaved changes,
// and keeps its own folder's name.
TEST_F(SaveCompleteVipTest, ARamSourceInTheTargetFolderIsSavedInPlace) {
  fs::create_directory_symlink(dir, dir + "out/link");
  ProjektInfo* ram = ProjektBuilder("TAKE.RAP").Length(500).Folder(dir).Make();
  ASSERT_EQ(SaveProjekt(ram), 1);
  ProjektInfo* vip = VipWith(ram);
  // Three spellings of the same folder: without the closing slash, through the link, and by
  // climbing back up from a/b.
  for (const std::string& target : {dir.substr(0, dir.size() - 1), dir + "out/link", dir + "a/b/../../"}) {
    SCOPED_TRACE(target);
    // An unsaved change in each round gives the save something to clear; otherwise a count of 0
    // afterwards would prove nothing.
    ram->pi_Changes += 1;
    FileInstrumentation watch;
    watch.recordWrites = true;
    SetFileInstrumentation(&watch);
    EXPECT_EQ(SaveVIPToDirectory(vip, target), 1);
    // The instrumentation is held by pointer and watch lives for one round, so it must be detached
    // before the round ends.
    SetFileInstrumentation(nullptr);
    int written = 0;
    for (const FileWriteEvent& w : watch.writes)
      if (w.path.find("TAKE.RAP") != std::string::npos) {
        ++written;
        // Compared by the folder reached, because the write may have gone through any of the three
        // spellings.
        EXPECT_EQ(ComparePaths(fs::path(w.path).parent_path().string(), dir), 0) << w.path;
      }
    // Without a matching write the loop above would pass without having checked anything.
    EXPECT_GT(written, 0);
    EXPECT_EQ(ram->pi_Changes, 0);
    EXPECT_EQ(ram->pi_Directory, dir);
  }
}

TEST_F(SaveCompleteVipTest, CancelAtTheDiskSpaceQuestionChangesNothing) {
  ProjektInfo* ram = ProjektBuilder("TAKE.RAP").Length(500).Folder(dir).Make();
  ASSERT_EQ(SaveProjekt(ram), 1);
  ProjektInfo* vip = VipWith(ram);
  const int changes = vip->pi_Changes;
  SetFreeDiskBytesForTests(100);
  ui->Answer(UiAnswer::Button2);  // "Cancel"
  // The result is kept so that the simulated disk space can be lifted before the checks, one of
  // which can leave the test early.
  const int result = SaveVIPToDirectory(vip, dir + "out");
  SetFreeDiskBytesForTests(-1);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find(dir + "out/"), std::string::npos);  // the folder, not a drive letter
  EXPECT_EQ(ui->shown[0].captions, (std::vector<std::string>{"Continue", "Cancel"}));
  // Neither the VIP nor its source may be in the folder: the question has to come before the first
  // write.
  EXPECT_TRUE(fs::is_empty(dir + "out"));
  EXPECT_EQ(ram->pi_Directory, dir);
  EXPECT_EQ(vip->pi_Directory, dir);
  EXPECT_EQ(vip->pi_Changes, changes);

  // "Continue" goes on as if there were room.
  SetFreeDiskBytesForTests(100);
  ui->Answer(UiAnswer::Button1);
  EXPECT_EQ(SaveVIPToDirectory(vip, dir + "out"), 1);
  SetFreeDiskBytesForTests(-1);
  EXPECT_TRUE(fs::exists(dir + "out/TAKE.RAP"));
  EXPECT_TRUE(fs::exists(dir + "out/SET.VIP"));
}

}  // namespace
