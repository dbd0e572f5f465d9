// What the model's calls into later areas do while no area is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/services/shell.h"
#include "model/services/video.h"
#include "platform/sys/service.h"
#include "tests/model/projfile_support.h"

namespace {

using DefaultsTest = ProjfileTest;

TEST_F(DefaultsTest, ClosingTheVideoClearsOnlyItsOpenFlag) {
  ProjektInfo* p = MakePhysical("V.RAP", 1, 100);
  p->pi_VideoFlags = 0x1 | 0x4 | 0x8;
  service::ClearDefaultsReached();
  CloseVideoDevice(p);
  EXPECT_EQ(p->pi_VideoFlags, 0x1u | 0x8u);
  EXPECT_EQ(service::DefaultsReached(), std::vector<std::string>{"video.CloseVideoDevice"});
}

// Without the shell's Save As dialog File > Save writes only a project that
// has its file, with the project file's writer.
TEST_F(DefaultsTest, SaveWritesAProjectThatHasAFileAndRefusesOneWithout) {
  const struct {
    const char* name;
    bool vip, hasFile;
    int result;
  } rows[] = {
      {"HASFILE.RAP", false, true, 1},
      {"NOFILE.RAP", false, false, 0},
      {"HASFILE.VIP", true, true, 1},
      {"NOFILE.VIP", true, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ProjektInfo* p = row.vip ? MakeVip(1, row.name) : MakePhysical(row.name, 1, 100, MEM_RAM, TempDir());
    ASSERT_NE(p, nullptr);
    p->pi_HasFile = row.hasFile ? 1 : 0;
    EXPECT_EQ(SaveOrSaveAs(p), row.result);
    EXPECT_EQ(std::filesystem::exists(PathOf(p)), row.result == 1);
  }
}

}  // namespace
