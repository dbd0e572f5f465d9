// The null device's inputs on the simulated clock: buffers filled in order
// with the counter or a WAV file's frames, frames dropped while no buffer is
// queued, the reset's partial buffer, a late buffer and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/null_device.h"
#include "platform/audio/wavein.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"

namespace {

namespace fs = std::filesystem;

// Fixed at 16 bits, so a frame is 2 bytes per channel: stereo at 1000 frames/s gives 4 bytes and
// 4000 bytes/s.
WAVEFORMATEX Pcm(uint16_t channels, uint32_t rate) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<uint16_t>(channels * 2);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.cbSize = 0;
  return f;
}

struct Buffers {
  std::vector<std::vector<int16_t>> data;
  std::vector<WAVEHDR> headers;
  // The second argument counts samples, not frames: 200 values are 100 stereo frames or 200 mono
  // ones. They start as 7777 so a test can tell samples the device wrote from those it left alone.
  Buffers(int count, int values) : data(count, std::vector<int16_t>(values, 7777)), headers(count) {
    for (int b = 0; b < count; ++b) {
      headers[b] = WAVEHDR{};
      headers[b].lpData = reinterpret_cast<char*>(data[b].data());
      headers[b].dwBufferLength = static_cast<uint32_t>(values * 2);
    }
  }
};

class NullInputTest : public ::testing::Test {
 protected:
  // Leaves no device, message or fault from an earlier test, with the null backend chosen and the
  // clock simulated before any input is opened.
  void SetUp() override {
    ResetMessageQueue();
    UseSimulatedClock(true);
    setenv("TESSAROVEN_AUDIO", "null", 1);
    ShutdownAudio();
    ResetNullAudio();
    window = RegisterMsgWindow([this](const Message& m) { got.push_back(m); });
  }
  void TearDown() override {
    ShutdownAudio();
    ResetNullAudio();
    ResetMessageQueue();
  }
  HWAVEIN Open(WAVEFORMATEX f) {
    HWAVEIN h = nullptr;
    EXPECT_EQ(DLLwaveInOpen(nullptr, &h, 0, &f, window, 0, 0), MMSYSERR_NOERROR);
    return h;
  }
  // Does not start the input. Frames flow only after DLLwaveInStart, so buffers can be lined up
  // first.
  void Add(HWAVEIN h, WAVEHDR* header) {
    ASSERT_EQ(DLLwaveInPrepareHeader(nullptr, h, header, 32), MMSYSERR_NOERROR);
    ASSERT_EQ(DLLwaveInAddBuffer(nullptr, h, header, 32), MMSYSERR_NOERROR);
  }
  // The message carries the header's address. The index must be below got.size(), which the tests
  // assert first.
  WAVEHDR* Header(size_t i) const { return reinterpret_cast<WAVEHDR*>(static_cast<intptr_t>(got[i].lParam)); }
  // Number of the frame the clock stands at, counted from clock zero and not from the open: 3 ms
  // at 1000 frames/s is frame 3. The product is taken in 128 bits, as at 48000 frames/s a 64-bit
  // one would overflow after about four and a half days of clock time.
  static uint64_t ClockFrame(uint32_t rate) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(MsgClockNowNs()) * rate / 1000000000u);
  }
  // Buffers live until the devices are shut down after the test.
  Buffers& Make(int count, int values) {
    // Each set is held through its own pointer, so the reference returned stays valid when the
    // list grows.
    keep.push_back(std::make_unique<Buffers>(count, values));
    return *keep.back();
  }
  MsgWindow window = 0;
  std::vector<Message> got;
  // A member and not a local of the test, so the memory is still there when TearDown shuts down
  // devices that hold queued buffers.
  std::vector<std::unique_ptr<Buffers>> keep;
};

TEST_F(NullInputTest, ListsInputsWithTheirFormats) {
  NullAudioConfig config;
  // The input count is cut to 32 as the output count is, so id 32 is the first refused below.
  config.inputDevices = 40;
  SetNullAudioConfig(config);
  EXPECT_EQ(waveInGetNumDevs(), 32u);
  WAVEINCAPS caps;
  ASSERT_EQ(waveInGetDevCapsA(0, &caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.szPname, "Null Input 1");
  EXPECT_EQ(caps.dwFormats, 0xFFFu);
  EXPECT_EQ(waveInGetDevCapsA(32, &caps), MMSYSERR_BADDEVICEID);
  WAVEFORMATEX f = Pcm(2, 48000);
  EXPECT_EQ(waveInOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInOpen(nullptr, 32, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
  HWAVEIN h = Open(f);
  EXPECT_EQ(waveInMessage(h, 0x4037, 65536, 0), MMSYSERR_NOTSUPPORTED);
}

TEST_F(NullInputTest, FillsBuffersInOrderWithTheClocksFrames) {
  constexpr int kFrames = 100;
  AdvanceSimulatedClockMs(3);  // the stamps start away from 0
  HWAVEIN h = Open(Pcm(2, 1000));
  Buffers& b = Make(3, kFrames * 2);
  for (auto& header : b.headers) Add(h, &header);
  // Read with the clock standing still between here and the start, so this is the number of the
  // first frame delivered.
  const uint64_t first = ClockFrame(1000);
  ASSERT_EQ(DLLwaveInStart(nullptr, h, 1, 0), MMSYSERR_NOERROR);
  AdvanceSimulatedClockMs(299);
  ASSERT_EQ(got.size(), 2u);  // the third is not full yet
  AdvanceSimulatedClockMs(1);
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].msg, MM_WIM_DATA);
    EXPECT_EQ(Header(i), &b.headers[i]);
    EXPECT_TRUE(b.headers[i].dwFlags & WHDR_DONE);
    EXPECT_EQ(b.headers[i].dwBytesRecorded, kFrames * 4u);
    for (int k = 0; k < kFrames; ++k) {
      // Numbering runs on across buffers: with first at 3, frame 5 of the third buffer is 3 + 200
      // + 5 = 208. A frame lost or repeated at a buffer boundary would shift all that follow.
      const uint64_t frame = first + i * kFrames + static_cast<uint64_t>(k);
      ASSERT_EQ(b.data[i][2 * k], NullInputCounterSample(frame, 0));
      ASSERT_EQ(b.data[i][2 * k + 1], NullInputCounterSample(frame, 1));
    }
  }
  EXPECT_EQ(WaveInDroppedFrames(h), 0u);
}

TEST_F(NullInputTest, DropsAndCountsFramesThatFindNoBuffer) {
  HWAVEIN h = Open(Pcm(1, 1000));
  Buffers& b = Make(1, 100);
  Add(h, &b.headers[0]);
  DLLwaveInStart(nullptr, h, 1, 0);
  AdvanceSimulatedClockMs(100);
  ASSERT_EQ(got.size(), 1u);
  AdvanceSimulatedClockMs(50);  // nothing queued meanwhile
  // Frame 150, where filling picks up again. The 50 frames since the buffer came back found
  // nowhere to go.
  const uint64_t resumed = ClockFrame(1000);
  DLLwaveInUnprepareHeader(nullptr, h, &b.headers[0], 32);
  Add(h, &b.headers[0]);
  AdvanceSimulatedClockMs(100);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(WaveInDroppedFrames(h), 50u);
  EXPECT_EQ(GetNullAudioStats().droppedFrames, 50);
  // The refilled buffer starts at the current frame, not at the first one missed: dropped frames
  // leave a gap and are not delivered late.
  EXPECT_EQ(b.data[0][0], NullInputCounterSample(resumed, 0));
}

TEST_F(NullInputTest, ResetHandsBackEveryBufferInOrderThePartOneByItsBytes) {
  HWAVEIN h = Open(Pcm(2, 1000));
  Buffers& b = Make(3, 200);
  for (auto& header : b.headers) Add(h, &header);
  DLLwaveInStart(nullptr, h, 1, 0);
  AdvanceSimulatedClockMs(130);  // the first is full, the second holds 30 frames
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(DLLwaveInStop(nullptr, h), MMSYSERR_NOERROR);
  AdvanceSimulatedClockMs(100);  // stopped: nothing more fills
  // Stopping keeps the partly filled buffer and the empty one with the device, so closing is
  // refused until the reset hands them back.
  EXPECT_EQ(DLLwaveInClose(nullptr, h), WAVERR_STILLPLAYING);
  ASSERT_EQ(DLLwaveInReset(nullptr, h), MMSYSERR_NOERROR);
  // The done bits are set at once; the messages follow through the queue.
  EXPECT_TRUE(b.headers[1].dwFlags & WHDR_DONE);
  EXPECT_TRUE(b.headers[2].dwFlags & WHDR_DONE);
  PumpMessages();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(Header(1), &b.headers[1]);
  EXPECT_EQ(Header(2), &b.headers[2]);
  // 30 stereo frames of 4 bytes, so 120 bytes, and none for the buffer that was never reached.
  EXPECT_EQ(b.headers[1].dwBytesRecorded, 30u * 4);
  EXPECT_EQ(b.headers[2].dwBytesRecorded, 0u);
  // Value 58 is the left sample of frame 29 in the second buffer, the last one recorded: 100 + 29
  // = 129. Value 60 is the first behind it.
  EXPECT_EQ(b.data[1][58], NullInputCounterSample(129, 0));
  EXPECT_EQ(b.data[1][60], 7777);  // untouched behind the part
  EXPECT_EQ(DLLwaveInClose(nullptr, h), MMSYSERR_NOERROR);
}

TEST_F(NullInputTest, ALateBufferKeepsTheLaterOnesBehindItAndLosesNothing) {
  // The second buffer fills at 200 ms and is reported at 450 ms. Unlike on the output side, later
  // buffers do not overtake it.
  SetNullAudioFaults(NullAudioFaults{.lateInputBuffer = 2, .lateInputByMs = 250});
  HWAVEIN h = Open(Pcm(1, 1000));
  Buffers& b = Make(4, 100);
  for (auto& header : b.headers) Add(h, &header);
  DLLwaveInStart(nullptr, h, 1, 0);
  AdvanceSimulatedClockMs(300);
  ASSERT_EQ(got.size(), 1u);  // the second is late, the third waits behind it
  AdvanceSimulatedClockMs(149);
  ASSERT_EQ(got.size(), 1u);
  AdvanceSimulatedClockMs(1);  // 250 ms after the second filled
  // The fourth filled at 400 ms while the second was held back, so three messages arrive together.
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Header(i), &b.headers[i]);
  // Recording went on during the delay: the third buffer begins at the very next frame after the
  // second.
  EXPECT_EQ(b.data[2][0], NullInputCounterSample(200, 0));
  EXPECT_EQ(WaveInDroppedFrames(h), 0u);
}

TEST_F(NullInputTest, RefusesAsTheFaultsSay) {
  WAVEFORMATEX f = Pcm(2, 44100);
  // Each call replaces the whole set of faults, so a refusal from one step does not carry into the
  // next.
  SetNullAudioFaults(NullAudioFaults{.refuseInputQuery = WAVERR_BADFORMAT});
  EXPECT_EQ(waveInOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
  SetNullAudioFaults(NullAudioFaults{.refuseInputOpen = MMSYSERR_ALLOCATED});
  HWAVEIN h = nullptr;
  EXPECT_EQ(DLLwaveInOpen(nullptr, &h, 0, &f, window, 0, 0), MMSYSERR_ALLOCATED);
  EXPECT_EQ(h, nullptr);
  SetNullAudioFaults(NullAudioFaults{.refuseInputStart = MMSYSERR_NOTENABLED});
  // Only the start is refused here. The open must still succeed to give a handle to start.
  h = Open(f);
  EXPECT_EQ(DLLwaveInStart(nullptr, h, 1, 0), MMSYSERR_NOTENABLED);
  WAVEFORMATEX six = Pcm(6, 44100);
  SetNullAudioFaults(NullAudioFaults{});
  // With no fault set, six channels are refused by the device's own format check.
  EXPECT_EQ(waveInOpen(nullptr, 0, &six, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
}

TEST_F(NullInputTest, DeliversAWavFilesFramesThenSilence) {
  const fs::path path = fs::temp_directory_path() / ("tess_null_input_" + std::to_string(::getpid()) + ".wav");
  {
    WavCaptureWriter w;
    ASSERT_TRUE(w.Open(path.string(), Pcm(1, 1000)));
    std::vector<int16_t> v{11, 22, 33, 44, 55};
    w.Append(reinterpret_cast<const char*>(v.data()), v.size() * 2);
    // Closed before the device is pointed at the path, so the input reads a finished file.
    ASSERT_TRUE(w.Close());
  }
  NullAudioConfig config;
  config.inputWavPath = path.string();
  SetNullAudioConfig(config);
  // The file is mono and the input stereo, so each sample is expected on both channels.
  HWAVEIN h = Open(Pcm(2, 1000));
  // 16 values are 8 stereo frames, full after 8 ms: five from the file, then three of silence,
  // with no start over from the beginning.
  Buffers& b = Make(1, 16);
  Add(h, &b.headers[0]);
  DLLwaveInStart(nullptr, h, 1, 0);
  AdvanceSimulatedClockMs(8);
  ASSERT_EQ(got.size(), 1u);
  const std::vector<int16_t> want{11, 11, 22, 22, 33, 33, 44, 44, 55, 55, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(b.data[0], want);
  fs::remove(path);
}

}  // namespace
