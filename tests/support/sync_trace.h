#pragma once
// The order of a save's syncs and renames as strace sees them: the test
// binary runs one of its own tests (one that saves, skipped unless an
// environment variable names its folder) under strace, and the log is read
// back. Header only; for test binaries of any layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace synctrace {

inline bool HaveStrace() { return std::system("command -v strace >/dev/null 2>&1") == 0; }

// Runs this binary's test `filter` under strace with env ("NAME='value'")
// set, tracing syncs and renames with the paths of descriptors; the log's
// lines, or none when the run failed.
inline std::vector<std::string> TraceOwnTest(const std::string& filter, const std::string& env,
                                             const std::string& logPath) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The leak checker cannot run under ptrace.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string command = env + " ASAN_OPTIONS='" + (asan ? std::string(asan) + ":" : "") +
                              "detect_leaks=0' strace -f -y -o '" + logPath +
                              "' -e trace=fsync,fdatasync,rename,renameat,renameat2 '" + self +
                              "' --gtest_filter=" + filter + " >/dev/null 2>&1";
  std::vector<std::string> lines;
  if (std::system(command.c_str()) != 0) return lines;
  std::ifstream in(logPath);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Matches of a successful sync (the descriptor's path) and of a rename (old, new).
inline const std::regex& SyncLine() {
  static const std::regex r(R"re(f(data)?sync\(\d+<([^>]+)>\)\s*=\s*0)re");
  return r;
}
inline const std::regex& RenameLine() {
  static const std::regex r(R"re(rename(at2?)?\(.*"([^"]+)",.*"([^"]+)")re");
  return r;
}

// Checks every rename onto target: the renamed file synced before it, the
// folder (no trailing "/") after it. The number of such renames.
inline int CheckSyncsAroundRenames(const std::vector<std::string>& lines, const std::string& target,
                                   const std::string& folder) {
  int renames = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_search(lines[i], m, RenameLine()) || m[3] != target) continue;
    ++renames;
    const std::string temp = m[2];
    bool fileSynced = false, folderSynced = false;
    for (size_t j = 0; j < i; ++j)
      if (std::regex_search(lines[j], m, SyncLine()) && m[2] == temp) fileSynced = true;
    for (size_t j = i + 1; j < lines.size() && !folderSynced; ++j)
      if (std::regex_search(lines[j], m, SyncLine()) && m[2] == folder) folderSynced = true;
    EXPECT_TRUE(fileSynced) << lines[i];
    EXPECT_TRUE(folderSynced) << lines[i];
  }
  return renames;
}

}  // namespace synctrace
