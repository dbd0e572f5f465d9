/*
 * SetUp installs view, engine and shell on the core, restarts audio on the null driver and then
 * opens the play units and the recording area. A test gets a VIP from MakeVip with chosen tracks
 * armed, moves the simulated clock with Run, and reads the result with Values or Objects.
 * Settings, units and audio are global, so TearDown closes the units before it deletes the
 * projects and shuts audio down.
 */
#pragma once
// Recording on the null inputs: a fresh core on the simulated clock, eight
// inputs delivering a counter stamped with the clock's frame, the main
// frame's queue window (completions run through it as in the program), the
// recording area installed, record folders of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/install.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/record/punch.h"
#include "engine/record/record_frontend.h"
#include "engine/record/record_tracks.h"
#include "engine/record/recordunit.h"
#include "engine/record/takes.h"
#include "engine/vip/install.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/audio/null_device.h"
#include "platform/msg/msg.h"
#include "shell/frame.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "view/install.h"


class RecordInputTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallView();
    InstallEngine();
    InstallShell();
    // The process id and the test name keep the folders of parallel runs apart.
    dir = std::filesystem::temp_directory_path() /
          ("tess_multi_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The last argument replaces a value already in the environment, so a setting from outside
    // does not pick another driver.
    setenv("TESSAROVEN_AUDIO", "null", 1);
    ShutdownAudio();
    ResetNullAudio();
    NullAudioConfig config;
    config.inputDevices = 8;
    SetNullAudioConfig(config);
    UseSimulatedClock(true);
    StartFrameMessages(nullptr);
    InitPlayUnits();
    InstallRecording();
    TheSettings.HDDirectory = dir.string() + "/";
    TheSettings.RamDirectory = dir.string() + "/";
    // 4410 frames are exactly 100 ms at 44100 Hz, so Run(1000) spans ten buffers at that rate.
    TheSettings.RecordBuffer = 4410;
    TheSettings.BufferNumber = 4;
    TheSettings.Flags &= ~(FLAGS_PLAY_WHILE_RECORD | FLAGS_VIP_RECORD_MODES | FLAGS_RECORD_FLOAT |
                           FLAGS_RECORD_RESAMPLE | FLAGS_CPU_LOAD | FLAGS_RECORD_PRELOAD);
    // Takes are to leave objects in the VIP here, which Objects reads.
    TheSettings.Flags |= FLAGS_CREATE_VIP_OBJECT;
  }
  void TearDown() override {
    for (RecordUnit& u : RecordUnits)
      if (u.ru_Handle) {
        StopRecordUnit(&u);
        CloseRecordUnit(&u);
      }
    ClosePlayUnits();
    DeleteAllProjekts();
    StopFrameMessages();
    ShutdownAudio();
    ResetNullAudio();
    CoreTest::TearDown();
    // The folder goes last, after the projects whose files lie in it.
    std::filesystem::remove_all(dir);
  }

  // A VIP of the type with its tracks' record files and inputs; the listed
  // tracks armed.
  ProjektInfo* MakeVip(int type, int tracks, std::initializer_list<int> armed,
                       std::initializer_list<int> devices) {
    ProjektInfo* vip = ProjektBuilder("MULTI.VIP").Vip(type).Tracks(tracks).Folder(dir.string() + "/").Make();
    if (!vip) return nullptr;
    int i = 0;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++) {
      t->si_TrackFlags &= ~TRK_RECORD;
      t->si_RecordFileName = "TRK" + std::to_string(i + 1) + ".HDP";
      // A track beyond the end of the list gets device 0: devices {2, 3} with three tracks give 2,
      // 3 and 0.
      t->si_InputDevice = i < static_cast<int>(devices.size()) ? devices.begin()[i] : 0;
    }
    // Each index has to be below the number of tracks, as the result of GetTrack is used untested.
    for (int a : armed) GetTrack(vip, a)->si_TrackFlags |= TRK_RECORD;
    vip->pi_Size = 1000000;
    return vip;
  }

  void Run(int64_t ms) {
    // Time moves in whole steps of 10 ms, so Run(25) advances 30 ms.
    for (int64_t t = 0; t < ms; t += 10) AdvanceSimulatedClockMs(10);
  }

  // The 16-bit values of a track.
  static std::vector<int16_t> Values(SampleInfo* t, int32_t from, int32_t count) {
    // The count is in values and must not be negative, since the cast would turn it into a huge
    // size.
    std::vector<int16_t> v(static_cast<size_t>(count));
    VPointer* vp = CreateSamplePointer(t, from, VP_READ, "TEST", __LINE__, 0);
    if (!vp) return {};
    ReadSamples(vp, v.data(), count);
    FreeSamplePointer(vp, "TEST", __LINE__);
    return v;
  }

  static std::vector<PlayListEntry*> Objects(SampleInfo* t) {
    std::vector<PlayListEntry*> out;
    // The entries still belong to the track, so these pointers last only as long as its objects
    // do.
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) out.push_back(o);
    return out;
  }

  std::filesystem::path dir;
};


