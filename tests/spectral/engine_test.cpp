// The engine's entry: what it refuses, the block filter, float tracks, the
// state it keeps and frees.
#include <gtest/gtest.h>

#include <cmath>

#include "model/project/corestate.h"
#include "model/state/state.h"
#include "spectral/filter_bank.h"
#include "spectral/state.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

// Runs the FFT engine on small projects and judges it by the samples left behind. Each test sets
// the shared FFTSettings and mostly filter curve 1, fills track 0 with noise, calls FilterPass or
// RunEngine, then reads the track back or inspects the engine's globals. Settings, store, filter
// bank and busy flag are shared state, so SetUp prepares the store before each test, and the order
// of assignments inside a test matters. A return of 1 also covers runs that processed nothing, so
// only the samples tell the two apart.
class EngineTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    PrepareStore(2048);
  }
};

TEST_F(EngineTest, SettingsThatConfigureNothingChangeNothing) {
  const std::vector<float> in = Noise(20000, 9000.0f);
  const struct {
    // The first four rows vary only the precision, the last three only the resolution. 128 and
    // 262144 are powers of two and are still turned down, so size limits apply as well.
    int32_t precision, resolution;
  } rows[] = {{6, 2048}, {9, 2048}, {11, 2048}, {-1, 2048}, {3, 3000}, {3, 128}, {3, 262144}};
  // A curve of zeros would silence the span, so any processing at all would show in the comparison
  // with the input.
  SetCurve(1, [](int32_t) { return 0.0f; });
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.precision << " at " << r.resolution);
    FFTSettings.Filter_Precision = r.precision;
    FFTSettings.Resolution = r.resolution;
    ProjektInfo* p = MakeProject(Mono, 20000);
    Fill(GetTrack(p, 0), in);
    EXPECT_EQ(FilterPass(p, 0, 20000), 1);
    EXPECT_EQ(Read(GetTrack(p, 0)), in);
    EXPECT_EQ(FFTEngineBusy, 0);
    DeleteAllProjekts();
  }
  // Curves missing or made for a smaller resolution: nothing either.
  FFTSettings.Filter_Precision = 3;
  // Precision 3 is valid and the zero curve is still set. Only the size is off: SetUp prepared the
  // store for 2048.
  FFTSettings.Resolution = 4096;
  ProjektInfo* p = MakeProject(Mono, 20000);
  Fill(GetTrack(p, 0), in);
  EXPECT_EQ(FilterPass(p, 0, 20000), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), in);
}

TEST_F(EngineTest, BlockFilterWithGainOneReturnsTheInput) {
  constexpr int32_t kFrames = 40000;
  const std::vector<float> in = Noise(kFrames, 15000.0f);
  for (int32_t precision : {0, 1, 2}) {
    // The third argument of FilterPass is a length: from 3000 the span ends at 33000, so both
    // starts leave frames after the span that must stay as they were.
    for (int32_t start : {0, 3000}) {
      SCOPED_TRACE(testing::Message() << "precision " << precision << " from " << start);
      FFTSettings.Filter_Precision = precision;
      ProjektInfo* p = MakeProject(Mono, kFrames);
      Fill(GetTrack(p, 0), in);
      ASSERT_EQ(FilterPass(p, start, 30000), 1);
      EXPECT_EQ(Read(GetTrack(p, 0)), in);
      // The pass's end frees the block filter's buffers (a full reset was asked).
      EXPECT_EQ(TheSpectralState.blockFilter.allocation, -1);
      DeleteAllProjekts();
    }
  }
}

TEST_F(EngineTest, BlockFilterFiltersTheFirstChannelOfAPair) {
  FFTSettings.Filter_Precision = 2;
  SetCurve(1, [](int32_t k) { return k < 100 ? 1.0f : 0.0f; });
  constexpr int32_t kFrames = 20000;
  const std::vector<float> in = Noise(2 * kFrames, 15000.0f);
  ProjektInfo* p = MakeProject(Interleaved, kFrames);
  Fill(GetTrack(p, 0), in);
  StoppingUi* s = UseStoppingUi();
  s->escapeAt = 5;
  s->Answer(UiAnswer::Button2);
  EXPECT_EQ(FilterPass(p, 1000, 15000), 0);
  EXPECT_EQ(Read(GetTrack(p, 0)), in) << "a stopped block filter leaves the span";
  ASSERT_EQ(FilterPass(p, 1000, 15000), 1);
  const std::vector<float> out = Read(GetTrack(p, 0));
  int leftChanged = 0, rightChanged = 0;
  // Interleaved samples: even indices hold the first channel, odd ones the second.
  for (size_t i = 0; i < out.size(); i += 2) {
    leftChanged += out[i] != in[i];
    rightChanged += out[i + 1] != in[i + 1];
  }
  // The span holds 15000 frames. Up to 999 of them may land on their old value by chance.
  EXPECT_GT(leftChanged, 14000);
  EXPECT_EQ(rightChanged, 0);
  // 2000 values are the 1000 stereo frames before the span.
  for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(out[i], in[i]);
}

TEST_F(EngineTest, FloatTracksPassOnTheirOwnScale) {
  // 24-bit scale in and out: an all-pass bank of Normal precision gives
  // every value back within float rounding.
  FFTSettings.Filter_Precision = 3;
  constexpr int32_t kFrames = 30000;
  std::vector<float> in = Noise(kFrames, 30000.0f);
  // 30000 x 256 = 7680000, still below the 24-bit limit of 8388608.
  for (auto& v : in) v *= 256.0f;
  ProjektInfo* p = MakeProject(Mono, kFrames, 24);
  Fill(GetTrack(p, 0), in);
  ASSERT_EQ(FilterPass(p, 0, kFrames), 1);
  const std::vector<float> out = Read(GetTrack(p, 0));
  double worst = 0;
  // Only frames 8192 to 21807 are compared; the four block lengths at either end are left out.
  for (int32_t i = 4 * 2048; i < kFrames - 4 * 2048; ++i)
    worst = std::max(worst, std::fabs(double(out[size_t(i)]) - in[size_t(i)]));
  // 5.12 on the 24-bit scale, which is 0.02 of a 16-bit step.
  EXPECT_LT(worst, 256.0 * 0.02);
}

TEST_F(EngineTest, ResetPutsTheDefaultsBackAndFreeReleasesTheBuffers) {
  FFTSettings.Filter_Precision = 3;
  ProjektInfo* p = MakeProject(Mono, 10000);
  // In real-time mode the bank takes Filter_Precision_Realtime, so 8 is expected below and not the
  // 3 set above.
  FFTRealtime = 1;
  FFTEngineState = 2;
  FFTBlockLength = 4000;
  ASSERT_EQ(RunEngine(p, 0, 10000), 1);
  EXPECT_EQ(TheFilterBank.allocation, 2);
  EXPECT_EQ(TheFilterBank.config.precision, 8);
  // A new real-time precision rebuilds the bank at the next buffer.
  FFTSettings.Filter_Precision_Realtime = 4;
  ASSERT_EQ(RunEngine(p, 0, 10000), 1);
  EXPECT_EQ(TheFilterBank.config.precision, 4);
  EXPECT_EQ(FFTEngineState, 0);
  // A run that finds the engine busy does nothing.
  FFTEngineBusy = 1;
  FFTSettings.Filter_Precision_Realtime = 3;
  // A busy engine still returns 1; the precision staying at 4 although 3 was asked for shows that
  // the bank was not touched.
  EXPECT_EQ(RunEngine(p, 0, 10000), 1);
  EXPECT_EQ(TheFilterBank.config.precision, 4);
  FFTEngineBusy = 0;
  // The real-time output holds at least the FFTBlockLength of 4000 set above.
  EXPECT_GE(FFTStore.realtimeOutput.size(), 4000);
  // The dialog may keep them.
  FFTStore.keepBuffers = 1;
  spectral::FreeFFTFilterBuffers();
  EXPECT_EQ(FFTStore.buffersReady, 1);
  FFTStore.keepBuffers = 0;
  spectral::FreeFFTFilterBuffers();
  EXPECT_EQ(FFTStore.buffersReady, 0);
  EXPECT_TRUE(FFTStore.filterCurve[1].empty());
  EXPECT_TRUE(FFTStore.realtimeOutput.empty());
  EXPECT_EQ(TheFilterBank.allocation, -2);
  // The settings snapshot keeps everything but the mode.
  FFTFilterSettings snapshot;
  FFTSettings.Mode = 3;
  FFTSettings.Vol = -3.5f;
  SaveFFTFilterSettings(&snapshot, FFTSettings);
  // Mode 3 was not copied: the snapshot keeps its own default of 1, and the restore below likewise
  // leaves the live Mode at 2.
  EXPECT_EQ(snapshot.Mode, 1);
  EXPECT_EQ(snapshot.Vol, -3.5f);
  FFTSettings.Vol = 6.0f;
  FFTSettings.Mode = 2;
  RestoreFFTFilterSettings(snapshot, &FFTSettings);
  EXPECT_EQ(FFTSettings.Vol, -3.5f);
  EXPECT_EQ(FFTSettings.Mode, 2);
  DeleteAllProjekts();
  ResetAllState();
  EXPECT_EQ(FFTSettings, FFTFilterSettings{});
  EXPECT_EQ(FFTSettings.Resolution, 2048);
  EXPECT_EQ(FFTSettings.Filter_Precision, 3);
  EXPECT_EQ(FFTSettings.Filter_Precision_Realtime, 8);
  EXPECT_EQ(FFTSettings.Morph_Mode, 2);
  EXPECT_EQ(FFTRealtime, 0);
  EXPECT_EQ(Volold, 1.0f);
  EXPECT_EQ(TheFilterBank.allocation, 0);
  // The reset cleared all state, so the sample base is set up again before the test ends.
  ASSERT_EQ(InitSampleBase(), 1);
}

}  // namespace

namespace {

TEST_F(EngineTest, ASpanPastTheTrackEndStopsThere) {
  SetCurve(1, [](int32_t k) { return k < 50 ? 1.0f : 0.0f; });
  const std::vector<float> in = Noise(20000, 9000.0f);
  // 3 goes through the filter bank and 2 through the block filter, so both paths must clip the
  // span.
  for (int32_t precision : {3, 2}) {
    SCOPED_TRACE(precision);
    FFTSettings.Filter_Precision = precision;
    ProjektInfo* p = MakeProject(Mono, 20000);
    Fill(GetTrack(p, 0), in);
    ProjektInfo* q = MakeProject(Mono, 20000);
    Fill(GetTrack(q, 0), in);
    // 15000 + 10000 passes the end at 20000, so this has to equal the 5000-frame run on q.
    ASSERT_EQ(FilterPass(p, 15000, 10000), 1);
    ASSERT_EQ(FilterPass(q, 15000, 5000), 1);
    EXPECT_EQ(Read(GetTrack(p, 0)), Read(GetTrack(q, 0)));
    // Without this, two runs that both did nothing would pass as equal.
    EXPECT_NE(Read(GetTrack(p, 0)), in);
    // A span starting right at the end has no frames left, which is no error.
    EXPECT_EQ(FilterPass(p, 20000, 100), 1);
    DeleteAllProjekts();
  }
}

TEST_F(EngineTest, ShortMemoryProcessesNothing) {
  const std::vector<float> in = Noise(20000, 9000.0f);
  SetCurve(1, [](int32_t) { return 0.0f; });
  for (int32_t precision : {3, 1}) {
    SCOPED_TRACE(precision);
    FFTSettings.Filter_Precision = precision;
    ProjektInfo* p = MakeProject(Mono, 20000);
    Fill(GetTrack(p, 0), in);
    // Set after the project exists, so that its own memory is already in the total and only 4096
    // more is left for the engine's buffers.
    MemoryLimits[MEMTYPE_TEMP] = MemoryTotals[MEMTYPE_TEMP] + 4096;
    EXPECT_EQ(FilterPass(p, 0, 20000), 1);
    MemoryLimits[MEMTYPE_TEMP] = 0;
    EXPECT_EQ(Read(GetTrack(p, 0)), in);
    // The flag must drop on this early way out too, or the next run would find the engine busy and
    // do nothing.
    EXPECT_EQ(FFTEngineBusy, 0);
    DeleteAllProjekts();
  }
}

}  // namespace
