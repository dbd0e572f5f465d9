/*
 * Checks how the folder functions build their paths from HOME and the three XDG variables, and
 * that a nested folder can be made and its free space read. The first test changes the process
 * environment through guard objects that put the old values back when their scope ends, so its
 * inner block can test unset variables before the outer guards set them.
 */
#include "platform/sys/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sys/sys.h"
#include "tests/support/test_folder.h"

namespace {

struct EnvGuard {
  std::string name, old;
  bool had;
  EnvGuard(const char* n, const char* value) : name(n) {
    const char* o = std::getenv(n);
    had = o != nullptr;
    // Copied before the change below, since setenv may overwrite the storage getenv points to.
    if (o) old = o;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~EnvGuard() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(Folders, XdgFoldersAndDefaults) {
  EnvGuard home("HOME", "/tmp/tess-home");
  {
    EnvGuard cfg("XDG_CONFIG_HOME", nullptr);
    EnvGuard data("XDG_DATA_HOME", nullptr);
    EnvGuard cache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(ConfigDirectory(), "/tmp/tess-home/.config/tessaroven/");
    EXPECT_EQ(DataDirectory(), "/tmp/tess-home/.local/share/tessaroven/");
    EXPECT_EQ(CacheDirectory(), "/tmp/tess-home/.cache/tessaroven/");
  }
  // One value ends in a slash and two do not; both forms must give exactly one slash before the
  // next folder.
  EnvGuard cfg("XDG_CONFIG_HOME", "/tmp/cfg/");
  EnvGuard data("XDG_DATA_HOME", "/tmp/data");
  EnvGuard cache("XDG_CACHE_HOME", "/tmp/cache");
  EXPECT_EQ(ConfigDirectory(), "/tmp/cfg/tessaroven/");
  EXPECT_EQ(DataDirectory(), "/tmp/data/tessaroven/");
  EXPECT_EQ(CacheDirectory(), "/tmp/cache/tessaroven/");
  EXPECT_EQ(HomeDirectory(), "/tmp/tess-home/");
  EXPECT_EQ(UserProjectDirectory("HDP"), "/tmp/tess-home/Tessaroven/HDP/");
}

TEST(Folders, EnsureDirectoryAndFreeSpace) {
  const ScopedTempFolder folder("tess-folders-");
  const std::string dir = folder.Dir() + "a/b/";
  EXPECT_TRUE(EnsureDirectory(dir));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_GT(FreeDiskBytes(dir), 0);
  EXPECT_EQ(FreeDiskBytes("/no/such/folder/here"), -1);
}

}  // namespace
