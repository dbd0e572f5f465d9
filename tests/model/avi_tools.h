#pragma once
// The fixture of the AVI tests: files made by ffmpeg in the test's own
// folder, and their audio and video as ffmpeg reads them back.
#include <gtest/gtest.h>

#include "model/base/byteorder.h"
#include "model/base/settings.h"
#include "model/soundfile/aviaudio.h"
#include "tests/model/soundproject_tools.h"

class AviTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    TheSettings.HDDirectory = TempDir();
    if (!soundfile_test::HaveTool("ffmpeg") || !soundfile_test::HaveTool("ffprobe"))
      GTEST_SKIP() << "ffmpeg is not installed";
  }
  void TearDown() override {
    SetAviChunkHook(nullptr);
    SetFileInstrumentation(nullptr);
    ProjektTest::TearDown();
  }
  // Runs "ffmpeg <args> <the file>" quietly: the file's path, "" on failure.
  std::string Ffmpeg(const std::string& name, const std::string& args) {
    const std::string path = TempDir() + name;
    return soundfile_test::RunTool("ffmpeg -v error -y " + args + " '" + path + "'") ? path : "";
  }
  // The bytes of the file's audio stream.
  std::vector<uint8_t> AudioOf(const std::string& avi) {
    const std::string raw = TempDir() + "audio.raw";
    if (!soundfile_test::RunTool("ffmpeg -v error -y -i '" + avi +
                                 "' -map 0:a -c copy -f data '" + raw + "'"))
      return {};
    auto bytes = soundfile_test::ReadAll(raw);
    std::filesystem::remove(raw);
    return bytes;
  }
  // The checksums of the video's packets.
  std::string VideoOf(const std::string& avi) {
    return soundfile_test::Capture("ffmpeg -v error -i '" + avi +
                                   "' -map 0:v -c copy -f framemd5 - | grep -v '^#'");
  }
  // The bytes of a wave file's "data" chunk (as far as the file holds them).
  static std::vector<uint8_t> WaveData(const std::string& wave) {
    const auto bytes = soundfile_test::ReadAll(wave);
    for (size_t at = 12; at + 8 <= bytes.size();) {
      const uint32_t size = GetLE32(&bytes[at + 4]);
      if (GetLE32(&bytes[at]) == mmioFOURCC('d', 'a', 't', 'a'))
        return {bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(at + 8 + size, bytes.size()))};
      at += 8 + size + (size & 1);
    }
    return {};
  }
};
