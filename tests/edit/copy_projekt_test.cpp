// Save As of an HD project: a copy under the new name, the open project as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "edit/install.h"
#include "shell/document.h"
#include "shell/services/edit.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace fs = std::filesystem;

namespace {

class CopyProjektTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallEdit();
    InstallShell();
    // The process id keeps test runs at the same time out of each other's folder; a leftover
    // folder with the same id is removed first.
    dir = fs::temp_directory_path() / ("tess_copyprojekt_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The projects go first, while the core still exists and before the folder that holds their
    // channel files is removed.
    DeleteAllProjekts();
    CoreTest::TearDown();
    fs::remove_all(dir);
  }
  ProjektInfo* MakeHD(const std::string& name) {
    return ProjektBuilder(name).Hd().Tracks(2).Length(5000).Folder(dir.string() + "/").Make();
  }
  static void Fill(SampleInfo* t, int seed) {
    VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
    // Values stay between -10000 and 9999. The seed is the step from sample to sample, so tracks
    // filled with different seeds can be told apart.
    for (int32_t i = 0; i < t->si_Length; ++i) WriteSample(vp, static_cast<float>((i * seed) % 20000 - 10000));
    FreeVPointer(vp, "TEST", __LINE__);
  }
  static std::vector<float> Values(SampleInfo* t) {
    std::vector<float> out;
    VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int32_t i = 0; i < t->si_Length; ++i) out.push_back(ReadSample(vp));
    FreeVPointer(vp, "TEST", __LINE__);
    return out;
  }
  // Searches the open projects for the exact name and gives nullptr if none has it, which the
  // tests also use to show that no copy is open.
  ProjektInfo* Find(const std::string& name) {
    for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
      if (p->pi_Name == name) return p;
    return nullptr;
  }
  // Queues the answer of the next file dialog, so it has to be called before the command that
  // opens it.
  void Choose(const std::string& path) {
    FileDialogResult r;
    r.path = path;
    ui->AnswerFile(r);
  }
  fs::path dir;
};

TEST_F(CopyProjektTest, SaveAsWritesACopyAndLeavesTheOpenProjectAsItWas) {
  ProjektInfo* p = MakeHD("ORIG.HDP");
  ASSERT_NE(p, nullptr);
  Fill(GetTrack(p, 0), 7);
  Fill(GetTrack(p, 1), 13);
  const EntryDescriptor verse{100, 900, 0, 0, "Verse"};
  ASSERT_NE(NewRangeEntry(p, &verse), nullptr);
  const EntryDescriptor mark{2500, 2500, 0, 0, "Mark"};
  ASSERT_NE(NewCursorEntry(p, &mark), nullptr);
  p->pi_RangeInfo.ri_Left = 300;
  p->pi_RangeInfo.ri_Right = 400;
  // A count other than 0 shows whether the copy resets the open project's changes; the copy itself
  // must start with 0.
  p->pi_Changes = 2;
  // Read before the save, so the data of the open project, the copy and the reopened file can all
  // be held against the same values.
  const std::vector<float> left = Values(GetTrack(p, 0));
  const std::vector<float> right = Values(GetTrack(p, 1));

  Choose(dir.string() + "/COPY");
  ASSERT_EQ(SaveProjektAs(p, 0), 1);
  EXPECT_TRUE(ui->Ids().empty());
  // The open project keeps its name, folder, state and data.
  EXPECT_EQ(p->pi_Name, "ORIG.HDP");
  EXPECT_EQ(p->pi_Directory, dir.string() + "/");
  EXPECT_EQ(p->pi_HasFile, 0);
  EXPECT_EQ(p->pi_Changes, 2);
  EXPECT_EQ(Values(GetTrack(p, 0)), left);

  // The copy is open under the chosen name and its file holds everything.
  ProjektInfo* copy = Find("COPY.HDP");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pi_HasFile, 1);
  EXPECT_EQ(copy->pi_Changes, 0);
  EXPECT_EQ(copy->pi_RangeInfo.ri_Left, 300);
  // The copy is closed before its file is opened again, so the checks below see what was written
  // to disk and not the project in memory.
  DeleteProjekt(copy);
  ASSERT_TRUE(fs::exists(dir / "COPY.HDP"));
  ProjektInfo* back = OpenProjektByName((dir / "COPY.HDP").string(), 1, 1);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(TrackCount(back), 2);
  EXPECT_EQ(Values(GetTrack(back, 0)), left);
  EXPECT_EQ(Values(GetTrack(back, 1)), right);
  PlayListEntry* range = FindRangeByName(back, "Verse");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->ple_StartSample, 100);
  EXPECT_NE(FindCursorByName(back, "Mark"), nullptr);
}

TEST_F(CopyProjektTest, NeverOntoAnOpenProjectsFiles) {
  ProjektInfo* p = MakeHD("SELF.HDP");
  ProjektInfo* other = MakeHD("OTHER.HDP");
  ASSERT_TRUE(p && other);
  Fill(GetTrack(p, 0), 3);
  Fill(GetTrack(other, 0), 5);
  const std::vector<float> before = Values(GetTrack(other, 0));
  // Directly: the channel files of an open project are never the target.
  EXPECT_EQ(CopyProjektToFile(p, (dir / "OTHER.HDP").string(), 0, 1, 1), 0);
  EXPECT_EQ(CopyProjektToFile(p, (dir / "SELF.HDP").string(), 0, 1, 1), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61990, 61990}));
  EXPECT_EQ(Values(GetTrack(other, 0)), before);
  // Save As onto the project's own file is a Save in place.
  p->pi_Changes = 1;
  Choose((dir / "SELF.HDP").string());
  EXPECT_EQ(SaveProjektAs(p, 0), 1);
  EXPECT_EQ(p->pi_Changes, 0);
  EXPECT_TRUE(fs::exists(dir / "SELF.HDP"));
  // A save in place opens no copy, so the two projects made above are still the only ones.
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 2);
}

TEST_F(CopyProjektTest, ACopyThatCannotBeMadeIsAFailedSave) {
  ProjektInfo* p = MakeHD("ORIG.HDP");
  ASSERT_NE(p, nullptr);
  // The folder "missing" does not exist, and the save must fail without creating it.
  Choose(dir.string() + "/missing/COPY");
  EXPECT_EQ(SaveProjektAs(p, 0), 0);
  EXPECT_FALSE(ui->Ids().empty());
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 1);
  EXPECT_EQ(p->pi_Name, "ORIG.HDP");
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(CopyProjektTest, ACopyWhoseFileCannotBeWrittenLeavesNothingBehind) {
  ProjektInfo* p = MakeHD("ORIG.HDP");
  ASSERT_NE(p, nullptr);
  Fill(GetTrack(p, 0), 3);
  // The disk fills up while the copy's project file is written.
  FileInstrumentation full;
  // The very first write to a matching file fails. The suffix confines this to the project file,
  // so the copy's channel files can be written and have to be removed again after the failure.
  full.failWritesAfterBytes = 0;
  full.failPathSuffix = ".saving~";  // the copy's project file is the only one saved
  SetFileInstrumentation(&full);
  Choose(dir.string() + "/COPY");
  EXPECT_EQ(SaveProjektAs(p, 0), 0);
  // Detached before the checks, since the object is local to this test and must not stay in use
  // after it.
  SetFileInstrumentation(nullptr);
  EXPECT_FALSE(ui->Ids().empty());  // the writer said why
  EXPECT_EQ(Find("COPY.HDP"), nullptr);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 1);
  // Only the source's own files are left in the folder.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().rfind("COPY", 0), std::string::npos)
        << entry.path();
  EXPECT_EQ(p->pi_Name, "ORIG.HDP");
}

}  // namespace
