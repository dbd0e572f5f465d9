// The equalizers' and the dynamics' Test on the null device: the capture of
// an equalizer test is the cascade over the selection repeated, its states
// running on (mono and stereo); Bypass plays the input; a dynamics test is
// its per-buffer calls.
#include <algorithm>

#include "effects/dsp7_test_play.h"
#include "effects/dynamics.h"
#include "effects/eq.h"
#include "effects/eq_filter.h"
#include "tests/edit/sample_values.h"
#include "tests/engine/play_fixture.h"

namespace {

// Plays a Test from start to stop and returns what the null device captured, so that each test can
// hold the played values against a reference computed directly through ProcessEQ or
// ProcessDynamics.
class EQDynamicsTestPlayTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallEffectTests();
  }
  // Plays the test of the mode from the selection for 300 ms; the capture
  // and the unit's buffer length in values.
  std::vector<int16_t> Play(ProjektInfo* p, int mode, int channels, int32_t* bufferValues) {
    MsgWindow dialog = RegisterMsgWindow([](const Message& m) {
      if (m.msg == MM_WOM_DONE) WomData(m);
    });
    // The Begin call comes before StartTestPlay, because the reference starts at the left edge of
    // the selection with fresh states and the played run has to do the same.
    if (mode == PU_TEST_DYNAMICS)
      BeginDynamicsTest(p);
    else
      BeginEQTest(p);
    EXPECT_EQ(StartTestPlay(p, dialog, mode, channels), 1);
    *bufferValues = PlayUnits[0].pu_BufferBytes / 2;
    AdvanceSimulatedClockMs(300);
    StopTestPlay();
    RunUntilClosed();
    UnregisterMsgWindow(dialog);
    return Captured();
  }
  static void Bands() {
    EQEngine& e = TheEQEngine;
    e.bandCount = 2;
    e.bands[0] = EQBandEntry{1000, 1000, 12, 0, 0, 0, 0};
    e.bands[1] = EQBandEntry{5000, 5000, -6, 0, 0, 0, 0};
    EQVolumeFactor = 1.5f;
    CalcEQResponse(44100);
  }
};

TEST_F(EQDynamicsTestPlayTest, EqualizerCaptureIsTheCascadeOverTheRangeRepeated) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    Bands();
    ProjektBuilder b("EQT" + std::to_string(channels) + ".RAP");
    b.Length(6000).Folder(dir.string() + "/");
    if (channels == 2) b.Stereo();
    ProjektInfo* p = b.Make();
    ASSERT_NE(p, nullptr);
    sample_values::Values v(static_cast<size_t>(6000) * channels);
    // 7919 shares no factor with 30000, so the 6000 or 12000 values all differ (-15000, -7081, 838
    // and so on); a capture shifted by even one value can't match.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>((i * 7919) % 30000) - 15000;
    sample_values::Fill(GetTrack(p, 0), v);
    const int32_t l = 1000, r = 2300;
    Select(p, l, r);
    int32_t n = 0;
    for (int bypass : {0, 1}) {
      EQBypass = bypass;
      const std::vector<int16_t> got = Play(p, channels == 1 ? PU_TEST_PARAEQ : PU_TEST_GRAFEQ, channels, &n);
      // At least three spans of 1300 frames, so the capture has passed the end of the selection
      // twice or more.
      ASSERT_GE(got.size(), static_cast<size_t>(3 * (r - l) * channels));
      // The span repeated in a project of its own, through the cascade once.
      ProjektBuilder rb("REP" + std::to_string(channels) + std::to_string(bypass) + ".RAP");
      const int32_t frames = static_cast<int32_t>(got.size()) / channels;
      rb.Length(frames).Folder(dir.string() + "/");
      if (channels == 2) rb.Stereo();
      ProjektInfo* rep = rb.Make();
      ASSERT_NE(rep, nullptr);
      sample_values::Values span(v.begin() + l * channels, v.begin() + r * channels), all;
      while (all.size() < got.size()) all.insert(all.end(), span.begin(), span.end());
      all.resize(got.size());
      sample_values::Fill(GetTrack(rep, 0), all);
      std::vector<int16_t> want(got.size());
      EQReadPos = 0;
      EQReadCount = static_cast<int32_t>(got.size());
      ASSERT_EQ(ProcessEQ(GetTrack(rep, 0), nullptr, 0, 0, 0, 0, 1, want.data(), 1), 1);
      EXPECT_EQ(got, want);
      // Compared with the input itself too, since got and want both come out of ProcessEQ; it also
      // shows that the volume factor of 1.5 isn't applied under bypass.
      if (bypass) { EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin())); }
    }
    EQBypass = 0;
  }
}

TEST_F(EQDynamicsTestPlayTest, DynamicsCaptureIsItsPerBufferCalls) {
  ProjektInfo* p = MakeRamp(1, 9000);
  ASSERT_NE(p, nullptr);
  const int32_t l = 500, r = 4100;
  Select(p, l, r);
  DynamicsParams& d = *CurrentDynamicsParams;
  SetDynamicsPreset(d, DYN_COMPRESSOR);
  d.dp_Attack = 2;
  d.dp_Release = 6;
  int32_t n = 0;
  const std::vector<int16_t> got = Play(p, PU_TEST_DYNAMICS, 1, &n);
  ASSERT_GT(n, 0);
  ASSERT_GE(got.size(), static_cast<size_t>(2 * (r - l)));
  DynamicsParams ref;
  SetDynamicsPreset(ref, DYN_COMPRESSOR);
  ref.dp_Attack = 2;
  ref.dp_Release = 6;
  std::vector<int16_t> want;
  int32_t pos = l;
  while (want.size() < got.size()) {
    // Each buffer is split at the end of the selection, because one call can't run past r. With n
    // = 1000, three buffers reach 3500; the fourth takes 600 values up to 4100 and 400 more from
    // 500.
    for (int32_t left = n; left > 0;) {
      if (pos >= r) pos = l;
      const int32_t k = std::min(left, r - pos);
      std::vector<int16_t> part(static_cast<size_t>(k));
      ASSERT_EQ(ProcessDynamics(&ref, GetTrack(p, 0), nullptr, pos, k, pos, part.data()), 1);
      want.insert(want.end(), part.begin(), part.end());
      pos += k;
      left -= k;
    }
  }
  // The loop adds whole buffers, so want may be longer than the capture.
  want.resize(got.size());
  EXPECT_EQ(got, want);
}

}  // namespace
