// The model's calls into the shell reach the document once the shell is installed.
#include "shell/model_services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/services/shell.h"
#include "shell/install.h"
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

}  // namespace
