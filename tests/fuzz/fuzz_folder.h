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

// The same folder made the working folder, for harnesses whose inputs name
// files relative to it.
inline const std::string& FuzzWorkFolder(const char* tag) {
  static const std::string& folder = [tag]() -> const std::string& {
    const std::string& f = FuzzFolder(tag);
    if (chdir(f.c_str()) != 0) __builtin_trap();
    return f;
  }();
  return folder;
}
