#pragma once
// Tables of contents from text in a test's own folder of audio files.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cd/line_list.h"
#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "tests/support/core_fixture.h"

class TocTest : public CoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // A raw file of `bytes` bytes: sparse, or counting bytes (i * 7 + i / 251).
  std::string MakeRaw(const std::string& name, uint64_t bytes, bool pattern = false);
  static uint8_t PatternByte(uint64_t i) { return static_cast<uint8_t>(i * 7 + i / 251); }
  // A 16-bit stereo 44100 Hz file of the kind ("WAV", "RIFX", "AIFF") holding
  // `frames` sample frames of the pattern; its data offset in *offset.
  std::string MakeSound(const std::string& name, const std::string& kind, uint32_t frames,
                        uint64_t* offset);

  // The text parsed through the sealed stream's line reader (no header needed).
  std::unique_ptr<CTOC> Parse(const std::string& text, bool onTheFly = false);
  static std::string Written(CTOC& toc, bool header = false);
  // The ring: "I0+352800 F352800+1764000[0,441000] S529200" (kind, address,
  // length, and FROM, TO of files).
  static std::string Ring(const CTOC& toc);

 private:
  std::filesystem::path dir_, old_;
};
