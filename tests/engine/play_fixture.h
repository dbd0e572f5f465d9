#pragma once
// Playback on the null device: a fresh core on the simulated clock, the main
// frame's queue window and 20 ms timer (device completions and the idle close
// run through the frame as in the program), captures in a folder of the
// test's own, and projects made from sample ramps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/install.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/project/projekt.h"
#include "model/store/overview.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/store/vpointer.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "shell/frame.h"
#include "shell/install.h"
#include "tests/engine/null_device_fixture.h"
#include "tests/support/projekt_builder.h"
#include "view/install.h"

class PlayTest : public NullDeviceTest {
 protected:
  // Samples per buffer and buffers in the ring of every test.
  static constexpr int32_t kN = 1000;
  static constexpr int32_t kBuffers = 4;

  void SetUp() override {
    StartNullDevice("tess_play_", gate, [this](NullAudioConfig& config) { config.captureDirectory = dir.string(); });
    TheSettings.RamBuffer = kN;
    TheSettings.TestBuffer = kN;
    TheSettings.BufferNumber = kBuffers;
    TheSettings.PlayDevice = 0;
    TheSettings.Flags &= ~FLAGS_CPU_LOAD;
  }

  void TearDown() override {
    ClosePlayUnits();
    DeleteAllProjekts();
    InitPlayUnits();
    StopNullDevice();
  }

  // Messages wait while the gate is shut, when it is one.
  static inline bool gate = true;

  // A physical project of 16-bit tracks; track t holds Value(t, i) at i.
  static int16_t Value(int track, int32_t i) {
    const int32_t v = track == 0 ? i : track == 1 ? -i : 3 * i;
    return static_cast<int16_t>(v % 30000);
  }
  ProjektInfo* MakeRamp(int tracks, int32_t length, uint32_t mode = MEM_RAM, int bits = 16) {
    const std::string name = "RAMP" + std::to_string(++made) + ((mode & MEM_HD) ? ".HDP" : ".RAP");
    ProjektInfo* p = ProjektBuilder(name).Tracks(tracks).Bits(bits).Storage(mode).Length(length)
                         .Folder(dir.string() + "/").Make();
    if (!p) return nullptr;
    int t = 0;
    for (auto* s = FirstEntry<SampleInfo>(&p->pi_Tracks.list); s; s = NextEntry(s), ++t) {
      std::vector<uint8_t> bytes(static_cast<size_t>(length) * s->si_BytesPerSample);
      for (int32_t i = 0; i < length; ++i) {
        if (s->si_BytesPerSample == 4) {
          const float f = Value(t, i) * 256.0f;
          std::memcpy(&bytes[static_cast<size_t>(i) * 4], &f, 4);
        } else {
          const int16_t v = Value(t, i);
          std::memcpy(&bytes[static_cast<size_t>(i) * 2], &v, 2);
        }
      }
      VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, "TEST", __LINE__, 0);
      if (!vp) return nullptr;
      WriteSamples(vp, bytes.data(), length);
      FreeSamplePointer(vp, "TEST", __LINE__);
      // As every writer does: the overview levels follow the samples (a new
      // project's levels hold whatever memory they were given).
      UpdateTrackGraphicData(s, 0, length, 0);
    }
    return p;
  }

  static void Select(ProjektInfo* p, int32_t left, int32_t right) {
    p->pi_RangeInfo.ri_Left = left;
    p->pi_RangeInfo.ri_Right = right;
  }

  // [left, right) selected and played once, the clock run until the units
  // closed.
  void PlayOnce(ProjektInfo* p, int32_t left, int32_t right) {
    Select(p, left, right);
    p->pi_PlayOptions = PLAYOPT_ONCE;
    TogglePlay(p, 0);
    RunUntilClosed();
  }

  // Runs the clock in frame-timer steps until playback has ended and the
  // frame timer closed the units (or maxMs passed).
  void RunUntilClosed(int64_t maxMs = 5000) {
    for (int64_t t = 0; t < maxMs; t += 10) {
      AdvanceSimulatedClockMs(10);
      if (!IsPlaying && PlayUnits[0].pu_State == 0) return;
    }
  }

  // The frames the device played, as interleaved 16-bit samples.
  std::vector<int16_t> Captured(int device = 0) {
    WavContents wav;
    std::string error;
    if (!ReadWavFile(NullAudioCapturePath(device), &wav, &error)) {
      ADD_FAILURE() << error;
      return {};
    }
    return WavSamples16(wav);
  }

  // The expected capture of source frames [from, to) of the first two
  // tracks played forwards, padded with silence to whole buffers.
  static std::vector<int16_t> Frames(const std::vector<int32_t>& positions) {
    std::vector<int16_t> out;
    for (int32_t i : positions) {
      out.push_back(i < 0 ? 0 : Value(0, i));
      out.push_back(i < 0 ? 0 : Value(1, i));
    }
    return out;
  }
  static std::vector<int32_t> Span(int32_t from, int32_t to) {
    std::vector<int32_t> v;
    if (from <= to)
      for (int32_t i = from; i < to; ++i) v.push_back(i);
    else
      for (int32_t i = from - 1; i >= to; --i) v.push_back(i);
    return v;
  }
  static std::vector<int32_t> PadToBuffers(std::vector<int32_t> v) {
    while (v.size() % kN) v.push_back(-1);
    return v;
  }

  int made = 0;
};
