#pragma once
// The one temporary folder of a fuzz run, made at the first call; HOME and
// the XDG folders point into it, so that nothing the harness reaches writes
// outside. Ends in "/".
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& FuzzFolder(const char* tag) {
  // Removed with what the harness wrote there when the process ends (a
  // replay, a fuzzing run that stops): nothing is left in the temporary
  // folder.
  struct Folder {
    std::string path;
    bool made = false;
    ~Folder() {
      std::error_code ec;
      if (made) std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder = [tag] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("tess-") + tag + "-fuzz-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    Folder f{made ? std::string(made) + "/" : "/tmp/", made != nullptr};
    setenv("HOME", f.path.c_str(), 1);
    setenv("XDG_DATA_HOME", f.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", f.path.c_str(), 1);
    return f;
  }();
  return folder.path;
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
