// The dialogs' rules of both noise reductions without their windows: the
// preset rows, the strength, the values an edit may give, and which
// DSP2 preset the settings show.
#include <gtest/gtest.h>

#include "spectral/denoise.h"
#include "spectral/denoise_presets.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"
#include "tests/spectral/spectral_fixture.h"

namespace {

using namespace spectral;

class NRPresetsTest : public SpectralTest {};

// The first two fields choose the preset; the rest are what the settings must hold afterwards,
// with n the resolution.
struct PresetCase {
  int noise, audio;
  int16_t level, base, fine;
  int32_t precision, realtime;
  int16_t attack, release, smooth, mix;
  int32_t n;
};

TEST_F(NRPresetsTest, EachPresetSetsItsRowAndTheAudioTypesResolution) {
  const PresetCase cases[] = {
      {0, 0, 1, 2, 0, 3, 8, 0, 0, 1, 40, 2048},      {1, 4, 2, 4, 0, 3, 8, 3, 20, 1, 40, 8192},
      {3, 3, 2, 4, 0, 3, 8, 3, 20, 4, 20, 4096},     {4, 1, 2, 4, 0, 4, 8, 15, 20, 12, 12, 8192},
      {5, 3, 2, 4, 0, 4, 8, 15, 20, 13, 15, 4096},   {6, 2, 2, 4, 5, 4, 8, 40, 10, 15, 15, 2048},
      {6, 3, 2, 4, 5, 4, 8, 50, 10, 15, 20, 4096},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.noise << "/" << c.audio);
    // The settings are globals, so each case starts again from the defaults; otherwise a value
    // left by the case before could pass for one the preset wrote.
    SetNRFirstOpenDefaults();
    NRParams.nf_NoiseType = static_cast<int16_t>(c.noise);
    NRParams.nf_AudioType = static_cast<int16_t>(c.audio);
    // Cleared here so that the 1 expected at the end can only come from ApplyNRPreset.
    NRParams.nf_Changed = 0;
    ApplyNRPreset();
    EXPECT_EQ(NRParams.nf_StrengthLevel, c.level);
    EXPECT_EQ(NRParams.nf_StrengthBase, c.base);
    EXPECT_EQ(NRParams.nf_StrengthFine, c.fine);
    // With a fine of zero or more the strength is the base plus 0.15015015 per step: noise type 6
    // has base 4 and fine 5, which gives 4.75075.
    EXPECT_FLOAT_EQ(NRParams.nf_Strength, c.base + c.fine * 0.15015015f);
    EXPECT_EQ(NRSettings.Filter_Precision, c.precision);
    EXPECT_EQ(NRSettings.Filter_Precision_Realtime, c.realtime);
    EXPECT_EQ(NRSmooth.ns_Attack, c.attack);
    EXPECT_EQ(NRSmooth.ns_Release, c.release);
    EXPECT_EQ(NRSmooth.ns_Smooth, c.smooth);
    EXPECT_EQ(NRSmooth.ns_Mix, c.mix);
    EXPECT_EQ(NRSettings.Resolution, c.n);
    // Resolution and precision live in two records, and the preset has to write the same values to
    // both.
    EXPECT_EQ(FFTSettings.Resolution, c.n);
    EXPECT_EQ(FFTSettings.Filter_Precision, c.precision);
    EXPECT_EQ(NRParams.nf_Changed, 1);
  }
}

// Every cell of the preset table as the dialog's documentation gives it:
// per type of noise the absorption and precisions, per audio type the
// smoothing and the largest reduction, and the audio type's resolution.
TEST_F(NRPresetsTest, EveryCellOfThePresetTableIsApplied) {
  // The single values depend on the type of noise alone; the arrays hold one value per audio type,
  // 0 to 4.
  struct Row {
    int16_t level, base, fine;
    int32_t precision, realtime;
    int16_t attack[5], release[5], smooth[5], mix[5];
  };
  // Indexed by type of noise, 0 to 6. Row 6 with audio type 3 expects attack 50, release 10,
  // smooth 15 and mix 20. Type 7 has no row because it leaves the settings alone.
  const Row rows[] = {
      {1, 2, 0, 3, 8, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {40, 40, 40, 40, 40}},
      {2, 4, 0, 3, 8, {2, 2, 2, 2, 3}, {20, 10, 20, 20, 20}, {3, 3, 2, 2, 1}, {40, 40, 40, 40, 40}},
      {2, 4, 0, 3, 8, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {40, 40, 40, 40, 40}},
      {2, 4, 0, 3, 8, {3, 3, 3, 3, 5}, {20, 20, 20, 20, 20}, {3, 4, 3, 4, 2}, {20, 20, 20, 20, 20}},
      {2, 4, 0, 4, 8, {5, 15, 15, 15, 25}, {30, 20, 20, 15, 20}, {12, 12, 10, 12, 6}, {12, 12, 12, 12, 12}},
      {2, 4, 0, 4, 8, {15, 15, 10, 15, 25}, {20, 20, 20, 20, 20}, {12, 12, 12, 13, 8}, {20, 20, 20, 15, 20}},
      {2, 4, 5, 4, 8, {50, 50, 40, 50, 55}, {10, 10, 10, 10, 10}, {15, 15, 15, 15, 12}, {15, 15, 15, 20, 15}},
  };
  // Indexed by audio type only: the type of noise has no say in the resolution.
  const int32_t resolution[5] = {2048, 8192, 2048, 4096, 8192};
  for (int noise = 0; noise < 7; ++noise)
    for (int audio = 0; audio < 5; ++audio) {
      SCOPED_TRACE(testing::Message() << noise << "/" << audio);
      const Row& r = rows[noise];
      SetNRFirstOpenDefaults();
      // Moved off the expected -65 first, so the check below shows that the preset writes it in
      // every cell.
      NRSmooth.ns_SuppressOffset = 0;
      NRParams.nf_NoiseType = static_cast<int16_t>(noise);
      NRParams.nf_AudioType = static_cast<int16_t>(audio);
      ApplyNRPreset();
      EXPECT_EQ(NRParams.nf_StrengthLevel, r.level);
      EXPECT_EQ(NRParams.nf_StrengthBase, r.base);
      EXPECT_EQ(NRParams.nf_StrengthFine, r.fine);
      EXPECT_EQ(NRSettings.Filter_Precision, r.precision);
      EXPECT_EQ(NRSettings.Filter_Precision_Realtime, r.realtime);
      EXPECT_EQ(NRSmooth.ns_Attack, r.attack[audio]);
      EXPECT_EQ(NRSmooth.ns_Release, r.release[audio]);
      EXPECT_EQ(NRSmooth.ns_Smooth, r.smooth[audio]);
      EXPECT_EQ(NRSmooth.ns_Mix, r.mix[audio]);
      EXPECT_EQ(NRSmooth.ns_SuppressOffset, -65);
      EXPECT_EQ(NRSettings.Resolution, resolution[audio]);
    }
}

TEST_F(NRPresetsTest, ImpulsiveNoiseChangesNothing) {
  SetNRFirstOpenDefaults();
  // 77 and -3 occur in no preset row, so a preset applied by mistake would overwrite them visibly.
  NRSmooth.ns_Attack = 77;
  NRParams.nf_StrengthFine = -3;
  NRParams.nf_NoiseType = 7;
  ApplyNRPreset();
  EXPECT_EQ(NRSmooth.ns_Attack, 77);
  EXPECT_EQ(NRParams.nf_StrengthFine, -3);
  EXPECT_EQ(NRSettings.Resolution, 4096);
}

TEST_F(NRPresetsTest, StrengthFineAndEditsStayInRange) {
  SetNRFirstOpenDefaults();
  // Absorption 2 gives the base 4, and a fine of 20 adds 20 x 0.15015015 = 3.003003. Downwards the
  // scale is not the mirror image: -20 gives 2.377940, where the same step would give 0.996997.
  SetNRAbsorption(2);
  SetNRStrengthFine(20);
  EXPECT_NEAR(NRParams.nf_Strength, 7.003003f, 1e-6f);
  SetNRStrengthFine(-20);
  EXPECT_NEAR(NRParams.nf_Strength, 2.377940f, 1e-6f);
  SetNRStrengthFine(60);
  EXPECT_EQ(NRParams.nf_StrengthFine, 20);
  // Only the fader's top position is translated, 40 to 100. A typed mix does not pass through this
  // mapping, so 41 below stays 41.
  EXPECT_EQ(NRMixFromFader(40), 100);
  EXPECT_EQ(NRMixFromFader(12), 12);
  // Each edit goes in as typed and is read back through the member pointer as held: values below 0
  // become 0, attack stops at 100 and smooth at 20.
  const struct {
    NRField field;
    int32_t typed, held;
    int16_t NRSmoothing::*slot;
  } edits[] = {{NRField::Mix, -5, 0, &NRSmoothing::ns_Mix},
               {NRField::Mix, 41, 41, &NRSmoothing::ns_Mix},
               {NRField::Attack, 150, 100, &NRSmoothing::ns_Attack},
               {NRField::Release, -1, 0, &NRSmoothing::ns_Release},
               {NRField::Smooth, 25, 20, &NRSmoothing::ns_Smooth}};
  for (const auto& e : edits) {
    SetNRSmoothing(e.field, e.typed);
    EXPECT_EQ(NRSmooth.*e.slot, e.held) << e.typed;
  }
  SetNRPrecision(1);  // no frames for code 1
  EXPECT_EQ(NRSettings.Filter_Precision, 3);
  SetNRRealtimePrecision(10);
  EXPECT_EQ(FFTSettings.Filter_Precision_Realtime, 10);
}

TEST_F(NRPresetsTest, SubtractionPresetsAndTheOneShown) {
  OpenDenoiseDialog();
  EXPECT_EQ(TheDenoiseState.precision, 1);
  EXPECT_EQ(TheDenoiseState.blockSize, 8192);
  // Presets 2 and 3 differ only in factor, 1 and 4 only in precision, so recognising a preset has
  // to compare both.
  const struct {
    int preset;
    int16_t precision;
    int32_t block;
    float factor;
  } cases[] = {{1, 0, 2048, 4.0f}, {2, 1, 8192, 2.0f}, {3, 1, 8192, 4.0f}, {4, 2, 2048, 4.0f}};
  for (const auto& c : cases) {
    // A leftover fine would pull the factor off its whole number, so this shows that a preset also
    // undoes the fine adjustment.
    SetDenoiseFine(7);
    ApplyDenoisePreset(c.preset);
    EXPECT_EQ(TheDenoiseState.precision, c.precision);
    EXPECT_EQ(TheDenoiseState.blockSize, c.block);
    EXPECT_FLOAT_EQ(TheDenoiseState.factor, c.factor);
    EXPECT_EQ(MatchingDenoisePreset(), c.preset);
  }
  // The loop ends on preset 4. Its factor of 4 becomes 7.003003 with the fine at 20, which fits no
  // preset, and 0 stands for none.
  SetDenoiseAbsorption(2);
  SetDenoiseFine(20);
  EXPECT_FLOAT_EQ(TheDenoiseState.factor, 7.003003f);
  EXPECT_EQ(MatchingDenoisePreset(), 0);
  SetDenoiseFine(-20);
  EXPECT_NEAR(TheDenoiseState.factor, 2.3779399f, 1e-6f);
  // Precision 2 and factor 4 are those of preset 4, but the block is 16384 instead of 2048. The
  // block size alone is enough to rule the preset out.
  SetDenoiseResolution(3);
  SetDenoisePrecision(2);
  SetDenoiseFine(0);
  EXPECT_EQ(TheDenoiseState.blockSize, 16384);
  EXPECT_EQ(MatchingDenoisePreset(), 0);
}

}  // namespace
