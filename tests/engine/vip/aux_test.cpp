// AUX sends on devices of their own and through the internal units, and
// VIPs over several cards, on three null devices: what each device plays,
// against the offline render and against the send law.
#include <gtest/gtest.h>

#include "engine/dither.h"
#include "engine/render_file.h"
#include "engine/services/vip_play.h"
#include "engine/vip/aux.h"
#include "engine/vip/install.h"
#include "mixer/install.h"
#include "mixer/services/chains.h"
#include "mixer/strips.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "tests/engine/play_fixture.h"

namespace {

// A plug-in chain that passes its buffer and counts the samples it saw.
struct CountingChains final : MixerPlugInChains {
  int64_t samples = 0;
  void ProcessChainBuffer(int16_t*, int32_t bytes, PlugInChain*) override { samples += bytes / 2; }
  void ShowPlugInChain(PlugInChain**, int) override {}
  void DestroyTrackChain(PlugInChain**) override {}
};

PlugInChain* FakeChain() {
  static char chain;
  return reinterpret_cast<PlugInChain*>(&chain);
}

class AuxTest : public PlayTest {
 protected:
  static constexpr int32_t kClick = 2345;  // the frame of the click
  static constexpr int16_t kLevel = 20000;

  void SetUp() override {
    PlayTest::SetUp();
    InstallMixer();
    InstallVipPlay();
    Service<MixerPlugInChains>::Install(&chains);
    NullAudioConfig config = GetNullAudioConfig();
    config.outputDevices = 3;
    SetNullAudioConfig(config);
    InitPlayUnits();
    TheSettings.StudioBuffer = kN;
    TheSettings.PlayDevice = 0;
    TheSettings.AuxDevice1 = 1;
    TheSettings.AuxDevice2 = 2;
    InternalPrecision = 1;
  }

  // A VIP of stereo tracks, each playing a one-frame click (track t at
  // at + 100 t) over len frames.
  ProjektInfo* ClickVip(int tracks, int32_t len, int32_t at = kClick) {
    ProjektInfo* vip = CreateNewVIP(4, tracks);
    if (!vip) return nullptr;
    vip->pi_Size = len;
    vip->pi_Rate = 44100;
    for (int t = 0; t < tracks; ++t) {
      SampleInfo* track = GetTrack(vip, t);
      track->si_TrackFlags &= ~TRK_RECORD;
      std::vector<int16_t> v(static_cast<size_t>(len), 0);
      v[static_cast<size_t>(at + 100 * t)] = static_cast<int16_t>(kLevel - 3000 * t);
      ProjektInfo* src = ProjektBuilder("CLICK" + std::to_string(++made) + ".RAP").Tracks(1).Storage(MEM_RAM)
                             .Length(len).Folder(dir.string() + "/").Make();
      VPointer* vp = CreateSamplePointer(GetTrack(src, 0), 0, VP_WRITE, "TEST", __LINE__, 0);
      WriteSamples(vp, v.data(), len);
      FreeSamplePointer(vp, "TEST", __LINE__);
      PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
      o->ple_Projekt = src;
      o->ple_Sample = LockSample(GetTrack(src, 0));
      o->ple_StartSample = 0;
      o->ple_EndSample = len;
      o->ple_Position = 0;
      o->ple_EndPosition = len;
      InsertObjectSorted(o, track);
    }
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
    vip->pi_PlayOptions = PLAYOPT_ONCE;
    return vip;
  }

  // Send 1 on device 1 (track 0 at full level), send 2 through a chain
  // returned into the master (track 0 at half level).
  static void SendsOn(ProjektInfo* vip) {
    MixMaster& m = vip->pi_MixMaster;
    m.mm_Flags |= MM_AUX1SEND | MM_AUX1OUT | MM_AUX2SEND | MM_AUX2RETURN;
    m.mm_Aux2Chain = FakeChain();
    GetTrack(vip, 0)->si_Mix.mt_Aux1Send = 1.0f;
    GetTrack(vip, 0)->si_Mix.mt_Aux2Send = 0.5f;
  }

  // The whole VIP rendered into a wave file, as 16-bit stereo samples.
  std::vector<int16_t> Rendered(ProjektInfo* vip) {
    const std::string path = (dir / ("render" + std::to_string(++made) + ".wav")).string();
    if (!engine::RenderProjektToWaveFile(vip, path, vip->pi_Size)) {
      ADD_FAILURE() << "render";
      return {};
    }
    WavContents wav;
    std::string error;
    if (!ReadWavFile(path, &wav, &error)) ADD_FAILURE() << error;
    return WavSamples16(wav);
  }

  void RunAll(int64_t maxMs = 5000) {
    for (int64_t t = 0; t < maxMs; t += 10) {
      AdvanceSimulatedClockMs(10);
      if (!IsPlaying && ArePlayUnitsIdle()) break;
    }
    ClosePlayUnits();
  }

  static int FramesAbove(const std::vector<int16_t>& v, int16_t level) {
    int n = 0;
    for (size_t i = 0; i < v.size(); i += 2) n += v[i] > level;
    return n;
  }

  CountingChains chains;
};

// Send 1 plays on device 1, send 2 runs through its chain on internal unit
// 33 and comes back into the master: three units. The click is at its
// frame on both devices; the AUX device holds the send (the track times
// 32767 / 32768) and nothing else; the master is the offline render.
TEST_F(AuxTest, SendsPlayOnTheirDeviceAndThroughTheirChain) {
  ProjektInfo* vip = ClickVip(2, 6000);
  ASSERT_NE(vip, nullptr);
  SendsOn(vip);
  ASSERT_EQ(PreparePlay(vip), 1);
  EXPECT_EQ(PlayMode, PLAYMODE_AUX);
  EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_PRELOADED);
  EXPECT_EQ(PlayUnits[1].pu_State, PU_STATE_PRELOADED);
  EXPECT_EQ(PlayUnits[2].pu_State, 0);
  EXPECT_EQ(PlayUnits[kMaxWaveOutDevices].pu_State, 0);
  EXPECT_EQ(PlayUnits[kMaxWaveOutDevices + 1].pu_State, PU_STATE_PRELOADED);
  EXPECT_EQ(PlayUnits[kMaxWaveOutDevices + 1].pu_WaveOut, nullptr);
  EXPECT_EQ(PlayUnits[0].pu_Master, 1);
  EXPECT_EQ(PlayUnits[1].pu_Master, 0);
  StartPlay(vip);
  RunAll();
  const auto master = Captured(0), aux = Captured(1);
  ASSERT_GE(master.size(), static_cast<size_t>(2 * 6000));
  ASSERT_EQ(aux.size(), master.size()) << "the devices ran together";
  for (size_t i = 0; i < aux.size(); ++i) {
    const int16_t want = i / 2 == static_cast<size_t>(kClick) ? static_cast<int16_t>(kLevel * 32767 >> 15) : 0;
    ASSERT_EQ(aux[i], want) << i;
  }
  // The master: both clicks, the first with its send 2 returned.
  EXPECT_EQ(master[2 * kClick], kLevel + (kLevel * 16383 >> 15));
  EXPECT_EQ(master[2 * (kClick + 100)], kLevel - 3000);
  EXPECT_GT(chains.samples, 0);

  const auto offline = Rendered(vip);
  ASSERT_EQ(offline.size(), static_cast<size_t>(2 * 6000));
  for (size_t i = 0; i < offline.size(); ++i) ASSERT_EQ(master[i], offline[i]) << i;
  // The render put the sends back as they were.
  EXPECT_EQ(vip->pi_MixMaster.mm_Flags & (MM_AUX1OUT | MM_AUX1SEND), MM_AUX1OUT | MM_AUX1SEND);
}

// Played backwards at varispeed the send still follows its track: the
// click is on both devices at the same frame.
TEST_F(AuxTest, SendFollowsTheMasterAtOtherSpeedsAndBackwards) {
  for (double speed : {0.75, -1.0, -1.5}) {
    SCOPED_TRACE(speed);
    ProjektInfo* vip = ClickVip(1, 6000);
    ASSERT_NE(vip, nullptr);
    SendsOn(vip);
    vip->pi_MixMaster.mm_Flags &= ~(MM_AUX2SEND | MM_AUX2RETURN);
    if (speed < 0) vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 6000;
    PlaySpeed = speed;
    ASSERT_EQ(PreparePlay(vip), 1);
    StartPlay(vip);
    RunAll();
    PlaySpeed = 1.0;
    const auto master = Captured(0), aux = Captured(1);
    ASSERT_EQ(aux.size(), master.size());
    int found = 0;
    for (size_t i = 0; i < master.size(); i += 2) {
      // Full-scale send of the one track: the devices play the same.
      ASSERT_NEAR(aux[i], master[i] * 32767.0 / 32768.0, 1.0) << i;
      found += master[i] > 1000;
    }
    EXPECT_GE(found, 1) << "the click was played";
    DeleteProjekt(vip);
  }
}

TEST_F(AuxTest, MasterDeviceAsAuxDeviceIsRefused) {
  ProjektInfo* vip = ClickVip(1, 3000);
  ASSERT_NE(vip, nullptr);
  SendsOn(vip);
  TheSettings.AuxDevice1 = 0;
  EXPECT_EQ(PreparePlay(vip), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{315});
  for (const PlayUnit& u : PlayUnits) EXPECT_EQ(u.pu_State, 0);
  // A device the system does not have is said, not played silently.
  TheSettings.AuxDevice1 = 5;
  EXPECT_EQ(PreparePlay(vip), 0);
  EXPECT_EQ(ui->CountText("Cannot open waveform output device 'AUX 1'"), 1);
  for (const PlayUnit& u : PlayUnits) EXPECT_EQ(u.pu_State, 0);
  // The send switched to its chain needs no device: it plays.
  vip->pi_MixMaster.mm_Flags &= ~MM_AUX1OUT;
  vip->pi_MixMaster.mm_Aux1Chain = FakeChain();
  EXPECT_EQ(PreparePlay(vip), 1);
  EXPECT_EQ(PlayUnits[kMaxWaveOutDevices].pu_State, PU_STATE_PRELOADED);
}

// A buffer that device 1 hands back late keeps that ring position from
// being refilled on the master too, until it comes back.
TEST_F(AuxTest, LateAuxBufferHoldsTheRefillOnBothDevices) {
  ProjektInfo* vip = ClickVip(1, 40000);
  ASSERT_NE(vip, nullptr);
  SendsOn(vip);
  NullAudioFaults f;
  f.lateDevice = 1;
  f.lateBuffer = 2;  // ring position 1 of the AUX device
  f.lateByMs = 30;   // about a buffer and a half
  SetNullAudioFaults(f);
  ASSERT_EQ(PreparePlay(vip), 1);
  StartPlay(vip);
  const int64_t bufferMs = 1000LL * kN / 44100;  // 22 ms
  AdvanceSimulatedClockMs(2 * bufferMs + 2);
  // Position 1 is back on the master, not on the AUX device: neither is
  // refilled.
  EXPECT_EQ(PlayUnits[0].pu_WaveInstances[1]->wi_State, 2);
  EXPECT_EQ(PlayUnits[1].pu_WaveInstances[1]->wi_State, 1);
  EXPECT_EQ(PlayUnits[0].pu_Queued, kBuffers - 1);
  AdvanceSimulatedClockMs(30);
  EXPECT_EQ(PlayUnits[0].pu_WaveInstances[1]->wi_State, 1);
  EXPECT_EQ(PlayUnits[1].pu_WaveInstances[1]->wi_State, 1);
  RunAll(5000);
  // Both devices went on and played the same frames.
  const auto master = Captured(0), aux = Captured(1);
  EXPECT_EQ(aux.size(), master.size());
}

// A write the AUX device refuses: 61387, and ring position k leaves both
// rings; when every write is refused the rings run empty and the run ends.
TEST_F(AuxTest, RefusedAuxWriteLeavesThePositionOutOfBothRings) {
  ProjektInfo* vip = ClickVip(1, 40000);
  ASSERT_NE(vip, nullptr);
  SendsOn(vip);
  ASSERT_EQ(PreparePlay(vip), 1);
  NullAudioFaults f;
  f.writesBeforeRefusal = 1;  // the master's first refill passes, the AUX one is refused
  f.refusedWrites = 1;
  SetNullAudioFaults(f);
  StartPlay(vip);
  AdvanceSimulatedClockMs(10 * 1000LL * kN / 44100);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61387});
  EXPECT_TRUE(IsPlaying);
  // Position 0 came back on the master and stays out, as on the AUX device.
  EXPECT_EQ(PlayUnits[0].pu_WaveInstances[0]->wi_State, 2);
  EXPECT_EQ(PlayUnits[1].pu_WaveInstances[0]->wi_State, 0);
  EXPECT_LE(PlayUnits[0].pu_Queued, kBuffers - 1);
  EXPECT_LE(PlayUnits[1].pu_Queued, kBuffers - 1);

  f.writesBeforeRefusal = 0;
  f.refusedWrites = -1;
  SetNullAudioFaults(f);
  AdvanceSimulatedClockMs(10 * 1000LL * kN / 44100);
  EXPECT_FALSE(IsPlaying) << "the rings ran empty";
  RunAll();
}

// Each track on its own card: the units start together and each device
// plays its tracks as a single-card render of them would.
TEST_F(AuxTest, MultiCardDevicesPlayTheirTracksAligned) {
  ProjektInfo* vip = ClickVip(2, 6000);
  ASSERT_NE(vip, nullptr);
  std::vector<std::vector<int16_t>> alone;
  for (int t = 0; t < 2; ++t) {
    GetTrack(vip, 1 - t)->si_TrackFlags |= TRK_MUTE;
    alone.push_back(Rendered(vip));
    GetTrack(vip, 1 - t)->si_TrackFlags &= ~TRK_MUTE;
  }
  vip->pi_CardMode = 2;
  GetTrack(vip, 0)->si_OutputDevice = 0;
  GetTrack(vip, 1)->si_OutputDevice = 2;
  ASSERT_EQ(PreparePlay(vip), 1);
  EXPECT_EQ(PlayMode, PLAYMODE_MULTIDEVICE);
  EXPECT_EQ(PlayUnits[0].pu_Master, 1);
  EXPECT_EQ(PlayUnits[1].pu_State, 0);
  StartPlay(vip);
  RunAll();
  EXPECT_TRUE(ui->Ids().empty());
  for (int t = 0; t < 2; ++t) {
    const auto got = Captured(2 * t);

    ASSERT_GE(got.size(), alone[t].size()) << t;
    for (size_t i = 0; i < alone[t].size(); ++i) ASSERT_EQ(got[i], alone[t][i]) << t << " " << i;
  }
  EXPECT_EQ(Captured(0).size(), Captured(2).size());

  // A track on a device the system does not have: said, nothing plays.
  GetTrack(vip, 1)->si_OutputDevice = 3;
  EXPECT_EQ(PreparePlay(vip), 0);
  EXPECT_EQ(ui->CountText("Cannot open waveform output device 'Track 2'"), 1);
  for (const PlayUnit& u : PlayUnits) EXPECT_EQ(u.pu_State, 0);
}

// Over several cards with send 1 on a device of its own: every track unit
// mixes its send into the one AUX buffer of each ring position, zeroed once
// before they render; the AUX device plays both tracks' sends in step.
TEST_F(AuxTest, MultiCardSendCollectsFromEveryUnit) {
  ProjektInfo* vip = ClickVip(2, 9000);
  ASSERT_NE(vip, nullptr);
  vip->pi_CardMode = 2;
  GetTrack(vip, 0)->si_OutputDevice = 0;
  GetTrack(vip, 1)->si_OutputDevice = 2;
  vip->pi_MixMaster.mm_Flags |= MM_AUX1SEND | MM_AUX1OUT;
  GetTrack(vip, 0)->si_Mix.mt_Aux1Send = 1.0f;
  GetTrack(vip, 1)->si_Mix.mt_Aux1Send = 0.5f;
  ASSERT_EQ(PreparePlay(vip), 1);
  EXPECT_EQ(VipRefillsInLockstep(), 1);
  StartPlay(vip);
  RunAll();
  const auto aux = Captured(1);
  ASSERT_EQ(aux.size(), Captured(0).size());
  for (size_t i = 0; i < aux.size(); i += 2) {
    int16_t want = 0;
    if (i / 2 == static_cast<size_t>(kClick)) want = static_cast<int16_t>(kLevel * 32767 >> 15);
    if (i / 2 == static_cast<size_t>(kClick + 100)) want = static_cast<int16_t>((kLevel - 3000) * 16383 >> 15);
    ASSERT_EQ(aux[i], want) << i / 2;
  }
  EXPECT_EQ(FramesAbove(aux, 100), 2) << "each send once, never summed into a queued buffer again";
}

// The last buffer of a run, rendered after the rings were filled: its
// sends still reach the AUX device, single-card and over several cards.
TEST_F(AuxTest, TheLastBuffersSendIsPlayed) {
  for (int cards : {1, 2}) {
    SCOPED_TRACE(cards);
    const int32_t at = 5400;
    ProjektInfo* vip = ClickVip(1, 5600, at);
    ASSERT_NE(vip, nullptr);
    vip->pi_CardMode = cards;
    GetTrack(vip, 0)->si_OutputDevice = 0;
    vip->pi_MixMaster.mm_Flags |= MM_AUX1SEND | MM_AUX1OUT;
    GetTrack(vip, 0)->si_Mix.mt_Aux1Send = 1.0f;
    ASSERT_EQ(PreparePlay(vip), 1);
    StartPlay(vip);
    RunAll();
    const auto master = Captured(0), aux = Captured(1);
    ASSERT_EQ(aux.size(), master.size());
    ASSERT_GT(master.size(), static_cast<size_t>(2 * at));
    EXPECT_EQ(master[2 * at], kLevel);
    EXPECT_EQ(aux[2 * at], kLevel * 32767 >> 15);
    DeleteProjekt(vip);
  }
}

// Offline, a multi-card VIP renders single-card with its sends inside; it
// is multi-card again afterwards, its master sends off.
TEST_F(AuxTest, OfflineRenderOfAMultiCardVip) {
  ProjektInfo* vip = ClickVip(2, 3000);
  ASSERT_NE(vip, nullptr);
  vip->pi_CardMode = 2;
  GetTrack(vip, 1)->si_OutputDevice = 1;
  vip->pi_MixMaster.mm_Flags |= MM_AUX1SEND | MM_AUX1OUT;
  const auto got = Rendered(vip);
  ASSERT_EQ(got.size(), static_cast<size_t>(2 * 3000));
  EXPECT_EQ(got[2 * kClick], kLevel);
  EXPECT_EQ(got[2 * (kClick + 100)], kLevel - 3000) << "every track in the one render";
  EXPECT_EQ(vip->pi_CardMode, 2);
  EXPECT_EQ(vip->pi_MixMaster.mm_Flags & (MM_AUX1SEND | MM_AUX2SEND), 0u);
  EXPECT_NE(vip->pi_MixMaster.mm_Flags & MM_AUX1OUT, 0u);
  for (const PlayUnit& u : PlayUnits) EXPECT_EQ(u.pu_State, 0);
}

}  // namespace
