#pragma once
// A fresh core whose projects are all deleted before the core goes, plus
// small makers of projects, tracks and entries for the project tests.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

class ProjektTest : public CoreTest {
 protected:
  void TearDown() override {
    DeleteAllProjekts();
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir);
    CoreTest::TearDown();
  }

  // A folder of its own for the files of HD projects, ending in "/".
  const std::string& TempDir() {
    if (tempDir.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "tess-projekt-XXXXXX").string();
      char* made = mkdtemp(pattern.data());
      if (made) tempDir = std::string(made) + "/";
    }
    return tempDir;
  }

  ProjektInfo* MakePhysical(const std::string& name, int tracks, int32_t length,
                            uint32_t mode = MEM_RAM, const std::string& dir = "/tmp/") {
    return ProjektBuilder(name).Tracks(tracks).Length(length).Storage(mode).Folder(dir).Make();
  }


 public:
  static PlayListEntry* AddCursor(ProjektInfo* p, int32_t pos, const char* name = "c") {
    EntryDescriptor d{pos, pos, 0, 0, name};
    return NewCursorEntry(p, &d);
  }
  static PlayListEntry* AddRange(ProjektInfo* p, int32_t a, int32_t b, const char* name = "r") {
    EntryDescriptor d{a, b, -100, 100, name};
    return NewRangeEntry(p, &d);
  }

 protected:
  std::string tempDir;
};
