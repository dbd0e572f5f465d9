/*
 * These tests swap an AVI's audio for a wave file's inside the AVI itself, and check the byte
 * patterns of silence that fill the gap when the wave is too short. The AVIs and waves come from
 * ffmpeg, and the job under test is called directly. Successful runs are judged by reading the AVI
 * back and comparing its sound with the wave's data, cut or padded to the old length. Refused runs
 * must leave every byte of the AVI as it was. The hook and the write fault used here are set
 * outside the fixture, so they are in force only between being set and being cleared.
 */
#include "model/soundfile/aviaudio.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "model/base/byteorder.h"
#include "platform/msg/progress_state.h"
#include "tests/model/avi_tools.h"

namespace {

using namespace soundfile_test;
namespace fs = std::filesystem;

// Both file makers return an empty string when ffmpeg fails, so a test can assert on the path
// before it uses the file. The AVI's own tone is 440 Hz and the wave's is 1000 Hz, so replaced
// sound differs from what was there before.
class AviAudio : public AviTest {
 protected:
  // Two seconds of testsrc as mpeg4 with key frames every 12, and audio of
  // the codec options given ("" for none).
  std::string Avi(const std::string& name, const std::string& audio,
                  const std::string& more = "") {
    const std::string path = TempDir() + name;
    std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:d=2 ";
    // With no audio options the sine input is left out altogether, which gives a file with a video
    // stream alone.
    if (!audio.empty()) cmd += "-f lavfi -i sine=f=440:d=2 " + audio + " ";
    cmd += more + " -c:v mpeg4 -g 12 -shortest '" + path + "'";
    return RunTool(cmd) ? path : "";
  }
  std::string Wave(const std::string& name, const std::string& options, double seconds) {
    const std::string path = TempDir() + name;
    return RunTool("ffmpeg -v error -y -f lavfi -i sine=f=1000:d=" + std::to_string(seconds) + " " +
                   options + " '" + path + "'")
               ? path
               : "";
  }
  // Runs the job on the calling thread and returns its result code. The fixture's progress state
  // is passed along, so a cancel made through it reaches the job.
  int Replace(const std::string& avi, const std::string& wave) {
    AviJobParams job;
    job.type = AVIJOB_REPLACE;
    job.aviPath = avi;
    job.secondPath = wave;
    return ReplaceAviAudioJob(job, progress);
  }
  CProgressState progress;
};

TEST(AviAudioParts, ChunkIdsSilenceAndFormats) {
  EXPECT_EQ(AviAudioChunkId(1), mmioFOURCC('0', '1', 'w', 'b'));
  EXPECT_EQ(AviAudioChunkId(10), mmioFOURCC('1', '0', 'w', 'b'));
  // PCM, 2 channels, 22050 Hz, 44100 bytes a second, 2 bytes a frame, 8 bits. The 16-bit variant
  // changes only the bits and leaves the frame size at 2, yet its silence must be 4 bytes long:
  // the pattern follows channels times sample width, here 2 * 16 / 8.
  AviStreamFormat eight{{1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 8, 0}, 0};
  AviStreamFormat sixteen = eight;
  sixteen.bytes[14] = 16;
  // Unsigned 8-bit samples rest at 0x80, signed 16-bit ones at 0.
  EXPECT_EQ(MakeSilencePattern(eight), (std::vector<uint8_t>{0x80, 0x80}));
  EXPECT_EQ(MakeSilencePattern(sixteen), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(IsPcmFormat(eight));
  EXPECT_FALSE(IsSameFormat(eight, sixteen));
  AviStreamFormat mp3 = sixteen;
  mp3.bytes[0] = 0x55;
  EXPECT_FALSE(IsPcmFormat(mp3));
  // The PCM tag and a channel count are not enough: a format without a rate or sample width is not
  // accepted as PCM.
  EXPECT_FALSE(IsPcmFormat(AviStreamFormat{{1, 0, 2}, 0}));
}

// Silence fills what the wave leaves of a chunk, whatever its length and
// frame: nothing for no bytes, whole frames of the format's silence, zeros
// for a part frame, and a frame wider than a file block written whole.
TEST(AviAudioParts, SilenceFillsEveryLengthWithWholeFramesThenZeros) {
  AviStreamFormat eight{{1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 8, 0}, 0};
  AviStreamFormat sixteen = eight;
  sixteen.bytes[14] = 16;
  AviStreamFormat wide = sixteen;  // 40,000 channels of 16 bits: a frame past a block
  // The channel count lies at byte 2 of the format. 40000 channels of 2 bytes make a frame of
  // 80000 bytes, so the row of 2 * 80000 + 3 bytes asks for two whole frames and 3 bytes of a
  // third.
  PutLE16(wide.bytes.data() + 2, 40000);
  struct Row {
    const AviStreamFormat* format;
    int64_t bytes;
  } rows[] = {{&eight, 0}, {&eight, 1}, {&eight, 2}, {&eight, 3 * kAviBlockBytes + 7},
              {&sixteen, 3}, {&sixteen, kAviBlockBytes + 6}, {&wide, 2 * 80000 + 3}};
  const std::string path = (fs::temp_directory_path() / "tess-avi-silence.raw").string();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.format->Channels() << " channels, " << row.bytes << " bytes");
    HMMIO f = mmioOpen(path, MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WriteSilence(f, row.bytes, *row.format));
    // Closed before the file is read back through a separate stream, so that everything written
    // has reached it.
    mmioClose(f, 0);
    const std::vector<uint8_t> pattern = MakeSilencePattern(*row.format);
    std::vector<uint8_t> want(static_cast<size_t>(row.bytes), 0);
    // Integer division rounds down to whole frames. For 1 byte of the 8-bit stereo format, 1 / 2 *
    // 2 is 0, so the byte expected is 0 and not 0x80; for 2 bytes both are 0x80.
    const size_t whole = want.size() / pattern.size() * pattern.size();
    for (size_t k = 0; k < whole; ++k) want[k] = pattern[k % pattern.size()];
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, want);
  }
  fs::remove(path);
}

TEST_F(AviAudio, ReplaceOverwritesTheAudioInPlaceKeepingSizeAndVideo) {
  struct Row {
    const char* what;
    const char* audio;  // the AVI's
    const char* wave;
    double seconds;     // of the wave
  };
  const Row rows[] = {
      {"16-bit mono 22050, shorter wave", "-c:a pcm_s16le -ar 22050 -ac 1",
       "-c:a pcm_s16le -ar 22050 -ac 1", 0.7},
      {"16-bit stereo 44100, longer wave", "-c:a pcm_s16le -ar 44100 -ac 2",
       "-c:a pcm_s16le -ar 44100 -ac 2", 3.0},
      {"8-bit stereo 22050, shorter wave", "-c:a pcm_u8 -ar 22050 -ac 2",
       "-c:a pcm_u8 -ar 22050 -ac 2", 1.1},
  };
  // Every row's wave from one run of ffmpeg.
  std::string waves = "ffmpeg -v error -y -f lavfi -i sine=f=1000:d=3";
  // ffmpeg applies the options before each output name to that output alone, so one 3 second input
  // yields a wave per row, cut by its own -t.
  for (size_t k = 0; k < std::size(rows); ++k)
    waves += " -t " + std::to_string(rows[k].seconds) + " " + rows[k].wave + " '" + TempDir() + "r" +
             std::to_string(k) + ".wav'";
  ASSERT_TRUE(RunTool(waves));
  for (size_t k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    SCOPED_TRACE(row.what);
    const std::string avi = Avi("r.avi", row.audio);
    const std::string wave = TempDir() + "r" + std::to_string(k) + ".wav";
    ASSERT_FALSE(avi.empty());
    // Size and content are taken before the job, because it writes into this same file.
    const auto size = fs::file_size(avi);
    const ReadBack before = Read(avi);
    ASSERT_EQ(before.errors, "");
    ASSERT_FALSE(before.video.empty());
    ASSERT_EQ(Replace(avi, wave), AVIJOB_DONE);
    EXPECT_EQ(fs::file_size(avi), size);
    const ReadBack after = Read(avi);
    EXPECT_EQ(after.video, before.video);
    ASSERT_EQ(after.audio.size(), before.audio.size());
    auto expected = WaveData(wave);
    // The filler depends on the AVI's sample width. In the first row 0.7 s of 22050 Hz mono is
    // 30870 bytes, and the rest of the two seconds must be zeros; the 8-bit row must end in 0x80
    // instead.
    const uint8_t silence = std::string(row.audio).find("u8") != std::string::npos ? 0x80 : 0;
    // One call covers both cases: a shorter wave is padded with silence, and a longer one is cut
    // where the AVI's audio ends.
    expected.resize(after.audio.size(), silence);
    EXPECT_TRUE(after.audio == expected);
    EXPECT_EQ(OpenFileCount, 0);
  }
}

TEST_F(AviAudio, RefusedReplacementsLeaveTheAviUnchanged) {
  struct Row {
    const char* what;
    const char* audio;
    const char* wave;
    int result;
  };
  const Row rows[] = {
      {"another rate", "-c:a pcm_s16le -ar 22050 -ac 1", "-c:a pcm_s16le -ar 44100 -ac 1",
       AVIJOB_FORMATS_DIFFER},
      {"another channel count", "-c:a pcm_s16le -ar 22050 -ac 1", "-c:a pcm_s16le -ar 22050 -ac 2",
       AVIJOB_FORMATS_DIFFER},
      {"compressed audio", "-c:a mp2 -ar 44100 -ac 2", "-c:a pcm_s16le -ar 44100 -ac 2",
       AVIJOB_NOT_PCM},
      {"no audio", "", "-c:a pcm_s16le -ar 44100 -ac 2", AVIJOB_NO_AUDIO},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string avi = Avi("u.avi", row.audio);
    // The wave itself is valid PCM in each row, so the refusal comes from how it pairs with the
    // AVI's audio.
    const std::string wave = Wave("u.wav", row.wave, 1);
    ASSERT_FALSE(avi.empty());
    const auto bytes = ReadAll(avi);
    EXPECT_EQ(Replace(avi, wave), row.result);
    EXPECT_TRUE(ReadAll(avi) == bytes);
  }
  const std::string avi = Avi("v.avi", "-c:a pcm_s16le -ar 22050 -ac 1");
  // The wave named here is the one the last row left behind, so the AVI is the only file that
  // cannot be opened.
  EXPECT_EQ(Replace(TempDir() + "missing.avi", TempDir() + "u.wav"), AVIJOB_AVI_OPEN);
  EXPECT_EQ(Replace(avi, TempDir() + "missing.wav"), AVIJOB_WAVE_OPEN);
  // A RIFF form of type WAVE with nothing in it: its size of 4 covers just the form type, so there
  // is neither a format nor a data chunk to find.
  WriteAll(TempDir() + "bad.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_EQ(Replace(avi, TempDir() + "bad.wav"), AVIJOB_WAVE_STRUCTURE);
  EXPECT_EQ(OpenFileCount, 0);
}

TEST_F(AviAudio, AFurtherAvixPartIsRefused) {
  const std::string avi = Avi("x.avi", "-c:a pcm_s16le -ar 22050 -ac 1");
  const std::string wave = Wave("x.wav", "-c:a pcm_s16le -ar 22050 -ac 1", 1);
  auto bytes = ReadAll(avi);
  // The OpenDML continuation ffmpeg writes past 1 GiB: a second RIFF form.
  const std::vector<uint8_t> avix = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', 'X'};
  // Appended after the first form, whose size field stays as it was, so the second form is found
  // only by looking past the end of the first.
  bytes.insert(bytes.end(), avix.begin(), avix.end());
  WriteAll(avi, bytes);
  EXPECT_EQ(Replace(avi, wave), AVIJOB_AVI_STRUCTURE);
  EXPECT_TRUE(ReadAll(avi) == bytes);
}

TEST_F(AviAudio, ACancelStopsBeforeTheNextAudioChunk) {
  const std::string avi = Avi("c.avi", "-c:a pcm_s16le -ar 22050 -ac 1");
  const std::string wave = Wave("c.wav", "-c:a pcm_s16le -ar 22050 -ac 1", 2);
  const auto before = AudioOf(avi);
  // Where the audio chunks lie, to tell which were replaced.
  const std::string clean = TempDir() + "clean.avi";
  fs::copy_file(avi, clean);
  int seen = 0;
  // The cancel comes from inside the job, at the hook's chunk number 3. The variable keeps the
  // last number the hook was given, so finding 3 afterwards shows that no later chunk was begun.
  SetAviChunkHook([&](int chunk, CProgressState& state) {
    seen = chunk;
    if (chunk == 3) state.Cancel();
  });
  EXPECT_EQ(Replace(avi, wave), AVIJOB_CANCELLED);
  EXPECT_EQ(seen, 3);
  SetAviChunkHook(nullptr);
  // The bytes of the first three chunks are the wave's, the rest as it was.
  const auto after = AudioOf(avi);
  const auto data = WaveData(wave);
  ASSERT_EQ(after.size(), before.size());
  // Counts how far the file agrees with the wave from the start; everything beyond must be the old
  // audio. An old byte that happens to equal the wave's moves this border on without harm, since
  // it equals the old audio as well.
  size_t changed = 0;
  while (changed < after.size() && after[changed] == data[changed]) ++changed;
  EXPECT_GT(changed, 0u);
  EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(changed), after.end(),
                         before.begin() + static_cast<std::ptrdiff_t>(changed)));
  // A fresh state is needed because the fixture's one has been cancelled. The complete run on the
  // untouched copy counts the chunks, which shows that there were more than three and that the
  // cancel fell in mid-stream.
  CProgressState whole;
  AviJobParams job{AVIJOB_REPLACE, clean, wave, "", nullptr, nullptr};
  int chunks = 0;
  SetAviChunkHook([&](int, CProgressState&) { ++chunks; });
  ASSERT_EQ(ReplaceAviAudioJob(job, whole), AVIJOB_DONE);
  EXPECT_GT(chunks, 3);
  EXPECT_LT(changed, after.size());
}

TEST_F(AviAudio, AFailedWriteGivesFive) {
  const std::string avi = Avi("w.avi", "-c:a pcm_s16le -ar 22050 -ac 1");
  const std::string wave = Wave("w.wav", "-c:a pcm_s16le -ar 22050 -ac 1", 2);
  // Writing fails after 1000 bytes, and only for a path ending in this suffix, so the fault
  // strikes while the AVI is being overwritten.
  FileInstrumentation inst;
  inst.failWritesAfterBytes = 1000;
  inst.failPathSuffix = "w.avi";
  SetFileInstrumentation(&inst);
  EXPECT_EQ(Replace(avi, wave), AVIJOB_WRITE);
  // The instrumentation is a local object, so its pointer has to be withdrawn before the test
  // returns. The check above does not abort the test on failure, so this line is reached either
  // way.
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(OpenFileCount, 0);
}

TEST_F(AviAudio, StreamTenHasTheChunkIdTenWb) {
  const std::string avi = TempDir() + "ten.avi";
  std::string maps;
  // Mapping the one video input ten times fills streams 0 to 9 and makes the audio stream 10. Its
  // chunk id then needs both decimal digits, "10wb".
  for (int k = 0; k < 10; ++k) maps += "-map 0:v ";
  ASSERT_TRUE(RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:d=1 -f lavfi -i "
                      "sine=d=1 " + maps + "-map 1:a -c:v mpeg4 -c:a pcm_s16le -ar 22050 -ac 1 '" +
                      avi + "'"));
  const std::string wave = Wave("ten.wav", "-c:a pcm_s16le -ar 22050 -ac 1", 1);
  ASSERT_EQ(Replace(avi, wave), AVIJOB_DONE);
  const auto after = AudioOf(avi);
  auto expected = WaveData(wave);
  expected.resize(after.size(), 0);
  EXPECT_TRUE(after == expected);
}

}  // namespace
