// The model's calls into the shell reach the document once the shell is installed.
#include "shell/model_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/projfile/projfile.h"
#include "model/projfile/session.h"
#include "model/services/shell.h"
#include "shell/install.h"
#include "shell/recent_files.h"
#include "tests/model/projekt_fixture.h"

namespace {

using ShellForModelTest = ProjektTest;

TEST_F(ShellForModelTest, TheModelsWriteReachesTheDocumentsWriterOnlyOnceInstalled) {
  ProjektInfo* p = MakePhysical("DOC.RAP", 1, 100, MEM_RAM, TempDir());
  ASSERT_NE(p, nullptr);
  const std::string path = TempDir() + "DOC.RAP";
  p->pi_Changes = 3;
  EXPECT_EQ(WriteProjekt(p), 1);  // the default claims success and writes nothing
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(p->pi_Changes, 3);

  InstallShell();
  EXPECT_EQ(WriteProjekt(p, SaveAsForm::Alternate, VipFileGeneration::Version2), 1);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(p->pi_Changes, 0);
  // File > Save of a project without a file is the shell's Save As: its
  // dialog, cancelled here, saves nothing.
  p->pi_HasFile = 0;
  EXPECT_EQ(SaveOrSaveAs(p), 0);
}

// The list is the shell's, so a VIP that a session loads reaches it only
// through the model's call; the physical projects beside it stay off it.
TEST_F(ShellForModelTest, AVipASessionOpensJoinsTheRecentFileList) {
  InstallShell();
  ProjektInfo* vip = ProjektBuilder("SET.VIP").Vip(1).Tracks(2).Length(500).Folder(TempDir()).Make();
  ProjektInfo* ram = MakePhysical("TAKE.RAP", 1, 100, MEM_RAM, TempDir());
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(ram, nullptr);
  ASSERT_EQ(SaveProjektFile(vip, TempDir() + "SET.VIP", 1), 1);
  ASSERT_EQ(SaveProjektFile(ram, TempDir() + "TAKE.RAP", 1), 1);
  DeleteAllProjekts();
  const std::string session = TempDir() + "work.tev";
  std::ofstream(session) << FormatSessionLine(TempDir() + "TAKE.RAP", true, nullptr)
                         << FormatSessionLine(TempDir() + "SET.VIP", true, nullptr);
  ClearRecentFileList();
  ASSERT_EQ(ReadSession(session, 1, 0), 1);
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 1);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 1);
  EXPECT_EQ(RecentFileList(), std::vector<std::string>{TempDir() + "SET.VIP"});
}

}  // namespace
