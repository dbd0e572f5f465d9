/*
 * Drives the null output device through the waveOut-style calls and checks what comes back, on a
 * simulated clock that the tests advance themselves. A fixture test opens a handle, prepares and
 * writes buffers from a Ring, moves the clock, then compares the done messages, header flags,
 * position and WAV capture. Captures are read after the handle that wrote them is closed. The
 * message queue, the environment variable and the audio layer's state are shared by the whole
 * process, so the fixture resets them around its tests. Two tests stand outside it: one ends a
 * child process with a device still playing, the other checks how the backend is chosen.
 */
#include "platform/audio/null_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"

namespace {

namespace fs = std::filesystem;

// Derives the block size and byte rate from the other fields, so the format agrees with itself: 2
// channels of 16 bits give 4 bytes a frame, and at 1000 frames/s 4000 bytes/s. The format query
// test breaks these fields one at a time.
WAVEFORMATEX Pcm(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// Buffers of stereo frames whose samples say where they come from.
struct Ring {
  // The headers hold raw pointers into these vectors, so none may grow once the constructor is
  // done.
  std::vector<std::vector<int16_t>> data;
  std::vector<WAVEHDR> headers;
  // Frame i of buffer b is the pair (1000 * b + i, -1000 * b - i): buffer 2, frame 5 holds 2005
  // and -2005. A capture with swapped channels, a lost frame or buffers out of order therefore
  // compares unequal.
  Ring(int count, int frames) : data(count), headers(count) {
    for (int b = 0; b < count; ++b) {
      for (int i = 0; i < frames; ++i) {
        data[b].push_back(static_cast<int16_t>(1000 * b + i));
        data[b].push_back(static_cast<int16_t>(-1000 * b - i));
      }
      headers[b] = WAVEHDR{};
      // Taken only after the samples are in, because push_back may move the storage.
      headers[b].lpData = reinterpret_cast<char*>(data[b].data());
      // Length in bytes: 100 stereo frames are 200 samples, so 400 bytes.
      headers[b].dwBufferLength = static_cast<uint32_t>(data[b].size() * 2);
    }
  }
  // Hands out the address of the stored header. The done message carries that same address in
  // lParam, so tests compare pointers to tell which buffer came back.
  WAVEHDR* operator[](int i) { return &headers[i]; }
};

class NullAudioTest : public ::testing::Test {
 protected:
  // Brings the process to a known state before a test opens anything: an empty queue, the
  // simulated clock, the null backend chosen, and no device or null-device setting left from an
  // earlier test.
  void SetUp() override {
    ResetMessageQueue();
    UseSimulatedClock(true);
    setenv("TESSAROVEN_AUDIO", "null", 1);
    ShutdownAudio();
    ResetNullAudio();
    // Process id and test name together keep tests running side by side from writing into each
    // other's captures.
    dir = fs::temp_directory_path() / ("tess_null_audio_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    NullAudioConfig config;
    config.captureDirectory = dir.string();
    SetNullAudioConfig(config);
    // The handler writes into this fixture, so TearDown resets the queue before the fixture is
    // destroyed.
    window = RegisterMsgWindow([this](const Message& m) { done.push_back(m); });
  }
  // The devices go down first and the directory last, once no device is writing captures into it.
  // A Ring local to a test is already destroyed by now, so a test must not end with its buffers
  // still queued.
  void TearDown() override {
    ShutdownAudio();
    ResetNullAudio();
    ResetMessageQueue();
    fs::remove_all(dir);
  }

  // The default of 1000 frames/s makes one frame last one millisecond, so clock steps and
  // positions read as the same number. A window of 0 means the fixture's own. A refused open fails
  // the test but still returns, with whatever handle the call left.
  HWAVEOUT Open(int device = 0, WAVEFORMATEX f = Pcm(2, 1000), MsgWindow w = 0) {
    HWAVEOUT h = nullptr;
    EXPECT_EQ(DLLwaveOutOpen(nullptr, &h, device, &f, w ? w : window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    return h;
  }
  // The asserts leave only this helper, not the calling test. A header that was played before is
  // unprepared by the caller before it comes through here again.
  void Queue(HWAVEOUT h, WAVEHDR* header) {
    ASSERT_EQ(DLLwaveOutPrepareHeader(nullptr, h, header, 32), MMSYSERR_NOERROR);
    ASSERT_EQ(DLLwaveOutWrite(nullptr, h, header, 32), MMSYSERR_NOERROR);
  }
  // Lists the headers in the order their messages arrived, so comparing with an expected list
  // checks order, count and identity at once. A buffer played twice appears twice.
  std::vector<WAVEHDR*> Returned() const {
    std::vector<WAVEHDR*> r;
    for (const auto& m : done) {
      EXPECT_EQ(m.msg, MM_WOM_DONE);
      r.push_back(reinterpret_cast<WAVEHDR*>(m.lParam));
    }
    return r;
  }
  // Reads the device's first capture instance, as interleaved samples: 100 stereo frames come back
  // as 200 values. Close the handle before calling.
  std::vector<int16_t> Capture(int device = 0) {
    WavContents wav;
    std::string error;
    EXPECT_TRUE(ReadWavFile(NullAudioCapturePath(device), &wav, &error)) << error;
    return WavSamples16(wav);
  }
  // Cuts stereo frames out of interleaved samples: from 200, count 50 takes the values 400 to 499.
  // The range must lie inside v, as nothing here checks it.
  static std::vector<int16_t> Frames(const std::vector<int16_t>& v, size_t from, size_t count) {
    return std::vector<int16_t>(v.begin() + 2 * from, v.begin() + 2 * (from + count));
  }
  // The field is picked by the type in the answer, not the type asked for, because the device may
  // reply in another unit.
  static uint64_t Position(HWAVEOUT h, uint32_t type = TIME_SAMPLES) {
    MMTIME t;
    t.wType = type;
    EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    return t.wType == TIME_BYTES ? t.cb : t.sample;
  }

  fs::path dir;
  MsgWindow window = 0;
  std::vector<Message> done;
};

// Ids count from 0 but names from 1, so id 2 is "Null Output 3" and id 3 is the first one past the
// end. A configured count above 32 is cut to 32.
TEST_F(NullAudioTest, ListsOutputDevicesUpToThirtyTwo) {
  NullAudioConfig config;
  config.outputDevices = 3;
  SetNullAudioConfig(config);
  EXPECT_EQ(waveOutGetNumDevs(), 3u);
  WAVEOUTCAPS caps;
  ASSERT_EQ(waveOutGetDevCapsA(2, &caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.szPname, "Null Output 3");
  EXPECT_EQ(caps.dwSupport & WAVECAPS_PITCH, 0u);
  EXPECT_EQ(waveOutGetDevCapsA(3, &caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutGetDevCapsA(-1, &caps), MMSYSERR_BADDEVICEID);
  config.outputDevices = 40;
  SetNullAudioConfig(config);
  EXPECT_EQ(waveOutGetNumDevs(), 32u);
}

TEST_F(NullAudioTest, FormatQueryChecksTheFormatAndOpensNothing) {
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    int32_t device;
    uint32_t flags;
    MMRESULT expected;
  };
  // Starts from a format the device accepts and changes only what the case names, so a refusal can
  // be put down to that change.
  auto with = [](auto change) {
    WAVEFORMATEX f = Pcm(2, 44100);
    change(f);
    return f;
  };
  // The rate 0 case clears the byte rate too, so that the two still agree and the rate alone is at
  // fault. Device 1 is accepted and device 2 refused, which pins the default configuration to two
  // outputs.
  const Case cases[] = {
      {"16-bit stereo", Pcm(2, 44100), 0, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
      {"8-bit mono", Pcm(1, 22050, 8), 1, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
      {"not PCM", with([](auto& f) { f.wFormatTag = 3; }), 0, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
      {"12 bits", with([](auto& f) { f.wBitsPerSample = 12; }), 0, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
      {"block align", with([](auto& f) { f.nBlockAlign = 2; }), 0, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
      {"byte rate", with([](auto& f) { f.nAvgBytesPerSec = 1; }), 0, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
      {"rate 0", with([](auto& f) { f.nSamplesPerSec = 0; f.nAvgBytesPerSec = 0; }), 0, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
      {"more channels than the device", Pcm(4, 44100), 0, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
      {"no such device", Pcm(2, 44100), 2, WAVE_FORMAT_QUERY, MMSYSERR_BADDEVICEID},
      {"no device", Pcm(2, 44100), -1, WAVE_FORMAT_QUERY, MMSYSERR_BADDEVICEID},
      {"unknown flag", Pcm(2, 44100), 0, WAVE_FORMAT_QUERY | 0x8, MMSYSERR_INVALFLAG},
  };
  for (const auto& c : cases) {
    // A non-null start value shows that the query itself clears the handle, on success as well as
    // on refusal.
    HWAVEOUT h = reinterpret_cast<HWAVEOUT>(1);
    EXPECT_EQ(waveOutOpen(&h, c.device, &c.format, 0, 0, c.flags), c.expected) << c.what;
    EXPECT_EQ(h, nullptr) << c.what;
  }
  EXPECT_EQ(waveOutOpen(nullptr, 0, nullptr, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_INVALPARAM);
}

TEST_F(NullAudioTest, PlaysQueuedBuffersInOrderAtTheRateAskedAndCapturesThem) {
  HWAVEOUT h = Open();  // 1000 frames/s: a buffer of 100 frames lasts 100 ms
  Ring ring(3, 100);
  for (int i = 0; i < 3; ++i) Queue(h, ring[i]);
  EXPECT_TRUE(WaveHeaderFlags(ring[0]) & WHDR_INQUEUE);

  // One frame short of the first buffer's end: nothing may be reported early, yet the position
  // already counts the 99 frames played.
  AdvanceSimulatedClockMs(99);
  EXPECT_TRUE(done.empty());
  EXPECT_FALSE(IsWaveHeaderDone(ring[0]));
  EXPECT_EQ(Position(h), 99u);
  AdvanceSimulatedClockMs(1);
  ASSERT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[0]}));
  EXPECT_EQ(done[0].window, window);
  EXPECT_EQ(done[0].wParam, reinterpret_cast<uintptr_t>(h));
  // Finishing sets the done flag and clears the queue flag, but leaves the header prepared, so it
  // could be written again as it is.
  EXPECT_TRUE(IsWaveHeaderDone(ring[0]));
  EXPECT_FALSE(WaveHeaderFlags(ring[0]) & WHDR_INQUEUE);
  EXPECT_TRUE(IsWaveHeaderPrepared(ring[0]));

  AdvanceSimulatedClockMs(50);
  EXPECT_EQ(Position(h), 150u);
  // The same 150 frames, at 4 bytes each.
  EXPECT_EQ(Position(h, TIME_BYTES), 600u);
  AdvanceSimulatedClockMs(1000);
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[0], ring[1], ring[2]}));
  // The position stops at the 300 frames queued, although the clock ran on far beyond them.
  EXPECT_EQ(Position(h), 300u);
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_NOERROR);

  WavContents wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(0), &wav, &error)) << error;
  EXPECT_EQ(wav.format.nChannels, 2);
  EXPECT_EQ(wav.format.nSamplesPerSec, 1000u);
  EXPECT_EQ(wav.format.wBitsPerSample, 16);
  std::vector<int16_t> expected;
  for (auto& d : ring.data) expected.insert(expected.end(), d.begin(), d.end());
  EXPECT_EQ(WavSamples16(wav), expected);
  EXPECT_EQ(GetNullAudioStats().buffersPlayed, 3);
}

TEST_F(NullAudioTest, ADeviceOpenedTwiceCapturesEachOpenApartUnderTheLowestFreeInstance) {
  HWAVEOUT first = Open();
  HWAVEOUT second = Open();
  Ring a(1, 100), b(1, 50);
  Queue(first, a[0]);
  Queue(second, b[0]);
  // The second handle runs dry after 50 ms. Its capture is still expected to hold just its 50
  // frames, so silence after the last buffer is not written.
  AdvanceSimulatedClockMs(100);
  ASSERT_EQ(DLLwaveOutClose(nullptr, first), MMSYSERR_NOERROR);
  HWAVEOUT third = Open();  // takes the first one's place while the second is open
  ASSERT_EQ(DLLwaveOutClose(nullptr, second), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveOutClose(nullptr, third), MMSYSERR_NOERROR);
  WavContents wav;
  std::string error;
  // The second argument is the instance, counted from 1. The second open keeps number 2 although
  // the first was closed before it.
  ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(0, 2), &wav, &error)) << error;
  EXPECT_EQ(WavSamples16(wav), b.data[0]);
  // The third open played nothing, so its file must be a readable WAV with no samples.
  EXPECT_TRUE(Capture(0).empty()) << "the third open rewrote the first's capture";
  EXPECT_FALSE(fs::exists(NullAudioCapturePath(0, 3)));
}

// A buffer lasts about 2267573.7 ns. Rounding each one to whole nanoseconds would add up to more
// than 100 ns over 441 buffers, which the checks one nanosecond before and at the full second
// would show.
TEST_F(NullAudioTest, KeepsTimeOverManyBuffersWithoutDrift) {
  // 100 frames at 44100 Hz last no whole number of nanoseconds; 441 of them
  // still end at exactly one second.
  HWAVEOUT h = nullptr;
  // Registered before the open, which needs the window, so the handler captures h by reference and
  // sees the handle assigned below.
  MsgWindow refill = RegisterMsgWindow([&](const Message& m) {
    done.push_back(m);
    // Two buffers queued by hand and 439 written here make 441 in total. While one is handed back
    // the other is already queued, so play never runs dry. The header is still prepared and can be
    // written straight away.
    if (done.size() <= 439) DLLwaveOutWrite(nullptr, h, reinterpret_cast<WAVEHDR*>(m.lParam), 32);
  });
  h = Open(0, Pcm(2, 44100), refill);
  Ring ring(2, 100);
  Queue(h, ring[0]);
  Queue(h, ring[1]);
  AdvanceSimulatedClock(1000000000 - 1);
  EXPECT_EQ(done.size(), 440u);
  AdvanceSimulatedClock(1);
  EXPECT_EQ(done.size(), 441u);
  EXPECT_EQ(Position(h), 44100u);
  EXPECT_EQ(WaveOutUnderruns(h), 0u);
}

TEST_F(NullAudioTest, PauseHoldsOutputUntilRestart) {
  HWAVEOUT h = Open();
  Ring ring(2, 100);
  // Paused before anything is queued: the buffers are accepted but do not start, and the position
  // stays 0.
  ASSERT_EQ(DLLwaveOutPause(nullptr, h), MMSYSERR_NOERROR);
  Queue(h, ring[0]);
  Queue(h, ring[1]);
  AdvanceSimulatedClockMs(500);
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(Position(h), 0u);

  ASSERT_EQ(DLLwaveOutRestart(nullptr, h), MMSYSERR_NOERROR);
  AdvanceSimulatedClockMs(40);
  ASSERT_EQ(DLLwaveOutPause(nullptr, h), MMSYSERR_NOERROR);  // 40 frames in
  AdvanceSimulatedClockMs(1000);
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(Position(h), 40u);
  ASSERT_EQ(DLLwaveOutRestart(nullptr, h), MMSYSERR_NOERROR);
  // 40 frames before the pause and 59 after it make 99, one short of the buffer, so play resumes
  // where it stopped and does not start the buffer again.
  AdvanceSimulatedClockMs(59);
  EXPECT_TRUE(done.empty());
  AdvanceSimulatedClockMs(1);
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[0]}));
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[0], ring[1]}));
  // Time spent paused does not count as running dry.
  EXPECT_EQ(WaveOutUnderruns(h), 0u);
  ASSERT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_NOERROR);
  // Pausing plays no silence: the capture is the two buffers back to back.
  EXPECT_EQ(Capture().size(), 400u);
}

TEST_F(NullAudioTest, ResetHandsEveryQueuedBufferBackInOrder) {
  HWAVEOUT h = Open();
  Ring ring(4, 100);
  for (int i = 0; i < 4; ++i) Queue(h, ring[i]);
  // The first buffer is done and the second is 50 frames in, so the reset meets a partly played
  // buffer and two that never started.
  AdvanceSimulatedClockMs(150);
  ASSERT_EQ(Returned().size(), 1u);

  ASSERT_EQ(DLLwaveOutReset(nullptr, h), MMSYSERR_NOERROR);
  // The reset leaves its messages in the queue. Pumping delivers them without moving the clock.
  PumpMessages();
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[0], ring[1], ring[2], ring[3]}));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(IsWaveHeaderDone(ring[i])) << i;
  EXPECT_EQ(Position(h), 0u);
  AdvanceSimulatedClockMs(1000);
  EXPECT_EQ(done.size(), 4u) << "nothing plays after a reset";

  for (int i = 0; i < 4; ++i) EXPECT_EQ(DLLwaveOutUnprepareHeader(nullptr, h, ring[i], 32), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_NOERROR);
  // What was heard: the first buffer and half of the second.
  auto heard = Capture();
  std::vector<int16_t> expected = ring.data[0];
  // 100 values are the 50 stereo frames played before the reset. The rest of that buffer must not
  // reach the capture.
  expected.insert(expected.end(), ring.data[1].begin(), ring.data[1].begin() + 100);
  EXPECT_EQ(heard, expected);
}

TEST_F(NullAudioTest, EachDeviceReportsToItsOwnWindow) {
  std::vector<Message> other;
  // Its own list, so a message sent to the wrong window shows up as one missing here and one too
  // many in the fixture's.
  MsgWindow second = RegisterMsgWindow([&](const Message& m) { other.push_back(m); });
  HWAVEOUT a = Open(0, Pcm(2, 1000));
  HWAVEOUT b = Open(1, Pcm(1, 2000), second);
  Ring ra(1, 100), rb(1, 100);  // b is mono at 2000 Hz: 200 frames, 100 ms
  Queue(a, ra[0]);
  Queue(b, rb[0]);
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ra[0]}));
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(reinterpret_cast<WAVEHDR*>(other[0].lParam), rb[0]);
  EXPECT_EQ(other[0].wParam, reinterpret_cast<uintptr_t>(b));
  DLLwaveOutClose(nullptr, a);
  DLLwaveOutClose(nullptr, b);
  EXPECT_EQ(Capture(1), rb.data[0]);  // the same samples, as 200 mono frames
}

TEST_F(NullAudioTest, RunningDryPlaysSilenceAndCountsAnUnderrun) {
  HWAVEOUT h = Open();
  Ring ring(2, 100);
  Queue(h, ring[0]);
  AdvanceSimulatedClockMs(100);
  Queue(h, ring[1]);  // at the very moment the first ended: no gap
  AdvanceSimulatedClockMs(150);  // the second ended 50 ms ago
  // The device has been dry for 50 ms, yet nothing is counted. The underrun is charged when the
  // next buffer arrives, so simply ending play is not one.
  EXPECT_EQ(WaveOutUnderruns(h), 0u);
  DLLwaveOutUnprepareHeader(nullptr, h, ring[0], 32);
  Queue(h, ring[0]);
  EXPECT_EQ(WaveOutUnderruns(h), 1u);
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(Returned().size(), 3u);
  DLLwaveOutClose(nullptr, h);

  auto heard = Capture();
  // 100 + 100 + 50 silent + 100 frames, two values each.
  ASSERT_EQ(heard.size(), 2u * 350);
  EXPECT_EQ(Frames(heard, 0, 100), ring.data[0]);
  EXPECT_EQ(Frames(heard, 100, 100), ring.data[1]);
  EXPECT_EQ(Frames(heard, 200, 50), std::vector<int16_t>(100, 0));
  EXPECT_EQ(Frames(heard, 250, 100), ring.data[0]);
  EXPECT_EQ(GetNullAudioStats().silenceFrames, 50);
}

TEST_F(NullAudioTest, InjectedRefusalsOfOpenAndWrite) {
  NullAudioFaults faults;
  faults.refuseOpen = MMSYSERR_ALLOCATED;
  SetNullAudioFaults(faults);
  HWAVEOUT h = nullptr;
  WAVEFORMATEX f = Pcm(2, 1000);
  EXPECT_EQ(DLLwaveOutOpen(nullptr, &h, 0, &f, window, 0, CALLBACK_WINDOW), MMSYSERR_ALLOCATED);
  EXPECT_EQ(h, nullptr);
  // The open and query refusals are separate settings: a refused open leaves the query answering
  // by the format.
  EXPECT_EQ(waveOutOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR) << "the format is fine";
  faults.refuseOpen = MMSYSERR_NOERROR;
  faults.refuseQuery = WAVERR_BADFORMAT;
  SetNullAudioFaults(faults);
  EXPECT_EQ(waveOutOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);

  // The second write is refused once; the buffer stays out of the queue.
  faults = NullAudioFaults{};
  // Lets one write through, then refuses one, after which writes succeed again.
  faults.writesBeforeRefusal = 1;
  faults.refusedWrites = 1;
  SetNullAudioFaults(faults);
  h = Open();
  Ring ring(3, 100);
  Queue(h, ring[0]);
  DLLwaveOutPrepareHeader(nullptr, h, ring[1], 32);
  EXPECT_EQ(DLLwaveOutWrite(nullptr, h, ring[1], 32), MMSYSERR_NOMEM);
  // A refused header must look neither queued nor done, or a caller would wait for it or take it
  // as played.
  EXPECT_FALSE(WaveHeaderFlags(ring[1]) & (WHDR_INQUEUE | WHDR_DONE));
  Queue(h, ring[2]);
  AdvanceSimulatedClockMs(1000);
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[0], ring[2]}));

  // Refusing every write from now on.
  faults.writesBeforeRefusal = 0;
  // A negative count refuses without end.
  faults.refusedWrites = -1;
  SetNullAudioFaults(faults);
  // The header is still prepared and no longer queued, so the injected refusal is the only reason
  // left for the write to fail.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DLLwaveOutWrite(nullptr, h, ring[0], 32), MMSYSERR_NOMEM);
  // One refusal from the earlier faults and three from these: setting new faults does not clear
  // the statistics.
  EXPECT_EQ(GetNullAudioStats().refusedWrites, 4);

  faults = NullAudioFaults{};
  faults.refuseClose = MMSYSERR_ERROR;
  SetNullAudioFaults(faults);
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_ERROR);
  // A closed handle would answer MMSYSERR_INVALHANDLE, so this reply proves the handle is still
  // known. TearDown shuts the device down.
  EXPECT_EQ(waveOutSetPitch(h, 0x10000), MMSYSERR_NOTSUPPORTED) << "still open after a refused close";
}

TEST_F(NullAudioTest, ALateBufferComesBackLateWhilePlayGoesOn) {
  NullAudioFaults faults;
  // Buffers are counted from 1, so this is ring[0]. It ends at 100 ms and is reported at 350 ms.
  faults.lateBuffer = 1;
  faults.lateByMs = 250;
  SetNullAudioFaults(faults);
  HWAVEOUT h = Open();
  Ring ring(3, 100);
  for (int i = 0; i < 3; ++i) Queue(h, ring[i]);
  AdvanceSimulatedClockMs(300);
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[1], ring[2]}));
  EXPECT_FALSE(IsWaveHeaderDone(ring[0]));
  // All three buffers have been played, but one has not been handed back, and that alone keeps the
  // device from closing.
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), WAVERR_STILLPLAYING);
  AdvanceSimulatedClockMs(50);
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[1], ring[2], ring[0]}));
  EXPECT_TRUE(IsWaveHeaderDone(ring[0]));
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_NOERROR);
  EXPECT_EQ(Frames(Capture(), 0, 100), ring.data[0]) << "played in time, only reported late";
}

TEST_F(NullAudioTest, ALateBufferPendingAtResetIsHandedBackFirst) {
  NullAudioFaults faults;
  faults.lateBuffer = 1;
  faults.lateByMs = 1000;
  SetNullAudioFaults(faults);
  HWAVEOUT h = Open();
  Ring ring(3, 100);
  for (int i = 0; i < 3; ++i) Queue(h, ring[i]);
  // The first buffer ended at 100 ms and its notice is due at 1100 ms, so the reset at 120 ms
  // finds it played but unreported.
  AdvanceSimulatedClockMs(120);
  DLLwaveOutReset(nullptr, h);
  PumpMessages();
  EXPECT_EQ(Returned(), (std::vector<WAVEHDR*>{ring[0], ring[1], ring[2]}));
  // Runs past 1100 ms, when the cancelled notice would have come.
  AdvanceSimulatedClockMs(2000);
  EXPECT_EQ(done.size(), 3u) << "the late notice is not sent twice";
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_NOERROR);
}

// Follows one header through its states: it must be prepared before a write, and while queued it
// can be neither written again nor unprepared, nor can the handle be closed. After its 10 ms of
// play all of that is allowed.
TEST_F(NullAudioTest, HeaderAndHandleRules) {
  HWAVEOUT h = Open();
  Ring ring(1, 10);
  EXPECT_EQ(DLLwaveOutWrite(nullptr, h, ring[0], 32), WAVERR_UNPREPARED);
  Queue(h, ring[0]);
  EXPECT_EQ(DLLwaveOutWrite(nullptr, h, ring[0], 32), WAVERR_STILLPLAYING);
  EXPECT_EQ(DLLwaveOutUnprepareHeader(nullptr, h, ring[0], 32), WAVERR_STILLPLAYING);
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutSetPitch(h, 0x10000), MMSYSERR_NOTSUPPORTED);
  uint32_t pitch = 0;
  EXPECT_EQ(waveOutGetPitch(h, &pitch), MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(waveOutMessage(h, 0x4037, 0, 0), MMSYSERR_NOTSUPPORTED);
  AdvanceSimulatedClockMs(10);
  EXPECT_EQ(DLLwaveOutUnprepareHeader(nullptr, h, ring[0], 32), MMSYSERR_NOERROR);
  EXPECT_FALSE(IsWaveHeaderPrepared(ring[0]));
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_NOERROR);

  // A closed handle is refused by every call, a second close included.
  MMTIME t;
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(DLLwaveOutPrepareHeader(nullptr, h, ring[0], 32), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(DLLwaveOutWrite(nullptr, h, ring[0], 32), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(DLLwaveOutPause(nullptr, h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(DLLwaveOutRestart(nullptr, h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(DLLwaveOutReset(nullptr, h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutSetPitch(h, 0), MMSYSERR_INVALHANDLE);
}

TEST_F(NullAudioTest, PositionCanBeAnsweredInBytes) {
  // Starts from the current configuration so the capture directory set by the fixture is kept.
  NullAudioConfig config = GetNullAudioConfig();
  config.positionInBytes = true;
  SetNullAudioConfig(config);
  HWAVEOUT h = Open(0, Pcm(1, 1000));
  Ring ring(1, 50);  // 100 mono frames
  Queue(h, ring[0]);
  AdvanceSimulatedClockMs(30);
  MMTIME t;
  t.wType = TIME_SAMPLES;
  ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
  EXPECT_EQ(t.wType, TIME_BYTES);
  // 30 mono frames of 2 bytes each, although samples were asked for.
  EXPECT_EQ(t.cb, 60u);
  DLLwaveOutReset(nullptr, h);  // the ring goes before TearDown
}

TEST_F(NullAudioTest, ErrorTextsForEveryCodeTheLayerReturns) {
  for (MMRESULT code : {MMSYSERR_ERROR, MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED, MMSYSERR_INVALHANDLE,
                        MMSYSERR_NODRIVER, MMSYSERR_NOMEM, MMSYSERR_NOTSUPPORTED, MMSYSERR_INVALFLAG,
                        MMSYSERR_INVALPARAM, WAVERR_BADFORMAT, WAVERR_STILLPLAYING, WAVERR_UNPREPARED}) {
    std::string text;
    EXPECT_EQ(waveOutGetErrorTextA(code, &text), MMSYSERR_NOERROR) << code;
    EXPECT_FALSE(text.empty()) << code;
  }
  std::string text;
  // A code the layer does not know is refused instead of getting a made-up text.
  EXPECT_EQ(waveOutGetErrorTextA(4711, &text), MMSYSERR_BADERRNUM);
}

// A program that ends with a null device still open and playing: the device
// layer's front, a static made before the null devices' shared state and the
// message queue, closes the device while the statics are destroyed.
TEST(NullAudioAtExit, ADeviceLeftOpenAndPlayingEndsCleanly) {
  // A fresh process, so the statics are made in the order a program makes them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child leaves through std::exit, which runs the static destructors while the 200 ms buffer
  // is still queued. A crash there ends the child by a signal and fails the check. A failed setup
  // leaves through std::_Exit(2), which skips the destructors and gives a code of its own.
  EXPECT_EXIT(
      {
        setenv("TESSAROVEN_AUDIO", "null", 1);
        HWAVEOUT h = nullptr;
        WAVEFORMATEX f = Pcm(2, 1000);
        static std::vector<int16_t> data(400);
        static WAVEHDR header{};
        header.lpData = reinterpret_cast<char*>(data.data());
        header.dwBufferLength = static_cast<uint32_t>(data.size() * 2);
        if (DLLwaveOutOpen(nullptr, &h, 0, &f, 0, 0, 0) != MMSYSERR_NOERROR ||
            DLLwaveOutPrepareHeader(nullptr, h, &header, 32) != MMSYSERR_NOERROR ||
            DLLwaveOutWrite(nullptr, h, &header, 32) != MMSYSERR_NOERROR)
          std::_Exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(AudioBackendChoice, EnvironmentOverridesTheSetting) {
  const char* saved = std::getenv("TESSAROVEN_AUDIO");
  // Copied because the pointer from getenv may no longer be valid once the variable is changed.
  // Later, saved is used only to tell a variable that was set from one that was not.
  std::string keep = saved ? saved : "";
  unsetenv("TESSAROVEN_AUDIO");
  SetAudioBackendSetting("");
  EXPECT_EQ(SelectedAudioBackend(), AudioBackendKind::PortAudio);
  // The setting is matched without regard to case.
  SetAudioBackendSetting("Null");
  EXPECT_EQ(SelectedAudioBackend(), AudioBackendKind::Null);
  // The override is tried in both directions, so neither backend wins merely by being a default.
  setenv("TESSAROVEN_AUDIO", "portaudio", 1);
  EXPECT_EQ(SelectedAudioBackend(), AudioBackendKind::PortAudio);
  SetAudioBackendSetting("portaudio");
  setenv("TESSAROVEN_AUDIO", "null", 1);
  EXPECT_EQ(SelectedAudioBackend(), AudioBackendKind::Null);
  EXPECT_STREQ(AudioBackendName(SelectedAudioBackend()), "null");
  SetAudioBackendSetting("");
  if (saved)
    setenv("TESSAROVEN_AUDIO", keep.c_str(), 1);
  else
    unsetenv("TESSAROVEN_AUDIO");
}

}  // namespace
