/*
 * Checks that declip settings survive a trip through their setup file and that loading replaces
 * unusable values. The fixture gives the tests a temporary folder; text gets there through
 * SaveDeclipSetup or Write, and what LoadDeclipSetup returns is compared by Same.
 */
#include "spectral/declip_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/core_fixture.h"

namespace {

using spectral::DeclipSettings;

class DeclipSetupTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("tess-dcl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    CoreTest::TearDown();
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // The temporary stream closes at the end of its statement, so the text is written out before the
  // path is returned.
  std::string Write(const char* name, const std::string& text) const {
    std::ofstream(Path(name)) << text;
    return Path(name);
  }
  std::filesystem::path dir_;
};

// levelDB is compared exactly. Six decimals suffice for the values used: -0.1f is saved as
// -0.100000 and reads back as the same float.
bool Same(const DeclipSettings& a, const DeclipSettings& b) {
  return a.minClipped == b.minClipped && a.levelDB == b.levelDB && a.steady == b.steady && a.flags == b.flags;
}

TEST_F(DeclipSetupTest, SettingsComeBackAsTheyWereSaved) {
  const std::string path = Path("mine.dcl");
  for (const DeclipSettings& s : {DeclipSettings{}, DeclipSettings{30, -99.5f, 18, 0}, DeclipSettings{0, 12.25f, 1, 1},
                                  DeclipSettings{7, -0.1f, 9, 1}}) {
    ASSERT_EQ(spectral::SaveDeclipSetup(path, s), 1);
    EXPECT_TRUE(Same(spectral::LoadDeclipSetup(path), s));
  }
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Declipping]"), std::string::npos);
  EXPECT_NE(text.find("dB=-0.100000"), std::string::npos);
  EXPECT_NE(text.find("Smooth=9"), std::string::npos);
}

TEST_F(DeclipSetupTest, AFileIsHeldAsTheDialogHoldsAValue) {
  struct Row {
    const char* text;
    DeclipSettings want;
  };
  // For Samples, out of range differs from unreadable: 31 or -1 gives 2, but x or a missing key
  // the default 3. Of Flags only the lowest bit is kept: 6 gives 0, 3 gives 1.
  const Row rows[] = {
      {"", {3, -0.1f, 1, 1}},  // missing keys: the defaults
      {"[Declipping]\nSamples=31\ndB=100.5\nSmooth=19\nFlags=6\n", {2, -0.1f, 1, 0}},
      {"[Declipping]\nSamples=-1\ndB=-1e300\nSmooth=0\nFlags=-1\n", {2, -0.1f, 1, 1}},
      {"[Declipping]\nSamples=0\ndB=-100\nSmooth=18\nFlags=3\n", {0, -100.0f, 18, 1}},
      {"[Declipping]\nSamples=x\ndB=nan\nSmooth=99999999999\nFlags=\n", {3, -0.1f, 1, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_TRUE(Same(spectral::LoadDeclipSetup(Write("f.dcl", r.text)), r.want));
  }
  EXPECT_TRUE(Same(spectral::LoadDeclipSetup(Path("none.dcl")), DeclipSettings{}));
}

}  // namespace
