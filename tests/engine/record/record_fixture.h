/*
 * SetUp starts the null device, installs the record engine and routes its shell calls to a Forward
 * object, so a filled buffer that reaches WimData goes on to OnWimData. Tests then move the clock,
 * read tracks back with Values16 or ValuesF, and check them against frame numbers from ClockFrame
 * or against an overview computed by Level1Of. The recorder's state lives in globals such as
 * RecordUnits, IsRecording and TheSettings, so TearDown has to stop and close the units before the
 * projects and the device go.
 */
#pragma once
// Recording on the null inputs: a fresh core on the simulated clock, the
// main frame's queue window handing every filled input buffer to the
// recorder, record folders of the test's own, and readers of what was stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/install.h"
#include "engine/playunit.h"
#include "engine/record/install.h"
#include "engine/record/multitrack.h"
#include "engine/record/recordunit.h"
#include "engine/record/session.h"
#include "engine/record/state.h"
#include "engine/record/takes.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/overview.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/audio/null_device.h"
#include "platform/msg/msg.h"
#include "shell/frame.h"
#include "shell/install.h"
#include "shell/services/recording.h"
#include "tests/engine/null_device_fixture.h"
#include "view/install.h"

class RecordTest : public NullDeviceTest {
 protected:
  struct Forward final : ShellRecording {
    void RunRecordParameterDialog(ProjektInfo*) override {}
    void InitRecordUnits() override { ::InitRecordUnits(); }
    void StartMultiMonitor(ProjektInfo* vip, int32_t rate) override { ::StartMultiMonitor(vip, rate); }
    void WimData(const Message& m) override {
      // The time is taken before OnWimData, because that call can end the recording and clear
      // IsRecording; taken afterwards, the buffer that ended it would leave no stamp.
      if (IsRecording) lastRecordingNs = MsgClockNowNs();
      OnWimData(m);
    }
    int64_t lastRecordingNs = 0;  // the clock at the last buffer handled while recording
  };

  void SetUp() override {
    StartNullDevice("tess_rec_", true, [](NullAudioConfig& config) { config.inputDevices = 8; });
    InstallRecordEngine();
    Service<ShellRecording>::Install(&forward);
    const std::string folder = dir.string() + "/";
    TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = folder;
    // Counted in frames: at 44100 Hz one buffer fills in about 181 ms.
    TheSettings.RecordBuffer = 8000;
    TheSettings.BufferNumber = 6;
    TheSettings.RecordDevice = 0;
    TheSettings.RecordWhilePlayOffset = 0;
    // A test that needs one of these modes sets its bit again after SetUp.
    TheSettings.Flags &= ~(FLAGS_PLAY_WHILE_RECORD | FLAGS_CREATE_VIP_OBJECT | FLAGS_VIP_RECORD_MODES |
                           FLAGS_RECORD_RESAMPLE | FLAGS_RECORD_FLOAT | FLAGS_RECORD_PRELOAD | FLAGS_CPU_LOAD);
  }

  void TearDown() override {
    // A failed ASSERT leaves the test body early, so a recording or monitoring may still be on
    // here.
    if (IsRecording || IsMonitoring) {
      IsRecording = IsMonitoring = 0;
      for (auto& u : RecordUnits) StopRecordUnit(&u);
    }
    // A unit may hold buffers without a handle, so either one is reason enough to close it.
    for (auto& u : RecordUnits)
      if (u.ru_Handle || u.ru_Buffers[0]) CloseRecordUnit(&u);
    ClosePlayUnits();
    DeleteAllProjekts();
    StopNullDevice();
  }

  static uint64_t ClockFrame(int32_t rate) {
    // Nanoseconds times the rate would pass 64 bits after about 4.4 days at 48000 Hz, hence the
    // 128-bit product. The division rounds down: a clock at 377 ms gives frame 16625 at 44100 Hz,
    // not 16625.7.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(MsgClockNowNs()) * static_cast<uint32_t>(rate) /
                                 1000000000u);
  }

  // The values of a track (16-bit) or of its level 1, in memory form.
  static std::vector<int16_t> Values16(SampleInfo* s) {
    // si_Length counts values, not frames: a stereo track gives two for each frame, left then
    // right.
    std::vector<int16_t> v(static_cast<size_t>(s->si_Length));
    if (v.empty()) return v;
    VPointer* vp = CreateSamplePointer(s, 0, VP_READ, "TEST", __LINE__, 0);
    if (!vp) return {};
    ReadSamples(vp, v.data(), s->si_Length);
    FreeSamplePointer(vp, "TEST", __LINE__);
    return v;
  }
  static std::vector<float> ValuesF(SampleInfo* s) {
    std::vector<float> v(static_cast<size_t>(s->si_Length));
    if (v.empty()) return v;
    VPointer* vp = CreateSamplePointer(s, 0, VP_READ, "TEST", __LINE__, 0);
    if (!vp) return {};
    ReadSamples(vp, v.data(), s->si_Length);
    FreeSamplePointer(vp, "TEST", __LINE__);
    return v;
  }
  // Level 1 as computed from the track's values.
  static std::vector<int16_t> Level1Of(const std::vector<int16_t>& values) {
    // The division drops a partial last block, so two spare places are added; the count PeaksOf
    // returns decides how many are used.
    std::vector<float> peaks(values.size() / OVERVIEW_FACTOR + 2);
    const int32_t n = PeaksOf(reinterpret_cast<const uint8_t*>(values.data()), static_cast<int32_t>(values.size()), 2,
                              32767, peaks.data());
    std::vector<int16_t> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(static_cast<int16_t>(peaks[static_cast<size_t>(i)]));
    return out;
  }

  // SetUp installs this object by its address, so it has to live as long as the test does.
  Forward forward;
};
