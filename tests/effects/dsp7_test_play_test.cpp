// DSP 7's TEST on the null device: the capture is the lines run over the
// selection again and again, its first pass equal to the offline pass, the
// lines kept from buffer to buffer.
#include "effects/dsp7_test_play.h"

#include <algorithm>
#include <cmath>

#include "effects/dsp7.h"
#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "tests/engine/play_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

class Dsp7TestPlayTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallEffectTests();
  }
  // The capture of 300 ms of a test begun on `tested`, which plays `source`.
  std::vector<int16_t> RunTest(ProjektInfo* tested, ProjektInfo* source) {
    static int returned;
    returned = 0;
    MsgWindow dialog = RegisterMsgWindow([](const Message& m) {
      if (m.msg != MM_WOM_DONE) return;
      ++returned;
      WomData(m);
    });
    EXPECT_EQ(BeginDsp7Test(tested), source);
    EXPECT_EQ(StartTestPlay(source, dialog, PU_TEST_DSP7, Dsp7TestChannels()), 1);
    AdvanceSimulatedClockMs(300);
    StopTestPlay();
    RunUntilClosed();
    EndDsp7Test();
    UnregisterMsgWindow(dialog);
    EXPECT_GE(returned, 4);
    return Captured();
  }
  // The stream the lines give over frames [l, r) of track 0: primed with
  // what lies before the span, then the span over and over.
  static std::vector<int16_t> Stream(int32_t l, int32_t r, size_t count) {
    Dsp7State s(Dsp7LinesFor(TheDsp7Settings()));
    for (int32_t i = l - s.Longest(); i < l; ++i) s.Prime(i < 0 ? 0.0f : Value(0, i));
    std::vector<int16_t> want;
    for (size_t k = 0; k < count; ++k) want.push_back(s.Step(Value(0, l + static_cast<int32_t>(k) % (r - l))));
    return want;
  }
};

TEST_F(Dsp7TestPlayTest, CaptureIsTheOfflinePassOverAndOverAgain) {
  ProjektInfo* p = MakeRamp(1, 8000);
  ASSERT_NE(p, nullptr);
  const int32_t l = 1000, r = 2700;  // not whole buffers: the wrap falls inside one
  Select(p, l, r);
  TheDsp7Settings().dsp7_Delay = 120;
  TheDsp7Settings().dsp7_Algorithm = 2;
  const std::vector<int16_t> got = RunTest(p, p);
  ASSERT_GE(got.size(), static_cast<size_t>(3 * (r - l)));
  EXPECT_EQ(got, Stream(l, r, got.size()));

  // Its first pass is the offline pass over the span.
  ASSERT_EQ(ApplyDSP7Reverb(p), 1);
  VPointer* vp = CreateVPointer(GetTrack(p, 0), l, VP_READ, 2, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < r - l; ++i) ASSERT_EQ(static_cast<int16_t>(ReadSample(vp)), got[static_cast<size_t>(i)]) << i;
  FreeVPointer(vp, "TEST", __LINE__);
}

// A float project's test plays what OK writes (on its 24-bit scale,
// unclipped) as play hands a float track to the device.
TEST_F(Dsp7TestPlayTest, AFloatTrackPlaysWhatOkWrites) {
  ProjektInfo* p = MakeRamp(1, 8000, MEM_RAM, 24);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(GetTrack(p, 0)->si_BytesPerSample, 4);
  const int32_t l = 1000, r = 2700;
  Select(p, l, r);
  TheDsp7Settings().dsp7_Delay = 120;
  const std::vector<int16_t> got = RunTest(p, p);
  ASSERT_GE(got.size(), static_cast<size_t>(2 * (r - l)));
  ASSERT_EQ(ApplyDSP7Reverb(p), 1);
  VPointer* vp = CreateVPointer(GetTrack(p, 0), l, VP_READ, 4, "TEST", __LINE__, 0);
  int32_t loud = 0;
  for (int32_t i = 0; i < r - l; ++i) {
    const float v = std::floor(ReadSample(vp) / 256.0f);
    const auto want = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    ASSERT_EQ(want, got[static_cast<size_t>(i)]) << i;
    loud += want != 0;
  }
  FreeVPointer(vp, "TEST", __LINE__);
  EXPECT_GT(loud, 1000);
}

// A stereo track: each channel runs through lines of its own, the test as
// OK's pass; a right-only input leaves the left channel silent.
TEST_F(Dsp7TestPlayTest, StereoTestPlaysWhatOkWritesChannelByChannel) {
  constexpr int32_t kFrames = 6000;
  ProjektInfo* p = ProjektBuilder("STEREO.RAP").Tracks(1).Bits(16).Stereo().Length(kFrames)
                       .Folder(dir.string() + "/").Make();
  ASSERT_NE(p, nullptr);
  SampleInfo* t = GetTrack(p, 0);
  ASSERT_EQ(t->si_Channels, 2);
  VPointer* w = CreateVPointer(t, 0, VP_WRITE, 2, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < kFrames; ++i) {
    WriteSample(w, 0.0f);
    WriteSample(w, static_cast<float>((i * 37) % 2000 - 1000));
  }
  FreeVPointer(w, "TEST", __LINE__);
  const int32_t l = 1000, r = 2700;
  Select(p, l, r);
  TheDsp7Settings().dsp7_Delay = 120;
  const std::vector<int16_t> got = RunTest(p, p);
  ASSERT_GE(got.size(), static_cast<size_t>(2 * (r - l)));
  ASSERT_EQ(ApplyDSP7Reverb(p), 1);
  VPointer* vp = CreateVPointer(t, 2 * l, VP_READ, 2, "TEST", __LINE__, 0);
  int32_t leftNonZero = 0, rightNonZero = 0;
  for (int32_t i = 0; i < 2 * (r - l); ++i) {
    const auto v = static_cast<int16_t>(ReadSample(vp));
    ASSERT_EQ(v, got[static_cast<size_t>(i)]) << i;
    (i % 2 ? rightNonZero : leftNonZero) += v != 0;
  }
  FreeVPointer(vp, "TEST", __LINE__);
  EXPECT_EQ(leftNonZero, 0);
  EXPECT_GT(rightNonZero, 1000);
}

// On a VIP the test plays the source span of its first selected object;
// without one nothing is begun.
TEST_F(Dsp7TestPlayTest, AVipTestsTheSourceSpanOfItsFirstSelectedObject) {
  ProjektInfo* p = MakeRamp(1, 8000);
  ProjektInfo* vip = CreateNewVIP(1, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_Rate = 44100;
  EXPECT_EQ(BeginDsp7Test(vip), nullptr);
  Select(p, 0, 8000);
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  o->ple_Projekt = p;
  o->ple_Sample = LockSample(GetTrack(p, 0));
  o->ple_StartSample = 3000;
  o->ple_EndSample = 4500;
  o->ple_Position = 100;
  o->ple_EndPosition = 1600;
  o->ple_Flags = PLE_SELECTED;
  InsertObjectSorted(o, GetTrack(vip, 1));
  const std::vector<int16_t> got = RunTest(vip, p);
  ASSERT_GE(got.size(), 3000u);
  EXPECT_EQ(got, Stream(3000, 4500, got.size()));
}

TEST_F(Dsp7TestPlayTest, WithoutABegunTestTheBuffersAreSilent) {
  ProjektInfo* p = MakeRamp(1, 8000);
  Select(p, 0, 4000);
  MsgWindow dialog = RegisterMsgWindow([](const Message& m) {
    if (m.msg == MM_WOM_DONE) WomData(m);
  });
  ASSERT_EQ(StartTestPlay(p, dialog, PU_TEST_DSP7, 1), 1);
  AdvanceSimulatedClockMs(100);
  StopTestPlay();
  RunUntilClosed();
  UnregisterMsgWindow(dialog);
  const std::vector<int16_t> got = Captured();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got, std::vector<int16_t>(got.size(), 0));
}

}  // namespace
