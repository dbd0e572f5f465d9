// The analysis pass: its length check, block counts and scaling, the two
// passes of "both", and a stopped analysis.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/spectral/spectral_fixture.h"

namespace {

class AnalysisTest : public SpectralTest {
 protected:
  // Analyses [start, start + length) of a mono track.
  int Analyse(ProjektInfo* p, int32_t start, int32_t length) {
    SampleInfo* t = GetTrack(p, 0);
    return ProcessFFTFilter(0, t, t, start, length, length, p->pi_Size, 0, 1, 1, 1, 0, 0);
  }
  const float* Bins() const { return FFTStore.spectrum[FFTSettings.Mode].data(); }
};

TEST_F(AnalysisTest, TooShortAStretchIsRefusedAtResolutions2048AndAbove) {
  const struct {
    int32_t n, length;
    const char* message;  // null: analysed
  } rows[] = {
      {2048, 1535, "Noisesample not long enough! Please increase the lenght of the Noisesample! "},
      {2048, 1536, nullptr},
      {4096, 3071,
       "Noisesample not long enough! Please choose lower resolution or increase the lenght of the "
       "Noisesample! "},
      {4096, 3072, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.length);
    PrepareStore(r.n);
    FFTSettings.Channels = 1;
    for (int32_t k = 0; k < r.n; ++k) FFTStore.spectrum[1][k] = 7.0f;
    ProjektInfo* p = MakeProject(Mono, 10000);
    Fill(GetTrack(p, 0), Sine(10000, 1000.0, 44100.0, 5000.0f));
    ui->shown.clear();
    EXPECT_EQ(Analyse(p, 0, r.length), 1);
    if (r.message) {
      ASSERT_EQ(ui->shown.size(), 1u);
      EXPECT_EQ(ui->shown[0].text, r.message);
      for (int32_t k = 0; k < r.n / 2; ++k) ASSERT_EQ(Bins()[k], 0.0f) << k;
    } else {
      EXPECT_TRUE(ui->shown.empty());
      EXPECT_GT(Bins()[46], 1.0f);  // 1 kHz
    }
    EXPECT_EQ(FFTEngineBusy, 0);
    DeleteAllProjekts();
  }
}

TEST_F(AnalysisTest, LevelsOfSilenceAndOfABinCentredSine) {
  constexpr int32_t kN = 1024;
  PrepareStore(kN);
  FFTSettings.Channels = 1;
  ProjektInfo* p = MakeProject(Mono, 20 * kN);
  // Silence: every bin is raised to 1 before scaling: 100 / n.
  EXPECT_EQ(Analyse(p, 0, 8 * kN), 1);
  for (int32_t k = 0; k <= kN / 2; ++k) ASSERT_FLOAT_EQ(Bins()[k], 100.0f / kN) << k;
  // A sine centred on bin 40, amplitude A: 50 A, whatever the precision.
  constexpr float kA = 3000.0f;
  Fill(GetTrack(p, 0), Sine(20 * kN, 40.0 * 44100 / kN, 44100.0, kA, 0.7));
  for (int16_t precision : {0, 1, 2}) {
    SCOPED_TRACE(precision);
    FFTSettings.Analyse_Precision = precision;
    EXPECT_EQ(Analyse(p, 0, 8 * kN), 1);
    EXPECT_NEAR(Bins()[40], 50.0f * kA, 0.002f * 50.0f * kA);
    EXPECT_LT(Bins()[60], 0.01f * kA);
  }
  // A stretch shorter than a block at 1024 is not refused: one block from
  // its start, cut only by the read bound, and no division (count 0).
  FFTSettings.Analyse_Precision = 0;
  EXPECT_EQ(Analyse(p, 0, 300), 1);
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_NEAR(Bins()[40], kN / 2.0f * kA * 100.0f / kN, 0.01f * 50.0f * kA);
  // The display range follows.
  EXPECT_GE(SpectrumMax, Bins()[40]);
  EXPECT_LE(SpectrumMin, Bins()[100]);
}

TEST_F(AnalysisTest, BothChannelsAddUpAndDivideByTwiceTheBlocks) {
  constexpr int32_t kN = 1024;
  PrepareStore(kN);
  FFTSettings.Channels = 3;
  ProjektInfo* p = MakeProject(Interleaved, 8 * kN);
  const std::vector<float> l = Sine(8 * kN, 40.0 * 44100 / kN, 44100.0, 1000.0f);
  const std::vector<float> r = Sine(8 * kN, 40.0 * 44100 / kN, 44100.0, 3000.0f);
  std::vector<float> pairs;
  for (size_t i = 0; i < l.size(); ++i) pairs.insert(pairs.end(), {l[i], r[i]});
  Fill(GetTrack(p, 0), pairs);
  SampleInfo* t = GetTrack(p, 0);
  FFTAnalysisFirstPass = 1;
  ASSERT_EQ(ProcessFFTFilter(0, t, t, 0, 8 * kN, 8 * kN, p->pi_Size, 0, 1, 2, 2, 0, 0), 1);
  // Unscaled sums of 8 blocks.
  EXPECT_NEAR(Bins()[40], 8 * 512 * 1000.0f, 1e-4f * 8 * 512 * 1000.0f);
  FFTAnalysisFirstPass = 0;
  ASSERT_EQ(ProcessFFTFilter(0, t, t, 0, 8 * kN, 8 * kN, p->pi_Size, 1, 1, 2, 2, 1, 1), 1);
  EXPECT_NEAR(Bins()[40], 50.0f * (1000.0f + 3000.0f) / 2.0f, 10.0f);
}

TEST_F(AnalysisTest, EscapeContinuesOrStopsWithTheBlocksDone) {
  constexpr int32_t kN = 1024;
  constexpr float kA = 2000.0f;
  for (UiAnswer answer : {UiAnswer::Button1, UiAnswer::Button2}) {
    SCOPED_TRACE(answer == UiAnswer::Button1 ? "Continue" : "Cancel");
    PrepareStore(kN);
    FFTSettings.Channels = 1;
    StoppingUi* s = UseStoppingUi();
    s->escapeAt = 3;
    s->Answer(answer);
    ProjektInfo* p = MakeProject(Mono, 10 * kN);
    // Louder after the second block: a stopped pass keeps the first two.
    std::vector<float> v = Sine(10 * kN, 40.0 * 44100 / kN, 44100.0, kA);
    for (size_t i = 2 * kN; i < v.size(); ++i) v[i] *= 3.0f;
    Fill(GetTrack(p, 0), v);
    const int result = Analyse(p, 0, 8 * kN);
    if (answer == UiAnswer::Button1) {
      EXPECT_EQ(result, 1);
      EXPECT_NEAR(Bins()[40], 50.0f * kA * (2 + 18) / 8.0f, 50.0f);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_NEAR(Bins()[40], 50.0f * kA, 20.0f);  // two blocks, scaled by two
    }
    EXPECT_EQ(s->Ids(), std::vector<int>{0});
    DeleteAllProjekts();
  }
}

}  // namespace
