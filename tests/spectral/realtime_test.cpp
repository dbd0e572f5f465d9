// The real-time filter pass: play buffers cut from a looped range equal the
// offline filter of that range played three times.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "spectral/filter_bank.h"
#include "spectral/state.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

// The tests set up a looped play through the engine's globals and call RunEngine once per play
// buffer, collecting what it leaves in FFTStore.realtimeOutput. FFTEngineState is set to 2 before
// the first call of a play and reads 0 after a call; later calls go on from there, with the
// position in the loop carried along. The results are held against an offline filter pass, the
// input itself or plain silence, and a recording callback shows which channel each frame belongs
// to. All of them use a store of 2048, made in SetUp.
class RealtimeTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    PrepareStore(2048);
    // Bins 0 to 185 pass unchanged, 186 to 399 at 0.3, and the rest is removed.
    SetCurve(1, [](int32_t k) { return k < 186 ? 1.0f : (k < 400 ? 0.3f : 0.0f); });
  }
};

// What the source holds and how the test reads it.
struct Case {
  const char* name;
  SpectralTest::Layout layout;
  int32_t routing, channel;  // FFTInputRouting, FFTInputChannel
  int32_t block;             // B values per call
  int32_t precision;
  int32_t length;            // frames of the looped range
  int32_t loopPosition = 0;  // where the play starts inside it
};

TEST_F(RealtimeTest, BuffersOfALoopEqualTheOfflineFilterOfTheLoopThrice) {
  // Blocks count values, not frames: 8000 are 8000 frames of mono but 4000 of stereo. In the
  // "mono" row the loop takes 2.5 buffers, so one buffer straddles its end; the largest buffer,
  // 262144 stereo frames, goes round the loop of 110000 more than twice.
  const Case cases[] = {
      {"mono", Mono, 2, 0, 8000, 8, 20000},
      {"stereo", Interleaved, 2, 0, 8000, 8, 20000},
      {"two tracks, Normal", TwoTracks, 2, 0, 3000, 3, 15000},
      {"right channel", Interleaved, 0, 1, 5000, 8, 20000},
      {"mono mix", TwoTracks, 1, 0, 4096, 10, 20000},
      {"stereo, largest buffer", Interleaved, 2, 0, 2 * 262144, 8, 110000},
      {"mono from the loop's middle", Mono, 2, 0, 6000, 4, 20000, 12345},
  };
  constexpr int32_t kBefore = 700;  // the range starts inside the project
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FFTSettings.Filter_Precision = c.precision;
    // The offline pass and the play each have their own precision; they must agree for the outputs
    // to match.
    FFTSettings.Filter_Precision_Realtime = c.precision;
    // The frames before and after the range hold noise too, so a play that strays past its ends
    // gives wrong samples.
    const int32_t frames = kBefore + c.length + 300;
    // Left and right of the same parity: their mean is a whole number.
    const std::vector<float> left = Noise(frames, 6000.0f, 1), right0 = Noise(frames, 6000.0f, 2);
    std::vector<float> right(right0.size());
    // Adds 1 where the difference is odd: left 5 and right 2 become 5 and 3, with the mean 4.
    for (size_t i = 0; i < right.size(); ++i) right[i] = right0[i] + (int(left[i] - right0[i]) & 1);
    ProjektInfo* p = MakeProject(c.layout, frames);
    ASSERT_NE(p, nullptr);
    const bool twoChannels = c.layout != Mono;
    if (c.layout == Interleaved) {
      std::vector<float> pairs;
      for (int32_t i = 0; i < frames; ++i) pairs.insert(pairs.end(), {left[size_t(i)], right[size_t(i)]});
      Fill(GetTrack(p, 0), pairs);
    } else {
      Fill(GetTrack(p, 0), left);
      if (twoChannels) Fill(GetTrack(p, 1), right);
    }
    // The reference: the range's channels as the test reads them, thrice.
    const bool stereoOut = twoChannels && c.routing == 2;
    std::vector<float> refL, refR;
    for (int rep = 0; rep < 3; ++rep)
      for (int32_t j = 0; j < c.length; ++j) {
        // Wraps inside the range: from position 12345 in a loop of 20000, j = 7654 reads the last
        // frame, 20699, and j = 7655 goes back to 700.
        const int32_t i = kBefore + (c.loopPosition + j) % c.length;
        const float l = left[size_t(i)], r = twoChannels ? right[size_t(i)] : l;
        // Routing 2 keeps the channels, 1 takes their mean, 0 picks the one named by channel. A
        // mono source gives the same signal for each routing.
        refL.push_back(!twoChannels || c.routing == 2 ? l : (c.routing == 1 ? (l + r) * 0.5f : (c.channel ? r : l)));
        refR.push_back(r);
      }
    const int32_t refFrames = 3 * c.length;
    ProjektInfo* ref = MakeProject(stereoOut ? TwoTracks : Mono, refFrames);
    Fill(GetTrack(ref, 0), refL);
    if (stereoOut) Fill(GetTrack(ref, 1), refR);
    // Runs while FFTRealtime is still 0 and filters ref in place, so the wanted signal is read
    // back afterwards.
    ASSERT_EQ(FilterPass(ref, 0, refFrames), 1);
    const std::vector<float> wantL = Read(GetTrack(ref, 0));
    const std::vector<float> wantR = stereoOut ? Read(GetTrack(ref, 1)) : wantL;

    // The test plays: one call per buffer.
    FFTRealtime = 1;
    FFTEngineState = 2;
    FFTInputRouting = c.routing;
    FFTInputChannel = c.channel;
    FFTLoopPosition = c.loopPosition;
    FFTBlockLength = c.block;
    std::vector<float> stream;
    const size_t need = size_t(refFrames) * (stereoOut ? 2 : 1);
    while (stream.size() < need) {
      ASSERT_EQ(RunEngine(p, kBefore, c.length), 1);
      ASSERT_GE(FFTStore.realtimeOutput.size(), c.block);
      // The buffer may be larger than the block, so just the first c.block values belong to this
      // call.
      stream.insert(stream.end(), FFTStore.realtimeOutput.data(), FFTStore.realtimeOutput.data() + c.block);
      EXPECT_EQ(FFTEngineState, 0);
    }
    EXPECT_EQ(FFTOneChannel, twoChannels && c.routing != 2 ? 1 : 0);
    FilterBankConfig cfg;
    FilterBankConfigFor(c.precision, 2048, &cfg);
    // The ends are left out: the play goes on round the loop where the reference project stops.
    const int32_t edge = 4 * cfg.w;
    int32_t worst = 0, off = 0;
    for (int32_t i = edge; i < refFrames - edge; ++i) {
      const float gotL = stereoOut ? stream[2 * size_t(i)] : stream[size_t(i)];
      // The play delivers floats; they are cut to whole numbers before the comparison, which
      // allows a difference of 1.
      const float dl = std::fabs(std::trunc(gotL) - wantL[size_t(i)]);
      float dr = 0;
      if (stereoOut) dr = std::fabs(std::trunc(stream[2 * size_t(i) + 1]) - wantR[size_t(i)]);
      worst = std::max<int32_t>(worst, int32_t(std::max(dl, dr)));
      off += std::max(dl, dr) > 1.0f;
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(off, 0);
    FFTRealtime = 0;
    DeleteAllProjekts();
  }
}

}  // namespace

namespace {

// RecordState has no parameter for a place to store to, so the states go into a global that each
// row clears.
std::vector<NoiseChannel> gStates;
void RecordState(float*, int32_t, int32_t, float*, float*, NoiseChannel c) { gStates.push_back(c); }

TEST_F(RealtimeTest, NoiseReductionFramesGetTheStateOfTheChannelsPlayed) {
  SetFFTFilterType(3, RecordState);
  const struct {
    Layout layout;
    int32_t routing, channel;
    std::vector<NoiseChannel> pattern;
  } rows[] = {
      {Interleaved, 2, 0, {NoiseChannel::Left, NoiseChannel::Right}},
      {Interleaved, 0, 0, {NoiseChannel::Left}},
      {TwoTracks, 0, 1, {NoiseChannel::Right}},
      {Interleaved, 1, 0, {NoiseChannel::Mono}},
      {Mono, 0, 1, {NoiseChannel::Mono}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.layout << " routing " << r.routing << " channel " << r.channel);
    gStates.clear();
    ProjektInfo* p = MakeProject(r.layout, 10000);
    FFTRealtime = 1;
    FFTEngineState = 2;
    FFTInputRouting = r.routing;
    FFTInputChannel = r.channel;
    FFTBlockLength = 4000;
    ASSERT_EQ(RunEngine(p, 0, 10000), 1);
    // More than two calls, so that a stereo pattern is seen to start over.
    ASSERT_GT(gStates.size(), 2u);
    // For stereo, even calls must be Left and odd ones Right; with one channel played, every call
    // gets the same state.
    for (size_t i = 0; i < gStates.size(); ++i) ASSERT_EQ(gStates[i], r.pattern[i % r.pattern.size()]) << i;
    DeleteAllProjekts();
  }
}

TEST_F(RealtimeTest, NoNumbersPlayAsSilence) {
  // In an inverse transform a single NaN bin spreads to the whole frame, so one is enough to test
  // full buffers.
  SetCurve(1, [](int32_t k) { return k == 3 ? std::numeric_limits<float>::quiet_NaN() : 1.0f; });
  ProjektInfo* p = MakeProject(Mono, 10000);
  Fill(GetTrack(p, 0), Noise(10000, 10000.0f));
  FFTRealtime = 1;
  FFTEngineState = 2;
  FFTInputRouting = 2;
  FFTBlockLength = 8000;
  // Three buffers cover 24000 frames of a 10000 frame loop, so what is carried from call to call
  // is tested as well.
  for (int call = 0; call < 3; ++call) {
    ASSERT_EQ(RunEngine(p, 0, 10000), 1);
    for (int32_t i = 0; i < 8000; ++i) ASSERT_EQ(FFTStore.realtimeOutput[i], 0.0f) << i;
  }
}

TEST_F(RealtimeTest, BlockFilterPlaysTheLoopFromItsPosition) {
  // Gain 1, triangle windows: after the first half block the loop plays
  // back as it is, from the loop position on and round again.
  FFTSettings.Filter_Precision_Realtime = 2;
  SetCurve(1, [](int32_t) { return 1.0f; });
  constexpr int32_t kLength = 9000, kFrom = 2500;
  const std::vector<float> in = Noise(kLength, 10000.0f);
  ProjektInfo* p = MakeProject(Mono, kLength);
  Fill(GetTrack(p, 0), in);
  FFTRealtime = 1;
  FFTEngineState = 2;
  FFTInputRouting = 2;
  FFTLoopPosition = kFrom;
  FFTBlockLength = 3000;
  std::vector<float> stream;
  // 24000 frames from position 2500 pass the loop's end at 9000 twice.
  for (int call = 0; call < 8; ++call) {
    ASSERT_EQ(RunEngine(p, 0, kLength), 1);
    stream.insert(stream.end(), FFTStore.realtimeOutput.data(), FFTStore.realtimeOutput.data() + 3000);
  }
  // The first 1024 samples are half a block, with no earlier block to overlap them, so they lack
  // part of their window sum.
  for (size_t i = 1024; i < stream.size(); ++i)
    ASSERT_NEAR(stream[i], in[(kFrom + i) % kLength], 0.05f) << i;
}

}  // namespace
