// The strips' records over their life: the strips the mixer shows, the
// echo rings and shaping tables made, kept and freed, and the two chains
// rendering a VIP the same way each time, also after a save and a reload
// and from records holding nonsense.
#include "mixer/strips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/eq.h"
#include "mixer/chain.h"
#include "mixer/install.h"
#include "mixer/services/chains.h"
#include "mixer/services/window.h"
#include "model/base/prim.h"
#include "model/project/undo.h"
#include "model/projfile/projfile.h"
#include "model/services/mixer.h"
#include "engine/playcontrol.h"
#include "engine/services/mixer.h"
#include "tests/mixer/strip_setup.h"
#include "tests/model/projfile_support.h"

namespace {

// Stands in for the mixer window and keeps what it is told. open stays 0 in these tests, so the
// window reports itself closed, yet a rebuild asked for is counted all the same.
struct CountingWindow final : MixerWindowView {
  int open = 0, rebuilds = 0;
  std::vector<std::pair<int, int>> faders, knobs;
  int IsMixerWindowOpen() override { return open; }
  void RebuildMixerWindow() override { rebuilds++; }
  void ShowStripFader(int strip, int position) override { faders.push_back({strip, position}); }
  void ShowStripPanKnob(int strip, int value) override { knobs.push_back({strip, value}); }
};

class StripsTest : public ProjfileTest {
 protected:
  void SetUp() override {
    ProjfileTest::SetUp();
    InstallMixer();
    Service<MixerWindowView>::Install(&window);
  }
  CountingWindow window;

  // Buffers of noise through every track's chain, summed into the master and
  // through its chain: every track's output and the master's, in order.
  static std::vector<int16_t> Render(ProjektInfo* vip, int buffers, int frames = 512) {
    std::vector<int16_t> out, track(2 * frames), master(2 * frames), mono(frames);
    // The seed is fixed and local, so two calls with the same shape feed identical noise. Results
    // can then differ only by the project's settings and by what its chains remember.
    uint32_t seed = 12345;
    for (int b = 0; b < buffers; b++) {
      std::fill(master.begin(), master.end(), 0);
      int i = 0;
      for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++) {
        for (int16_t& s : track) {
          seed = seed * 1664525u + 1013904223u;
          // The upper half of the seed, 0 to 65535, is folded to 0..16000 and shifted to
          // -8000..8000. For example, 65535 leaves 1531 and becomes -6469.
          s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 16001 - 8000);
        }
        // The track buffer holds interleaved pairs even for a mono track; only the channel count
        // passed on differs.
        ProcessTrackChain(vip, i, t->si_Flags & MEM_STEREO ? 2 : 1, track.data(), mono.data(), frames);
        out.insert(out.end(), track.begin(), track.end());
        // Each track goes in at a quarter. The sum is formed in int and clamped before it is
        // narrowed, so many tracks saturate instead of wrapping round.
        for (size_t k = 0; k < master.size(); k++)
          master[k] = static_cast<int16_t>(std::clamp(master[k] + track[k] / 4, -32768, 32767));
      }
      ProcessMasterChain(vip, master.data(), frames, b % 4, 1.0);
      out.insert(out.end(), master.begin(), master.end());
    }
    return out;
  }
};

// SetEchoDelay turns milliseconds into slots: 250 ms at 48000 Hz are 12000 frames, with two slots
// a frame on a stereo track and one on a mono track. The scratch strip counts 44100 a second, so
// 100 ms give 4410. 70000 ms are cut to 60 seconds, and a negative delay gives no slots and no
// ring.
TEST_F(StripsTest, EchoRingsHoldTheDelayOfTheirTrackAtItsRate) {
  ProjektInfo* stereo = MakeVip(2, "S.VIP", 9);  // 48000 Hz, stereo tracks
  ProjektInfo* mono = MakeVip(2, "M.VIP", 3);
  ASSERT_TRUE(stereo && mono);
  const struct {
    const char* what;
    EchoRecord* echo;
    int32_t ms;
    double feedback;
    int32_t slots;
  } rows[] = {
      {"stereo track", &GetTrack(stereo, 1)->si_Mix.mt_Echo, 250, 0.5, 12000 * 2},
      {"mono track", &GetTrack(mono, 0)->si_Mix.mt_Echo, 250, 0.5, 12000},
      {"scratch strip", &ScratchStrips[3].mt_Echo, 100, 0.5, 4410},
      {"past the longest", &GetTrack(mono, 1)->si_Mix.mt_Echo, 70000, 0.5, 60 * 48000},
      {"negative", &GetTrack(stereo, 0)->si_Mix.mt_Echo, -5, 0.5, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The delay is read from the record, so it has to be stored before the call; only the feedback
    // is an argument.
    row.echo->echo_Delay = row.ms;
    SetEchoDelay(row.echo, row.feedback);
    // Feedback is kept as a fraction of 16384, so 0.5 becomes 8192, even in the row whose delay
    // yields no ring.
    EXPECT_EQ(row.echo->echo_Decay, 8192);
    EXPECT_EQ(row.echo->echo_DelaySamples, row.slots);
    EXPECT_EQ(row.echo->echo_BufferBytes, 2 * row.slots);
    EXPECT_EQ(row.echo->echo_Buffer != nullptr, row.slots > 0);
  }
  // The same size keeps the ring and its position; decay 0 frees it.
  EchoRecord& e = GetTrack(mono, 0)->si_Mix.mt_Echo;
  int16_t* ring = e.echo_Buffer;
  // An arbitrary position other than 0, so that a ring quietly started afresh would show.
  e.echo_Pos = 77;
  SetEchoDelay(&e, 0.25);
  EXPECT_EQ(e.echo_Buffer, ring);
  EXPECT_EQ(e.echo_Pos, 77);
  SetEchoDelay(&e, 0);
  EXPECT_EQ(e.echo_Buffer, nullptr);
  EXPECT_EQ(e.echo_BufferBytes, 0);
  // A ring that cannot be had leaves the echo off.
  MemoryLimits[MEMTYPE_TEMP] = MemoryTotals[MEMTYPE_TEMP] + 100;
  // The record still asks for 250 ms, a ring of 24000 bytes, while the limit leaves room for 100.
  // The decay must come back as 0, so that no chain runs an echo without a ring.
  SetEchoDelay(&e, 0.5);
  EXPECT_EQ(e.echo_Buffer, nullptr);
  EXPECT_EQ(e.echo_Decay, 0);
  // The limit is global; left in place it would starve later allocations of this memory type.
  MemoryLimits[MEMTYPE_TEMP] = 0;
}

// The dialog gives milliseconds and percent. Without a project 100 ms are 8820 slots; with one at
// 48000 Hz they are 4800 frames of two slots, 9600. 50 percent becomes 8192 and 150 percent 24576,
// so a decay above 16384 is let through.
TEST_F(StripsTest, TheEchoDialogsValuesAreKeptInSlotsOfTheCurrentRate) {
  SetEchoParameters(100, 50, 3);
  EXPECT_EQ(TheMixerState.echoParameters.echo_DelaySamples, 8820);  // 88200 a second without a project
  EXPECT_EQ(TheMixerState.echoParameters.echo_Decay, 8192);
  EXPECT_EQ(TheMixerState.echoParameterThird, 3);
  CurrentProjekt = MakeVip(1);
  SetEchoParameters(100, 150, 0);
  EXPECT_EQ(TheMixerState.echoParameters.echo_DelaySamples, 9600);
  EXPECT_EQ(TheMixerState.echoParameters.echo_Decay, 24576);
  // CurrentProjekt is global and must not go on pointing at this test's project.
  CurrentProjekt = nullptr;
}

TEST_F(StripsTest, TheStripsFollowTheTracksAndTheWindowIsRebuiltOnlyForAChange) {
  MixerResetMixStrips();
  for (const MixTrack& m : ScratchStrips) {
    EXPECT_EQ(m.mt_Flags, MT_AUDIBLE);
    EXPECT_EQ(m.mt_Pan, 1.0f);
  }
  ProjektInfo* vip = MakeVip(10);
  ASSERT_NE(vip, nullptr);
  // Starting at track 4 of ten leaves tracks 4 to 9 for the first six strips. Each strip after
  // them falls back to the scratch strip of its own index, not to the first free one.
  vip->pi_MixerStartTrack = 4;
  SetMixerProjekt(vip);
  EXPECT_EQ(window.rebuilds, 1);
  // Setting the same project again changes no strip, so the count has to stay at 1.
  SetMixerProjekt(vip);
  EXPECT_EQ(window.rebuilds, 1);
  for (int i = 0; i < kMixStrips; i++)
    EXPECT_EQ(MixStrips[i], i < 6 ? &GetTrack(vip, 4 + i)->si_Mix : &ScratchStrips[i]) << i;
  EXPECT_EQ(CurrentMixMaster, &vip->pi_MixMaster);

  // Gone with the project: fresh scratch strips, pans left and right.
  ScratchStrips[2].mt_Echo.echo_Delay = 10;
  // Gives a scratch strip a ring of its own, so that the drop in memory below also covers buffers
  // that belong to no track.
  SetEchoDelay(&ScratchStrips[2].mt_Echo, 0.5);
  const int64_t held = MemoryTotals[MEMTYPE_TEMP];
  FreeProjektMix(vip);
  EXPECT_LT(MemoryTotals[MEMTYPE_TEMP], held);
  EXPECT_EQ(CurrentMixMaster, &DefaultMixMaster);
  for (int i = 0; i < kMixStrips; i++) {
    EXPECT_EQ(MixStrips[i], &ScratchStrips[i]);
    // This state differs from the one MixerResetMixStrips leaves: no MT_AUDIBLE, and pans of 0.0
    // on even and 2.0 on odd strips instead of 1.0 throughout.
    EXPECT_EQ(ScratchStrips[i].mt_Flags, 0u);
    EXPECT_EQ(ScratchStrips[i].mt_Pan, i % 2 ? 2.0f : 0.0f);
  }
}

TEST_F(StripsTest, AfterAnUndoThatRemovesATrackNoStripShowsIt) {
  ProjektInfo* vip = MakeVip(3);
  ASSERT_NE(vip, nullptr);
  // Records the state with three tracks; the second call, after the track is added, records the
  // one with four. The undo goes from the latter back to the former.
  CreateUndoProjekt(vip);
  SampleInfo* extra = CreateSampleOf(10, 16, MEM_RAM | MEM_STEREO, "", 1);
  extra->si_TrackSerial = NewTrackSerial();
  AddTail(&vip->pi_Tracks.list, extra);
  // AddTail only links the entry; the list's count is kept by hand and has to match.
  vip->pi_Tracks.count++;
  CreateUndoProjekt(vip);
  SetMixerProjekt(vip);
  // The strip holds an address inside the track's own record, so it would dangle if the undo
  // removed the track without setting the strips anew.
  ASSERT_EQ(MixStrips[3], &extra->si_Mix);
  ASSERT_GE(EditUndo(vip), 1);
  ASSERT_EQ(vip->pi_Tracks.count, 3);
  for (int i = 0; i < kMixStrips; i++)
    EXPECT_EQ(MixStrips[i], i < 3 ? &GetTrack(vip, i)->si_Mix : &ScratchStrips[i]) << i;
  // The strips are used as the mixer uses them (ASan sees a freed track).
  for (MixTrack* m : MixStrips) m->mt_Flags |= MT_AUDIBLE;
}

TEST_F(StripsTest, SettingUpTheMixTwiceFreesWhatTheFirstMade) {
  ProjektInfo* vip = MakeVip(4);
  ASSERT_NE(vip, nullptr);
  const int64_t before = MemoryTotals[MEMTYPE_TEMP];
  EveryStageOn(vip);
  // Gives the master a distortion too, so that a shaping table is made for it as well as for the
  // tracks.
  vip->pi_MixMaster.mm_Dynamics.dyn_Distortion = -40;
  InitProjektMixEffects(vip);
  const int64_t once = MemoryTotals[MEMTYPE_TEMP];
  EXPECT_GT(once, before);
  InitProjektMixEffects(vip);
  // An equal total shows that the second call released the first one's rings and tables; had it
  // merely overwritten the pointers, the total would have grown.
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], once);
  EXPECT_NE(vip->pi_MixMaster.mm_Dynamics.dyn_DistTable, nullptr);
  FreeProjektMix(vip);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], before);
}

TEST_F(StripsTest, ACopiedStripGetsBuffersOfItsOwn) {
  ProjektInfo* vip = MakeVip(2);
  EveryStageOn(vip);
  // Track 1 becomes a copy of track 0 (as a track copy makes it).
  SampleInfo* original = GetTrack(vip, 0);
  SampleInfo* copy = GetTrack(vip, 1);
  // Must come before the assignment, which overwrites the pointers to track 1's own buffers and
  // would leak them.
  MixerFreeTrackMixBuffers(copy);
  copy->si_Mix = original->si_Mix;
  // After the plain assignment both strips point at the same ring and table. InitStripEffects has
  // to give the copy new ones without freeing those the original still uses.
  InitStripEffects(&copy->si_Mix);
  EXPECT_NE(copy->si_Mix.mt_Echo.echo_Buffer, original->si_Mix.mt_Echo.echo_Buffer);
  EXPECT_NE(copy->si_Mix.mt_Dynamics.dyn_DistTable, original->si_Mix.mt_Dynamics.dyn_DistTable);
  EXPECT_EQ(copy->si_Mix.mt_Echo.echo_BufferBytes, original->si_Mix.mt_Echo.echo_BufferBytes);
  EXPECT_EQ(std::memcmp(copy->si_Mix.mt_Dynamics.dyn_DistTable, original->si_Mix.mt_Dynamics.dyn_DistTable, 65536), 0);
}

TEST_F(StripsTest, NineTracksRenderTheSameAfterEachClear) {
  ProjektInfo* vip = MakeVip(9);
  ASSERT_NE(vip, nullptr);
  EveryStageOn(vip);
  ClearStripDelays(vip);
  const auto first = Render(vip, 12);
  // The first rendering leaves its tail in the strips' delays; uncleared, it would sound into the
  // second one.
  ClearStripDelays(vip);
  EXPECT_EQ(Render(vip, 12), first);
}

TEST_F(StripsTest, AMonoTrackAtAnOddIndexWorksOnTheRightAndCountsThere) {
  ProjektInfo* vip = MakeVip(2, "M.VIP", 3);
  ASSERT_NE(vip, nullptr);
  MixTrack& m = GetTrack(vip, 1)->si_Mix;
  // 10 ms are 480 frames at 48000 Hz, so the echo returns well within the 2000 frames. As 480 is
  // even, a sample of 30000 meets an earlier 30000, which together exceed the 16-bit range.
  m.mt_Echo.echo_Delay = 10;
  m.mt_Echo.echo_Mode = ECHOMODE_SINGLE;
  SetEchoDelay(&m.mt_Echo, 1.0);  // a loud echo on a loud signal clips
  std::vector<int16_t> b(2 * 2000);
  for (int i = 0; i < 2000; i++) b[2 * i] = b[2 * i + 1] = static_cast<int16_t>(i % 2 ? 30000 : 20000);
  // A value other than 0 shows both a wrong count on the left and a wrong reset.
  ClipCountLeft = 5;
  ProcessTrackChain(vip, 1, 1, b.data(), nullptr, 2000);
  EXPECT_EQ(ClipCountLeft, 5);
  EXPECT_GT(ClipCountRight, 0);
  // The left sample of each pair must pass through untouched, as the track at index 1 works on the
  // right one.
  for (int i = 0; i < 2000; i++) ASSERT_EQ(b[2 * i], i % 2 ? 30000 : 20000);
  // Bypassed: nothing runs.
  vip->pi_MixMaster.mm_Flags |= MM_FXBYPASS;
  const auto before = b;
  ProcessTrackChain(vip, 1, 1, b.data(), nullptr, 2000);
  EXPECT_EQ(b, before);
}

TEST_F(StripsTest, NeutralStagesAreSkipped) {
  ProjektInfo* vip = MakeVip(2);
  MixTrack& m = GetTrack(vip, 0)->si_Mix;
  // Negative zero compares equal to 0.0f but has other bits, so the level has to be judged by
  // value.
  m.mt_EQ[0].eqb_Level = -0.0f;  // no coefficients: would silence if run
  // Full negative scale has no headroom: a stage that ran and scaled, rounded or clipped would be
  // likely to alter it or raise a clip count.
  std::vector<int16_t> b(2 * 100, -32768);
  const auto before = b;
  ProcessTrackChain(vip, 0, 2, b.data(), nullptr, 100);
  ProcessMasterChain(vip, b.data(), 100, 0, 1.0);
  EXPECT_EQ(b, before);
  EXPECT_EQ(ClipCountLeft + ClipCountRight + ClipCountBoth, 0);
}

struct AuxBuffers final : MixerAuxSends {
  std::vector<int16_t> buffers[2];
  int16_t* GetAuxSendBuffer(int aux, int, double) override {
    // AUX numbers start at 1. An empty vector is reported as nullptr, which lets a test have an
    // AUX without a buffer.
    return buffers[aux - 1].empty() ? nullptr : buffers[aux - 1].data();
  }
};

TEST_F(StripsTest, AuxReturnsAreScaledAddedAndEmptied) {
  ProjektInfo* vip = MakeVip(2);
  AuxBuffers sends;
  Service<MixerAuxSends>::Install(&sends);
  sends.buffers[0] = {1000, 2000, 30000, -30000};
  MixMaster& mm = vip->pi_MixMaster;
  mm.mm_Flags |= MM_AUX1RETURN | MM_AUX2RETURN;  // AUX 2 has no buffer
  mm.mm_Aux1Return = 0.5f;
  std::vector<int16_t> out = {100, 100, 10000, -10000};
  ProcessMasterChain(vip, out.data(), 2, 0, 1.0);
  // Half of each AUX sample is added to the output: 100 + 500 = 600, 100 + 1000 = 1100 and 10000 +
  // 15000 = 25000.
  EXPECT_EQ(out, (std::vector<int16_t>{600, 1100, 25000, -25000}));
  // The buffer is zeroed once it is mixed in, otherwise the same sound would return on the next
  // pass.
  EXPECT_EQ(sends.buffers[0], (std::vector<int16_t>(4, 0)));
  // A full return adds unscaled, and sums clip per channel.
  mm.mm_Aux1Return = 1.0f;
  sends.buffers[0] = {30000, -30000, 0, 0};
  out = {30000, -30000, 5, 5};
  ProcessMasterChain(vip, out.data(), 2, 0, 1.0);
  // The sums of 60000 and -60000 stop at the 16-bit limits, one on each channel, hence one clip
  // counted left and one right.
  EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 5, 5}));
  EXPECT_EQ(ClipCountLeft, 1);
  EXPECT_EQ(ClipCountRight, 1);
}

TEST_F(StripsTest, InAuxPlayTheAuxOutputsAreScaledOrSilenced) {
  AuxBuffers sends;
  Service<MixerAuxSends>::Install(&sends);
  PlayMode = PLAYMODE_AUX;
  std::vector<int16_t> out(4);
  // Mono tracks: one buffer, AUX 1 left and AUX 2 right.
  ProjektInfo* mono = MakeVip(2, "M.VIP", 3);
  mono->pi_MixMaster.mm_Aux1Return = 0.5f;
  mono->pi_MixMaster.mm_Aux2Return = 0.25f;
  sends.buffers[0] = {1000, 1000, -4000, -4000};
  ProcessMasterChain(mono, out.data(), 2, 0, 1.0);
  // Left samples take the AUX 1 factor and right ones the AUX 2 factor: 1000 becomes 500 and 250,
  // -4000 becomes -2000 and -1000.
  EXPECT_EQ(sends.buffers[0], (std::vector<int16_t>{500, 250, -2000, -1000}));
  mono->pi_MixMaster.mm_Flags |= MM_AUXMUTE;
  ProcessMasterChain(mono, out.data(), 2, 0, 1.0);
  EXPECT_EQ(sends.buffers[0], (std::vector<int16_t>(4, 0)));
  // Stereo tracks: each AUX buffer whole, when it plays on its own device.
  ProjektInfo* stereo = MakeVip(2);
  // Only AUX 2 gets the output flag. AUX 1 therefore keeps its 800 in spite of a return of 0.5,
  // and the mute further down leaves it alone as well.
  stereo->pi_MixMaster.mm_Flags |= MM_AUX2OUT;
  stereo->pi_MixMaster.mm_Aux1Return = stereo->pi_MixMaster.mm_Aux2Return = 0.5f;
  sends.buffers[0] = {800, 800, 800, 800};
  sends.buffers[1] = {800, 800, 800, 800};
  ProcessMasterChain(stereo, out.data(), 2, 0, 1.0);
  EXPECT_EQ(sends.buffers[0], (std::vector<int16_t>(4, 800)));
  EXPECT_EQ(sends.buffers[1], (std::vector<int16_t>(4, 400)));
  stereo->pi_MixMaster.mm_Flags |= MM_AUXMUTE;
  ProcessMasterChain(stereo, out.data(), 2, 0, 1.0);
  EXPECT_EQ(sends.buffers[0], (std::vector<int16_t>(4, 800)));
  EXPECT_EQ(sends.buffers[1], (std::vector<int16_t>(4, 0)));
}

TEST_F(StripsTest, AVipSavedAndReopenedRendersBitForBit) {
  ProjektInfo* vip = MakeVip(4);
  ASSERT_NE(vip, nullptr);
  EveryStageOn(vip);
  vip->pi_MixMaster.mm_Width = 100;  // the file does not carry the width
  ASSERT_EQ(SaveVIP(vip), 1);
  // The path is taken while the project is still open; after CloseAll() vip must not be used.
  const std::string path = PathOf(vip);
  ClearStripDelays(vip);
  const auto first = Render(vip, 20);
  CloseAll();
  ProjektInfo* back = Load(path);
  ASSERT_NE(back, nullptr);
  ClearStripDelays(back);
  EXPECT_EQ(Render(back, 20), first);
}

TEST_F(StripsTest, NonsenseInTheStoredMixRunsQuietly) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 0.0f, std::numeric_limits<float>::max(), -1e30f};
  const int32_t worst[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, -1};
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE(k);
    ProjektInfo* vip = MakeVip(3, "BAD" + std::to_string(k) + ".VIP");
    ASSERT_NE(vip, nullptr);
    const float f = bad[k];
    // Six floats are paired with four integers, so the integers start over: k = 4 joins the
    // largest float to the smallest integer.
    const int32_t n = worst[k % 4];
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
      MixTrack& m = t->si_Mix;
      // Every flag but the plug-in one is set, so each built-in stage is asked to run while no
      // plug-in chain is looked for.
      m.mt_Flags = 0xFFFFFFFF & ~MT_PLUGINS;
      m.mt_Gain = m.mt_FaderPos = m.mt_Pan = f;
      for (EQBand& b : m.mt_EQ) b = {f, f, f};
      for (EQFilterState& s : m.mt_EQState) s = {f, 0, f, f, f, f, f, f, f, f, f, f, f, f};
      DynamicsRecord& d = m.mt_Dynamics;
      d.dyn_Attack = d.dyn_Release = d.dyn_Thres = d.dyn_Ratio = d.dyn_Gate = f;
      d.dyn_Distortion = n;
      d.dyn_DistDB = n;
      d.dyn_Typ = n;
      d.dyn_GainNow = d.dyn_GainStep = d.dyn_InKnee = f;
      d.dyn_BlockLen = d.dyn_Countdown = n;
      // The third member is kept from being 0, with 1 taking its place when n is 0. The ring
      // pointer is null, so no made-up address can be used or freed.
      m.mt_Echo = {n, n, n ? n : 1, n, 0, n, nullptr};
    }
    MixMaster& mm = vip->pi_MixMaster;
    // The bypass bit is left out as well, since with it set the track chains would do nothing and
    // the test would prove nothing.
    mm.mm_Flags = 0xFFFFFFFF & ~MM_PLUGINS & ~MM_FXBYPASS;
    mm.mm_GainL = mm.mm_GainR = mm.mm_Aux1Return = f;
    mm.mm_Width = n;
    for (EQBand& b : mm.mm_EQ) b = {f, f, f};
    for (EQFilterState& s : mm.mm_EQState) s = {f, 0, f, f, f, f, f, f, f, f, f, f, f, f};
    mm.mm_Dynamics.dyn_Ratio = mm.mm_Dynamics.dyn_Thres = f;
    mm.mm_Dynamics.dyn_Distortion = n;
    ASSERT_EQ(SaveVIP(vip), 1);
    const std::string path = PathOf(vip);
    CloseAll();
    ProjektInfo* back = Load(path);
    ASSERT_NE(back, nullptr);
    back->pi_CardMode = VIPCARDS_SINGLE;
    // The output is not compared, as no particular sound is expected; the rendering only has to
    // get through 100 buffers of every chain.
    Render(back, 100, 256);
    CloseAll();
  }
}

}  // namespace
