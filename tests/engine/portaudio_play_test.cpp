// The program's road to a sound card: a project played with the play toggle
// through the PortAudio backend, on ALSA's null device behind ALSA's file
// plugin (so no sound card is needed and what was played can be read back).
// The real clock runs: the frame timer and the device completions arrive as
// in the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "engine/install.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/store/vpointer.h"
#include "platform/audio/audio.h"
#include "platform/msg/msg.h"
#include "tests/support/alsa_test_home.h"
#include "shell/frame.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "tests/support/queue_waiter.h"

namespace {

namespace fs = std::filesystem;

class PortAudioPlayTest : public CoreTest {
 protected:
  static void SetUpTestSuite() { home = MakeAlsaTestHome("tess_pa_play"); }
  static void TearDownTestSuite() {
    ShutdownAudio();
    fs::remove_all(home);
  }
  void SetUp() override {
    CoreTest::SetUp();
    InstallEngine();
    InstallShell();
    StartFrameMessages(nullptr);
    InitPlayUnits();
  }
  void TearDown() override {
    ClosePlayUnits();
    while (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list)) DeleteProjekt(p);
    InitPlayUnits();
    StopFrameMessages();
    CoreTest::TearDown();
  }

  static int FindDevice(const std::string& name) {
    for (uint32_t d = 0; d < waveOutGetNumDevs(); ++d) {
      WAVEOUTCAPS caps;
      if (waveOutGetDevCapsA(static_cast<int32_t>(d), &caps) == MMSYSERR_NOERROR &&
          caps.szPname.find(name) != std::string::npos)
        return static_cast<int>(d);
    }
    return -1;
  }

  static int16_t Value(int track, int32_t i) { return static_cast<int16_t>((track ? -i : i) % 30000); }

  static inline fs::path home;
};

TEST_F(PortAudioPlayTest, PlaysOneSecondOfAProjectAndEveryBufferComesBack) {
  const int device = FindDevice("filetap");
  if (device < 0)
    GTEST_SKIP() << "PortAudio does not list ALSA's null device behind the test's \"filetap\" ("
                 << waveOutGetNumDevs() << " output devices listed)";
  TheSettings.PlayDevice = device;
  TheSettings.RamBuffer = 4410;
  TheSettings.BufferNumber = 4;

  ProjektInfo* p =
      ProjektBuilder("SMOKE.RAP").Tracks(2).Length(50000).Folder(home.string() + "/").Make();
  ASSERT_NE(p, nullptr);
  int t = 0;
  for (auto* s = FirstEntry<SampleInfo>(&p->pi_Tracks.list); s; s = NextEntry(s), ++t) {
    std::vector<int16_t> v(50000);
    for (int32_t i = 0; i < 50000; ++i) v[i] = Value(t, i);
    VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, "TEST", __LINE__, 0);
    ASSERT_NE(vp, nullptr);
    WriteSamples(vp, v.data(), 50000);
    FreeSamplePointer(vp, "TEST", __LINE__);
  }
  p->pi_RangeInfo.ri_Left = 1;
  p->pi_RangeInfo.ri_Right = 1 + 44100;
  p->pi_PlayOptions = PLAYOPT_ONCE;

  QueueWaiter waiter;
  TogglePlay(p, 0);
  ASSERT_EQ(IsPlaying, 1);
  waiter.PumpUntil([] { return !IsPlaying && PlayUnits[0].pu_State == 0; });
  ASSERT_EQ(IsPlaying, 0) << "the last buffer never came back";
  EXPECT_EQ(PlayUnits[0].pu_State, 0) << "the frame timer closes the idle unit";
  EXPECT_EQ(PlayUnits[0].pu_Queued, 0);

  std::ifstream in(home / "tap.raw", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> heard(bytes.size() / 2);
  std::memcpy(heard.data(), bytes.data(), heard.size() * 2);
  // ALSA's null device takes data faster than real time, so the ring runs
  // dry between refills and the stream plays silence there: what was heard
  // less its silent frames is the selection, every frame once and in order.
  std::vector<int16_t> audible, expected;
  for (size_t i = 0; i + 1 < heard.size(); i += 2)
    if (heard[i] || heard[i + 1]) audible.insert(audible.end(), {heard[i], heard[i + 1]});
  for (int32_t i = 1; i < 1 + 44100; ++i)
    if (Value(0, i) || Value(1, i)) expected.insert(expected.end(), {Value(0, i), Value(1, i)});
  EXPECT_EQ(audible, expected);
}

}  // namespace
