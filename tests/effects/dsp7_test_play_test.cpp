// DSP 7's TEST on the null device: the capture is the lines run over the
// selection again and again, its first pass equal to the offline pass, the
// lines kept from buffer to buffer.
#include "effects/dsp7_test_play.h"

#include "effects/dsp7.h"
#include "tests/engine/play_fixture.h"

namespace {

class Dsp7TestPlayTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallEffectTests();
  }
};

TEST_F(Dsp7TestPlayTest, CaptureIsTheOfflinePassOverAndOverAgain) {
  ProjektInfo* p = MakeRamp(1, 8000);
  ASSERT_NE(p, nullptr);
  const int32_t l = 1000, r = 2700;  // not whole buffers: the wrap falls inside one
  Select(p, l, r);
  TheDsp7Settings().dsp7_Delay = 120;
  TheDsp7Settings().dsp7_Algorithm = 2;
  static int returned;
  returned = 0;
  MsgWindow dialog = RegisterMsgWindow([](const Message& m) {
    if (m.msg != MM_WOM_DONE) return;
    ++returned;
    WomData(m);
  });
  ASSERT_TRUE(BeginDsp7Test(p));
  ASSERT_EQ(StartTestPlay(p, dialog, PU_TEST_DSP7, 1), 1);
  AdvanceSimulatedClockMs(300);
  StopTestPlay();
  RunUntilClosed();
  EndDsp7Test();
  UnregisterMsgWindow(dialog);
  const std::vector<int16_t> got = Captured();
  ASSERT_GE(got.size(), static_cast<size_t>(3 * (r - l)));
  EXPECT_GE(returned, 4);

  // The stream the lines give: primed with what lies before the span, then
  // the span over and over.
  Dsp7State s(Dsp7LinesFor(TheDsp7Settings()));
  for (int32_t i = l - s.Longest(); i < l; ++i) s.Prime(i < 0 ? 0.0f : Value(0, i));
  std::vector<int16_t> want;
  for (size_t k = 0; k < got.size(); ++k) want.push_back(s.Step(Value(0, l + static_cast<int32_t>(k) % (r - l))));
  EXPECT_EQ(got, want);

  // Its first pass is the offline pass over the span.
  ASSERT_EQ(ApplyDSP7Reverb(p), 1);
  VPointer* vp = CreateVPointer(GetTrack(p, 0), l, VP_READ, 2, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < r - l; ++i) ASSERT_EQ(static_cast<int16_t>(ReadSample(vp)), got[static_cast<size_t>(i)]) << i;
  FreeVPointer(vp, "TEST", __LINE__);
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
