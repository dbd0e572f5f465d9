/*
 * Checks how program arguments become an action with a list of files, and how a typed path is
 * turned into the spelling found on disk. Both tests build a small folder tree whose name carries
 * the process id, so parallel runs do not collide, and remove it at the end.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// An argument beginning with -e in either case counts as the switch, so -edit does too, and the
// file after it is dropped. The slash form has to be exactly two characters. An unknown option
// such as -x is taken as a relative file name and made absolute, and repeated files are kept.
TEST(CommandLine, Table) {
  const fs::path dir = fs::temp_directory_path() / ("tess_cmdline_" + std::to_string(getpid()));
  fs::create_directories(dir / "e-folder");
  const std::string file = (dir / "e-folder" / "a.vip").string();
  std::ofstream(file) << "x";
  struct Case {
    std::vector<std::string> args;
    CommandLineAction::Kind kind;
    std::vector<std::string> files;
  } cases[] = {
      {{}, CommandLineAction::ShowTipOrAbout, {}},
      {{"-e"}, CommandLineAction::Nothing, {}},
      {{"-edit", file}, CommandLineAction::Nothing, {}},
      {{"-E"}, CommandLineAction::Nothing, {}},
      {{"/E"}, CommandLineAction::Nothing, {}},
      {{"/e"}, CommandLineAction::Nothing, {}},
      // An absolute path that starts with "/e" is a file, never the switch.
      {{"/etc/passwd"}, CommandLineAction::OpenFiles, {"/etc/passwd"}},
      {{"-x", file}, CommandLineAction::OpenFiles, {fs::absolute("-x").string(), file}},
      {{file, file}, CommandLineAction::OpenFiles, {file, file}},
  };
  for (const Case& c : cases) {
    CommandLineAction a = InterpretCommandLine(c.args);
    EXPECT_EQ(a.kind, c.kind) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(a.files, c.files) << (c.args.empty() ? "" : c.args[0]);
  }
  fs::remove_all(dir);
}

TEST(CommandLine, LongFileNameResolvesRelativePathsAndCase) {
  const fs::path dir = fs::temp_directory_path() / ("tess_longname_" + std::to_string(getpid()));
  fs::create_directories(dir / "Projects");
  std::ofstream(dir / "Projects" / "Song.VIP") << "x";
  // The folder and the file name both differ in case from the disk, so each path component has to
  // be matched, not just the last.
  EXPECT_EQ(GetLongFileName((dir / "projects" / "song.vip").string()),
            (dir / "Projects" / "Song.VIP").string());
  EXPECT_EQ(GetLongFileName((dir / "Projects" / ".." / "Projects" / "Song.VIP").string()),
            (dir / "Projects" / "Song.VIP").string());
  // A name that is not there at all comes back as given (made absolute).
  EXPECT_EQ(GetLongFileName((dir / "missing.vip").string()), (dir / "missing.vip").string());
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  EXPECT_EQ(GetLongFileName("Projects/Song.VIP"), (dir / "Projects" / "Song.VIP").string());
  // The working directory belongs to the whole process. It is restored before the folder is
  // deleted, or later relative paths would resolve against a directory that is gone.
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
