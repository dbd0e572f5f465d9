/*
 * Tests the mase encoder and the masd decoder through their transfer callbacks. Encode codes a
 * sine, Collect gathers the bytes in gOut, and the decoder test copies them to gIn for Feed to
 * hand out. The callbacks get no context argument, so their state is global and a test has to set
 * it before starting a codec. Each callback overwrites the requested length with the length moved
 * and returns kMpegShortTransfer if they differ.
 */
#include "platform/mpeg/mpeg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(MaseConfig, WordsAndTheirRates) {
  struct Row {
    int32_t rate;
    int channels;
    uint32_t word;
  };
  const Row rows[] = {{44100, 2, 0x00D8}, {48000, 1, 0x4CD8}, {22050, 2, 0x0058},
                      {16000, 1, 0x8C58}, {32000, 2, 0x80D8}, {24000, 2, 0x4058}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rate);
    EXPECT_EQ(MaseConfigWord(row.rate, row.channels), row.word);
    EXPECT_EQ(MaseConfigRate(row.word), row.rate);
  }
  EXPECT_EQ(MaseConfigWord(11025, 2), 0u);
  // The top two bits are 11, while the rows above use 00, 01 and 10, so no rate belongs to this
  // word.
  EXPECT_EQ(MaseConfigRate(0xC0D8), 0);
}

std::vector<uint8_t> gOut;
// Total bytes Collect may hold. It must not be below gOut.size(), or the subtraction there wraps
// round to a huge number.
size_t gRoom = SIZE_MAX;

int Collect(const void* bytes, uint32_t* length) {
  const uint32_t take = static_cast<uint32_t>(std::min<size_t>(*length, gRoom - gOut.size()));
  gOut.insert(gOut.end(), static_cast<const uint8_t*>(bytes),
              static_cast<const uint8_t*>(bytes) + take);
  // Compared before the length is overwritten. With room for 2 more bytes and 5 offered, 2 are
  // taken and the transfer is short.
  const bool whole = take == *length;
  *length = take;
  return whole ? 0 : kMpegShortTransfer;
}

// Codes blocks of a sine (the last one of tail frames when given); the
// result of mase_close.
int Encode(int blocks, int channels, int32_t tail = 0) {
  const uint32_t config = MaseConfigWord(44100, channels);
  const uint8_t mode[6] = {1, 0, 0, 0, channels == 2 ? kMaseModeStereo : kMaseModeMono, 0};
  uint32_t frames = 0;
  EXPECT_EQ(mase_init(Collect, &config, mode, &frames, 0), 0);
  EXPECT_EQ(frames, 1152u);
  std::vector<int16_t> pcm(frames * channels);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(8000 * std::sin(0.05 * static_cast<double>(i / channels)));
  const MaseSettings settings{&config, mode};
  const MaseInputBlock block{channels, static_cast<int32_t>(frames), pcm.data()};
  uint8_t work[128];
  MaseOutput output{0, work};
  for (int b = 0; b < blocks; ++b) EXPECT_EQ(mase_encode(&settings, &block, &output), 0);
  if (tail) {
    const MaseInputBlock part{channels, tail, pcm.data()};
    EXPECT_EQ(mase_encode(&settings, &part, &output), 0);
  }
  return mase_close();
}

TEST(Mase, FramesGoOutThroughTheCallbackAndAShortFlushIsAnError) {
  gOut.clear();
  gRoom = SIZE_MAX;
  ASSERT_EQ(Encode(3, 2), 0);
  // 192 kbit/s at 44100 Hz: 626 or 627 bytes a frame, each block one frame.
  EXPECT_GE(gOut.size(), 3 * 626u);
  EXPECT_LE(gOut.size(), 3 * 627u);
  // FF FD is the start of an MPEG-1 Layer II header without a checksum.
  EXPECT_EQ(gOut[0], 0xFF);
  EXPECT_EQ(gOut[1], 0xFD);
  // A part block stays in the encoder until the close codes it.
  gOut.clear();
  ASSERT_EQ(Encode(3, 2, 500), 0);
  const size_t whole = gOut.size();
  EXPECT_GE(whole, 4 * 626u);
  gOut.clear();
  // One byte too few: the encode calls still return 0, and the failure shows in the close, which
  // writes the last frame.
  gRoom = whole - 1;
  EXPECT_NE(Encode(3, 2, 500), 0);
  EXPECT_EQ(gOut.size(), whole - 1);
  gRoom = SIZE_MAX;
  // Nothing is started after a close.
  EXPECT_NE(mase_close(), 0);
}

TEST(Mase, ABlockOfTheWrongShapeIsRefused) {
  gOut.clear();
  const uint32_t config = MaseConfigWord(44100, 1);
  const uint8_t mode[6] = {1, 0, 0, 0, kMaseModeMono, 0};
  uint32_t frames = 0;
  ASSERT_EQ(mase_init(Collect, &config, mode, &frames, 0), 0);
  std::vector<int16_t> pcm(frames * 2);
  const MaseSettings settings{&config, mode};
  const MaseInputBlock stereo{2, static_cast<int32_t>(frames), pcm.data()};
  MaseOutput output{0, nullptr};
  EXPECT_NE(mase_encode(&settings, &stereo, &output), 0);
  // A refused block leaves the encoder started, so it still has to be closed, and the close
  // succeeds.
  EXPECT_EQ(mase_close(), 0);
  const uint8_t neither[6] = {1, 0, 0, 0, 0xC0, 0};
  EXPECT_NE(mase_init(Collect, &config, neither, &frames, 0), 0);
  EXPECT_EQ(frames, 0u);
}

std::vector<uint8_t> gIn;
size_t gAt = 0;

int Feed(void* buffer, uint32_t* length) {
  // Once gIn is used up this is 0, and the short transfer tells the decoder that the stream has
  // ended.
  const uint32_t take = static_cast<uint32_t>(std::min<size_t>(*length, gIn.size() - gAt));
  std::copy_n(gIn.begin() + static_cast<std::ptrdiff_t>(gAt), take, static_cast<uint8_t*>(buffer));
  gAt += take;
  const bool whole = take == *length;
  *length = take;
  return whole ? 0 : kMpegShortTransfer;
}

TEST(Masd, DecodesEveryFrameItsCoderMadeThenEnds) {
  gOut.clear();
  gRoom = SIZE_MAX;
  ASSERT_EQ(Encode(6, 1), 0);
  gIn = gOut;
  gAt = 0;
  uint32_t state = 0;
  EXPECT_GE(masd_getFrameSize(&state), 1.0);  // before any frame too
  ASSERT_EQ(masd_init(1, 0x8D, Feed), 0);
  std::vector<int16_t> pcm(kMasdPcmBytes / 2);
  MasdOutputBlock out{0, 0, pcm.data()};
  MasdAux aux{0, nullptr};
  int64_t frames = 0;
  int r;
  while ((r = masd_decode(&state, &out, &aux)) != kMasdEnd) {
    // Leaves the test on any other result, so an error that keeps coming back cannot loop for
    // ever.
    ASSERT_EQ(r, kMasdFrameDecoded);
    EXPECT_EQ(out.channels, 1);
    frames += out.samplesPerChannel;
  }
  EXPECT_EQ(masd_getSampleRate(), 44100);
  // 96 kbit/s mono at 44100 Hz: 313 or 314 bytes a frame.
  EXPECT_NEAR(masd_getFrameSize(&state), 313.5, 1.0);  // header included
  masd_close();
  EXPECT_EQ(frames % 1152, 0);
  // state ends up as the number of frames decoded: 6 * 1152 = 6912 samples would make it 6.
  EXPECT_EQ(static_cast<uint32_t>(frames / 1152), state);
  EXPECT_GE(frames, 6 * 1152);
  EXPECT_EQ(masd_decode(&state, &out, &aux), kMasdNotStarted);
}

}  // namespace
