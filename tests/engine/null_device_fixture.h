#pragma once
// What the play and the record tests share: a fresh core with the view, the
// engine and the shell installed, the null device on the simulated clock, the
// main frame's queue window and 20 ms timer (messages wait while the gate is
// shut, as in a stalled ui loop) and a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "engine/install.h"
#include "engine/playunit.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "platform/audio/null_device.h"
#include "platform/msg/msg.h"
#include "shell/frame.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/test_folder.h"
#include "view/install.h"

class NullDeviceTest : public CoreTest {
 protected:
  // The folder is named by `prefix`, the process and the test; configure sets
  // what the null device is told once the folder is there.
  void StartNullDevice(const std::string& prefix, bool gated,
                       const std::function<void(NullAudioConfig&)>& configure) {
    CoreTest::SetUp();
    InstallView();
    InstallEngine();
    InstallShell();
    setenv("TESSAROVEN_AUDIO", "null", 1);
    ShutdownAudio();
    ResetNullAudio();
    dir = TestFolderPath(prefix);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    NullAudioConfig config;
    configure(config);
    SetNullAudioConfig(config);
    UseSimulatedClock(true);
    StartFrameMessages(gated ? &Gate : nullptr);
    InitPlayUnits();
  }

  static void DeleteAllProjekts() {
    if (TheSampleBase)
      for (CountedList* l : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
        while (auto* p = FirstEntry<ProjektInfo>(&l->list)) DeleteProjekt(p);
  }

  // Once the units are closed and the projects gone: the queue window, the
  // device and the folder let go.
  void StopNullDevice() {
    StopFrameMessages();
    ShutdownAudio();
    ResetNullAudio();
    CoreTest::TearDown();
    std::filesystem::remove_all(dir);
    open = true;
  }

  static inline bool open = true;
  static bool Gate() { return open; }

  std::filesystem::path dir;
};
