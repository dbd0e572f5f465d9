/*
 * Checks WAV writing and parsing apart from each other: WavCaptureWriter fills a temporary file
 * that is read back byte by byte, through ReadWavFile() and by soxi, while ParseWav() gets images
 * built in memory with wrong lengths and tags. Comparing bytes at fixed offsets of the 44-byte
 * header shows a mistake that writer and reader might share. The file is looked at only after
 * Close() has succeeded.
 */
#include "platform/audio/wavfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top byte is cast before the shift because as a plain int a value from 0x80 up would run into
// the sign bit. The caller makes sure that at + 3 lies inside b.
uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

WAVEFORMATEX Format(uint16_t channels, uint32_t rate, uint16_t bits) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

class WavFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running side by side out of each other's file.
    path = fs::temp_directory_path() /
           ("tess_wav_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav");
  }
  void TearDown() override { fs::remove(path); }
  fs::path path;
};

TEST_F(WavFileTest, WritesAHeaderFieldByFieldAndTheSamplesLittleEndian) {
  WavCaptureWriter w;
  ASSERT_TRUE(w.Open(path.string(), Format(2, 48000, 16)));
  const int16_t samples[] = {0x0102, -2, 300, -300, 7};  // the 5th is half a frame
  // Ten bytes go in, two whole frames of four; the 7 left over is dropped, and two silent frames
  // make the four counted below.
  w.Append(reinterpret_cast<const char*>(samples), sizeof samples);
  w.AppendSilence(2);
  EXPECT_EQ(w.FramesWritten(), 4u);
  ASSERT_TRUE(w.Close());

  auto b = ReadBytes(path);
  ASSERT_EQ(b.size(), 44u + 16);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out its own tag and length field: 60 bytes in the file less 8 is 52.
  EXPECT_EQ(Le32At(b, 4), 36u + 16);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32At(b, 16), 16u);
  EXPECT_EQ(b[20] | b[21] << 8, 1);          // PCM
  EXPECT_EQ(b[22] | b[23] << 8, 2);          // channels
  EXPECT_EQ(Le32At(b, 24), 48000u);
  EXPECT_EQ(Le32At(b, 28), 192000u);
  EXPECT_EQ(b[32] | b[33] << 8, 4);          // block align
  EXPECT_EQ(b[34] | b[35] << 8, 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32At(b, 40), 16u);
  // Low byte first: -2 is FE FF, 300 is 0x012C and so 2C 01, -300 is D4 FE.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.begin() + 52),
            (std::vector<uint8_t>{0x02, 0x01, 0xFE, 0xFF, 0x2C, 0x01, 0xD4, 0xFE}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 52, b.end()), std::vector<uint8_t>(8, 0));

  WavContents wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(path.string(), &wav, &error)) << error;
  EXPECT_EQ(WavSamples16(wav), (std::vector<int16_t>{0x0102, -2, 300, -300, 0, 0, 0, 0}));
}

TEST_F(WavFileTest, SoxReadsWhatTheWriterWrote) {
  if (std::system("command -v soxi >/dev/null 2>&1") != 0) GTEST_SKIP() << "soxi is not installed";
  WavCaptureWriter w;
  ASSERT_TRUE(w.Open(path.string(), Format(1, 22050, 8)));
  w.AppendSilence(1000);
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(ReadBytes(path)[44], 0x80) << "8-bit silence is the unsigned midpoint";
  FILE* p = popen(("soxi -s " + path.string()).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof line, p), nullptr);
  pclose(p);
  EXPECT_EQ(std::stoi(line), 1000);
  p = popen(("soxi -r " + path.string()).c_str(), "r");
  ASSERT_NE(fgets(line, sizeof line, p), nullptr);
  pclose(p);
  EXPECT_EQ(std::stoi(line), 22050);
}

TEST_F(WavFileTest, ParserChecksEveryLengthAgainstWhatRemains) {
  // Builds the 36 bytes up to the end of a mono 44100 Hz 16-bit fmt chunk; both sizes are free so
  // that a case can lie about them.
  auto header = [](uint32_t riffSize, uint32_t fmtSize) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 0,
                              1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
    for (int i = 0; i < 4; ++i) {
      b[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
      b[16 + i] = static_cast<uint8_t>(fmtSize >> (8 * i));
    }
    return b;
  };
  WavContents wav;
  std::string error;

  auto good = header(36 + 8, 16);
  good.insert(good.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0, 0, 1, 0, 2, 0});  // declares 65535
  ASSERT_TRUE(ParseWav(good.data(), good.size(), &wav, &error)) << error;
  EXPECT_EQ(wav.data.size(), 4u) << "a data chunk longer than the file yields what the file holds";

  // The fmt chunk claims nearly 2 GB where 16 bytes follow; the next case claims 8, too few for
  // the PCM fields.
  auto longFmt = header(36, 0x7FFFFFF0);
  EXPECT_FALSE(ParseWav(longFmt.data(), longFmt.size(), &wav, &error));
  auto shortFmt = header(36, 8);
  EXPECT_FALSE(ParseWav(shortFmt.data(), shortFmt.size(), &wav, &error));
  auto notRiff = good;
  notRiff[0] = 'X';
  EXPECT_FALSE(ParseWav(notRiff.data(), notRiff.size(), &wav, &error));
  // Ten bytes end in the middle of the WAVE tag.
  EXPECT_FALSE(ParseWav(good.data(), 10, &wav, &error));
  auto noFmt = good;
  // Byte 12 begins the "fmt " tag, so the data chunk now comes with no format before it.
  noFmt[12] = 'x';
  EXPECT_FALSE(ParseWav(noFmt.data(), noFmt.size(), &wav, &error));
  EXPECT_FALSE(ReadWavFile((path.string() + ".missing"), &wav, &error));
}

}  // namespace
