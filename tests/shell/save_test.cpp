// The document's save functions: a failed write changes nothing of the
// project, a wave-file project is written as a RIFF WAVE, and Copy as...
// leaves its source alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "model/base/list.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "platform/sys/service.h"
#include "res/strings.h"
#include "shell/document.h"
#include "shell/services/range_copy.h"
#include "shell/services/vip_projekts.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace fs = std::filesystem;

namespace {

// The companion projects a VIP made along with it, renamed after the VIP by
// the projects area; here: every physical project gets the VIP's new name.
std::vector<std::string> g_copiedRanges;

struct RenamingVipProjekts final : ShellVipProjekts {
  int RenameVIPProjekts(ProjektInfo* vip, const std::string& newPath) override {
    const std::string stem = fs::path(newPath).stem().string();
    int n = 0;
    for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
      p->pi_Name = stem + "_" + std::to_string(++n) + ".HDP";
    (void)vip;
    return 1;
  }
};
RenamingVipProjekts g_vipProjekts;

struct RecordingRangeCopy final : ShellRangeCopy {
  int CopyRangeToNewProjekt(ProjektInfo* projekt, const std::string& path) override {
    g_copiedRanges.push_back(projekt->pi_Name + " " + path);
    return 1;
  }
};
RecordingRangeCopy g_rangeCopy;

class SaveTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
    Service<ShellVipProjekts>::Install(&g_vipProjekts);
    Service<ShellRangeCopy>::Install(&g_rangeCopy);
    g_copiedRanges.clear();
    dir = fs::temp_directory_path() / ("tess_save_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
    fs::remove_all(dir);
  }
  ProjektInfo* Make(const std::string& name, int32_t kind, uint32_t flags = 0) {
    ProjektBuilder b(name);
    if (kind == PROJEKT_VIRTUAL) b.Vip(0).Storage(0).Length(10);
    ProjektInfo* p = b.Folder(dir.string() + "/").Make();
    if (p) p->pi_Flags |= flags;
    return p;
  }
  void Choose(const std::string& path) {
    FileDialogResult r;
    r.path = path;
    ui->AnswerFile(r);
  }
  fs::path dir;
};

TEST_F(SaveTest, AFailedVipWriteKeepsItsNameAndSaysWhichCompanionsWereRenamed) {
  ProjektInfo* take = Make("TAKE.HDP", PROJEKT_PHYSICAL);
  ProjektInfo* vip = Make("NEW.VIP", PROJEKT_VIRTUAL);
  ASSERT_TRUE(take && vip);
  Choose(dir.string() + "/missing/SONG");
  EXPECT_EQ(SaveProjektAs(vip, 0), 0);
  EXPECT_EQ(vip->pi_Name, "NEW.VIP");
  EXPECT_EQ(vip->pi_Directory, dir.string() + "/");
  EXPECT_EQ(vip->pi_HasFile, 0);
  // The writer said why; then the user learns which projects have new names.
  ASSERT_GE(ui->shown.size(), 2u);
  const std::string& text = ui->shown.back().text;
  EXPECT_EQ(text.rfind(std::string(ResText(61991)), 0), 0u) << text;
  EXPECT_NE(text.find(dir.string() + "/TAKE.HDP -> " + dir.string() + "/SONG_1.HDP"),
            std::string::npos)
      << text;
  EXPECT_EQ(take->pi_Name, "SONG_1.HDP");
}

TEST_F(SaveTest, AFailedWriteLeavesNameAndFileFlag) {
  ProjektInfo* p = Make("NEW.RAP", PROJEKT_PHYSICAL);
  ASSERT_NE(p, nullptr);
  p->pi_Changes = 4;
  Choose(dir.string() + "/missing/NAMED");
  EXPECT_EQ(SaveProjektAs(p, 0), 0);
  EXPECT_EQ(p->pi_Name, "NEW.RAP");
  EXPECT_EQ(p->pi_HasFile, 0);
  EXPECT_EQ(p->pi_Changes, 4);
  // A later Save still asks for a name.
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(SaveOrSaveAs(p), 0);
  EXPECT_EQ(ui->fileRequests.size(), 2u);
}

TEST_F(SaveTest, AProjectOnAWaveFileIsWrittenAsRiffWave) {
  ProjektInfo* p = Make("TAKE.WAV", PROJEKT_PHYSICAL, PIF_WAVEFILE);
  ASSERT_NE(p, nullptr);
  p->pi_Changes = 1;
  ASSERT_EQ(ShellWriteProjekt(p, SaveAsForm::Plain, VipFileGeneration::Current), 1);
  EXPECT_EQ(p->pi_Changes, 0);
  std::ifstream in(dir / "TAKE.WAV", std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  EXPECT_EQ(std::string(head, 4), "RIFF");
  EXPECT_EQ(std::string(head + 8, 4), "WAVE");
  EXPECT_GT(fs::file_size(dir / "TAKE.WAV"), 2000u);  // 1000 16-bit values and the header
  EXPECT_FALSE(fs::exists(dir / "TAKE.RAP"));
}

// The project Copy as... copies from keeps its has-file flag: a later Save of
// a project made from scratch still asks for its name.
TEST_F(SaveTest, CopyAsLeavesTheSourceWithoutAFile) {
  TheSettings.AltRamDirectory = dir.string() + "/alt/";
  ProjektInfo* p = Make("NEW.RAP", PROJEKT_PHYSICAL);
  ProjektInfo* vip = Make("NEW.VIP", PROJEKT_VIRTUAL);
  ASSERT_TRUE(p && vip);
  p->pi_RangeInfo.ri_Left = 10;
  p->pi_RangeInfo.ri_Right = 500;
  Choose(dir.string() + "/PART.RAP");
  EXPECT_EQ(CopyRangeAs(p), 1);
  EXPECT_EQ(g_copiedRanges, std::vector<std::string>{"NEW.RAP " + dir.string() + "/PART.RAP"});
  ASSERT_EQ(ui->fileRequests.size(), 1u);
  EXPECT_EQ(ui->fileRequests[0].initialPath.rfind(dir.string() + "/alt", 0), 0u)
      << ui->fileRequests[0].initialPath;
  EXPECT_EQ(p->pi_HasFile, 0);
  vip->pi_RangeInfo.ri_Right = 5;
  Choose(dir.string() + "/PART.VIP");
  EXPECT_EQ(CopyRangeAs(vip), 1);
  EXPECT_EQ(vip->pi_HasFile, 0);
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(SaveOrSaveAs(p), 0);
  EXPECT_EQ(ui->fileRequests.size(), 3u);
}

// A writer whose area is not there never looks like a successful save: the
// user is told and no file appears.
TEST_F(SaveTest, WithoutTheirAreaTheCopyWritersWriteNothingAndSaySo) {
  service::ResetAll();
  NewProjekt r{};
  r.np_Length = 1000;
  r.np_Bits = 16;
  r.np_Mode = MEM_HD;
  r.np_Tracks = 1;
  r.np_Name = "ORIG.HDP";
  r.np_Directory = dir.string() + "/";
  r.np_Kind = PROJEKT_PHYSICAL;
  r.np_Show = 1;
  r.np_Rate = 44100;
  ProjektInfo* hd = MakeProjekt(&r);
  ProjektInfo* ram = Make("NEW.RAP", PROJEKT_PHYSICAL);
  ASSERT_TRUE(hd && ram);
  ram->pi_RangeInfo.ri_Right = 500;
  const struct {
    const char* what;
    std::function<int()> save;
    const char* target;
  } cases[] = {
      {"Save As of an HD project", [&] { return SaveProjektAs(hd, 0); }, "COPY.HDP"},
      {"Copy As of a range", [&] { return CopyRangeAs(ram); }, "PART.RAP"},
  };
  for (const auto& c : cases) {
    ui->shown.clear();
    Choose((dir / c.target).string());
    EXPECT_EQ(c.save(), 0) << c.what;
    EXPECT_FALSE(fs::exists(dir / c.target)) << c.what;
    ASSERT_EQ(ui->shown.size(), 1u) << c.what;
    EXPECT_EQ(ui->shown[0].text.rfind("Cannot write the file", 0), 0u) << ui->shown[0].text;
  }
}

}  // namespace
