// The FFT filter's drivers: which stretch and channels an analysis reads,
// the filter pass of the effect, and the real-time test's buffer filler.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/playunit.h"
#include "model/project/projekt.h"
#include "spectral/curve_store.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_drivers.h"
#include "spectral/fft_filter_words.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

// Runs the analysis, the filter pass and the real-time buffer filler on small projects held at 8
// kHz. An analysis picks a stretch of the selection and the channels to read and leaves a spectrum
// in the curve store for the current mode; the filter pass then changes a project's samples using
// the curves, or the drawn results over the spectra in Edit_Mode 3. The tests feed sines and noise
// whose outcome can be worked out beforehand. Settings, words and store are shared globals, so
// SetUp resets the settings and asks for a fresh allocation.
class FFTDriversTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    FFTSettings = FFTFilterSettings{};
    FFTWords.rate = 8000;
    FFTWords.firstAllocation = 1;
  }
  // The right end is the first frame after the selection: 1000 and 41000 select 40000 frames.
  static void Select(ProjektInfo* p, int32_t l, int32_t r) {
    p->pi_RangeInfo.ri_Left = l;
    p->pi_RangeInfo.ri_Right = r;
  }
  // The bin of the strongest spectrum value of a mode (bins 2 and up).
  static int32_t Peak(int m) {
    // Bins 0 and 1 are passed over so that a constant offset cannot win; among equal values the
    // lowest bin is kept.
    const int32_t half = FFTSettings.Resolution / 2;
    int32_t best = 2;
    for (int32_t k = 2; k < half; ++k)
      if (FFTStore.spectrum[m][k] > FFTStore.spectrum[m][best]) best = k;
    return best;
  }
};

TEST_F(FFTDriversTest, AnalysedStretchByModeAndSeconds) {
  ProjektInfo* p = MakeProject(Mono, 100000);
  Select(p, 1000, 41000);  // 40000 frames, 5 s at 8 kHz
  FFTAnalysisSource s;
  ASSERT_TRUE(FindFFTAnalysisSource(p, &s));
  // Modes 1 and 2 start at the selection's left end, mode 3 counts back from its right: 0.5 s is
  // 4000 frames, so it starts at 37000. Mode 1 may take the whole selection, modes 2 and 3 at most
  // half when seconds are given. With 0 seconds modes 1 and 2 take everything and mode 3 nothing.
  struct {
    int mode;
    float seconds;
    int32_t start, length;
  } rows[] = {
      {1, 1.0f, 1000, 8000},  {1, 0.0f, 1000, 40000}, {1, 60.0f, 1000, 40000},
      {2, 0.5f, 1000, 4000},  {2, 0.0f, 1000, 40000}, {2, 4.0f, 1000, 20000},
      {3, 0.5f, 37000, 4000}, {3, 0.0f, 41000, 0},    {3, 9.0f, 21000, 20000},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " seconds " << r.seconds);
    int32_t start = -1, length = -1;
    FFTAnalysisStretch(s, r.mode, r.seconds, 8000, &start, &length);
    EXPECT_EQ(start, r.start);
    EXPECT_EQ(length, r.length);
  }
}

TEST_F(FFTDriversTest, AnalysisReadsTheChannelsTheSettingNames) {
  // Left 500 Hz, right 2 kHz: the peak tells which channel was read.
  const int32_t frames = 16000;
  const std::vector<float> left = Sine(frames, 500, 8000, 8000), right = Sine(frames, 2000, 8000, 8000);
  // Both tones fall exactly on a bin, 128 and 512, so their energy is not split between
  // neighbours.
  const int32_t binL = 500 * 2048 / 8000, binR = 2000 * 2048 / 8000;
  // In the last row a mono project is asked for channel 2 and still has its single track read.
  struct {
    Layout layout;
    int16_t channels;
    bool seesLeft, seesRight;
  } rows[] = {
      {Interleaved, 1, true, false}, {Interleaved, 2, false, true}, {Interleaved, 3, true, true},
      {TwoTracks, 1, true, false},   {TwoTracks, 2, false, true},   {TwoTracks, 3, true, true},
      {Mono, 2, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "layout " << r.layout << " channels " << r.channels);
    ProjektInfo* p = MakeProject(r.layout, frames);
    if (r.layout == Interleaved) {
      std::vector<float> pairs;
      for (int32_t i = 0; i < frames; ++i) pairs.insert(pairs.end(), {left[size_t(i)], right[size_t(i)]});
      Fill(GetTrack(p, 0), pairs);
    } else {
      Fill(GetTrack(p, 0), left);
      if (r.layout == TwoTracks) Fill(GetTrack(p, 1), right);
    }
    Select(p, 0, frames);
    FFTSettings.Channels = r.channels;
    FFTSettings.Mode = 1;
    ASSERT_EQ(AnalyseFFTSpectrum(p, p, 1.0f), 1);
    const float* s = FFTStore.spectrum[1].data();
    // Bin 100 lies away from both tones and serves as the background; a tone counts as read when
    // it stands over 100 times above it.
    const float floor = s[100];
    EXPECT_EQ(s[binL] > 100 * floor, r.seesLeft);
    EXPECT_EQ(s[binR] > 100 * floor, r.seesRight);
    // When both channels are read they must weigh the same, so the two equally loud tones give a
    // ratio near 1.
    if (r.seesLeft && r.seesRight) { EXPECT_NEAR(s[binL] / s[binR], 1.0, 0.05); }
    DeleteAllProjekts();
  }
}

TEST_F(FFTDriversTest, AMonoSourceAnalysedTwiceGivesTheSameSpectrum) {
  ProjektInfo* p = MakeProject(Mono, 16000);
  Fill(GetTrack(p, 0), Noise(16000, 3000));
  Select(p, 0, 16000);
  FFTSettings.Channels = 3;
  ASSERT_EQ(AnalyseFFTSpectrum(p, p, 1.0f), 1);
  const float once = FFTStore.spectrum[1][77];
  // The second analysis has to replace the first; a sum carried over from the earlier run would
  // change bin 77.
  ASSERT_EQ(AnalyseFFTSpectrum(p, p, 1.0f), 1);
  EXPECT_EQ(FFTStore.spectrum[1][77], once);
  EXPECT_EQ(FFTSettings.Channels, 3);
  // The mean of one channel, not half of it.
  FFTSettings.Channels = 1;
  // The value for channel 1 alone must equal the one for both, which holds only if the average
  // divides by the channels really read.
  ASSERT_EQ(AnalyseFFTSpectrum(p, p, 1.0f), 1);
  EXPECT_EQ(FFTStore.spectrum[1][77], once);
}

TEST_F(FFTDriversTest, ModeThreeAnalysesTheEndOfTheSelection) {
  // 1 kHz in the first half, 3 kHz in the second.
  const int32_t frames = 32000;
  std::vector<float> v = Sine(frames, 1000, 8000, 8000);
  const std::vector<float> late = Sine(frames, 3000, 8000, 8000);
  // The pitch changes at frame 16000, so the two ends of the selection can be told apart by their
  // peaks: bin 256 for 1 kHz, bin 768 for 3 kHz.
  std::copy(late.begin() + frames / 2, late.end(), v.begin() + frames / 2);
  ProjektInfo* p = MakeProject(Mono, frames);
  Fill(GetTrack(p, 0), v);
  Select(p, 0, frames);
  for (int16_t m = 1; m <= 3; ++m) {
    FFTSettings.Mode = m;
    // Each mode has its own spectrum in the store, so three analyses in a row can be compared
    // afterwards.
    ASSERT_EQ(AnalyseFFTSpectrum(p, p, 0.5f), 1);
  }
  EXPECT_EQ(Peak(1), 1000 * 2048 / 8000);
  EXPECT_EQ(Peak(2), 1000 * 2048 / 8000);
  EXPECT_EQ(Peak(3), 3000 * 2048 / 8000);
}

TEST_F(FFTDriversTest, ATooShortProjectIsRefusedAndLeavesTheSpectrumCleared) {
  ProjektInfo* p = MakeProject(Mono, 1200);
  Fill(GetTrack(p, 0), Noise(1200, 3000));
  Select(p, 0, 1200);
  // The return value is 1 although nothing was analysed; the message and the zeroed spectrum are
  // what show the refusal.
  ASSERT_EQ(AnalyseFFTSpectrum(p, p, 1.0f), 1);
  EXPECT_EQ(ui->CountText("Noisesample not long enough"), 1);
  EXPECT_EQ(FFTStore.spectrum[1][10], 0.0f);
  // The curves made from it hold no NaN.
  FFTSettings.Edit_Mode = 3;
  FFTStore.filterCurve[1][10] = 0.5f;
  UpdateFFTResult();
  EXPECT_EQ(FFTStore.filterCurve[1][10], 1.0f);
}

// Direct/Match divides the drawn result by the analysed spectrum: without an
// analysis the run is refused with its reason and leaves the span as it
// was; a spectrum bin of 0 passes its bin as it is (never silence or NaN).
TEST_F(FFTDriversTest, MatchWithoutAnAnalysisIsRefusedAndAZeroBinPassesUnchanged) {
  ProjektInfo* p = MakeProject(Mono, 1400);
  const std::vector<float> in = Noise(1400, 3000);
  Fill(GetTrack(p, 0), in);
  Select(p, 0, 1400);
  FFTSettings.Resolution = 2048;
  FFTSettings.Edit_Mode = 3;
  // 1400 frames are again too few, so the spectrum stays 0 and the filter pass below has nothing
  // to divide by.
  ASSERT_EQ(AnalyseFFTSpectrum(p, p, 1.0f), 1);
  ASSERT_EQ(FFTStore.spectrum[1][10], 0.0f);
  EXPECT_FALSE(FFTAnalysisReady());
  EXPECT_EQ(ApplyFFTFilter(p, p, 0, 1400, 1), 0);
  EXPECT_EQ(ui->CountText("no spectrum could be analysed"), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), in);

  ProjektInfo* q = MakeProject(Mono, 30000);
  const std::vector<float> tone = Sine(30000, 3000, 8000, 10000);
  Fill(GetTrack(q, 0), tone);
  // Result and spectrum are equal, so the upper bins have gain 5 / 5 = 1; the 3 kHz tone sits
  // there, at bin 768. The lower bins are 0 / 0, and a NaN from even one of them would spread
  // through the inverse transform into the output samples.
  for (int32_t k = 0; k < 1024; ++k) {
    FFTStore.spectrum[1][k] = k < 512 ? 0.0f : 5.0f;
    FFTStore.result[1][k] = FFTStore.spectrum[1][k];
  }
  EXPECT_TRUE(FFTAnalysisReady());
  ASSERT_EQ(ApplyFFTFilter(q, q, 0, 30000, 1), 1);
  const std::vector<float> out = Read(GetTrack(q, 0));
  for (int32_t i = 5000; i < 25000; ++i) ASSERT_NEAR(out[size_t(i)], tone[size_t(i)], 2.0f) << i;
}

TEST_F(FFTDriversTest, TheEffectsPassFiltersTheSpanAndNotesWhatItRanWith) {
  ProjektInfo* p = MakeProject(Mono, 30000);
  const std::vector<float> in = Sine(30000, 3000, 8000, 10000);
  Fill(GetTrack(p, 0), in);
  FFTSettings.Resolution = 2048;
  AllocFFTFilterBuffers();
  for (int32_t k = 0; k < 1024; ++k) FFTStore.filterCurve[1][k] = 0.1f;
  // The counter is a global that other runs may have raised, so the test compares with its value
  // before the call.
  const int32_t runs = FFTWords.offlineRuns;
  ASSERT_EQ(ApplyFFTFilter(p, p, 5000, 25000, 1), 1);
  EXPECT_EQ(FFTWords.offlineRuns, runs + 1);
  EXPECT_TRUE(FFTWords.lastApplied.valid);
  EXPECT_EQ(FFTWords.lastApplied.filterPrecision, FFTSettings.Filter_Precision);
  const std::vector<float> out = Read(GetTrack(p, 0));
  // Frames 100 and 29000 lie outside the span 5000 to 25000 and must be identical, not just close.
  EXPECT_EQ(out[100], in[100]);
  EXPECT_EQ(out[29000], in[29000]);
  double peak = 0;
  // The peak is taken well inside the span, clear of the transitions at its ends: 10000 x 0.1 =
  // 1000.
  for (int32_t i = 10000; i < 20000; ++i) peak = std::max(peak, std::fabs(double(out[size_t(i)])));
  EXPECT_NEAR(peak, 1000.0, 30.0);
}

TEST_F(FFTDriversTest, TheTestHookFillsTheUnitsBufferWithTheLoopedFilter) {
  // The loop filtered offline, thrice, is what the buffers play.
  const int32_t length = 12000;
  const std::vector<float> in = Noise(length + 2000, 5000.0f, 7);
  ProjektInfo* p = MakeProject(Mono, length + 2000);
  Fill(GetTrack(p, 0), in);
  Select(p, 1000, 1000 + length);
  FFTSettings.Resolution = 2048;
  // Both precisions are set alike because the offline pass is the reference for the real-time one,
  // and different settings would give different samples.
  FFTSettings.Filter_Precision = FFTSettings.Filter_Precision_Realtime = 8;
  AllocFFTFilterBuffers();
  for (int32_t k = 0; k < 1024; ++k) FFTStore.filterCurve[1][k] = k < 300 ? 1.0f : 0.05f;
  std::vector<float> thrice;
  // Laying the loop end to end lets the offline filter see the same joins as looped playback does.
  for (int rep = 0; rep < 3; ++rep) thrice.insert(thrice.end(), in.begin() + 1000, in.begin() + 1000 + length);
  ProjektInfo* ref = MakeProject(Mono, 3 * length);
  Fill(GetTrack(ref, 0), thrice);
  ASSERT_EQ(ApplyFFTFilter(ref, ref, 0, 3 * length, 1), 1);
  const std::vector<float> want = Read(GetTrack(ref, 0));

  PlayUnit unit{};
  std::vector<int16_t> buffer(4096);
  unit.pu_Projekt = p;
  unit.pu_BufferCount = 1;
  unit.pu_RingIndex = 0;
  unit.pu_Buffers[0] = buffer.data();
  unit.pu_BufferBytes = 4096 * 2;
  // No test plays: silence.
  buffer.assign(4096, 5);
  // The buffer is filled with 5 first, so a 0 afterwards proves that silence was written and not
  // just left there.
  FillFFTFilterTestBuffer(&unit);
  EXPECT_EQ(buffer[10], 0);
  FFTRealtime = 1;
  FFTEngineState = 2;
  FFTInputRouting = 2;
  FFTLoopPosition = 0;
  std::vector<int16_t> played;
  // The loop needs 36000 frames and gets them in buffers of 4096, so nine calls run and the loop
  // position has to carry over from one to the next.
  while (played.size() < size_t(3 * length)) {
    FillFFTFilterTestBuffer(&unit);
    played.insert(played.end(), buffer.begin(), buffer.end());
  }
  // The flag is global; left at 1 it would keep the test mode running for whatever comes next.
  FFTRealtime = 0;
  int off = 0;
  // The outer 8000 frames are skipped, since the reference has nothing before its first repeat or
  // after its last. Playback is in whole 16-bit values, so the reference is truncated and a
  // difference of 1 is allowed.
  for (int32_t i = 8000; i < 3 * length - 8000; ++i) off += std::fabs(played[size_t(i)] - std::trunc(want[size_t(i)])) > 1;
  EXPECT_EQ(off, 0);
}

}  // namespace

#include "model/base/samplebase.h"
#include "model/store/pagecache.h"
#include "tests/model/soundfile_tools.h"

namespace {

TEST_F(FFTDriversTest, AnHdProjectThroughASmallPageCacheFiltersAsItsRamCopy) {
  soundfile_test::TempDir dir;
  // 24 pages of 8192 stereo frames, four of which the cache holds.
  constexpr int32_t kFrames = 24 * 8192;
  const std::vector<float> in = Noise(2 * kFrames, 9000.0f, 5);
  ProjektInfo* ram = MakeProject(Interleaved, kFrames);
  ProjektInfo* hd = MakeProject(Interleaved, kFrames, 16, true, dir.path().string() + "/");
  Fill(GetTrack(ram, 0), in);
  Fill(GetTrack(hd, 0), in);
  // Writing the pages out and then freeing them puts the samples on disk and empties the cache, so
  // the filter has to load what it reads.
  WriteAllPagesForPI(hd);
  FreeAllPagesForSI(GetTrack(hd, 0));
  // With room for 4 of 24 pages, the pass cannot keep the project in memory and has to give up
  // pages and fetch others while it filters in place.
  TheSampleBase->sb_PageLimit = 4;
  FFTSettings.Resolution = 2048;
  AllocFFTFilterBuffers();
  for (int32_t k = 0; k < 1024; ++k) FFTStore.filterCurve[1][k] = k < 300 ? 1.0f : 0.02f;
  // Both ends of the span fall inside a page, in the first and the last one, so partly changed
  // pages are covered too.
  ASSERT_EQ(ApplyFFTFilter(ram, ram, 3000, kFrames - 2000, 1), 1);
  ASSERT_EQ(ApplyFFTFilter(hd, hd, 3000, kFrames - 2000, 1), 1);
  // The cache is emptied again so that the comparison reads what reached the disk. The match must
  // be exact, as both passes do the same arithmetic.
  WriteAllPagesForPI(hd);
  FreeAllPagesForSI(GetTrack(hd, 0));
  EXPECT_EQ(Read(GetTrack(hd, 0)), Read(GetTrack(ram, 0)));
}

}  // namespace
