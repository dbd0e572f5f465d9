#pragma once
// Helpers of the sound-file tests: a temporary folder, whole-file reads and
// the outside tools (sox, ffmpeg, sndfile-info) that make and check files.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace soundfile_test {

inline bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool RunTool(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// In one read: a byte at a time took seconds for files of megabytes under
// the sanitizers.
inline std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> out(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  return out;
}

inline void WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tess-sf-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Signed sample values of raw bytes.
inline std::vector<int32_t> DecodeSamples(const uint8_t* p, int64_t bytes, int width,
                                          bool bigEndian, bool unsigned8) {
  std::vector<int32_t> out;
  for (int64_t i = 0; i + width <= bytes; i += width) {
    int64_t v = 0;
    for (int b = 0; b < width; ++b) {
      int k = bigEndian ? b : width - 1 - b;
      v = v << 8 | p[i + k];
    }
    if (width == 1 && unsigned8) v -= 128;
    else if (v >= (int64_t{1} << (8 * width - 1))) v -= int64_t{1} << (8 * width);
    out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

// The samples of a file as sox decodes them, as signed little-endian values.
inline std::vector<int32_t> SoxSamples(const std::string& file, int bits,
                                       const std::string& folder) {
  std::string raw = folder + "/sox-reference.raw";
  if (!RunTool("sox '" + file + "' -t raw -e signed -b " + std::to_string(bits) + " -L '" + raw + "'"))
    return {};
  auto bytes = ReadAll(raw);
  std::filesystem::remove(raw);
  return DecodeSamples(bytes.data(), static_cast<int64_t>(bytes.size()), (bits + 7) / 8, false,
                       false);
}

}  // namespace soundfile_test
