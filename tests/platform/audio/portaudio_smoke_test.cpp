// The PortAudio backend on ALSA's "null" plugin: no sound card needed. The
// plugin takes data as fast as the callback gives it, so this checks the
// callback road (buffers taken in order, every one handed back through the
// ui queue, a dry queue counted, silence where it ran dry: ALSA's file plugin
// keeps what was played), not timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/msg/msg.h"
#include "tests/support/alsa_test_home.h"
#include "tests/support/queue_waiter.h"

namespace {

namespace fs = std::filesystem;

class PortAudioSmokeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { home = MakeAlsaTestHome("tess_pa_home"); }
  static void TearDownTestSuite() {
    ShutdownAudio();
    fs::remove_all(home);
  }
  void SetUp() override {
    ResetMessageQueue();
    waiter = std::make_unique<QueueWaiter>();
    window = RegisterMsgWindow([this](const Message& m) {
      if (m.msg == MM_WOM_DONE) returned.push_back(reinterpret_cast<WAVEHDR*>(m.lParam));
    });
  }
  void TearDown() override {
    waiter.reset();
    ResetMessageQueue();
  }

  int FindDevice(const std::string& name) {
    for (uint32_t d = 0; d < waveOutGetNumDevs(); ++d) {
      WAVEOUTCAPS caps;
      if (waveOutGetDevCapsA(static_cast<int32_t>(d), &caps) == MMSYSERR_NOERROR &&
          caps.szPname.find(name) != std::string::npos)
        return static_cast<int>(d);
    }
    return -1;
  }

  static WAVEFORMATEX Stereo16() {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 44100 * 4;
    return f;
  }

  // Pumps the ui queue until count buffers came back; false when the
  // device stopped handing them back.
  bool WaitReturned(size_t count, const std::function<void(WAVEHDR*)>& onReturn = {}) {
    size_t seen = returned.size();
    return waiter->PumpUntil([&] {
      for (; seen < returned.size(); ++seen)
        if (onReturn) onReturn(returned[seen]);
      return returned.size() >= count;
    });
  }

  static inline fs::path home;
  std::unique_ptr<QueueWaiter> waiter;
  MsgWindow window = 0;
  std::vector<WAVEHDR*> returned;
};

TEST_F(PortAudioSmokeTest, PlaysOneSecondOnAlsaNullAndGetsEveryBufferBack) {
  const int device = FindDevice("nullout");
  if (device < 0) GTEST_SKIP() << "PortAudio does not list ALSA's \"nullout\" device (" << waveOutGetNumDevs()
                               << " output devices listed)";
  const WAVEFORMATEX f = Stereo16();
  ASSERT_EQ(waveOutOpen(nullptr, device, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  HWAVEOUT h = nullptr;
  ASSERT_EQ(DLLwaveOutOpen(nullptr, &h, device, &f, window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);

  // A ring of four 0.1 s buffers refilled as they come back, ten in all.
  constexpr int kFrames = 4410;
  std::vector<std::vector<int16_t>> data(4, std::vector<int16_t>(2 * kFrames, 1000));
  std::vector<WAVEHDR> headers(4);
  for (int i = 0; i < 4; ++i) {
    headers[i] = WAVEHDR{};
    headers[i].lpData = reinterpret_cast<char*>(data[i].data());
    headers[i].dwBufferLength = 4 * kFrames;
    ASSERT_EQ(DLLwaveOutPrepareHeader(nullptr, h, &headers[i], 32), MMSYSERR_NOERROR);
  }
  std::vector<WAVEHDR*> written;
  auto write = [&](WAVEHDR* hdr) {
    EXPECT_EQ(DLLwaveOutWrite(nullptr, h, hdr, 32), MMSYSERR_NOERROR);
    written.push_back(hdr);
  };
  ASSERT_EQ(DLLwaveOutPause(nullptr, h), MMSYSERR_NOERROR);
  for (auto& hdr : headers) write(&hdr);
  ASSERT_EQ(DLLwaveOutRestart(nullptr, h), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitReturned(10, [&](WAVEHDR* hdr) {
    EXPECT_TRUE(IsWaveHeaderDone(hdr));
    if (written.size() < 10) write(hdr);
  })) << returned.size() << " of 10 buffers came back";
  EXPECT_EQ(returned, written);
  MMTIME t;
  ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
  EXPECT_EQ(t.sample, 44100u);

  // The queue ran dry after the tenth: the next buffer follows silence.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  write(&headers[0]);
  ASSERT_TRUE(WaitReturned(11));
  EXPECT_GE(WaveOutUnderruns(h), 1u);

  // Held by a pause, queued buffers come back through a reset, in order.
  ASSERT_EQ(DLLwaveOutPause(nullptr, h), MMSYSERR_NOERROR);
  for (int i = 1; i < 4; ++i) write(&headers[i]);
  ASSERT_EQ(DLLwaveOutReset(nullptr, h), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitReturned(14));
  EXPECT_EQ(returned, written);
  ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
  EXPECT_EQ(t.sample, 0u);
  for (auto& hdr : headers) EXPECT_EQ(DLLwaveOutUnprepareHeader(nullptr, h, &hdr, 32), MMSYSERR_NOERROR);
  EXPECT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_NOERROR);
}

TEST_F(PortAudioSmokeTest, WhatTheCallbackPlaysIsTheBuffersInOrderWithSilenceWhenDry) {
  // ALSA's file plugin in front of the null device keeps what was played.
  const int device = FindDevice("filetap");
  if (device < 0) GTEST_SKIP() << "PortAudio does not list the \"filetap\" device of the test's .asoundrc";
  const WAVEFORMATEX f = Stereo16();
  HWAVEOUT h = nullptr;
  ASSERT_EQ(DLLwaveOutOpen(nullptr, &h, device, &f, window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);

  // Four buffers of different lengths; no sample is 0, so silence stands out.
  std::vector<std::vector<int16_t>> data;
  for (int b = 0; b < 4; ++b) {
    std::vector<int16_t> d;
    for (int i = 0; i < 1000 + 337 * b; ++i) {
      d.push_back(static_cast<int16_t>(1 + b * 5000 + i));
      d.push_back(static_cast<int16_t>(-1 - b * 5000 - i));
    }
    data.push_back(std::move(d));
  }
  std::vector<WAVEHDR> headers(4);
  for (int b = 0; b < 4; ++b) {
    headers[b] = WAVEHDR{};
    headers[b].lpData = reinterpret_cast<char*>(data[b].data());
    headers[b].dwBufferLength = static_cast<uint32_t>(2 * data[b].size());
    ASSERT_EQ(DLLwaveOutPrepareHeader(nullptr, h, &headers[b], 32), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(DLLwaveOutPause(nullptr, h), MMSYSERR_NOERROR);
  for (int b = 0; b < 3; ++b) ASSERT_EQ(DLLwaveOutWrite(nullptr, h, &headers[b], 32), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveOutRestart(nullptr, h), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitReturned(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(DLLwaveOutWrite(nullptr, h, &headers[3], 32), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitReturned(4));
  EXPECT_EQ(WaveOutUnderruns(h), 1u);
  ASSERT_EQ(DLLwaveOutReset(nullptr, h), MMSYSERR_NOERROR);
  ASSERT_EQ(DLLwaveOutClose(nullptr, h), MMSYSERR_NOERROR);

  std::ifstream in(home / "tap.raw", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> heard(bytes.size() / 2);
  std::memcpy(heard.data(), bytes.data(), heard.size() * 2);
  size_t at = 0;
  auto skipSilence = [&] {
    size_t from = at;
    while (at < heard.size() && heard[at] == 0) ++at;
    return at - from;
  };
  auto expect = [&](const std::vector<int16_t>& d, const char* what) {
    ASSERT_LE(at + d.size(), heard.size()) << what;
    EXPECT_TRUE(std::equal(d.begin(), d.end(), heard.begin() + static_cast<long>(at))) << what;
    at += d.size();
  };
  skipSilence();  // while paused
  expect(data[0], "first buffer");
  expect(data[1], "second buffer right behind it");
  expect(data[2], "third buffer right behind it");
  EXPECT_GT(skipSilence(), 0u) << "the dry queue played silence";
  expect(data[3], "the buffer written after the gap");
  skipSilence();
  EXPECT_EQ(at, heard.size());
}

}  // namespace
