// The media devices: the null device's log, clock and injected failures,
// and the ffmpeg device's picture at its media clock against the frame
// ffmpeg itself gives at that time, its sound on the null play device
// against ffmpeg's own decoding from the same time.
#include "platform/media/media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/audio/audio.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/media/null_media.h"
#include "platform/media/smf.h"
#include "platform/midi/midi.h"
#include "platform/midi/null_midi.h"
#include "platform/msg/msg.h"

namespace {

namespace fs = std::filesystem;

// True only when the command ends with status 0; its output is thrown away, so a failed step shows
// only as false. The text goes through the shell, which is why callers put file paths in single
// quotes: names such as "raw odd size.avi" hold spaces.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Each test gets a folder of its own and a clock that moves only when the test moves it, so media
// positions can be compared for equality and not within a tolerance.
class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer and not the path's own
    // constant string.
    std::string pattern = (fs::temp_directory_path() / "tess-media-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    UseSimulatedClock(true);
    // Nothing opened under an earlier test's settings may carry over, since each test names its
    // device in the environment before its first open.
    ShutdownMedia();
  }
  void TearDown() override {
    // The media go down before the audio they may still be playing on. The variables and the play
    // device are then put back, because they belong to the whole process and would steer the next
    // test; the files go last.
    ShutdownMedia();
    ShutdownAudio();
    ResetNullAudio();
    ResetMessageQueue();
    UseSimulatedClock(false);
    unsetenv("TESSAROVEN_MEDIA");
    unsetenv("TESSAROVEN_AUDIO");
    SetMediaPlayDevice(0, 0);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(MediaTest, NullDeviceLogsEachCommandAtItsClockTimeAndFailsWhereTold) {
  setenv("TESSAROVEN_MEDIA", "null", 1);
  std::string why;
  // Even the null device wants the file to be there, so a refused open gives id 0 and a reason.
  // The attempt still takes an entry in the log, which is why the open that works is found at
  // index 1.
  EXPECT_EQ(MediaOpen((dir / "missing.avi").string(), &why), 0u);
  EXPECT_EQ(why, "The specified file cannot be found.");
  const std::string file = (dir / "a.avi").string();
  std::ofstream(file) << "x";
  const uint32_t d = MediaOpen(file, &why);
  ASSERT_NE(d, 0u);
  ASSERT_TRUE(MediaSend(d, MediaCommand::Seek, 1001, &why));
  // Time passing between the seek and the play must not move the position. The clock read here is
  // what the log entry of the play is compared with below.
  AdvanceSimulatedClockMs(10);
  const int64_t playedAt = MsgClockNowNs();
  ASSERT_TRUE(MediaSend(d, MediaCommand::Play, 0, &why));
  AdvanceSimulatedClockMs(250);
  EXPECT_TRUE(MediaIsPlaying(d));
  // The seek target plus the time played: 1001 + 250 = 1251. The 10 ms before the play do not
  // count.
  EXPECT_EQ(MediaPosition(d), 1251);
  // The failure is used up by the next MCI_STOP: the first stop below fails with this text, the
  // second one works.
  NullMediaFailNext("MCI_STOP", "Busy.");
  EXPECT_FALSE(MediaSend(d, MediaCommand::Stop, 0, &why));
  EXPECT_EQ(why, "Busy.");
  EXPECT_TRUE(MediaIsPlaying(d)) << "a stop that failed leaves it playing";
  ASSERT_TRUE(MediaSend(d, MediaCommand::Stop, 0, &why));
  AdvanceSimulatedClockMs(100);
  // Stopped, the position stays at 1251 though the clock has gone on another 100 ms.
  EXPECT_EQ(MediaPosition(d), 1251);
  ASSERT_TRUE(MediaSend(d, MediaCommand::Close, 0, &why));
  // After the close the id is dead: its position reads -1 and a command sent to it fails.
  EXPECT_EQ(MediaPosition(d), -1);
  EXPECT_FALSE(MediaSend(d, MediaCommand::Play, 0, &why)) << "closed";

  const auto& log = NullMediaLog();
  // Seven entries: the refused open, the open, the seek, the play, the stop that was told to fail,
  // the stop that worked and the close. The play sent after the close leaves none.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[1].path, file);
  EXPECT_EQ(log[2].name, "MCI_SEEK");
  EXPECT_EQ(log[2].arg, 1001);
  EXPECT_EQ(log[3].name, "MCI_PLAY");
  EXPECT_EQ(log[3].ns, playedAt);
  EXPECT_EQ(log[6].name, "MCI_CLOSE");
  EXPECT_STREQ(MediaCommandName(MediaCommand::SetAudioOff), "MCI_SET");
}

TEST_F(MediaTest, FfmpegDeviceShowsTheFrameFfmpegGivesAtTheMediaClock) {
  if (!Shell("command -v ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  setenv("TESSAROVEN_MEDIA", "ffmpeg", 1);
  const std::string avi = (dir / "clip.avi").string();
  // At 25 frames a second each frame shows for 40 ms; -g 25 puts at most 25 frames between key
  // frames, so most positions need decoding on from an earlier frame.
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:d=4 -c:v mpeg4 -q:v 2 -g 25 '" +
                    avi + "'"));
  std::string why;
  EXPECT_EQ(MediaOpen((dir / "none.avi").string(), &why), 0u);
  EXPECT_FALSE(why.empty());
  const uint32_t d = MediaOpen(avi, &why);
  ASSERT_NE(d, 0u) << why;
  ASSERT_TRUE(MediaSend(d, MediaCommand::Seek, 1001, &why));
  ASSERT_TRUE(MediaSend(d, MediaCommand::Play, 0, &why));
  // Times in the first half of a frame: ffmpeg's -ss takes the nearest
  // frame, the device the one showing.
  for (int64_t step : {0, 1319, 610}) {
    // The steps add up, giving positions 1001, 2320 and 2930. These lie 1, 0 and 10 ms into frames
    // 25, 58 and 73, all below the 20 ms at which the nearest frame would become the next one.
    AdvanceSimulatedClockMs(step);
    const int64_t t = MediaPosition(d);
    int w = 0, h = 0;
    const uint32_t* pixels = MediaPicture(d, &w, &h);
    ASSERT_NE(pixels, nullptr) << t;
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    const std::string ref = (dir / "ref.raw").string();
    // With -ss after -i ffmpeg decodes from the start and drops what comes before the time, so the
    // reference does not depend on where the key frames lie.
    ASSERT_TRUE(Shell("ffmpeg -v error -y -i '" + avi + "' -ss " + std::to_string(t / 1000.0) +
                      " -frames:v 1 -f rawvideo -pix_fmt bgra '" + ref + "'"));
    std::ifstream in(ref, std::ios::binary);
    const std::vector<uint8_t> want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Four bytes a pixel. An empty or short reference, as from a time past the end, is caught here
    // before the bytes are compared.
    ASSERT_EQ(want.size(), size_t{160} * 120 * 4);
    const auto* got = reinterpret_cast<const uint8_t*>(pixels);
    int worst = 0;
    // Every fourth byte is the alpha of ffmpeg's bgra and is left out. The other three may differ
    // by 2, which leaves room for rounding in the colour conversion but not for a neighbouring
    // frame of the moving test picture.
    for (size_t k = 0; k < want.size(); ++k)
      if (k % 4 != 3) worst = std::max(worst, std::abs(int(got[k]) - int(want[k])));
    EXPECT_LE(worst, 2) << "at " << t << " ms";
  }
}

// Videos of other codecs, sizes and frame rates, as cameras and editors
// write them: each shows, at times inside three of its frames, the frame
// ffmpeg itself gives there; where the play device refuses their sound, the
// pictures play all the same and the sound's failure is told.
TEST_F(MediaTest, FfmpegDeviceShowsVideosOfOtherCodecsSizesAndRatesAsFfmpegDoes) {
  if (!Shell("command -v ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  setenv("TESSAROVEN_MEDIA", "ffmpeg", 1);
  setenv("TESSAROVEN_AUDIO", "null", 1);
  SetMediaPlayDevice(99, 44100);  // no such device
  // The rate is held twice: fps for working out frame times here, and rate as the text ffmpeg
  // gets, so that 24000/1001 reaches it as an exact fraction. sound tells whether the codec
  // options keep the sine track; -an drops it.
  struct Case {
    const char* name;
    int width, height;
    double fps;
    const char* rate;
    const char* codec;
    bool sound;
  } cases[] = {
      {"mjpeg.avi", 320, 240, 24000.0 / 1001, "24000/1001", "-c:v mjpeg -q:v 2 -c:a pcm_u8", true},
      {"bframes.avi", 176, 144, 12.5, "12.5", "-c:v mpeg4 -q:v 2 -bf 2 -c:a mp3", true},
      {"raw odd size.avi", 162, 122, 30000.0 / 1001, "30000/1001", "-c:v rawvideo -pix_fmt bgr24 -an", false},
      {"huffyuv.avi", 200, 150, 50, "50", "-c:v huffyuv -an", false},
  };
  for (const Case& c : cases) {
    const std::string avi = (dir / c.name).string();
    // The sine is an input for every case; c.codec comes after both inputs and so decides what
    // becomes of each in the output.
    ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(c.width) + "x" +
                      std::to_string(c.height) + ":rate=" + c.rate + ":d=3 -f lavfi -i sine=f=440:r=22050:d=3 " +
                      c.codec + " '" + avi + "'"))
        << c.name;
    std::string why;
    const uint32_t d = MediaOpen(avi, &why);
    ASSERT_NE(d, 0u) << c.name << ": " << why;
    // The last frame lies 2.5 seconds in, within the 3 second clip: number 31 at 12.5 frames a
    // second, 125 at 50.
    for (int frame : {0, 17, static_cast<int>(2.5 * c.fps)}) {
      // Rounded up to a whole millisecond and moved 2 ms on, the time is surely inside the frame.
      // At 12.5 frames a second frame 17 begins at 1360 ms, so t is 1362 and the picture is
      // compared at 1363, well before the middle of its 80 ms.
      const auto t = static_cast<int64_t>(std::ceil(frame * 1000.0 / c.fps)) + 2;
      ASSERT_TRUE(MediaSend(d, MediaCommand::Seek, t, &why)) << why;
      // Cleared so that the text checked below can come only from this play.
      why.clear();
      // A play whose sound is refused returns false with a reason, yet the video runs: a caller
      // must not take false to mean that nothing is playing. The clips without sound have nothing
      // to refuse and return true.
      EXPECT_EQ(MediaSend(d, MediaCommand::Play, 0, &why), !c.sound) << c.name << ": " << why;
      // rfind from position 0 asks whether the text begins with this prefix; what follows it is
      // the play device's own reason and is left open.
      if (c.sound) EXPECT_EQ(why.rfind("The video's sound cannot be played: ", 0), 0u) << why;
      EXPECT_TRUE(MediaIsPlaying(d)) << c.name;
      AdvanceSimulatedClockMs(1);
      EXPECT_EQ(MediaPosition(d), t + 1) << c.name << ": the media clock runs";
      int w = 0, h = 0;
      const uint32_t* pixels = MediaPicture(d, &w, &h);
      ASSERT_NE(pixels, nullptr) << c.name << " at " << t;
      ASSERT_EQ(w, c.width) << c.name;
      ASSERT_EQ(h, c.height) << c.name;
      const std::string ref = (dir / "ref.raw").string();
      // The reference is taken at t + 1, the position the clock has reached, not at the seek
      // target.
      ASSERT_TRUE(Shell("ffmpeg -v error -y -i '" + avi + "' -ss " + std::to_string((t + 1) / 1000.0) +
                        " -frames:v 1 -f rawvideo -pix_fmt bgra '" + ref + "'"));
      std::ifstream in(ref, std::ios::binary);
      const std::vector<uint8_t> want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      ASSERT_EQ(want.size(), size_t(c.width) * c.height * 4) << c.name;
      const auto* got = reinterpret_cast<const uint8_t*>(pixels);
      int worst = 0;
      for (size_t k = 0; k < want.size(); ++k)
        if (k % 4 != 3) worst = std::max(worst, std::abs(int(got[k]) - int(want[k])));
      EXPECT_LE(worst, 2) << c.name << " at " << t << " ms";
      // The stop works even where the sound never started, and the next round seeks and plays
      // again on the same id.
      ASSERT_TRUE(MediaSend(d, MediaCommand::Stop, 0, &why)) << why;
    }
    ASSERT_TRUE(MediaSend(d, MediaCommand::Close, 0, &why));
  }
  // A wave opens as sound alone; what is no media is refused with a reason.
  const std::string wav = (dir / "tone 96k.wav").string();
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i sine=f=500:r=96000:d=1 -c:a pcm_s24le '" + wav + "'"));
  std::string why;
  const uint32_t sound = MediaOpen(wav, &why);
  ASSERT_NE(sound, 0u) << why;
  // No picture comes from a file of sound alone, and the sizes may be null when the caller does
  // not want them.
  EXPECT_EQ(MediaPicture(sound, nullptr, nullptr), nullptr);
  MediaSend(sound, MediaCommand::Close, 0, &why);
  const std::string text = (dir / "notes.avi").string();
  // The name ends in .avi but the content is plain text, so the refusal has to come from looking
  // into the file.
  std::ofstream(text) << "not a video at all";
  why.clear();
  EXPECT_EQ(MediaOpen(text, &why), 0u);
  EXPECT_FALSE(why.empty());
}

// Plays the clock on in steps, the devices' returns handled between them.
void RunFor(int64_t ms) {
  // The clock goes in whole steps of 10 ms, so a time that is no multiple of 10 is rounded up: 95
  // would run 100.
  for (int64_t t = 0; t < ms; t += 10) {
    AdvanceSimulatedClockMs(10);
    PumpMessages();
  }
}

TEST_F(MediaTest, FfmpegDevicePlaysTheFilesSoundOnThePlayDeviceFromWherePlayBeginsUnlessSetOff) {
  if (!Shell("command -v ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  setenv("TESSAROVEN_MEDIA", "ffmpeg", 1);
  setenv("TESSAROVEN_AUDIO", "null", 1);
  // The audio is shut down and reset before the new settings go in, so that the device opened
  // later writes what it plays into this test's folder.
  ShutdownAudio();
  ResetNullAudio();
  NullAudioConfig config;
  config.captureDirectory = dir.string();
  SetNullAudioConfig(config);
  // Two tones a channel at 32 kHz, to be heard at 48 kHz on device 1.
  const std::string avi = (dir / "tone.avi").string();
  // amerge makes one stereo track with 440 Hz on one channel and 1000 Hz on the other, so swapped
  // or mixed channels would differ from the reference.
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:d=3 -f lavfi -i "
                    "sine=frequency=440:sample_rate=32000:d=3 -f lavfi -i sine=frequency=1000:sample_rate=32000:d=3 "
                    "-filter_complex '[1:a][2:a]amerge=inputs=2[a]' -map 0:v -map '[a]' -c:v mpeg4 -c:a pcm_s16le '" +
                    avi + "'"));
  SetMediaPlayDevice(1, 48000);
  std::string why;
  const uint32_t d = MediaOpen(avi, &why);
  ASSERT_NE(d, 0u) << why;
  ASSERT_TRUE(MediaSend(d, MediaCommand::Seek, 1200, &why));
  ASSERT_TRUE(MediaSend(d, MediaCommand::Cue, 0, &why));
  // Time spent cued does not count as played: the position after a second of play is 2200, not
  // 2230, and the sound is compared from 1.2 s.
  AdvanceSimulatedClockMs(30);
  ASSERT_TRUE(MediaSend(d, MediaCommand::Play, 0, &why)) << why;
  RunFor(1000);
  ASSERT_TRUE(MediaSend(d, MediaCommand::Stop, 0, &why));
  EXPECT_EQ(MediaPosition(d), 2200);
  EXPECT_EQ(GetNullAudioStats().silenceFrames, 0) << "the ring kept up";

  WavContents wav;
  ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(1), &wav, &why)) << why;
  EXPECT_EQ(wav.format.nSamplesPerSec, 48000u);
  ASSERT_EQ(wav.format.nChannels, 2);
  const std::vector<int16_t> got = WavSamples16(wav);
  // One second at 48000 frames with two samples each is 96000 samples. The stop must cut the sound
  // there, neither dropping its end nor playing on.
  EXPECT_EQ(got.size(), size_t{48000} * 2) << "a second heard";
  const std::string ref = (dir / "ref.raw").string();
  // The reference runs from 1.2 s to the end of the 3 second clip, about 1.8 s, so it is longer
  // than what was heard and only its beginning is compared.
  ASSERT_TRUE(Shell("ffmpeg -v error -y -ss 1.2 -i '" + avi + "' -vn -ar 48000 -ac 2 -f s16le '" + ref + "'"));
  std::ifstream in(ref, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<int16_t> want(bytes.size() / 2);
  std::memcpy(want.data(), bytes.data(), want.size() * 2);
  ASSERT_GE(want.size(), got.size());
  int worst = 0, loudest = 0;
  for (size_t k = 0; k < got.size(); ++k) {
    worst = std::max(worst, std::abs(int(got[k]) - int(want[k])));
    loudest = std::max(loudest, std::abs(int(got[k])));
  }
  // Both sides went from 32 to 48 kHz, so one unit of rounding is allowed; a start off by a single
  // sample would show far more at these loudnesses.
  EXPECT_LE(worst, 1);
  // Without this, silence matching a silent reference would pass.
  EXPECT_GT(loudest, 3000) << "the tones are heard";

  // Played again from where it stopped, the sound goes on from there.
  ASSERT_TRUE(MediaSend(d, MediaCommand::Play, 0, &why));
  // Play goes on from 2200 without a new seek. The capture then holds just this second play, 100
  // ms or 4800 frames, and is compared with the file from 2.2 s.
  RunFor(100);
  ASSERT_TRUE(MediaSend(d, MediaCommand::Close, 0, &why));
  ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(1), &wav, &why)) << why;
  const std::vector<int16_t> again = WavSamples16(wav);
  ASSERT_EQ(again.size(), size_t{4800} * 2);
  ASSERT_TRUE(Shell("ffmpeg -v error -y -ss 2.2 -i '" + avi + "' -vn -ar 48000 -ac 2 -f s16le '" + ref + "'"));
  std::ifstream in2(ref, std::ios::binary);
  const std::vector<char> bytes2{std::istreambuf_iterator<char>(in2), std::istreambuf_iterator<char>()};
  worst = 0;
  for (size_t k = 0; k < again.size(); ++k) {
    int16_t w = 0;
    std::memcpy(&w, bytes2.data() + 2 * k, 2);
    worst = std::max(worst, std::abs(int(again[k]) - int(w)));
  }
  EXPECT_LE(worst, 1);

  // Set off, the sound is not played at all.
  const int64_t writes = GetNullAudioStats().writes;
  const uint32_t quiet = MediaOpen(avi, &why);
  ASSERT_NE(quiet, 0u) << why;
  ASSERT_TRUE(MediaSend(quiet, MediaCommand::SetAudioOff, 0, &why));
  ASSERT_TRUE(MediaSend(quiet, MediaCommand::Seek, 500, &why));
  ASSERT_TRUE(MediaSend(quiet, MediaCommand::Play, 0, &why));
  RunFor(300);
  // The media clock runs without any sound to drive it: 500 + 300 = 800.
  EXPECT_EQ(MediaPosition(quiet), 800);
  ASSERT_TRUE(MediaSend(quiet, MediaCommand::Stop, 0, &why));
  EXPECT_EQ(GetNullAudioStats().writes, writes);
}

// A format 1 file: a tempo track (120 bpm, then 60 bpm from beat 2) and a
// track of notes, one every half beat, in running status; 96 ticks a beat.
std::vector<uint8_t> TwoTrackSmf() {
  // Appends the low n bytes of x with the highest first, as MIDI files store numbers: 500 in four
  // bytes gives 00 00 01 F4.
  auto be = [](std::vector<uint8_t>& v, uint32_t x, int n) {
    for (int i = n - 1; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  // Tag, length, content. The length is taken from the body, so a track can be changed without a
  // count to keep in step.
  auto chunk = [&](std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body) {
    out.insert(out.end(), tag, tag + 4);
    be(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> f;
  chunk(f, "MThd", {0, 1, 0, 2, 0, 96});
  // Delta times hold seven bits a byte, the top bit meaning that more follows: 0x81 0x40 is 1 *
  // 128 + 64 = 192 ticks, which is beat 2 at 96 ticks a beat.
  chunk(f, "MTrk", {0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,       // 500000 µs a beat
                    0x81, 0x40, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40,  // at 192: 1000000
                    0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> notes;
  for (int k = 0; k < 8; ++k) {
    notes.push_back(k == 0 ? 0 : 48);
    // Only the first note carries the status 0x90. The later ones are delta, pitch and velocity
    // alone, and the reader has to remember the status.
    if (k == 0) notes.push_back(0x90);
    notes.push_back(static_cast<uint8_t>(60 + k));
    notes.push_back(100);
  }
  notes.insert(notes.end(), {0x00, 0xFF, 0x2F, 0x00});
  chunk(f, "MTrk", notes);
  return f;
}

TEST_F(MediaTest, MidiFileEventsGoToTheMediaPortAtTheirTimesFromWherePlayBegins) {
  setenv("TESSAROVEN_MEDIA", "ffmpeg", 1);
  setenv("TESSAROVEN_MIDI", "null", 1);
  ShutdownMidi();
  SetNullMidiLoopback(false);
  const std::string mid = (dir / "notes.mid").string();
  {
    const std::vector<uint8_t> bytes = TwoTrackSmf();
    std::ofstream(mid, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<SmfEvent> events;
  std::string why;
  ASSERT_TRUE(ReadStandardMidiFile(mid, &events, &why)) << why;
  // Notes at 0, 250, 500, 750 ms, then from beat 2 at 60 bpm 1000, 1500,
  // 2000, 2500.
  const int64_t wantMs[] = {0, 250, 500, 750, 1000, 1500, 2000, 2500};
  // Eight events for eight notes: tempo changes and track ends shape the times but are not handed
  // out themselves.
  ASSERT_EQ(events.size(), 8u);
  for (int k = 0; k < 8; ++k) {
    // A half beat is 48 ticks, 250 ms at first. The note at tick 192 is at 1000 ms, and from there
    // 48 ticks take 500 ms, though the tempo change stands in the other track.
    EXPECT_EQ(events[k].us, wantMs[k] * 1000) << k;
    // The status is filled in for every event, so each can be sent by itself whatever was sent
    // before it.
    EXPECT_EQ(events[k].bytes, (std::vector<uint8_t>{0x90, static_cast<uint8_t>(60 + k), 100})) << k;
  }
  {
    const std::string cut = (dir / "cut.mid").string();
    std::vector<uint8_t> bytes = TwoTrackSmf();
    // Takes off the 4 bytes of the track end and the last note's pitch and velocity, while the
    // track's length field still counts all 6.
    bytes.resize(bytes.size() - 6);
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(MediaOpen(cut, &why), 0u);
    EXPECT_EQ(why, "A track of the MIDI file is cut short.");
  }

  SetMediaMidiOutDevice(1);
  const uint32_t d = MediaOpen(mid, &why);
  ASSERT_NE(d, 0u) << why;
  EXPECT_EQ(MediaPicture(d, nullptr, nullptr), nullptr);
  // 600 ms lies between the notes at 500 and 750, so the first to be sent is number 3, pitch 63.
  ASSERT_TRUE(MediaSend(d, MediaCommand::Seek, 600, &why));
  AdvanceSimulatedClockMs(3);
  const int64_t start = MsgClockNowNs();
  ASSERT_TRUE(MediaSend(d, MediaCommand::Play, 0, &why));
  AdvanceSimulatedClockMs(1800);  // to media time 2400: the notes from 750 on, the last ahead
  ASSERT_TRUE(MediaSend(d, MediaCommand::Stop, 0, &why));
  const int64_t stopped = MsgClockNowNs();
  AdvanceSimulatedClockMs(2000);
  std::vector<NullMidiSend> notes, silence;
  // Parts the notes from everything else sent; the counts below then show that the rest is the
  // silencing at the stop and nothing more.
  for (const NullMidiSend& s : NullMidiSends()) (s.bytes[0] == 0x90 ? notes : silence).push_back(s);
  // Notes 3 to 7. The last is due 1900 ms after the start, 100 ms past the stop: notes are handed
  // to the port ahead of time together with the time they are due.
  ASSERT_EQ(notes.size(), 5u);
  for (size_t k = 0; k < notes.size(); ++k) {
    EXPECT_EQ(notes[k].device, 1);
    EXPECT_EQ(notes[k].port, MIDI_PORT_MEDIA);
    EXPECT_EQ(notes[k].bytes[1], 63 + k);
    // Due times count from the play, so the note at 750 is expected 750 - 600 = 150 ms after it,
    // within 1 ms.
    EXPECT_NEAR(static_cast<double>(notes[k].dueNs - start), (wantMs[3 + k] - 600) * 1e6, 1e6) << k;
  }
  ASSERT_EQ(silence.size(), 16u) << "All Notes Off on every channel at the stop";
  EXPECT_EQ(silence[0].dueNs, stopped);
  // 0xBF is a controller change on the sixteenth channel, and controller 123 is All Notes Off; the
  // sends run through the channels in order.
  EXPECT_EQ(silence[15].bytes, (std::vector<uint8_t>{0xBF, 123, 0}));
  ASSERT_TRUE(MediaSend(d, MediaCommand::Close, 0, &why));
  // TearDown leaves MIDI alone, so this test shuts it down and clears the variable itself.
  ShutdownMidi();
  unsetenv("TESSAROVEN_MIDI");
}

// MIDI files written by another program (python's mido): every event at the
// time that writer's own reading gives it, within 1 ms, and with its bytes.
TEST_F(MediaTest, MidiFilesOfAnotherWriterReadWithItsTimesAndBytes) {
  std::string python;
  // The python3 found first on the path may lack mido while the system's own has it, so both are
  // tried and the first that can import it is kept.
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (python.empty() && Shell(std::string(p) + " -c 'import mido'")) python = p;
  if (python.empty()) GTEST_SKIP() << "no python with mido (python3-mido) to write MIDI files";
  const std::string script = (dir / "make.py").string();
  // The script saves two files and, for each, a text of what mido reads back: one line an event,
  // the time in microseconds and then the bytes in decimal, without the meta events. type1 spreads
  // three channels over tracks ruled by a tempo change in another track; type0 has an uneven tempo
  // and short deltas, where rounding at every step would add up.
  std::ofstream(script) << R"PY(
import mido, sys
d = sys.argv[1]
m = mido.MidiFile(type=1, ticks_per_beat=480)
t0 = mido.MidiTrack(); m.tracks.append(t0)
t0.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
t0.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
t0.append(mido.MetaMessage('set_tempo', tempo=750000, time=960))
for ch in range(3):
    t = mido.MidiTrack(); m.tracks.append(t)
    t.append(mido.MetaMessage('track_name', name='Track %d' % ch, time=0))
    t.append(mido.Message('program_change', channel=ch, program=10 + ch, time=0))
    for i in range(8):
        t.append(mido.Message('note_on', channel=ch, note=60 + i + ch, velocity=90, time=0 if i == 0 else 240))
        t.append(mido.Message('note_on', channel=ch, note=60 + i + ch, velocity=0, time=240))
    t.append(mido.Message('pitchwheel', channel=ch, pitch=-4000, time=10))
    t.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=0))
m.save(d + '/type1.mid')
m = mido.MidiFile(type=0, ticks_per_beat=96); t = mido.MidiTrack(); m.tracks.append(t)
t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(93.7), time=0))
for i in range(20):
    t.append(mido.Message('note_on', note=40 + i, velocity=64, time=7 if i else 0))
    t.append(mido.Message('control_change', control=64, value=127 if i % 2 else 0, time=3))
    t.append(mido.Message('note_off', note=40 + i, velocity=64, time=13))
m.save(d + '/type0.mid')
for name in ['type0', 'type1']:
    now = 0.0
    with open(d + '/' + name + '.txt', 'w') as out:
        for msg in mido.MidiFile(d + '/' + name + '.mid'):
            now += msg.time
            if not msg.is_meta:
                out.write('%d %s\n' % (round(now * 1e6), ' '.join(str(b) for b in msg.bytes())))
)PY";
  ASSERT_TRUE(Shell(python + " '" + script + "' '" + dir.string() + "'"));
  for (const char* name : {"type0", "type1"}) {
    std::vector<SmfEvent> events;
    std::string why;
    ASSERT_TRUE(ReadStandardMidiFile((dir / (std::string(name) + ".mid")).string(), &events, &why)) << why;
    std::ifstream want(dir / (std::string(name) + ".txt"));
    std::string line;
    size_t k = 0;
    while (std::getline(want, line)) {
      std::istringstream in(line);
      int64_t us = 0;
      in >> us;
      std::vector<uint8_t> bytes;
      for (int b; in >> b;) bytes.push_back(static_cast<uint8_t>(b));
      // Stops before reading past the end when the reader gave fewer events than mido.
      ASSERT_LT(k, events.size()) << name;
      EXPECT_NEAR(static_cast<double>(events[k].us), static_cast<double>(us), 1000.0) << name << " " << k;
      // Events are compared by position, so those falling at the same time in different tracks
      // must also come in mido's order. A sysex is expected as F0, its data and F7, without the
      // length byte that the file stores after F0.
      EXPECT_EQ(events[k].bytes, bytes) << name << " " << k;
      ++k;
    }
    // Catches events beyond those mido lists, which the loop above never looks at.
    EXPECT_EQ(k, events.size()) << name;
    // An empty or cut reference would otherwise pass for a short reading; the files hold 60 and 57
    // events.
    EXPECT_GT(k, 50u) << name;
  }
}

// Files that other readers take or that would send the port what no file
// means: chunks of other kinds are passed over, a RIFF MIDI file is read
// from its "data" chunk; a tempo of 0 is passed over;
// a status byte among the data, a system message or an SMPTE division of no
// ticks refuse the file with a reason.
TEST_F(MediaTest, MidiFileReaderPassesOverAlienChunksAndRefusesWhatNoPortShouldGet) {
  auto be = [](std::vector<uint8_t>& v, uint32_t x, int n) {
    for (int i = n - 1; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  auto chunk = [&](std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body) {
    out.insert(out.end(), tag, tag + 4);
    be(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  };
  auto file = [&](uint16_t division, const std::vector<uint8_t>& track, bool alien) {
    std::vector<uint8_t> f;
    chunk(f, "MThd", {0, 0, 0, 1, static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
    // The foreign chunk has an odd length on purpose: chunks of a MIDI file are not padded, so the
    // reader must step over exactly 5 bytes to find the track.
    if (alien) chunk(f, "XFIH", {1, 2, 3, 4, 5});
    chunk(f, "MTrk", track);
    return f;
  };
  const std::vector<uint8_t> eot = {0x00, 0xFF, 0x2F, 0x00};
  auto with = [&](std::vector<uint8_t> t) {
    t.insert(t.end(), eot.begin(), eot.end());
    return t;
  };
  // A RIFF MIDI file: an INFO list, then the standard file in "data".
  auto rmid = [&](const std::vector<uint8_t>& smf) {
    // RIFF stores its sizes lowest byte first, the opposite of the MIDI file it wraps.
    auto le = [](std::vector<uint8_t>& v, uint32_t x) {
      for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    std::vector<uint8_t> body = {'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T'};
    // The list holds 9 bytes, INFO, INAM and one zero, and the tenth byte is padding that the size
    // does not count. A reader that steps only 9 bytes misses the "data" tag.
    le(body, 9);
    body.insert(body.end(), {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 0, 0});  // odd: padded
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    le(body, static_cast<uint32_t>(smf.size()));
    body.insert(body.end(), smf.begin(), smf.end());
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F'};
    le(f, static_cast<uint32_t>(body.size()));
    f.insert(f.end(), body.begin(), body.end());
    return f;
  };
  // With no tempo, or one of 0, a beat lasts 500000 µs, so the delta 0x60, 96 ticks, puts the
  // second event at 500000. In the division 0xE728 the high byte is -25 for 25 frames a second and
  // the low one 40 ticks a frame, 1000 ticks a second; the delta 0x87 0x68 is 7 * 128 + 104 = 1000
  // ticks, one second. 0xE700 has no ticks a frame to count by.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;   // "" when read
    int64_t secondUs;  // the second note's time when read
  } cases[] = {
      {"an alien chunk before the track", file(96, with({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}), true), "", 500000},
      {"a RIFF MIDI file", rmid(file(96, with({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}), false)), "", 500000},
      {"a tempo of 0", file(96, with({0x00, 0xFF, 0x51, 3, 0, 0, 0, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}), false),
       "", 500000},
      {"25 fps, 40 ticks a frame", file(0xE728, with({0x00, 0x90, 60, 100, 0x87, 0x68, 0x80, 60, 0}), false), "",
       1000000},
      {"a status among the data", file(96, with({0x00, 0x90, 60, 0x80, 60, 0}), false),
       "An event of the MIDI file is damaged.", 0},
      {"a system message", file(96, with({0x00, 0xF8, 0x00, 0x90, 60, 100}), false),
       "An event of the MIDI file is damaged.", 0},
      {"no ticks a frame", file(0xE700, with({0x00, 0x90, 60, 100}), false), "The MIDI file gives no time division.",
       0},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / "case.mid").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    // The list starts with a stale event: the count of 2 below holds only if the reader empties it
    // and does not append.
    std::vector<SmfEvent> events{{5, {0x90}}};
    std::string why;
    const bool read = ReadStandardMidiFile(path, &events, &why);
    // A case with a reason must be refused with exactly that text. The checks after this block are
    // for files that were read, so the loop goes on to the next case.
    if (*c.why) {
      EXPECT_FALSE(read) << c.name;
      EXPECT_EQ(why, c.why) << c.name;
      continue;
    }
    ASSERT_TRUE(read) << c.name << ": " << why;
    // The check for the file kind and the reader must agree: a RIFF file or one with a foreign
    // chunk that reads well has to be recognised as MIDI too.
    EXPECT_TRUE(IsStandardMidiFile(path)) << c.name << ": the media device would not take it as MIDI";
    ASSERT_EQ(events.size(), 2u) << c.name;
    EXPECT_EQ(events[0].us, 0) << c.name;
    EXPECT_EQ(events[1].us, c.secondUs) << c.name;
    EXPECT_EQ(events[1].bytes, (std::vector<uint8_t>{0x80, 60, 0})) << c.name;
  }
}

}  // namespace
