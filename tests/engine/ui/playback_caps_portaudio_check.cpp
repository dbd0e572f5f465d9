// "Playback Capabilities" of PortAudio's ALSA "nullout" device (the test's own
// .asoundrc): the same fields and boxes as the device list reports.
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/audio/null_device.h"
#include "tests/engine/ui/playback_caps_check.h"
#include "tests/support/alsa_test_home.h"
#include "tests/support/core_fixture.h"

namespace {

class PlaybackCapsPortAudioTest : public CoreTest {
 protected:
  static void SetUpTestSuite() { home = MakeAlsaTestHome("tess_pa_caps"); }
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "engine_ui_portaudio_test";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
    CoreTest::SetUp();
    setenv("TESSAROVEN_AUDIO", "portaudio", 1);
  }
  // The audio log is written there until the device layer is shut down.
  static void TearDownTestSuite() {
    ShutdownAudio();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  static inline std::filesystem::path home;
};

TEST_F(PlaybackCapsPortAudioTest, TheNullOutputAsTheDeviceListHasIt) {
  int nullout = -1;
  for (uint32_t d = 0; d < waveOutGetNumDevs(); ++d) {
    WAVEOUTCAPS caps;
    if (waveOutGetDevCapsA(static_cast<int32_t>(d), &caps) == MMSYSERR_NOERROR &&
        caps.szPname.find("nullout") != std::string::npos)
      nullout = static_cast<int>(d);
  }
  ASSERT_GE(nullout, 0) << "PortAudio lists the test's nullout";
  ExpectPlaybackCapsOfDevice(nullout);
}

}  // namespace
