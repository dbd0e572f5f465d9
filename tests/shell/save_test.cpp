// The document's save functions: a failed write changes nothing of the
// project, a wave-file project is written as a RIFF WAVE, and Copy as...
// leaves its source alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "model/base/list.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/projfile/projfile.h"
#include "model/projfile/session.h"
#include "platform/sys/service.h"
#include "res/strings.h"
#include "res/text.h"
#include "shell/document.h"
#include "shell/services/edit.h"
#include "shell/services/range_copy.h"
#include "shell/services/vip_projekts.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/other_user.h"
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

// Save As of an HD project: the copy's project file, as the editing area
// writes it with the channel files beside it.
struct CopyingEdit final : ShellEdit {
  int CopyProjektToFile(ProjektInfo* projekt, const std::string& path, int, int, int) override {
    return SaveProjektFile(projekt, path, 1);
  }
};
CopyingEdit g_edit;

class SaveTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
    Service<ShellVipProjekts>::Install(&g_vipProjekts);
    Service<ShellRangeCopy>::Install(&g_rangeCopy);
    Service<ShellEdit>::Install(&g_edit);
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

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A RAM project of mode 0444 is read-only like the other kinds: File > Save
// asks for a new name instead of replacing the protected file (which stays
// as it was), and the copy is the user's new, writable file.
TEST_F(SaveTest, AProtectedRamProjectIsSavedElsewhereAndItsFileStays) {
  ProjektInfo* made = Make("KEEP.RAP", PROJEKT_PHYSICAL);
  ASSERT_NE(made, nullptr);
  made->pi_HasFile = 1;
  ASSERT_EQ(SaveProjekt(made), 1);
  DeleteProjekt(made);
  const std::string path = dir.string() + "/KEEP.RAP";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string before = Bytes(path);
  ProjektInfo* p = OpenProjektByName(path, 0, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  p->pi_Changes = 1;

  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(SaveOrSaveAs(p), 0);
  EXPECT_EQ(ui->fileRequests.size(), 1u);
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(Mode(path), 0444u);

  Choose(dir.string() + "/COPY.RAP");
  EXPECT_EQ(SaveOrSaveAs(p), 1);
  EXPECT_EQ(p->pi_Name, "COPY.RAP");
  EXPECT_FALSE(p->pi_Flags & PIF_READONLY);
  EXPECT_FALSE(GetTrack(p, 0)->si_TrackFlags & TRK_READONLY);
  EXPECT_TRUE(fs::exists(dir / "COPY.RAP"));
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(Mode(path), 0444u);
}

// An HD project whose folder stopped taking new files after it was opened
// (as a real user whom the folder's mode 0555 stops): its close cannot write
// the project file, and instead of keeping the window for ever it asks. Save
// project writes a copy elsewhere (a cancelled name keeps the window), Don't
// save closes with the project file as it was, Cancel keeps the window.
TEST_F(SaveTest, AnHdProjectWhoseFileCannotBeWrittenAtCloseAsksAndCanAlwaysClose) {
  GIVE_TO_UNPRIVILEGED_USER(dir.string());
  RUN_AS_UNPRIVILEGED_USER([&] {
    const std::string folder = dir.string() + "/hd/";
    fs::create_directories(folder);
    ProjektInfo* p = ProjektBuilder("H.HDP").Hd().Bits(16).Length(1000).Folder(folder).Make();
    ASSERT_NE(p, nullptr);
    p->pi_HasFile = 1;
    ASSERT_EQ(SaveProjekt(p), 1);
    const std::string file = folder + "H.HDP";
    const std::string before = Bytes(file);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    p->pi_Changes = 1;
    const struct {
      const char* answer;
      UiAnswer button;
      std::optional<std::string> saveAs;
      CloseAnswer close;
    } rounds[] = {
        {"Cancel", UiAnswer::Button2, std::nullopt, CloseAnswer::RefusedByUser},
        {"Escape", UiAnswer::Escape, std::nullopt, CloseAnswer::RefusedByUser},
        {"Save project, its name cancelled", UiAnswer::Button1, std::nullopt, CloseAnswer::RefusedSaveFailed},
        {"Save project elsewhere", UiAnswer::Button1, dir.string() + "/ELSEWHERE.HDP", CloseAnswer::Close},
        {"Don't save", UiAnswer::Button3, std::nullopt, CloseAnswer::Close},
    };
    for (const auto& round : rounds) {
      SCOPED_TRACE(round.answer);
      ui->shown.clear();
      ui->Answer(UiAnswer::Button1);  // the writer's box: OK
      ui->Answer(round.button);
      if (round.saveAs) Choose(*round.saveAs);
      else if (round.button == UiAnswer::Button1) ui->AnswerFile(std::nullopt);
      EXPECT_EQ(CanCloseProjekt(p, nullptr), round.close);
      // The writer's reason, then the question that names the file.
      ASSERT_GE(ui->shown.size(), 2u);
      EXPECT_NE(ui->shown[0].text.find(std::strerror(EACCES)), std::string::npos) << ui->shown[0].text;
      EXPECT_EQ(ui->shown[1].kind, ScriptedUi::Shown::Question);
      EXPECT_EQ(ui->shown[1].text, FillResText(62443, {file}));
      if (round.saveAs) EXPECT_TRUE(fs::exists(*round.saveAs));
      EXPECT_EQ(Bytes(file), before);
    }
    ::chmod(folder.c_str(), 0755);
  });
}

}  // namespace
