/*
 * Checks the sample kernels on small hand-computed buffers: counts too short for a frame, pan and
 * gain laws, saturation with clip counts, channel layout, fixed-point speed change and reversal.
 * Destinations are prefilled where it matters, so samples a kernel should leave alone can be
 * compared too. The kernels differ in their unit of count: bytes, samples, frames or, for
 * varispeed, two per output frame whatever the channel number. Mixers report saturation through a
 * ClipCount passed by the caller. Varispeed continues from a phase and a last frame, held in the
 * play unit, in a caller's state or in recording globals that the fixture clears.
 */
#include "engine/kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/playunit.h"

namespace {

using V = std::vector<int16_t>;

class KernelTest : public ::testing::Test {
 protected:
  // The recording varispeed resumes from these globals. Some tests seed vs_Last with large values,
  // which would colour the first interpolated outputs of a later test if they were not cleared
  // here.
  void SetUp() override {
    RecordVari16 = {};
    RecordVari24 = {};
  }
  ClipCount clips;
};

TEST_F(KernelTest, CountNotAbovePairLeavesEveryBufferUntouched) {
  // Each kernel gets counts that hold no whole frame (or nothing at all).
  struct Case {
    const char* name;
    // One signature hides the different parameter lists; a lambda ignores the source when its
    // kernel works in place on the destination.
    std::function<void(int16_t*, int16_t*, int32_t)> run;  // (source, destination, count)
  };
  PlayUnit unit{};
  // Counts are converted to a unit in which 1 is too little. Kernels that count frames or single
  // samples get n / 2, so 1 becomes 0 and -2 becomes -1. The pan mixers and interleavers take n
  // directly, as 1 is half a stereo pair, and ShiftCopy16 counts bytes, where 1 is half a sample.
  const Case cases[] = {
      {"InvertLeftChannel", [](int16_t*, int16_t* d, int32_t n) { InvertLeftChannel(d, n / 2); }},
      {"ShiftCopy16", [](int16_t* s, int16_t* d, int32_t n) { ShiftCopy16(s, d, n, 1); }},
      {"MonoSumStereo", [](int16_t*, int16_t* d, int32_t n) { MonoSumStereo(d, n); }},
      {"InterleaveStereo", [](int16_t* s, int16_t* d, int32_t n) { InterleaveStereo(s, s, d, n); }},
      {"DeinterleaveStereo", [](int16_t* s, int16_t* d, int32_t n) { DeinterleaveStereo(s, d, d + 4, n); }},
      {"ApplyGainRamp", [](int16_t*, int16_t* d, int32_t n) { ApplyGainRamp(d, n / 2, 0, 16384, 65536); }},
      {"ApplyGain16", [](int16_t*, int16_t* d, int32_t n) { ApplyGain16(d, n / 2, 100); }},
      {"MixStereoPan", [&](int16_t* s, int16_t* d, int32_t n) { MixStereoPan(s, d, n, 0, 0, MixMode::Add, clips); }},
      {"MixMonoPan", [&](int16_t* s, int16_t* d, int32_t n) { MixMonoPan(s, d, n, 0, 0, MixMode::Add, clips); }},
      {"MixStereoRampLeft",
       [&](int16_t* s, int16_t* d, int32_t n) { MixStereoRampLeft(s, d, n / 2, 0, 32767, 0, MixMode::Add, clips); }},
      {"MixStereoRampRight",
       [&](int16_t* s, int16_t* d, int32_t n) { MixStereoRampRight(s, d, n / 2, 0, 32767, 0, MixMode::Add, clips); }},
      {"MixMonoRampLeft",
       [&](int16_t* s, int16_t* d, int32_t n) { MixMonoRampLeft(s, d, n / 2, 0, 32767, 0, MixMode::Add, clips); }},
      {"MixMonoRampRight",
       [&](int16_t* s, int16_t* d, int32_t n) { MixMonoRampRight(s, d, n / 2, 0, 32767, 0, MixMode::Add, clips); }},
      {"VarispeedPlay16", [&](int16_t* s, int16_t* d, int32_t n) { EXPECT_EQ(VarispeedPlay16(&unit, d, s, n, 1.0, 2), 0); }},
      {"VarispeedRecord16", [](int16_t* s, int16_t* d, int32_t n) { EXPECT_EQ(VarispeedRecord16(d, s, n, 1.0, 2), 0); }},
      {"VarispeedRecord24",
       [](int16_t* s, int16_t* d, int32_t n) {
         EXPECT_EQ(VarispeedRecord24(reinterpret_cast<uint8_t*>(d), reinterpret_cast<uint8_t*>(s), n, 1.0, 2), 0);
       }},
      {"VarispeedStereoUp",
       [](int16_t* s, int16_t* d, int32_t n) {
         // The state is built anew for each run, so its source and output pointers refer to the
         // buffers of the current count.
         VarispeedState st{s, d, 0, {0, 0}, 0};
         EXPECT_EQ(VarispeedStereoUp(&st, n, 32768), 0);
       }},
  };
  for (const auto& c : cases) {
    // 1 is an incomplete pair, 0 is empty, and -2 catches a loop that tests for inequality with
    // zero or treats the count as unsigned.
    for (int32_t count : {1, 0, -2}) {
      V src = {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000};
      // At 30000 a mixer that wrongly added a source sample of 3000 or more would also clip, which
      // the counters checked after the loop would reveal.
      V dst = {30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000};
      const V before = dst;
      c.run(src.data(), dst.data(), count);
      EXPECT_EQ(dst, before) << c.name << " count " << count;
    }
  }
  EXPECT_EQ(clips.left, 0);
  EXPECT_EQ(clips.right, 0);
}

// A positive pan lowers only the left side and a negative one only the right, by (32768 - |pan|) /
// 32768; the other side stays at full gain. With pan 16384 and shift 1, the left 20000 becomes
// 10000 by the shift and 5000 by the pan, while the right gets -10000.
TEST_F(KernelTest, MixStereoPanAppliesThePanLawAndShift) {
  struct Case {
    int32_t pan;
    int shift;
    int16_t left, right;
  } const cases[] = {
      {0, 0, 20000, -20000},      {0, 2, 5000, -5000},        {16384, 0, 10000, -20000},
      {-16384, 0, 20000, -10000}, {32767, 0, 0, -20000},      {-32768, 0, 20000, 0},
      {16384, 1, 5000, -10000},
  };
  const V src = {20000, -20000, 20000, -20000};
  for (const auto& c : cases) {
    // The 7s must vanish even at the pan ends: the stereo mixer stores a 0 on the silenced side,
    // unlike MixMonoPan, which skips that side.
    V dst = {7, 7, 7, 7};
    MixStereoPan(src.data(), dst.data(), 4, c.pan, c.shift, MixMode::Overwrite, clips);
    EXPECT_EQ(dst, (V{c.left, c.right, c.left, c.right})) << "pan " << c.pan << " shift " << c.shift;
    // The same case again in Add mode: the expected values are the stored ones moved by 100 on the
    // left and -100 on the right, far from the rails.
    dst = {100, -100, 100, -100};
    MixStereoPan(src.data(), dst.data(), 4, c.pan, c.shift, MixMode::Add, clips);
    EXPECT_EQ(dst, (V{int16_t(c.left + 100), int16_t(c.right - 100), int16_t(c.left + 100), int16_t(c.right - 100)}))
        << "adding, pan " << c.pan;
  }
  EXPECT_EQ(clips.left + clips.right, 0);
}

TEST_F(KernelTest, EveryMixerSaturatesAndCountsClipsPerChannel) {
  // A destination near full scale receives a loud source; whatever the pan or
  // ramp, the sums stick at the rails and each clipped sample is counted on
  // its own channel.
  const V stereo = {10000, -10000};
  const V mono = {10000};
  const MixMode add = MixMode::Add;
  struct Case {
    const char* name;
    // The lambdas capture the fixture's clips by reference, so the counts read after the call are
    // those the mixer has just added.
    std::function<void(int16_t*)> mix;
    int16_t left, right;
    int clipsLeft, clipsRight;
  } const cases[] = {
      {"MixStereoPan centre", [&](int16_t* d) { MixStereoPan(stereo.data(), d, 2, 0, 0, add, clips); }, 32767, -32768, 1, 1},
      {"MixStereoPan pan 1", [&](int16_t* d) { MixStereoPan(stereo.data(), d, 2, 1, 0, add, clips); }, 32767, -32768, 1, 1},
      {"MixStereoPan pan -1", [&](int16_t* d) { MixStereoPan(stereo.data(), d, 2, -1, 0, add, clips); }, 32767, -32768, 1, 1},
      {"MixMonoPan centre", [&](int16_t* d) { MixMonoPan(mono.data(), d, 2, 0, 0, add, clips); }, 32767, 20000, 1, 0},
      {"MixMonoPan right", [&](int16_t* d) { MixMonoPan(mono.data(), d, 2, 32767, 0, add, clips); }, 30000, 20000, 0, 0},
      {"MixMonoPan pan -1", [&](int16_t* d) { MixMonoPan(mono.data(), d, 2, -1, 0, add, clips); }, 32767, 19999, 1, 0},
      {"MixStereoRampLeft", [&](int16_t* d) { MixStereoRampLeft(stereo.data(), d, 1, 32767, 32767, 0, add, clips); },
       32767, -32768, 1, 1},
      {"MixStereoRampRight", [&](int16_t* d) { MixStereoRampRight(stereo.data(), d, 1, 32767, 32767, 0, add, clips); },
       32767, -32768, 1, 1},
      {"MixMonoRampLeft", [&](int16_t* d) { MixMonoRampLeft(mono.data(), d, 1, 32767, 32767, 0, add, clips); }, 32767,
       20000, 1, 0},
      {"MixMonoRampRight", [&](int16_t* d) { MixMonoRampRight(mono.data(), d, 1, 32767, 32767, 0, add, clips); }, 32767,
       19999, 1, 0},
  };
  // Pans of 1 and -1 sit next to the centre and take the scaled path: 10000 x 32767 / 32768 is cut
  // to 9999. That is why the right side gives 19999 with MixMonoPan at -1 but 20000 at the centre.
  // The ramps held at 32767 scale their moving side in the same way.
  for (const auto& c : cases) {
    // Mixers add to the record they are given, so without this reset each case would also carry
    // the clips of the cases before it.
    clips = {};
    // The fourth letter tells "MixMono" from "MixStereo". A mono source sends +10000 to both
    // sides, so the right starts at 10000 and ends near 20000 without clipping; the stereo source
    // is negative on the right and starts at -30000 to reach the lower rail.
    V dst = {30000, c.name[3] == 'M' ? int16_t(10000) : int16_t(-30000)};
    c.mix(dst.data());
    EXPECT_EQ(dst, (V{c.left, c.right})) << c.name;
    EXPECT_EQ(clips.left, c.clipsLeft) << c.name;
    EXPECT_EQ(clips.right, c.clipsRight) << c.name;
  }
}

TEST_F(KernelTest, ClipsAccumulateInTheCallersRecordOnlyAndStoringNeverCounts) {
  // Two mix passes keep their own counts; a store never saturates a sum, so
  // even a full-scale destination counts nothing.
  const V loud = {30000, -30000, 30000, -30000};
  ClipCount first, second;
  V dst = {30000, -30000, 30000, -30000};
  MixStereoPan(loud.data(), dst.data(), 4, 0, 0, MixMode::Add, first);
  // A count of 2 is one more frame. The first pass clipped two frames on each side, this one adds
  // a third, giving 3 and 3.
  MixStereoPan(loud.data(), dst.data(), 2, 0, 0, MixMode::Add, first);
  EXPECT_EQ(first.left, 3);
  EXPECT_EQ(first.right, 3);
  // Storing replaces the saturated samples with the source and leaves the earlier record at 3.
  MixStereoPan(loud.data(), dst.data(), 4, 0, 0, MixMode::Overwrite, second);
  EXPECT_EQ(dst, loud);
  EXPECT_EQ(second.left + second.right, 0);
  EXPECT_EQ(first.left, 3);
}

// At either end of the pan range one side has no gain, and MixMonoPan then does not write it, even
// in Overwrite mode. The markers 11 to 14 make this visible; a caller that expects silence there
// has to clear the buffer first.
TEST_F(KernelTest, MixMonoPanAtTheEndsLeavesTheOtherSideAloneEvenWhenStoring) {
  const V mono = {1000, -2000};
  const MixMode store = MixMode::Overwrite;
  V dst = {11, 12, 13, 14};
  MixMonoPan(mono.data(), dst.data(), 4, 32767, 0, store, clips);
  EXPECT_EQ(dst, (V{11, 1000, 13, -2000}));
  dst = {11, 12, 13, 14};
  MixMonoPan(mono.data(), dst.data(), 4, -32768, 0, store, clips);
  EXPECT_EQ(dst, (V{1000, 12, -2000, 14}));
  dst = {11, 12, 13, 14};
  // Between the ends both sides are written. The shift comes first: 1000 becomes 500, which goes
  // to the right in full and to the left at half gain as 250.
  MixMonoPan(mono.data(), dst.data(), 4, 16384, 1, store, clips);
  EXPECT_EQ(dst, (V{250, 500, -500, -1000}));
  MixMonoPan(mono.data(), dst.data(), 4, -16384, 0, store, clips);
  EXPECT_EQ(dst, (V{1000, 500, -2000, -1000}));
}

// Ramp mixers count frames, not samples. The gain starts at the first value and moves by (end -
// start) / count a frame, so the end value itself is not reached: 0 to 32768 over four frames
// gives 0, 8192, 16384 and 24576. A following buffer can therefore start at the end value without
// repeating a step.
TEST_F(KernelTest, RampMixersMoveTheGainLinearlyOnOneSide) {
  const V stereo = {16000, -8000, 16000, -8000, 16000, -8000, 16000, -8000};
  const V mono = {16000, 16000, 16000, 16000};
  const MixMode store = MixMode::Overwrite;
  V dst(8, 7);
  MixStereoRampLeft(stereo.data(), dst.data(), 4, 0, 32768, 0, store, clips);  // gains 0, 1/4, 1/2, 3/4
  EXPECT_EQ(dst, (V{0, -8000, 4000, -8000, 8000, -8000, 12000, -8000}));
  MixStereoRampRight(stereo.data(), dst.data(), 4, 32768, 0, 1, store, clips);  // falling, after a shift of 1
  EXPECT_EQ(dst, (V{8000, -4000, 8000, -3000, 8000, -2000, 8000, -1000}));
  MixMonoRampLeft(mono.data(), dst.data(), 4, 0, 32768, 0, store, clips);
  EXPECT_EQ(dst, (V{0, 16000, 4000, 16000, 8000, 16000, 12000, 16000}));
  // Adds to the result of the line before: the left gains 16000 in each frame, the right 0, 4000,
  // 8000 and 12000. Both sides meet at 16000 to 28000, below the clipping limit.
  MixMonoRampRight(mono.data(), dst.data(), 4, 0, 32768, 0, MixMode::Add, clips);
  EXPECT_EQ(dst, (V{16000, 16000, 20000, 20000, 24000, 24000, 28000, 28000}));
}

TEST_F(KernelTest, MixMonoPanFloatAddsByThePanLaw) {
  const std::vector<float> mono = {1.0f, -0.5f};
  std::vector<float> acc = {1, 1, 1, 1};
  MixMonoPanFloat(mono.data(), acc.data(), 4, 16384);
  EXPECT_EQ(acc, (std::vector<float>{1.5f, 2.0f, 0.75f, 0.5f}));
  acc = {1, 1, 1, 1};
  // Floats expose a leftover gain that integers would cut away: with 1/32768 remaining, the left
  // would be slightly above 1. It stays exactly 1, so the pan end silences that side completely.
  MixMonoPanFloat(mono.data(), acc.data(), 4, 32767);
  EXPECT_EQ(acc, (std::vector<float>{1, 2, 1, 0.5f}));
  acc = {1, 1, 1, 1};
  MixMonoPanFloat(mono.data(), acc.data(), 4, -32768);
  EXPECT_EQ(acc, (std::vector<float>{2, 1, 0.5f, 1}));
  acc = {0, 0, 0, 0};
  // -24576 leaves the right (32768 - 24576) / 32768 = 1/4, so 1.0 adds 0.25 and -0.5 adds -0.125.
  MixMonoPanFloat(mono.data(), acc.data(), 4, -24576);
  EXPECT_EQ(acc, (std::vector<float>{1, 0.25f, -0.5f, -0.125f}));
}

// The effective gain is ramp value times level, with unity at 16384 x 65536 = 2^30. As in the ramp
// mixers, the end value is not reached within the buffer.
TEST_F(KernelTest, ApplyGainRampFadesInLinearlyAndSaturates) {
  V s(4, 32767);
  ApplyGainRamp(s.data(), 4, 0, 16384, 65536);  // gains 0, 1/4, 1/2, 3/4 of unity
  EXPECT_EQ(s, (V{0, 8191, 16383, 24575}));
  s = {20000, -20000, 1000, -1};
  ApplyGainRamp(s.data(), 4, 16384, 16384, 131072);  // a constant gain of two
  EXPECT_EQ(s, (V{32767, -32768, 2000, -2}));
  s = {-32768, -32768, -32768};
  ApplyGainRamp(s.data(), 3, 16384, 0, 65536);  // fade-out: gains 1, 2/3, 1/3
  EXPECT_EQ(s, (V{-32768, -21845, -10923}));
  // Gains far past 2^15 (a normalized object's volume times the level):
  // 0, 16384, 32768 and 49152 times, saturating, up and down.
  s = {7, 1, 1, -1};
  ApplyGainRamp(s.data(), 4, 0, 16384, int64_t{1} << 32);
  EXPECT_EQ(s, (V{0, 16384, 32767, -32768}));
  s = {-1, 1, 1, 2};
  ApplyGainRamp(s.data(), 4, 16384, 0, int64_t{1} << 32);  // 65536, 49152, 32768, 16384 times
  EXPECT_EQ(s, (V{-32768, 32767, 32767, 32767}));
  // The 2 in the previous run saturated at the last step, so a lone 1 is used here to read that
  // step's gain directly: 16384.
  s = {0, 0, 0, 1};
  ApplyGainRamp(s.data(), 4, 16384, 0, int64_t{1} << 32);
  EXPECT_EQ(s.back(), 16384);
  s = {1, -1};
  // Unity is 65536 for this kernel. The low 32 bits of this gain are all zero, so narrowing it to
  // 32 bits would silence the buffer instead of driving it to the rails.
  ApplyGain16(s.data(), 2, int64_t{3} << 40);  // 3 x 2^24 times, in 64 bits
  EXPECT_EQ(s, (V{32767, -32768}));
}

// Negative results round towards minus infinity, not towards zero: -3 x 1.5 = -4.5 gives -5, and
// -3 x 0.5 = -1.5 gives -2.
TEST_F(KernelTest, ApplyGain16ScalesAndSaturates) {
  V s = {30000, -30000, -3, 100};
  ApplyGain16(s.data(), 4, 98304);  // 1.5
  EXPECT_EQ(s, (V{32767, -32768, -5, 150}));
  s = {30000, -3, 32767, -32768};
  ApplyGain16(s.data(), 4, 32768);  // 0.5, rounding down
  EXPECT_EQ(s, (V{15000, -2, 16383, -16384}));
}

TEST_F(KernelTest, ChannelHelpers) {
  V s = {-32768, 5, 1000, -7, 32767, 9};
  // The count is in frames. -32768 has no positive counterpart in 16 bits, so its inverse is held
  // at 32767.
  InvertLeftChannel(s.data(), 3);
  EXPECT_EQ(s, (V{32767, 5, -1000, -7, -32767, 9}));

  V d(3, 0);
  // Five bytes hold two samples and a spare byte; the third destination sample must stay 0.
  ShiftCopy16(s.data(), d.data(), 5, 2);  // two whole samples
  EXPECT_EQ(d, (V{8191, 1, 0}));

  V st = {32767, 32767, -32768, -32768, 3, -3};
  // Each side is halved before the addition, so the sum cannot overflow. The cost is a lost low
  // bit: 32767 twice gives 16383 + 16383 = 32766, and 3 with -3 gives 1 - 2 = -1.
  MonoSumStereo(st.data(), 6);
  EXPECT_EQ(st, (V{32766, 32766, -32768, -32768, -1, -1}));

  const V left = {1, 2, 3}, right = {-1, -2, -3};
  V inter(6, 0);
  InterleaveStereo(left.data(), right.data(), inter.data(), 6);
  EXPECT_EQ(inter, (V{1, -1, 2, -2, 3, -3}));
  V l2(3, 0), r2(3, 0);
  DeinterleaveStereo(inter.data(), l2.data(), r2.data(), 6);
  EXPECT_EQ(l2, left);
  EXPECT_EQ(r2, right);
}

// Varispeed: hand-computed outputs of the 16.16 interpolation.
TEST_F(KernelTest, VarispeedAtUnitySpeedCopiesAndConsumesOneFramePerFrame) {
  PlayUnit unit{};
  V src = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
  V out(8, 0);
  // The count of 8 asks for four output frames, and the return value is the number of source
  // frames used. The phase moves before a frame is emitted, so at speed 1 the first output is
  // already the first source frame and not the zeroed vs_Last.
  EXPECT_EQ(VarispeedPlay16(&unit, out.data(), src.data(), 8, 1.0, 2), 4);
  EXPECT_EQ(out, (V{1, -1, 2, -2, 3, -3, 4, -4}));
  EXPECT_EQ(unit.pu_Vari16.vs_Phase, 0);
  EXPECT_EQ(unit.pu_Vari16.vs_Source, src.data() + 8);
  EXPECT_EQ(unit.pu_Vari16.vs_Last[0], 4);
}

TEST_F(KernelTest, VarispeedHalfAndDoubleSpeedConsumeHalfAndTwice) {
  PlayUnit unit{};
  V src(40);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<int16_t>(100 * i);  // mono ramp
  V out(8, 0);
  EXPECT_EQ(VarispeedPlay16(&unit, out.data(), src.data(), 16, 0.5, 1), 4);
  // Positions run from 0.5 to 4 over the zeroed last sample followed by the source. The first 0
  // lies between the last sample and source sample 0, the second is sample 0 itself, and 50 lies
  // half way to sample 1.
  EXPECT_EQ(out, (V{0, 0, 50, 100, 150, 200, 250, 300}));

  PlayUnit fast{};
  V out2(8, 0);
  EXPECT_EQ(VarispeedPlay16(&fast, out2.data(), src.data(), 16, 2.0, 1), 16);
  EXPECT_EQ(out2, (V{100, 300, 500, 700, 900, 1100, 1300, 1500}));
}

TEST_F(KernelTest, VarispeedCarriesPhaseAcrossCallsSeamlessly) {
  V src(200);
  // Scattered values make a skipped or repeated frame at the seam visible, where a ramp could hide
  // it.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  // The last speed is one 16.16 step above a half, so a phase dropped between calls would be
  // noticed.
  for (double speed : {0.75, 1.3, 0.5 + 1.0 / 65536}) {
    PlayUnit whole{};
    V one(64, 0);
    int32_t consumedWhole = VarispeedPlay16(&whole, one.data(), src.data(), 64, speed, 2);

    PlayUnit split{};
    V two(64, 0);
    int32_t a = VarispeedPlay16(&split, two.data(), src.data(), 32, speed, 2);
    // The caller advances the source itself, by the frames the first call reported times two
    // channels; phase and last frame come from the unit.
    int32_t b = VarispeedPlay16(&split, two.data() + 32, src.data() + 2 * a, 32, speed, 2);
    EXPECT_EQ(two, one) << "speed " << speed;
    EXPECT_EQ(a + b, consumedWhole) << "speed " << speed;
    EXPECT_EQ(split.pu_Vari16.vs_Phase, whole.pu_Vari16.vs_Phase);
  }
}

// The difference of 60000 would wrap to -5536 in 16 bits and turn the midpoint into -32768.
TEST_F(KernelTest, VarispeedTakesTheSampleDifferenceWithoutWrapping) {
  // -30000 to 30000 differ by more than 16 bits hold: half way is 0.
  V src = {-30000, 30000, 30000};
  V out(4, 0);
  PlayUnit unit{};
  unit.pu_Vari16.vs_Last[0] = -30000;
  VarispeedPlay16(&unit, out.data(), src.data(), 8, 0.5, 1);
  EXPECT_EQ(out, (V{-30000, -30000, 0, 30000}));

  RecordVari16.vs_Last[0] = -30000;
  V rec(4, 0);
  EXPECT_EQ(VarispeedRecord16(rec.data(), src.data(), 8, 0.5, 1), 2);
  EXPECT_EQ(rec, out);
  EXPECT_EQ(unit.pu_Vari16.vs_Phase, RecordVari16.vs_Phase);

  VarispeedState up{src.data(), nullptr, 0, {-30000, -30000}, 0};
  V stereo = {30000, -30000, 30000, -30000};
  V upOut(8, 0);
  up.vs_Source = stereo.data();
  up.vs_Output = upOut.data();
  // VarispeedStereoUp takes input samples and returns output frames. It emits before moving the
  // phase, so the single input frame yields the last frame and then the midpoint; the input frame
  // itself waits in vs_Last.
  EXPECT_EQ(VarispeedStereoUp(&up, 2, 32768), 2);
  EXPECT_EQ(upOut, (V{-30000, -30000, 0, -30000, 0, 0, 0, 0}));
}

// A unit set to 24 bits is turned away before its state is touched: no frames, no output, and
// vs_Source still null.
TEST_F(KernelTest, VarispeedPlay16RefusesAUnitThatDeliversOther) {
  PlayUnit unit{};
  unit.pu_SampleFormat = PU_FORMAT_24;
  V src = {1, 2, 3, 4}, out = {9, 9, 9, 9};
  EXPECT_EQ(VarispeedPlay16(&unit, out.data(), src.data(), 4, 1.0, 2), 0);
  EXPECT_EQ(out, (V{9, 9, 9, 9}));
  EXPECT_EQ(unit.pu_Vari16.vs_Source, nullptr);
}

TEST_F(KernelTest, VarispeedRecord24InterpolatesInFullWidth) {
  // Packs each value as three bytes, low byte first.
  auto pack = [](std::vector<int32_t> v) {
    std::vector<uint8_t> b;
    for (int32_t x : v) b.insert(b.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16)});
    return b;
  };
  const auto src = pack({-8000000, 8000000, 8000000, -8000000, 100, 200});
  std::vector<uint8_t> out(4 * 6, 0xEE);
  RecordVari24.vs_Last[0] = -8000000;
  RecordVari24.vs_Last[1] = 8000000;
  // The step from -8000000 to 8000000 exceeds the signed 24-bit range, so the difference has to be
  // taken in a wider type.
  EXPECT_EQ(VarispeedRecord24(out.data(), src.data(), 8, 0.5, 2), 2);
  EXPECT_EQ(out, pack({-8000000, 8000000, -8000000, 8000000, 0, 0, 8000000, -8000000}));

  std::vector<uint8_t> untouched(12, 0xEE);
  // With one channel the 24-bit recorder consumes nothing and writes nothing.
  EXPECT_EQ(VarispeedRecord24(untouched.data(), src.data(), 4, 1.0, 1), 0);
  EXPECT_EQ(untouched, std::vector<uint8_t>(12, 0xEE));
}

TEST_F(KernelTest, VarispeedStereoUpEmitsWhileThePhaseIsBelowOne) {
  V src = {0, 0, 100, -100, 200, -200};
  V out(16, 0);
  VarispeedState st{src.data(), out.data(), 0, {0, 0}, 0};
  EXPECT_EQ(VarispeedStereoUp(&st, 6, 32768), 6);  // twice as many frames
  EXPECT_EQ(V(out.begin(), out.begin() + 12), (V{0, 0, 0, 0, 0, 0, 50, -50, 100, -100, 150, -150}));
  // Three input frames at half a step give six outputs. The final 200 is held in vs_Last for the
  // next call, and vs_Output has moved past the twelve samples written.
  EXPECT_EQ(st.vs_Phase, 0);
  EXPECT_EQ(st.vs_Last[0], 200);
  EXPECT_EQ(st.vs_Output, out.data() + 12);

  VarispeedState halted{src.data(), out.data(), 0, {0, 0}, 0};
  EXPECT_EQ(VarispeedStereoUp(&halted, 6, 0), 0);  // a step of 0 must not hang
}

// The count is in samples for both formats. Whole frames are swapped, so left stays before right
// and the three bytes of a 24-bit sample keep their order.
TEST_F(KernelTest, ReverseUnitBufferByModeAndFormat) {
  PlayUnit unit{};
  V mono = {1, 2, 3, 4, 5};
  ReverseUnitBuffer(&unit, mono.data(), 5, 1);
  EXPECT_EQ(mono, (V{5, 4, 3, 2, 1}));
  V stereo = {1, -1, 2, -2, 3, -3};
  ReverseUnitBuffer(&unit, stereo.data(), 6, 2);
  EXPECT_EQ(stereo, (V{3, -3, 2, -2, 1, -1}));

  unit.pu_SampleFormat = PU_FORMAT_24;
  std::vector<uint8_t> packed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  ReverseUnitBuffer(&unit, packed.data(), 6, 2);
  EXPECT_EQ(packed, (std::vector<uint8_t>{13, 14, 15, 16, 17, 18, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

TEST_F(KernelTest, Pack16To24WritesAZeroLowByte) {
  const V src = {99, 0x1234, -1, -32768};
  std::vector<uint8_t> t(12, 0xEE);
  // Both offsets are 1 and count samples: 99 is skipped in the source and the first three bytes of
  // the target keep 0xEE.
  Pack16To24(t.data(), src.data(), 1, 1, 3);
  EXPECT_EQ(t, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0, 0x34, 0x12, 0, 0xFF, 0xFF, 0, 0x00, 0x80}));
}

}  // namespace
