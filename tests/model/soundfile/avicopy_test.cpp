/*
 * These tests copy an AVI to a new file while a wave takes the place of its audio, or is added as
 * a new stream if it had none. Sources come from ffmpeg, and some are rebuilt byte by byte into
 * the layout with "rec " lists and no index, which ffmpeg is not asked to write. The results are
 * checked in two ways: by reading back the video and sound, and by looking at header fields at
 * fixed offsets in the raw bytes. Broken inputs, a failing write and a cancel each have to give
 * their own result code and leave no file open.
 */
#include "model/soundfile/avicopy.h"

#include <gtest/gtest.h>

#include "model/base/byteorder.h"
#include "model/soundfile/aviaudio.h"
#include "platform/msg/progress_state.h"
#include "tests/model/avi_tools.h"

namespace {

using namespace soundfile_test;
namespace fs = std::filesystem;

// Reads exactly four characters, so shorter names need their trailing blank, as in "rec ".
uint32_t Id(const char* s) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

// Appends one RIFF chunk: id, little-endian size, data and a pad byte if the data is odd. The size
// leaves out the pad: 5 bytes of data are stored with size 5 but add 14 bytes to the output.
void Put(std::vector<uint8_t>& out, uint32_t id, const std::vector<uint8_t>& data) {
  uint8_t h[8];
  PutLE32(h, id);
  PutLE32(h + 4, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), h, h + 8);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

// Rewrites an AVI the way capture programs wrote them: each video chunk,
// with the audio chunks up to the next video chunk and a JUNK chunk, in a
// LIST "rec "; no "idx1" (and its flag cleared).
std::vector<uint8_t> WithRecLists(const std::vector<uint8_t>& avi) {
  // Keeps "RIFF", the size and the form type. The size is stale from here on and is set again once
  // the output is complete.
  std::vector<uint8_t> out(avi.begin(), avi.begin() + 12);
  size_t at = 12;
  while (at + 8 <= avi.size()) {
    const uint32_t id = GetLE32(&avi[at]), size = GetLE32(&avi[at + 4]);
    // Chunks start at even offsets, so an odd size is followed by one pad byte that the size does
    // not count.
    const size_t next = at + 8 + size + (size & 1);
    if (id == FOURCC_LIST && GetLE32(&avi[at + 8]) == Id("movi")) {
      std::vector<uint8_t> movi;
      movi.resize(4);
      PutLE32(movi.data(), Id("movi"));
      std::vector<uint8_t> rec;
      // Closes the current "rec " list. A buffer of 4 bytes or fewer holds at most the list type,
      // so nothing is written for it; that covers the call made before the first video chunk.
      auto flush = [&] {
        if (rec.size() <= 4) return;
        Put(rec, Id("JUNK"), std::vector<uint8_t>(6, 0));
        Put(movi, FOURCC_LIST, rec);
        rec.clear();
      };
      for (size_t c = at + 12; c + 8 <= next;) {
        const uint32_t cid = GetLE32(&avi[c]), csize = GetLE32(&avi[c + 4]);
        const std::vector<uint8_t> data(avi.begin() + static_cast<std::ptrdiff_t>(c + 8),
                                        avi.begin() + static_cast<std::ptrdiff_t>(c + 8 + csize));
        // The first character of an id is in its lowest byte, so the upper half holds the last
        // two. "00dc" is 0x63643030, and its upper half 0x6364 equals 'd' | 'c' << 8. The stream
        // number is in the lower half and is ignored.
        if ((cid >> 16) == ('d' | 'c' << 8)) {
          flush();
          rec.resize(4);
          PutLE32(rec.data(), Id("rec "));
        }
        // Until the first video chunk opens a list there is none to join, so earlier chunks go
        // directly into "movi".
        if (rec.empty()) Put(movi, cid, data);
        else Put(rec, cid, data);
        c += 8 + csize + (csize & 1);
      }
      flush();
      Put(out, FOURCC_LIST, movi);
    } else if (id != Id("idx1")) {
      // Other chunks are copied whole with header and pad byte. The limit matters for a last chunk
      // whose pad byte is absent from the file.
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(out.size()),
                 avi.begin() + static_cast<std::ptrdiff_t>(at),
                 avi.begin() + static_cast<std::ptrdiff_t>(std::min(next, avi.size())));
    }
    at = next;
  }
  // The RIFF size counts everything after the id and the size field, hence 8 less than the file.
  PutLE32(&out[4], static_cast<uint32_t>(out.size() - 8));
  // The main header's flags: no index.
  for (size_t k = 12; k + 8 < out.size(); ++k)
    if (GetLE32(&out[k]) == Id("avih")) {
      // The header is nested in a list that was copied as one block, so it is found by scanning
      // bytes. Its flags are the fourth 32-bit field: 8 bytes of chunk header, then 12 bytes of
      // data. Bit 0x10 declares an index, which this file no longer has.
      PutLE32(&out[k + 8 + 12], GetLE32(&out[k + 8 + 12]) & ~0x10u);
      break;
    }
  return out;
}

class AviCopy : public AviTest {
 protected:
  // The rate is text, so that a fraction such as 30000/1001 reaches ffmpeg exactly.
  std::string Make(const std::string& name, const std::string& rate, const std::string& audio) {
    const std::string path = TempDir() + name;
    std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=" + rate + ":d=2 ";
    if (!audio.empty()) cmd += "-f lavfi -i sine=f=440:d=2 " + audio + " ";
    cmd += "-c:v mpeg4 -g 12 -shortest '" + path + "'";
    return RunTool(cmd) ? path : "";
  }
  // The name is fixed, so a second call in one test overwrites the first wave.
  std::string Wave(const std::string& options, double seconds) {
    const std::string path = TempDir() + "mix.wav";
    return RunTool("ffmpeg -v error -y -f lavfi -i sine=f=1000:d=" + std::to_string(seconds) + " " +
                   options + " '" + path + "'")
               ? path
               : "";
  }
  // Seconds as ffprobe prints them. Text that is not a number gives 0.
  double Duration(const std::string& avi, const char* stream) {
    const std::string out = Capture(std::string("ffprobe -v error -select_streams ") + stream +
                                    " -show_entries stream=duration -of csv=p=0 '" + avi + "'");
    return std::atof(out.c_str());
  }
  CProgressState progress;
};

TEST_F(AviCopy, TheCopyKeepsTheVideoAndCarriesTheWave) {
  struct Row {
    const char* what;
    const char* rate;
    const char* audio;  // the source's, "" for none
    bool recLists;
    double waveSeconds;
  };
  const Row rows[] = {
      {"PCM audio, 25 fps", "25", "-c:a pcm_s16le -ar 22050 -ac 1", false, 1.0},
      {"no audio, 25 fps", "25", "", false, 3.0},
      {"compressed audio, 25 fps", "25", "-c:a mp2 -ar 44100 -ac 2", false, 1.5},
      {"PCM audio in rec lists, 29.97 fps", "30000/1001", "-c:a pcm_s16le -ar 44100 -ac 2", true, 1.0},
      {"no audio, rec lists, 29.97 fps", "30000/1001", "", true, 3.0},
      {"compressed audio in rec lists, 29.97 fps", "30000/1001", "-c:a mp2 -ar 44100 -ac 2", true,
       3.0},
  };
  // Every row's wave from one run of ffmpeg.
  std::string waves = "ffmpeg -v error -y -f lavfi -i sine=f=1000:d=3";
  for (size_t k = 0; k < std::size(rows); ++k)
    waves += " -t " + std::to_string(rows[k].waveSeconds) + " -c:a pcm_s16le -ar 44100 -ac 2 '" + TempDir() +
             "mix" + std::to_string(k) + ".wav'";
  ASSERT_TRUE(RunTool(waves));
  for (size_t k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    SCOPED_TRACE(row.what);
    std::string source = Make("src.avi", row.rate, row.audio);
    ASSERT_FALSE(source.empty());
    // Rewritten under its own name, so the later comparison of the video reads the same rec-list
    // file that the job copied.
    if (row.recLists) WriteAll(source, WithRecLists(ReadAll(source)));
    const std::string wave = TempDir() + "mix" + std::to_string(k) + ".wav";
    const std::string out = TempDir() + "out.avi";
    ASSERT_EQ(CopyAviWithAudioJob(source, out, wave, progress), AVIJOB_DONE);
    EXPECT_EQ(OpenFileCount, 0);
    const ReadBack read = Read(out, source);
    EXPECT_EQ(read.errors, "");
    EXPECT_FALSE(read.video.empty());
    EXPECT_EQ(read.video, read.otherVideo);
    const auto& audio = read.audio;
    auto expected = WaveData(wave);
    // A wave shorter than the copied audio must be followed by zeros: 1 s is 176400 bytes, and two
    // seconds of sound need 352800. A longer one is cut.
    expected.resize(audio.size(), 0);
    EXPECT_TRUE(audio == expected) << audio.size();
    const double sound = static_cast<double>(audio.size()) / (44100 * 4);
    if (row.recLists) {
      // Every video frame carries its share of the audio.
      const double video = Duration(out, "v");
      // The tolerance is one video frame, about 0.033 s.
      EXPECT_NEAR(sound, video, 1.0 / 29.97) << video;
    } else if (row.audio[0] == 0) {
      // Without lists to carry it, a stream that had no chunks gets none.
      EXPECT_TRUE(audio.empty());
    }
    // An index always; no JUNK among the frames.
    const auto bytes = ReadAll(out);
    const std::string text(bytes.begin(), bytes.end());
    // The rec-list sources were stripped of their index, so for those rows the index can only have
    // been built by the copy.
    EXPECT_NE(text.find("idx1"), std::string::npos);
    // The search starts at "movi" because JUNK used as padding among the headers is allowed.
    EXPECT_EQ(text.find("JUNK", text.find("movi")), std::string::npos);
    fs::remove(out);
  }
}

TEST_F(AviCopy, ANewAudioStreamFollowsTheOthers) {
  // 25 fps (40 000 µs a frame), two seconds, no audio; the wave 44100 Hz
  // 16-bit stereo: 1764 frames of audio a video frame.
  const std::string source = Make("mute.avi", "25", "");
  const std::string wave = Wave("-c:a pcm_s16le -ar 44100 -ac 2", 1);
  const std::string out = TempDir() + "out.avi";
  ASSERT_EQ(CopyAviWithAudioJob(source, out, wave, progress), AVIJOB_DONE);
  const auto bytes = ReadAll(out);
  const std::string text(bytes.begin(), bytes.end());
  const size_t avih = text.find("avih");
  ASSERT_NE(avih, std::string::npos);
  // The stream count is at byte 24 of the main header's data, and the further 8 skip the chunk's
  // id and size.
  EXPECT_EQ(GetLE32(&bytes[avih + 8 + 24]), 2u);  // streams
  EXPECT_TRUE(GetLE32(&bytes[avih + 8 + 12]) & 0x10);  // has an index
  const size_t auds = text.find("auds");
  ASSERT_NE(auds, std::string::npos);
  // The stream type opens the data of its header chunk, so the id stands 8 bytes before it. The
  // offsets below count from the type.
  ASSERT_EQ(text.substr(auds - 8, 4), "strh");
  ASSERT_GT(auds, text.find("vids"));  // after the video's list
  const uint8_t* h = &bytes[auds];
  EXPECT_EQ(GetLE32(h + 8), 0x100u);
  EXPECT_EQ(GetLE32(h + 20), 4u);        // scale: block align
  EXPECT_EQ(GetLE32(h + 24), 176400u);   // rate: bytes a second
  // The length is counted in units of 4 bytes and spans the video, not the one second wave: 50
  // frames of 1764 make 88200, two seconds at 44100 Hz.
  EXPECT_EQ(GetLE32(h + 32), 1764u * 50);
  // The suggested buffer holds the audio of one video frame, 7056 bytes.
  EXPECT_EQ(GetLE32(h + 36), 1764u * 4);
  EXPECT_EQ(GetLE32(h + 44), 4u);
}

TEST_F(AviCopy, RefusalsAndFailures) {
  const std::string source = Make("src.avi", "25", "-c:a pcm_s16le -ar 22050 -ac 1");
  const std::string pcm = Wave("-c:a pcm_s16le -ar 44100 -ac 2", 1);
  const std::string out = TempDir() + "out.avi";
  EXPECT_EQ(CopyAviWithAudioJob(TempDir() + "none.avi", out, pcm, progress), AVIJOB_AVI_OPEN);
  WriteAll(TempDir() + "junk.avi", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', 'X'});
  EXPECT_EQ(CopyAviWithAudioJob(TempDir() + "junk.avi", out, pcm, progress), AVIJOB_AVI_STRUCTURE);
  EXPECT_EQ(CopyAviWithAudioJob(source, out, TempDir() + "none.wav", progress), AVIJOB_WAVE_OPEN);
  // A well-formed wave that opens without trouble but holds A-law samples, so the refusal concerns
  // the format and not the file.
  const std::string alaw = TempDir() + "alaw.wav";
  ASSERT_TRUE(RunTool("ffmpeg -v error -y -f lavfi -i sine=d=0.5 -c:a pcm_alaw '" + alaw + "'"));
  EXPECT_EQ(CopyAviWithAudioJob(source, out, alaw, progress), AVIJOB_NOT_PCM);
  FileInstrumentation inst;
  // Only the output's path matches the suffix, and the fault comes after 20000 bytes, when the
  // copy is already under way.
  inst.failWritesAfterBytes = 20000;
  inst.failPathSuffix = "out.avi";
  SetFileInstrumentation(&inst);
  EXPECT_EQ(CopyAviWithAudioJob(source, out, pcm, progress), AVIJOB_WRITE);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(OpenFileCount, 0);
  // A frame period of 0.
  auto bytes = ReadAll(source);
  for (size_t k = 12; k + 12 < bytes.size(); ++k)
    if (GetLE32(&bytes[k]) == Id("avih")) {
      // The first field of the main header is the microseconds per frame. At 0 there is no span
      // from which a frame's share of audio could be worked out.
      PutLE32(&bytes[k + 8], 0);
      break;
    }
  WriteAll(TempDir() + "zero.avi", bytes);
  EXPECT_EQ(CopyAviWithAudioJob(TempDir() + "zero.avi", out, pcm, progress), AVIJOB_AVI_STRUCTURE);
  // This must come after the other cases, since they all pass the same progress state to the job.
  progress.Cancel();
  EXPECT_EQ(CopyAviWithAudioJob(source, out, pcm, progress), AVIJOB_CANCELLED);
  EXPECT_EQ(OpenFileCount, 0);
}

TEST_F(AviCopy, AReplacedChunkHoldsTheSameSpanInTheNewFormat) {
  // 22050 Hz 16-bit mono replaced by 44100 Hz 16-bit stereo: every chunk
  // four times its size, and the whole the wave's data.
  const std::string source = Make("src.avi", "25", "-c:a pcm_s16le -ar 22050 -ac 1");
  // Four seconds outlast the two of the video, so the resize below only cuts, and no padding can
  // hide a chunk of the wrong size.
  const std::string wave = Wave("-c:a pcm_s16le -ar 44100 -ac 2", 4);
  const std::string out = TempDir() + "out.avi";
  ASSERT_EQ(CopyAviWithAudioJob(source, out, wave, progress), AVIJOB_DONE);
  const auto before = AudioOf(source), after = AudioOf(out);
  EXPECT_EQ(after.size(), 4 * before.size());
  auto expected = WaveData(wave);
  expected.resize(after.size());
  EXPECT_TRUE(after == expected);
}

}  // namespace
