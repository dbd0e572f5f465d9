// The PortAudio inputs on ALSA's "null" plugin: no sound card needed. This
// checks the callback road (buffers filled in order, every one handed back
// full through the ui queue), not what the plugin delivers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/wavein.h"
#include "platform/msg/msg.h"
#include "tests/support/alsa_test_home.h"

namespace {

namespace fs = std::filesystem;

class PortAudioInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home = MakeAlsaTestHome(
        "tess_pa_in_home",
        "pcm.nullin {\n  type null\n  hint { show on description \"null input for tests\" }\n}\n");
  }
  static void TearDownTestSuite() {
    ShutdownAudio();
    fs::remove_all(home);
  }
  void SetUp() override {
    ResetMessageQueue();
    window = RegisterMsgWindow([this](const Message& m) {
      if (m.msg == MM_WIM_DATA) returned.push_back(reinterpret_cast<WAVEHDR*>(m.lParam));
    });
  }
  void TearDown() override { ResetMessageQueue(); }

  static int FindInput(const std::string& name) {
    for (uint32_t d = 0; d < waveInGetNumDevs(); ++d) {
      WAVEINCAPS caps;
      if (waveInGetDevCapsA(static_cast<int32_t>(d), &caps) == MMSYSERR_NOERROR &&
          caps.szPname.find(name) != std::string::npos)
        return static_cast<int>(d);
    }
    return -1;
  }
  // Pumps the queue until done() or the real clock passed ms.
  template <typename F>
  void PumpUntil(F done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < until) {
      if (PumpMessages() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  static inline fs::path home;
  MsgWindow window = 0;
  std::vector<WAVEHDR*> returned;
};

// A short run: the null input has no clock, so PortAudio's thread reads as
// fast as it can for as long as the stream is open, and every read costs much
// under the sanitizers. A few small buffers prove the order as well as many.
TEST_F(PortAudioInputTest, BuffersFromTheNullInputComeBackFullInOrder) {
  int device = FindInput("nullin");
  if (device < 0) device = FindInput("null");
  if (device < 0) GTEST_SKIP() << "ALSA's null plugin is not listed among PortAudio's inputs";
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 44100 * 4;
  f.cbSize = 0;
  HWAVEIN h = nullptr;
  ASSERT_EQ(DLLwaveInOpen(nullptr, &h, device, &f, window, 0, 0), MMSYSERR_NOERROR);
  constexpr int kBuffers = 4, kFrames = 441;
  std::vector<std::vector<int16_t>> data(kBuffers, std::vector<int16_t>(kFrames * 2, 1234));
  std::vector<WAVEHDR> headers(kBuffers);
  for (int b = 0; b < kBuffers; ++b) {
    headers[b] = WAVEHDR{};
    headers[b].lpData = reinterpret_cast<char*>(data[b].data());
    headers[b].dwBufferLength = kFrames * 4;
    ASSERT_EQ(DLLwaveInPrepareHeader(nullptr, h, &headers[b], 32), MMSYSERR_NOERROR);
    ASSERT_EQ(DLLwaveInAddBuffer(nullptr, h, &headers[b], 32), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(DLLwaveInStart(nullptr, h, 1, 0), MMSYSERR_NOERROR);
  PumpUntil([&] { return returned.size() == kBuffers; }, 5000);
  ASSERT_EQ(DLLwaveInStop(nullptr, h), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveInReset(nullptr, h), MMSYSERR_NOERROR);
  PumpUntil([&] { return returned.size() == kBuffers; }, 2000);
  ASSERT_EQ(returned.size(), static_cast<size_t>(kBuffers));
  for (int b = 0; b < kBuffers; ++b) {
    EXPECT_EQ(returned[b], &headers[b]);
    EXPECT_EQ(headers[b].dwBytesRecorded, kFrames * 4u) << b;
    EXPECT_TRUE(headers[b].dwFlags & WHDR_DONE);
  }
  EXPECT_EQ(DLLwaveInClose(nullptr, h), MMSYSERR_NOERROR);
}

}  // namespace
