#pragma once
// The fixture of the AVI tests: files made by ffmpeg in the test's own
// folder, and their audio and video as ffmpeg reads them back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  // What ffmpeg reads of an AVI that has an audio stream, in one run (a run
  // costs far more in starting than in its work): the messages of decoding
  // all its streams, the checksums of its video's packets, the bytes of its
  // audio stream and, if named, the checksums of another AVI's video packets.
  struct ReadBack {
    std::string errors, video, otherVideo;
    std::vector<uint8_t> audio;
  };
  ReadBack Read(const std::string& avi, const std::string& other = "") {
    const std::string video = TempDir() + "video.md5", audio = TempDir() + "audio.raw",
                      otherVideo = TempDir() + "other.md5";
    std::string command = "ffmpeg -v error -y -i '" + avi + "'";
    if (!other.empty()) command += " -i '" + other + "'";
    command += " -map 0 -f null - -map 0:v -c copy -f framemd5 '" + video + "' -map 0:a -c copy -f data '" +
               audio + "'";
    if (!other.empty()) command += " -map 1:v -c copy -f framemd5 '" + otherVideo + "'";
    ReadBack read;
    read.errors = soundfile_test::Capture(command + " 2>&1");
    read.video = Checksums(video);
    read.audio = soundfile_test::ReadAll(audio);
    if (!other.empty()) read.otherVideo = Checksums(otherVideo);
    for (const auto& file : {video, audio, otherVideo}) std::filesystem::remove(file);
    return read;
  }
  // The lines of a framemd5 file but its comments.
  static std::string Checksums(const std::string& path) {
    std::ifstream in(path);
    std::string lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind('#', 0) != 0) lines += line + "\n";
    return lines;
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
