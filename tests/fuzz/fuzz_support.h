#pragma once
// What the harnesses share: files written and read whole, and the stop at a
// finding (its reason on stderr, then a trap the fuzzer keeps the input of).
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>


[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  __builtin_trap();
}

// A finding between two descriptions: the first lines that differ go to
// stderr with it.
[[noreturn]] inline void FindingDiff(const char* what, const std::vector<std::string>& a,
                                     const std::vector<std::string>& b) {
  int shown = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) && shown < 5; i++) {
    const std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
    if (x == y) continue;
    std::fprintf(stderr, "  before: %s\n  after:  %s\n", x.c_str(), y.c_str());
    shown++;
  }
  Finding(what);
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t lf = text.find('\n', at);
    lines.push_back(text.substr(at, lf == std::string::npos ? std::string::npos : lf - at));
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  return lines;
}

inline void WriteWhole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Paths the inputs name are opened; device and kernel files could block or
// never end, so inputs naming them are not run.
inline bool NamesSystemFiles(std::string_view bytes) {
  for (std::string_view bad : {"/dev", "/proc", "/sys", "/run"})
    if (bytes.find(bad) != std::string_view::npos) return true;
  return false;
}
