#pragma once
// The one temporary folder of a fuzz run, made at the first call; HOME and
// the XDG folders point into it, so that nothing the harness reaches writes
// outside. Ends in "/".
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzFolder(const char* tag) {
  static const std::string folder = [tag] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("tess-") + tag + "-fuzz-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    std::string dir = made ? std::string(made) + "/" : "/tmp/";
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    return dir;
  }();
  return folder;
}
