// The noise reductions' setup files: ".nrd" keys in the writer's order and
// back, the "Mix" rule, the two kinds loading each other, values held to
// what the dialogs allow, and the ".eff" of the spectral noise reduction
// with its curve twin, also a twin of a larger resolution than the store.
#include <gtest/gtest.h>

#include <cmath>

#include <limits>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/state/state.h"
#include "platform/profile/profile.h"
#include "spectral/curve_store.h"
#include "spectral/denoise.h"
#include "spectral/denoise_presets.h"
#include "spectral/fft_curves.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"
#include "spectral/nr_setup_files.h"
#include "tests/spectral/fft_files_fixture.h"

namespace {

using namespace spectral;

// The tests save a known state, change it, load the file back and compare the globals the loaders
// fill, or load hand-written files whose values are odd, out of range or meant for another reader.
// Because the settings are global, each test first puts defaults there, so that a value read from
// the file can be told from one left over. Messages raised by a loader are collected in ui->shown,
// which a test clears before a load whose messages it counts. The files live under Path, and the
// curve twin lies beside its setup file.
class NRSetupFilesTest : public FFTFilesTest {
 protected:
  // Takes what stands before the first '=' of each line, in file order and with repeated keys
  // kept. A section header has no '=' and drops out.
  static std::vector<std::string> Keys(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);)
      if (auto eq = line.find('='); eq != std::string::npos) keys.push_back(line.substr(0, eq));
    return keys;
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // loader opens it. An older file at the path is replaced.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(NRSetupFilesTest, NrdRoundTripInWriterOrder) {
  SetNRFirstOpenDefaults();
  // The values differ from the defaults seen in the "empty" row of NrdReaderHoldsEveryValue
  // (precision 3 and 8, Mix 40, Attack and Smooth 1), so a key the loader passed over would show.
  NRParams.nf_AudioType = 4;
  NRParams.nf_NoiseType = 6;
  NRSettings.Filter_Precision_Realtime = 10;
  NRSettings.Filter_Precision = 4;
  // Level 3 also sets the base strength to 9, hence both Stren=3 and Strength=9 in the file.
  SetNRAbsorption(3);
  SetNRStrengthFine(-7);
  SetNRResolution(1);
  NRSmooth.ns_Attack = 33;
  NRSmooth.ns_Release = 44;
  NRSmooth.ns_Smooth = 5;
  NRSmooth.ns_Mix = 100;
  NRSettings.Drawmode = 2;
  NRSettings.Freq_lin_vs_log = 2;
  NRSettings.dB_lin_vs_log = 1;
  const std::string path = Path("a.nrd");
  ASSERT_EQ(SaveNRSetup(path), 1);
  EXPECT_EQ(Keys(path), (std::vector<std::string>{"Presaudio", "Presnoise", "PrecisionRT", "Precision",
                                                  "StrengthFine", "Strength", "Stren", "Res", "Attack",
                                                  "Release", "Smooth", "MixTev50", "Histo", "Scalex",
                                                  "Scaley"}));
  // Another INI reader sees the same section, keys, order and values.
  if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") == 0) {
    const std::string out = Path("keys.txt");
    // configparser lowers keys unless optionxform is replaced, which would turn Presaudio into
    // presaudio. The sections are printed first, so the first line read back proves there is just
    // the one.
    const std::string cmd = "python3 -c \"import configparser,sys\n"
                            "c = configparser.ConfigParser()\n"
                            "c.optionxform = str\n"
                            "c.read(sys.argv[1])\n"
                            "print(' '.join(c.sections()))\n"
                            "for k, v in c['Denoising'].items(): print(k + '=' + v)\" " +
                            path + " > " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Denoising", "Presaudio=4", "Presnoise=6", "PrecisionRT=10",
                                               "Precision=4", "StrengthFine=-7", "Strength=9", "Stren=3", "Res=1",
                                               "Attack=33", "Release=44", "Smooth=5", "MixTev50=100", "Histo=2",
                                               "Scalex=2", "Scaley=1"}));
  }
  const NRFilterParams saved = NRParams;
  const NRSmoothing smooth = NRSmooth;
  // Without this reset the checks would find the values set above even if the loader did nothing.
  SetNRFirstOpenDefaults();
  LoadNRSetup(path);
  EXPECT_EQ(NRParams.nf_AudioType, 4);
  EXPECT_EQ(NRParams.nf_NoiseType, 6);  // shown, not applied
  EXPECT_EQ(NRSettings.Filter_Precision_Realtime, 10);
  EXPECT_EQ(NRSettings.Filter_Precision, 4);
  EXPECT_EQ(NRParams.nf_StrengthFine, saved.nf_StrengthFine);
  EXPECT_EQ(NRParams.nf_StrengthBase, 9);
  EXPECT_EQ(NRParams.nf_StrengthLevel, 3);
  EXPECT_EQ(NRParams.nf_Resolution, 1);
  EXPECT_EQ(NRSettings.Resolution, 2048);
  EXPECT_EQ(FFTSettings.Resolution, 2048);
  // The Strength key holds the base, 9; this float must come out of the load the same as the
  // setters made it.
  EXPECT_FLOAT_EQ(NRParams.nf_Strength, saved.nf_Strength);
  EXPECT_EQ(NRSmooth.ns_Attack, smooth.ns_Attack);
  EXPECT_EQ(NRSmooth.ns_Release, smooth.ns_Release);
  EXPECT_EQ(NRSmooth.ns_Smooth, smooth.ns_Smooth);
  EXPECT_EQ(NRSmooth.ns_Mix, 100);
  EXPECT_EQ(NRSettings.Drawmode, 2);
  EXPECT_EQ(NRSettings.Freq_lin_vs_log, 2);
  EXPECT_EQ(NRSettings.dB_lin_vs_log, 1);
}

struct NrdCase {
  const char* name;
  const char* text;
  // The numbers are what the settings must be after the load, not what the text holds.
  int32_t precision, realtime;
  int16_t mix, attack, smooth, base, fine;
};

// Defaults, the "Mix" rule, and values held to their ranges; the Strength
// key follows Stren.
TEST_F(NRSetupFilesTest, NrdReaderHoldsEveryValue) {
  // Mix=5 leaves the default 40 although MixTev50 says 12, while Mix=999 lets the 12 through. Out
  // of range, the two precisions fall back to 3 and 8, but the others go to the nearest end: Mix
  // -20 to 0, Attack 500 to 100, Smooth 99 to 20, Fine -90 to -20. Strength=100 has no effect, as
  // Stren=3 gives 9.
  const NrdCase cases[] = {
      {"empty", "[Denoising]\n", 3, 8, 40, 1, 1, 4, 0},
      {"Mix key", "[Denoising]\nMixTev50=12\nMix=5\n", 3, 8, 40, 1, 1, 4, 0},
      {"Mix 999", "[Denoising]\nMixTev50=12\nMix=999\n", 3, 8, 12, 1, 1, 4, 0},
      {"out of range",
       "[Denoising]\nPrecision=1\nPrecisionRT=77\nMixTev50=-20\nAttack=500\nSmooth=99\nStren=3\n"
       "Strength=100\nStrengthFine=-90\n",
       3, 8, 0, 100, 20, 9, -20},
      {"subtraction file", "[Denoising]\nPrecision=2\nStrengthFine=4\nStrength=2\nStren=1\nRes=3\nFadeIn=0\n",
       2, 8, 40, 1, 1, 2, 4},
  };
  for (const NrdCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("b.nrd");
    Write(path, c.text);
    // Needed for each row: the Mix 0 and Attack 100 of the "out of range" row would otherwise
    // reach the next one, which expects 40 and 1.
    SetNRFirstOpenDefaults();
    LoadNRSetup(path);
    EXPECT_EQ(NRSettings.Filter_Precision, c.precision);
    EXPECT_EQ(NRSettings.Filter_Precision_Realtime, c.realtime);
    EXPECT_EQ(NRSmooth.ns_Mix, c.mix);
    EXPECT_EQ(NRSmooth.ns_Attack, c.attack);
    EXPECT_EQ(NRSmooth.ns_Smooth, c.smooth);
    EXPECT_EQ(NRParams.nf_StrengthBase, c.base);
    EXPECT_EQ(NRParams.nf_StrengthFine, c.fine);
  }
}

TEST_F(NRSetupFilesTest, SubtractionSetupRoundTripAndCrossLoading) {
  OpenDenoiseDialog();
  SetDenoisePrecision(2);
  SetDenoiseResolution(3);
  SetDenoiseAbsorption(1);
  SetDenoiseFine(-5);
  TheDenoiseState.fade = 0;
  const std::string path = Path("c.eff");
  ASSERT_EQ(SaveDenoiseSetup(path), 1);
  EXPECT_EQ(Keys(path), (std::vector<std::string>{"Precision", "StrengthFine", "Strength", "Stren",
                                                  "Res", "FadeIn"}));
  ResetAllState();
  OpenDenoiseDialog();
  LoadDenoiseSetup(path);
  EXPECT_EQ(TheDenoiseState.precision, 2);
  // Res=3 is 16384 here but 8192 in the spectral noise reduction, whose index 1 is already 2048.
  EXPECT_EQ(TheDenoiseState.blockSize, 16384);
  EXPECT_EQ(DenoiseDialog.strength, 2);
  EXPECT_FLOAT_EQ(TheDenoiseState.factor, DenoiseFactorOf(2, -5));
  EXPECT_EQ(TheDenoiseState.fade, 0);
  EXPECT_EQ(MatchingDenoisePreset(), 0);
  // A ".nrd" loads here with its shared keys; values out of range are held.
  Write(path, "[Denoising]\nPrecision=9\nStren=7\nRes=0\nStrengthFine=30\nFadeIn=5\n");
  // The load before left precision 2 and fade 0, so the 1 expected for each is neither the old
  // value nor the one in the file.
  LoadDenoiseSetup(path);
  EXPECT_EQ(TheDenoiseState.precision, 1);
  EXPECT_EQ(DenoiseDialog.absorption, 3);
  EXPECT_EQ(DenoiseDialog.strength, 9);
  EXPECT_EQ(TheDenoiseState.blockSize, 2048);
  EXPECT_EQ(DenoiseDialog.strengthFine, 20);
  EXPECT_EQ(TheDenoiseState.fade, 1);
}

// Edit_Mode 2: a twin of 3 x N/2 curve floats; loaded, the results are
// spectrum x curve. A file of 8192 loads into a store of 2048: the store is
// made for 8192 first.
TEST_F(NRSetupFilesTest, EffWithTwinIntoASmallerStore) {
  SetNRFirstOpenDefaults();
  NRSettings.Resolution = 8192;
  NRSettings.Edit_Mode = 2;
  NRSettings.Zoomy_Filter = 321.75f;
  FFTSettings.Resolution = 8192;
  // The call takes no size; the resolution has to be in FFTSettings beforehand.
  AllocFFTFilterBuffers();
  ASSERT_TRUE(FFTStoreFits(8192));
  // Each value tells its curve and bin: curve 2 holds 2.5511 at bin 511.
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k < 4096; ++k) FFTStore.filterCurve[m][k] = 0.5f + m + k * 1e-4f;
  TheNRState.spectrumMin = -3.5f;
  TheNRState.spectrumMax = 88.25f;
  const std::string path = Path("d.eff");
  ASSERT_EQ(SaveNREffSetup(path), 1);
  // 49152 bytes. The twin's name is the setup file's with an "x" appended.
  EXPECT_EQ(std::filesystem::file_size(path + "x"), 3u * 4096 * 4);
  ResetAllState();
  SetNRFirstOpenDefaults();
  NRSettings.Resolution = 2048;
  FFTSettings.Resolution = 2048;
  AllocFFTFilterBuffers();
  for (int32_t k = 0; k < 1024; ++k) FFTStore.spectrum[1][k] = 2.0f;
  LoadNREffSetup(path);
  EXPECT_EQ(NRSettings.Resolution, 8192);
  EXPECT_EQ(FFTSettings.Resolution, 8192);
  EXPECT_EQ(NRParams.nf_Resolution, 3);
  EXPECT_EQ(NRSettings.Edit_Mode, 2);
  // 321.75 was saved, and its fraction is lost on the way, while the -3.5 and 88.25 of the range
  // ends keep theirs.
  EXPECT_FLOAT_EQ(NRSettings.Zoomy_Filter, 321.0f);
  EXPECT_FLOAT_EQ(TheNRState.spectrumMin, -3.5f);
  EXPECT_FLOAT_EQ(TheNRState.spectrumMax, 88.25f);
  // An ASSERT, because the loop below would index past the end of a store still made for 1024
  // bins.
  ASSERT_TRUE(FFTStoreFits(8192));
  for (int32_t k = 0; k < 4096; k += 511) {
    EXPECT_FLOAT_EQ(FFTStore.filterCurve[2][k], 2.5f + k * 1e-4f);
    EXPECT_FLOAT_EQ(FFTStore.result[2][k], FFTStore.spectrum[2][k] * FFTStore.filterCurve[2][k]);
  }
  // A twin cut short (or of another resolution) is reported (61225) and the
  // curves stay as they were; values that are no gain are held.
  std::filesystem::resize_file(path + "x", 3u * 4096 * 4 - 4);
  // The twin holds 2.5007 for this bin, so a surviving 0.75 shows that nothing was copied from the
  // short file.
  FFTStore.filterCurve[2][7] = 0.75f;
  ui->shown.clear();
  LoadNREffSetup(path);
  ASSERT_EQ(ui->Ids(), std::vector<int>{61225});
  EXPECT_EQ(FFTStore.filterCurve[2][7], 0.75f);
  {
    // Opened for reading and writing, which keeps the contents. The block closes the stream, so
    // the changes are on disk before the next load.
    std::fstream twin(path + "x", std::ios::in | std::ios::out | std::ios::binary);
    // The cut took off the last float; four bytes at the end restore the full length and put the
    // NaN in bin 4095 of the third curve.
    twin.seekp(0, std::ios::end);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    twin.write(reinterpret_cast<const char*>(&nan), 4);
    // Skips the 16384 bytes of the first curve and lands on bin 7 of the second.
    twin.seekp(4 * 4096 + 4 * 7);
    const float inf = std::numeric_limits<float>::infinity();
    twin.write(reinterpret_cast<const char*>(&inf), 4);
  }
  ui->shown.clear();
  LoadNREffSetup(path);
  // With its length right the twin is accepted without a message, even with the two odd values in
  // it.
  EXPECT_TRUE(ui->shown.empty());
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k < 4096; ++k) ASSERT_TRUE(std::isfinite(FFTStore.filterCurve[m][k])) << m << " " << k;
}

// A resolution the noise reduction has no frames for keeps the current one
// (one message); a file of the other kind sets the range ends to 1.0 and
// keeps every setting.
TEST_F(NRSetupFilesTest, EffResolutionHeldAndForeignFileKeepsSettings) {
  SetNRFirstOpenDefaults();
  FFTSettings.Resolution = 4096;
  AllocFFTFilterBuffers();
  TheNRState.spectrumMin = 5.0f;
  const std::string path = Path("e.eff");
  Write(path, "[Spektral-Filter-Parameter]\nResolution=16384\nMax_Range=20\n");
  LoadNREffSetup(path);
  EXPECT_EQ(NRSettings.Resolution, 4096);
  // The refused resolution doesn't spoil the rest of the file.
  EXPECT_EQ(NRSettings.Max_Range, 20);
  ASSERT_FALSE(ui->shown.empty());
  // 16384 is an FFT length; the message says what is refused of it.
  EXPECT_EQ(ui->shown.back().id, 61897);
  EXPECT_NE(ui->shown.back().text.find("16384, which is not a noise reduction length"), std::string::npos);
  // Taken after the first load, so it includes the Max_Range of 20 that the foreign file must
  // leave alone.
  const FFTFilterSettings before = NRSettings;
  Write(path, "[Denoising]\nPrecision=2\nRes=3\n");
  LoadNREffSetup(path);
  EXPECT_EQ(NRSettings, before);
  EXPECT_FLOAT_EQ(TheNRState.spectrumMin, 1.0f);
  EXPECT_FLOAT_EQ(TheNRState.spectrumMax, 1.0f);
}

}  // namespace
