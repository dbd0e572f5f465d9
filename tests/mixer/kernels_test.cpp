/*
 * Runs the mixer's sample kernels (echo, stereo width, gain, EQ, waveshaper, peak scan and channel
 * copies) on small 16-bit buffers and compares the results with worked numbers or a plainer
 * computation. The audio buffers are interleaved stereo even where a kernel handles one channel.
 * The ClipCount variables are globals that the kernels add to, so a test zeroes them before a
 * counted call. Echo tests get their ring from SetEchoDelayAt, run RunEcho on it and free it
 * through Release.
 */
#include "mixer/kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "effects/dynamics_table.h"
#include "effects/eq.h"
#include "model/project/mix.h"
#include "mixer/strips.h"
#include "tests/mixer/dsp_support.h"
#include "tests/mixer/mixer_fixture.h"

namespace {

using KernelTest = MixerTest;

// The holder is otherwise zero, so freeing its buffers frees just the echo's ring. The caller's
// record still holds the old pointer afterwards and must not be run again.
void Release(EchoRecord& e) {
  MixTrack holder{};
  holder.mt_Echo = e;
  FreeMixTrackBuffers(&holder);
}

// The non-zero samples of one channel as frame -> value.
std::map<int, int> Nonzero(const std::vector<int16_t>& b, int ch) {
  std::map<int, int> m;
  for (size_t i = ch; i < b.size(); i += 2)
    if (b[i]) m[static_cast<int>(i / 2)] = b[i];
  return m;
}

// An echo line of 10 frames at 1000 Hz (the echo comes 9 frames late) with
// an impulse of 16000 on the left channel, run in two calls.
TEST_F(KernelTest, EchoImpulsesStayOnTheirChannelInEveryMode) {
  // Feedback halves the impulse every 9 frames; the echo after frame 36 would fall at 45, past the
  // 40 frames run. Track delay drops the direct sample and leaves only the late one.
  const struct {
    const char* what;
    int mode;
    double decay;
    std::map<int, int> left;
  } rows[] = {
      {"single", ECHOMODE_SINGLE, 0.5, {{0, 16000}, {9, 8000}}},
      {"feedback", ECHOMODE_FEEDBACK, 0.5, {{0, 16000}, {9, 8000}, {18, 4000}, {27, 2000}, {36, 1000}}},
      {"track delay", ECHOMODE_TRACKDELAY, 1.0, {{9, 16000}}},
  };
  for (int channels : {1, 2})
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (channels == 2 ? " stereo" : " mono"));
      EchoRecord e{};
      e.echo_Delay = 10;
      e.echo_Mode = row.mode;
      SetEchoDelayAt(&e, row.decay, 1000, channels);
      ASSERT_EQ(e.echo_BufferBytes, 2 * 10 * channels);
      std::vector<int16_t> b(2 * 40);
      b[0] = 16000;
      // The buffer is stereo in the mono case too, so 13 frames are 26 samples either way. The
      // split makes the echo at frame 18 depend on ring contents and position kept between the
      // calls.
      RunEcho(&e, b.data(), 13, channels == 2 ? 2 : 1);
      RunEcho(&e, b.data() + 26, 27, channels == 2 ? 2 : 1);
      EXPECT_EQ(Nonzero(b, 0), row.left);
      EXPECT_TRUE(Nonzero(b, 1).empty());
      Release(e);
    }
}

TEST_F(KernelTest, MultiTapEchoesStayOnTheirChannelAndItsTapsSaturate) {
  EchoRecord e{};
  e.echo_Delay = 100;
  e.echo_Mode = ECHOMODE_MULTITAP;
  SetEchoDelayAt(&e, 0.5, 1000, 2);
  std::vector<int16_t> b(2 * 400);
  b[0] = 20000;
  RunEcho(&e, b.data(), 400, 2);
  EXPECT_TRUE(Nonzero(b, 1).empty());
  EXPECT_GT(Nonzero(b, 0).size(), 1u);
  // A loud ring and a loud input: the first tap's sum clips instead of
  // wrapping to the other sign.
  SetEchoDelayAt(&e, 2.0, 1000, 2);
  for (int i = 0; i < e.echo_BufferBytes / 2; i++) e.echo_Buffer[i] = 32000;
  e.echo_Pos = 0;
  int16_t loud[2] = {32767, 0};
  RunEcho(&e, loud, 1, 2);
  // h is the delay in frames. Cutting to a whole frame before doubling keeps t1 even, which is the
  // left channel.
  const int h = e.echo_DelaySamples / 2, t1 = 2 * static_cast<int>(h * 0.29);
  EXPECT_EQ(e.echo_Buffer[t1], 32767);
  Release(e);
}

TEST_F(KernelTest, EchoSumsSaturateByTheirOwnSignAndCount) {
  EchoRecord e{};
  e.echo_Delay = 1;
  e.echo_Mode = ECHOMODE_FEEDBACK;
  SetEchoDelayAt(&e, 2.0, 2000, 1);  // two frames, one late
  ASSERT_NE(e.echo_Buffer, nullptr);
  e.echo_Buffer[0] = 30000;  // echo 60000 against a small negative input
  ClipCountLeft = 0;
  int16_t b[2] = {-100, 0};
  RunEcho(&e, b, 1, 1);
  // The sum is 59900, so it must clip upward although the input sample is negative.
  EXPECT_EQ(b[0], 32767);
  EXPECT_EQ(ClipCountLeft, 1);
  Release(e);
}

TEST_F(KernelTest, DecayZeroRunsNoEchoEvenWithARing) {
  EchoRecord e{};
  e.echo_Delay = 10;
  SetEchoDelayAt(&e, 0.5, 1000, 1);
  // Zeroed only after the ring exists, so the decay alone has to stop the echo. The 20 frames
  // leave room for one at frame 9 to show.
  e.echo_Decay = 0;
  std::vector<int16_t> b(2 * 20);
  b[0] = 1000;
  const auto before = b;
  RunEcho(&e, b.data(), 20, 1);
  EXPECT_EQ(b, before);
  Release(e);
}

TEST_F(KernelTest, StereoWidthAndGainSaturateAndCountPerChannel) {
  int16_t w0[2] = {1000, 0};
  ApplyStereoWidth(w0, 1, 32700);
  EXPECT_EQ(w0[0], 1000);
  // The right channel gains the left times 32700 / 32768, which is 997.9, cut to 997.
  EXPECT_EQ(w0[1], 997);
  int16_t w200[4] = {30000, -30000, 100, 50};
  ClipCountLeft = ClipCountRight = 0;
  // A negative width subtracts the other channel: the first frame comes to about 59937 and -59937
  // and clips on both sides. The second frame stays in range, so each counter ends at 1.
  ApplyStereoWidth(w200, 2, -32700);
  EXPECT_EQ(w200[0], 32767);
  EXPECT_EQ(w200[1], -32768);
  EXPECT_EQ(ClipCountLeft, 1);
  EXPECT_EQ(ClipCountRight, 1);

  int16_t g[4] = {20000, 5, -20000, 7};
  ClipCountBoth = 0;
  // A gain of 65536 is unity, so the left samples become 40000 and -40000 and clip at opposite
  // ends, two counts in all.
  ScaleSamples16(g, 2, 2 * 65536, 2);  // left only, doubled
  EXPECT_EQ(g[0], 32767);
  EXPECT_EQ(g[2], -32768);
  EXPECT_EQ(g[1], 5);
  EXPECT_EQ(ClipCountBoth, 2);
}

TEST_F(KernelTest, AnEqStateOfEqualMixesPassesTheSignalUnchanged) {
  // With both mixes at 0.5 the allpass share has to cancel, whatever its coefficients, and leave
  // the input itself.
  EQFilterState s{};
  s.flt_InGain = 1;
  s.flt_AllpassB = 0.9f;
  s.flt_AllpassC = -1.7f;
  s.flt_DryMix = s.flt_WetMix = 0.5f;
  auto b = dsp::StereoSine(500, 440, 44100, 30000);
  b[10] = -32768;
  const auto before = b;
  RunEQFilter(&s, b.data(), 500, 2, 2);
  EXPECT_EQ(b, before);
  // Half a step past full scale rounds to full scale, never to the other sign.
  EQFilterState edge{};
  // The extra 1/65536 turns -32768 into -32768.5 and 32767 into just under 32767.5.
  edge.flt_InGain = 1.0f + 1.0f / 65536;
  edge.flt_DryMix = edge.flt_WetMix = 0.5f;
  int16_t loud[2] = {-32768, 32767};
  RunEQFilter(&edge, loud, 1, 2, 2);
  EXPECT_EQ(loud[0], -32768);
  EXPECT_EQ(loud[1], 32767);
}

// The one-pass cascade the chains run gives what the bands give one after
// another, clips included, for separate channel states and for one state
// serving both channels.
TEST_F(KernelTest, TheBandCascadeEqualsTheBandsOneAfterAnother) {
  MixTrack m = MixStripTemplate;
  m.mt_EQ[0] = {12, 300, 1};
  m.mt_EQ[1] = {-9, 2000, 3};
  m.mt_EQ[2] = {12, 8000, 0.5f};
  CalcStripEQAt(&m, 44100);
  m.mt_EQState[1].flt_In1 = 0.25f;  // the right channel's own history
  MixMaster mm = MixMasterTemplate;
  mm.mm_EQ[0] = {9, 500, 2};
  mm.mm_EQ[2] = {-6, 5000, 1};
  CalcMasterEQAt(&mm, 44100);
  auto in = dsp::StereoSine(3000, 300, 44100, 20000);
  // StereoSine puts the same wave on both channels. Changing the right one makes swapped channels
  // or states show; it stays below 10000, so the cast cannot overflow.
  for (size_t i = 1; i < in.size(); i += 2) in[i] = static_cast<int16_t>(in[i] / 3 + (i % 7) * 500);

  for (int bands = 1; bands <= 3; bands++) {
    SCOPED_TRACE(bands);
    MixTrack a = m, b = m;
    auto one = in, fused = in;
    ClipCountLeft = ClipCountRight = 0;
    // Strip states are indexed as 2 * band + channel. The right channel's pass starts one sample
    // later with the same step of 2.
    for (int k = 0; k < bands; k++) RunEQFilter(&a.mt_EQState[2 * k], one.data(), 3000, 1, 2);
    for (int k = 0; k < bands; k++) RunEQFilter(&a.mt_EQState[2 * k + 1], one.data() + 1, 3000, 1, 2);
    const int32_t clips = ClipCountLeft;
    EXPECT_GT(clips, 0);
    ClipCountLeft = ClipCountRight = 0;
    EQFilterState* states[2][3] = {{&b.mt_EQState[0], &b.mt_EQState[2], &b.mt_EQState[4]},
                                   {&b.mt_EQState[1], &b.mt_EQState[3], &b.mt_EQState[5]}};
    RunEQCascade(states, bands, fused.data(), 3000, 2);
    EXPECT_EQ(fused, one);
    // The separate passes handle one channel each and are read from ClipCountLeft alone; the
    // cascade takes both channels in one call, so its two counters are added.
    EXPECT_EQ(ClipCountLeft + ClipCountRight, clips);
    // Equal bytes mean that a following block would continue alike, and that the states of bands
    // beyond the count were left untouched.
    EXPECT_EQ(std::memcmp(a.mt_EQState, b.mt_EQState, sizeof a.mt_EQState), 0);
  }
  MixMaster a = mm, b = mm;
  auto one = in, fused = in;
  RunEQFilter(&a.mm_EQState[0], one.data(), 3000, 2, 2);
  RunEQFilter(&a.mm_EQState[2], one.data(), 3000, 2, 2);
  // Both rows point to the same states, so history passes between the channels and the cascade
  // must visit the samples in the same order as RunEQFilter.
  EQFilterState* states[2][3] = {{&b.mm_EQState[0], &b.mm_EQState[2]}, {&b.mm_EQState[0], &b.mm_EQState[2]}};
  RunEQCascade(states, 2, fused.data(), 3000, 2);
  EXPECT_EQ(fused, one);
  EXPECT_EQ(std::memcmp(a.mm_EQState, b.mm_EQState, sizeof a.mm_EQState), 0);
}

TEST_F(KernelTest, TheShaperMirrorsNegativeValuesAndMapsFullScaleLikeItsNeighbour) {
  DynamicsRecord d{};
  ASSERT_EQ(BuildDynamicsTable(60, -6, &d.dyn_DistTable), 1);
  int16_t b[8] = {0, -32768, -32767, 1000, -1000, 32767, 0, 0};
  RunWaveshaper(&d, b, 3, 2);
  EXPECT_EQ(b[0], d.dyn_DistTable[0]);
  // The magnitude of -32768 is 32768, one past the entry for 32767, so it has to share that entry.
  EXPECT_EQ(b[1], -d.dyn_DistTable[32767]);
  EXPECT_EQ(b[2], -d.dyn_DistTable[32767]);
  EXPECT_EQ(b[3], d.dyn_DistTable[1000]);
  EXPECT_EQ(b[4], -d.dyn_DistTable[1000]);
  EXPECT_EQ(b[5], d.dyn_DistTable[32767]);
  FreeDynamicsTable(&d.dyn_DistTable);
}

// The stereo meter scan over whole vectors and a tail gives what the plain
// loop gives, from any starting peaks.
TEST_F(KernelTest, StereoPeakScanMatchesThePlainLoop) {
  std::vector<int16_t> b(2 * 203);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int16_t>((i * 7919u) % 65536u);
  // Sample 150 is the left of frame 75, so only the scan of 203 frames meets it. Its magnitude
  // must be held to 32767.
  b[150] = -32768;
  for (int32_t frames : {1, 7, 8, 9, 33, 74, 203}) {
    for (int32_t start : {0, 20000}) {
      int32_t l = start, r = start, pl = start, pr = start;
      ScanStereoPeaks(b.data(), frames, &l, &r, 2);
      for (int32_t f = 0; f < frames; ++f) {
        pl = std::max(pl, std::min(std::abs(static_cast<int32_t>(b[2 * f])), 32767));
        pr = std::max(pr, std::min(std::abs(static_cast<int32_t>(b[2 * f + 1])), 32767));
      }
      EXPECT_EQ(l, pl) << frames;
      EXPECT_EQ(r, pr) << frames;
    }
  }
}

TEST_F(KernelTest, PeaksChannelsAndMonoCopies) {
  int16_t b[6] = {-32768, 5, 100, -200, 7, 30};
  int32_t l = 10, r = 300;
  ScanStereoPeaks(b, 3, &l, &r, 2);
  EXPECT_EQ(l, 32767);
  // A scan only raises the peaks it is given: the right channel reaches 200, so 300 stays.
  EXPECT_EQ(r, 300);
  int16_t mono[3];
  ExtractChannel(mono, b, 3);
  EXPECT_EQ(std::vector<int16_t>(mono, mono + 3), (std::vector<int16_t>{-32768, 100, 7}));
  // The step of 4 is in bytes, one stereo frame of 16-bit samples.
  ZeroChannel(b, 1, 3, 4);
  EXPECT_EQ(b[1] | b[3] | b[5], 0);
  mono[1] = 42;
  InsertChannel(b, mono, 3);
  // mono[1] belongs to the left of frame 1, which is b[2].
  EXPECT_EQ(b[2], 42);
}

}  // namespace
