// A VIP with objects played once from the Work bar of the real program with
// its Qt services, on the null device: the device plays the objects' mix
// and then silence; an AUX send on a second device plays beside it.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"

namespace {

constexpr int kWorkBar = 59392;
constexpr int kPlayOnce = 102;

// Each test builds a VIP, stores it in vip and sets up its routing, then calls
// PlayOnceFromTheWorkBar, which clicks the real button and advances a simulated clock. The result
// is read back from the null device's capture files and compared sample by sample, so the tests
// depend on the block size set in Configure.
class VipPlayDriveTest : public FrameDriveTest {
 protected:
  VipPlayDriveTest() : FrameDriveTest("vip_play_drive") {}
  void Configure() override {
    TheSettings.PlayDevice = 0;
    TheSettings.BufferNumber = 4;
    // Captured lengths come in whole blocks of this many frames, and the sizes expected by both
    // tests follow from it.
    TheSettings.StudioBuffer = 1000;
  }

  // An id that no action on the bar carries gives null, which the caller has to check.
  QWidget* WorkButton(int id) {
    QToolBar* bar = frame->Bar(kWorkBar);
    for (QAction* a : bar->actions())
      if (a->data().toInt() == id) return bar->widgetForAction(a);
    return nullptr;
  }

  // The VIP's window active, its Play button clicked, the clock run until
  // playback ended.
  void PlayOnceFromTheWorkBar() {
    CurrentProjekt = vip;
    ASSERT_NE(CMainFrame::WindowOf(vip), nullptr);
    CMainFrame::WindowOf(vip)->activateWindow();
    QApplication::processEvents();
    // An empty range at 0 makes playback cover the VIP from its start, not a selection.
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
    // The button's enabled state is refreshed here, after the window and range changes, because a
    // disabled button would swallow the click.
    frame->UpdateCommandUI();
    QWidget* play = WorkButton(kPlayOnce);
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_EQ(IsPlaying, 1);
    ASSERT_EQ(PlayProjekt, vip);
    // At most 3000 simulated ms pass, so playback that never stops ends the loop too; callers
    // check IsPlaying afterwards to tell the two apart.
    for (int t = 0; t < 3000 && IsPlaying; t += 10) AdvanceSimulatedClockMs(10);
  }

};

TEST_F(VipPlayDriveTest, PlayOnceSendsTheObjectsMixToTheDevice) {
  // The right channel is the negated left, so swapped or merged channels show up. With 8000 frames
  // the modulo never wraps.
  const std::string wave = WriteStereoWave16((home->Dir() / "src.wav").string(), 8000, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 20000), static_cast<int16_t>(-(i % 20000))};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* src = OpenDocumentFile(wave);
  ASSERT_NE(src, nullptr);
  vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_Size = 4500;
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
  // Two objects of the source: one at 0, one at 2000 playing from 100.
  for (int k = 0; k < 2; ++k) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(GetTrack(src, 0));
    // Source and track spans are both 2000 frames long with exclusive ends: for k = 1, source
    // frames 100 to 2099 lie at 2000 to 3999 on the second track.
    o->ple_StartSample = 100 * k;
    o->ple_EndSample = 100 * k + 2000;
    o->ple_Position = 2000 * k;
    o->ple_EndPosition = 2000 * k + 2000;
    InsertObjectSorted(o, GetTrack(vip, k));
  }
  ASSERT_NO_FATAL_FAILURE(PlayOnceFromTheWorkBar());
  EXPECT_EQ(IsPlaying, 0);

  WavContents wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(0), &wav, &error)) << error;
  const std::vector<int16_t> got = WavSamples16(wav);
  // The VIP's 4500 frames are rounded up to whole blocks, giving 5000 frames of two samples each.
  ASSERT_EQ(got.size(), 2u * 5000u) << "five buffers of 1000 frames";
  // A mono source track holds only the left ramp, which then comes out on both sides.
  const bool stereo = (GetTrack(src, 0)->si_Flags & MEM_STEREO) != 0;
  for (int32_t i = 0; i < 5000; ++i) {
    int32_t l = 0, r = 0;
    if (i < 2000) {
      l = i % 20000;
      r = stereo ? -l : l;
    } else if (i < 4000) {
      // Frame 2500, for example, must carry source frame 600. From frame 4000 on, l and r stay 0,
      // the expected silence.
      l = (i - 2000 + 100) % 20000;
      r = stereo ? -l : l;
    }
    ASSERT_EQ(got[2 * i], l) << i;
    ASSERT_EQ(got[2 * i + 1], r) << i;
  }
}

// Send 1 of the master on device 1: the Play button starts both devices,
// which play the track and its send in step.
TEST_F(VipPlayDriveTest, PlayOnceSendsTheAuxSendToItsDevice) {
  // Both channels are equal, so the expected values hold for a mono or a stereo source track. The
  // ramp wraps once: frame 2857 gives 19999, frame 2858 gives 6.
  const std::string wave = WriteStereoWave16((home->Dir() / "src.wav").string(), 3000, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i * 7 % 20000), static_cast<int16_t>(i * 7 % 20000)};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* src = OpenDocumentFile(wave);
  ASSERT_NE(src, nullptr);
  vip = CreateNewVIP(4, 1);
  ASSERT_NE(vip, nullptr);
  vip->pi_Size = 3000;
  SampleInfo* track = GetTrack(vip, 0);
  track->si_TrackFlags &= ~TRK_RECORD;
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  o->ple_Projekt = src;
  o->ple_Sample = LockSample(GetTrack(src, 0));
  o->ple_StartSample = 0;
  o->ple_EndSample = o->ple_EndPosition = 3000;
  o->ple_Position = 0;
  InsertObjectSorted(o, track);
  track->si_Mix.mt_Aux1Send = 1.0f;
  vip->pi_MixMaster.mm_Flags |= MM_AUX1SEND | MM_AUX1OUT;
  TheSettings.AuxDevice1 = 1;
  ASSERT_NO_FATAL_FAILURE(PlayOnceFromTheWorkBar());
  EXPECT_EQ(PlayMode, PLAYMODE_AUX);
  EXPECT_EQ(IsPlaying, 0);
  ClosePlayUnits();

  std::vector<int16_t> got[2];
  for (int d = 0; d < 2; ++d) {
    WavContents wav;
    std::string error;
    ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(d), &wav, &error)) << error;
    got[d] = WavSamples16(wav);
  }
  // 3000 frames fill exactly three blocks, so no silence follows.
  ASSERT_EQ(got[0].size(), 2u * 3000u);
  ASSERT_EQ(got[1].size(), got[0].size());
  for (int32_t i = 0; i < 3000; ++i) {
    const int32_t v = i * 7 % 20000;
    ASSERT_EQ(got[0][2 * i], v) << i;
    // The send at 1.0 is expected to scale by 32767/32768 with the fraction cut off, so each
    // nonzero sample is one lower than on the main device: 7 becomes 6, 19999 becomes 19998.
    ASSERT_EQ(got[1][2 * i], v * 32767 >> 15) << i;
  }
}

}  // namespace
