#pragma once
// An overview file's values without the stamp that the program writes behind
// them (model/store/overview_stamp.h). The stamp names its track file's dates,
// which any write of the track file moves even when it puts the same bytes
// back; a test that asks whether the overview still says the same compares
// the values alone. Header only.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "model/store/overview_stamp.h"

namespace overview_values {

template <typename Bytes>
Bytes WithoutStamp(Bytes bytes) {
  const auto stamp = static_cast<size_t>(kOverviewStampBytes);
  if (bytes.size() >= stamp && std::memcmp(bytes.data() + bytes.size() - stamp, "TOVS", 4) == 0)
    bytes.resize(bytes.size() - stamp);
  return bytes;
}

// The bytes of every regular file of a folder by path, an overview file's
// values without their stamp. Folders in it (each running copy's working
// folder) are not the project's files.
inline std::map<std::string, std::string> FolderBytes(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string ext = e.path().extension().string();
    out[e.path().string()] = ext.size() == 3 && (ext[1] == 'H' || ext[1] == 'h') ? WithoutStamp(std::move(bytes)) : bytes;
  }
  return out;
}

}  // namespace overview_values
