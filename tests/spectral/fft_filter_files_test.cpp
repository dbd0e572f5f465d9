// The FFT filter's settings files and their curve twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/profile/profile.h"
#include "spectral/curve_store.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_filter_files.h"
#include "spectral/fft_filter_words.h"
#include "tests/spectral/fft_files_fixture.h"

namespace {

// Tests the key files and the curve twins on disk, partly with a python script as a second reader
// that shares no code with the writer.
class FFTFilterFilesTest : public FFTFilesTest {
 protected:
  void SetUp() override {
    FFTFilesTest::SetUp();
    // The settings and Volold are globals that survive from test to test, so each test starts from
    // the defaults.
    FFTSettings = FFTFilterSettings{};
    Volold = 1.0f;
  }
  // Gives fresh buffers for resolution n, with n / 2 bins per mode and every gain at 1. It returns
  // void because ASSERT_EQ can only be used in such a function.
  void Allocate(int32_t n) {
    FFTSettings.Resolution = n;
    FFTWords.firstAllocation = 1;
    AllocFFTFilterBuffers();
    ASSERT_EQ(FFTStore.buffersReady, 1);
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  // Runs a python script; its standard output, or "no python".
  static std::string Python(const std::string& script) {
    // Asked first, so that a machine without python skips or leaves out the check instead of
    // failing it.
    if (std::system("python3 -c 'import configparser, struct' >/dev/null 2>&1") != 0) return "no python";
    // The script stands between single quotes in the shell command, so it may contain double
    // quotes but no single ones.
    FILE* f = popen(("python3 -c '" + script + "'").c_str(), "r");
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    pclose(f);
    return out;
  }
};

TEST_F(FFTFilterFilesTest, KeysAreWrittenInTheWritersOrderAndFormats) {
  // These fractions tell cutting off from rounding: -3.7 must be written as -3, 500.6 as 500 and
  // 499.9 as 499. Only Volold keeps its decimals, six of them.
  FFTSettings.Vol = -3.7f;
  FFTSettings.Scrollx = 500.6f;
  FFTSettings.Zoomy_Filter = 499.9f;
  Volold = 0.6531f;
  const std::string path = Path("a.fff");
  ASSERT_TRUE(SaveFFTFilterKeys(path, FFTSettings, Volold));
  // The optionxform line keeps the case of the keys, which configparser would otherwise turn to
  // lower case. It also lists them in file order, so the joined string checks the order too.
  const std::string out = Python(
      "import configparser\n"
      "c = configparser.ConfigParser()\n"
      "c.optionxform = str\n"
      "c.read(\"" + path + "\")\n"
      "s = c[\"Spektral-Filter-Parameter\"]\n"
      "print(\",\".join(k + \"=\" + s[k] for k in s))\n");
  if (out == "no python") GTEST_SKIP() << out;
  EXPECT_EQ(out,
            "Resolution=2048,Mode=1,Analyse_Precision=0,Morph_Mode=2,Drawmode=1,Notes_vs_kHz=1,"
            "Threshold=-120,Freq_lin_vs_log=2,dB_lin_vs_log=2,Edit_Mode=2,Max_Range=30,"
            "Min_Range=-114,Channels=3,Gitter=2,Number_Figures=2,Filter_Precision=3,"
            "Filter_Precision_Realtime=8,Analyse_Accuracy=1,Scrollx=500,Scrolly=600,Zoomx=0,"
            "Zoomy=600,Zoomy_Filter=499,Anal_Frames=1,Vol=-3,Volold=0.653100\n");
}

TEST_F(FFTFilterFilesTest, TwinsHoldThreeBlocksOfLittleEndianFloats) {
  for (int32_t n : {2048, 131072}) {
    SCOPED_TRACE(n);
    Allocate(n);
    // A different gain in bin 1 of each mode shows the order of the blocks. For 2048 the file has
    // 3 x 1024 x 4 = 12288 bytes, and the script finds h = 1024 and the gains at 1, h + 1 and 2h +
    // 1. Bin 5 was never set and stays at 1.
    for (int m = 1; m <= 3; ++m) FFTStore.filterCurve[m][1] = 0.5f * m;
    FFTStore.result[2][0] = 7.0f;
    const std::string twin = Path("t.fffx");
    ASSERT_TRUE(WriteCurveTwin(twin, TwinCurves::FilterCurves, 1));
    EXPECT_EQ(Slurp(twin).size(), size_t(3) * n * 2);
    const std::string out = Python(
        "import struct\n"
        "b = open(\"" + twin + "\", \"rb\").read()\n"
        "h = len(b) // 12\n"
        "v = struct.unpack(\"<%df\" % (3 * h), b)\n"
        "print(len(b), v[1], v[h + 1], v[2 * h + 1], v[2 * h + 5])\n");
    if (out != "no python") { EXPECT_EQ(out, std::to_string(3 * n * 2) + " 0.5 1.0 1.5 1.0\n"); }
    ASSERT_TRUE(WriteCurveTwin(twin, TwinCurves::Results, 1));
    // The second block starts after n / 2 floats, which is byte 2n. 7.0 is 0x40E00000, stored with
    // the low byte first; the length 4 is given because the text begins with zero bytes.
    EXPECT_EQ(Slurp(twin).substr(size_t(n) * 2, 4), std::string("\0\0\xe0\x40", 4));
    ASSERT_TRUE(WriteCurveTwin(twin, TwinCurves::None, 1));
    EXPECT_EQ(Slurp(twin).size(), 0u);
  }
}

TEST_F(FFTFilterFilesTest, FftfiltRoundTripsInEachEditMode) {
  for (int16_t em = 1; em <= 3; ++em) {
    SCOPED_TRACE(em);
    Allocate(4096);
    FFTSettings = FFTFilterSettings{};
    // The reset above also set the resolution back to 2048, while the buffers hold 4096, so it is
    // set again to match them.
    FFTSettings.Resolution = 4096;
    FFTSettings.Edit_Mode = em;
    FFTSettings.Morph_Mode = 3;
    FFTSettings.Threshold = -77;
    FFTSettings.Vol = 6.0f;
    Volold = 1.995262f;
    FFTSettings.Mode = 2;
    for (int m = 1; m <= 3; ++m)
      for (int32_t k = 0; k < 2048; ++k) FFTStore.filterCurve[m][k] = 0.001f * (k % 100) * m;
    // A copy to compare with, since the buffers are allocated anew before loading.
    const std::vector<float> curve(FFTStore.filterCurve[3].data(), FFTStore.filterCurve[3].data() + 2048);
    SaveFFTFilterFile();
    const FFTFilterSettings saved = FFTSettings;
    // Another state, then the file.
    FFTSettings = FFTFilterSettings{};
    Volold = 1.0f;
    // Smaller buffers than the file needs, so loading has to bring them to 4096 by itself before
    // it can take the curves.
    Allocate(2048);
    FFTSettings.Mode = 2;
    LoadFFTFilterFileCurves();
    EXPECT_EQ(FFTSettings, saved);
    EXPECT_NEAR(Volold, 1.995262f, 1e-6);
    EXPECT_EQ(FFTStore.allocatedResolution, 4096);
    EXPECT_EQ(FFTWords.resolutionIndex, 4);
    // Compared exactly, as the twin stores the floats in binary. This holds in every Edit_Mode,
    // whereas a setup file saved in mode 3 holds the targets instead.
    for (int32_t k : {0, 1, 57, 2047}) EXPECT_EQ(FFTStore.filterCurve[3][k], curve[size_t(k)]) << k;
  }
}

TEST_F(FFTFilterFilesTest, BadValuesKeepTheCurrentOnes) {
  const std::string path = Path("bad.fff");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(path) << "[Spektral-Filter-Parameter]\nResolution=3000\nAnalyse_Precision=7\nAnal_Frames=0\n"
                         "Filter_Precision=6\nFilter_Precision_Realtime=10\nEdit_Mode=4\nMode=-1\n"
                         "Channels=9\nThreshold=300\nMax_Range=-60\nZoomx=1001\nScrollx=-5\n"
                         "Number_Figures=2\nVol=nan\nVolold=0\n";
  // Not the default, so a kept value can be told from a reset to 2048.
  FFTSettings.Resolution = 8192;
  FFTSettings.Vol = 3.0f;
  LoadFFTFilterKeys(path, &FFTSettings, &Volold);
  EXPECT_EQ(FFTSettings.Resolution, 8192);
  // Only the bad resolution is reported, in one message that names the file and the key. The other
  // bad values are dropped silently.
  ASSERT_EQ(ui->Ids(), std::vector<int>{61895});
  EXPECT_NE(ui->shown[0].text.find("bad.fff"), std::string::npos);
  EXPECT_NE(ui->shown[0].text.find("Resolution"), std::string::npos);
  // Apart from Resolution and Vol the settings still held their defaults, so d supplies the values
  // that must have been kept.
  const FFTFilterSettings d;
  EXPECT_EQ(FFTSettings.Analyse_Precision, d.Analyse_Precision);
  EXPECT_EQ(FFTSettings.Anal_Frames, d.Anal_Frames);
  EXPECT_EQ(FFTSettings.Filter_Precision, d.Filter_Precision);
  EXPECT_EQ(FFTSettings.Filter_Precision_Realtime, 10);
  EXPECT_EQ(FFTSettings.Edit_Mode, d.Edit_Mode);
  EXPECT_EQ(FFTSettings.Mode, d.Mode);
  EXPECT_EQ(FFTSettings.Channels, d.Channels);
  EXPECT_EQ(FFTSettings.Threshold, d.Threshold);
  EXPECT_EQ(FFTSettings.Max_Range, d.Max_Range);
  EXPECT_EQ(FFTSettings.Zoomx, d.Zoomx);
  EXPECT_EQ(FFTSettings.Scrollx, d.Scrollx);
  // A Vol that is no number is 0 dB; a Volold that is no gain follows it.
  EXPECT_EQ(FFTSettings.Vol, 0.0f);
  EXPECT_EQ(Volold, 1.0f);
  std::ofstream(path) << "[Spektral-Filter-Parameter]\nVol=-6\nVolold=-1\n";
  LoadFFTFilterKeys(path, &FFTSettings, &Volold);
  // The gain is rebuilt from the volume: -6 dB gives 10^(-6/20), about 0.501.
  EXPECT_NEAR(Volold, std::pow(10.0, -0.3), 1e-6);
}

TEST_F(FFTFilterFilesTest, ATwinOfAnotherSizeIsReportedAndBadValuesAreHeld) {
  Allocate(2048);
  const std::string twin = Path("x.fffx");
  // A twin written at 4096 read at 2048.
  std::ofstream(twin, std::ios::binary) << std::string(size_t(3) * 4096 * 2, '\0');
  FFTStore.filterCurve[1][1] = 0.25f;
  // The result tells three cases apart: -1 for a wrong size, 0 for a missing file and 1 for curves
  // taken. Here the file has 24576 bytes where 12288 are expected, and the marker of 0.25 must
  // survive.
  EXPECT_EQ(ReadCurveTwin(twin, 1), -1);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61225});
  EXPECT_EQ(FFTStore.filterCurve[1][1], 0.25f);
  // Missing: 61223 when asked, the curves kept.
  EXPECT_EQ(ReadCurveTwin(Path("none.fffx"), 1), 0);
  EXPECT_EQ(ui->CountText("Cannot open File"), 1);
  // With 0 as the second argument a missing twin is passed over without a message, so the number
  // shown stays at two.
  EXPECT_EQ(ReadCurveTwin(Path("none.fffx"), 0), 0);
  EXPECT_EQ(ui->shown.size(), 2u);
  // NaN, infinity, a negative gain and a huge one.
  std::string bytes(size_t(3) * 2048 * 2, '\0');
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -2.0f, 1e30f, 0.5f};
  // The five values go into bins 0 to 4 of the first block, which is mode 1.
  for (int i = 0; i < 5; ++i) std::memcpy(&bytes[size_t(i) * 4], &values[i], 4);
  std::ofstream(twin, std::ios::binary) << bytes;
  // Bad values do not make the twin fail; they are replaced one by one. NaN and infinity become 1,
  // a negative gain 0 and a huge one 1e10, while 0.5 passes unchanged.
  ASSERT_EQ(ReadCurveTwin(twin, 1), 1);
  EXPECT_EQ(FFTStore.filterCurve[1][0], 1.0f);
  EXPECT_EQ(FFTStore.filterCurve[1][1], 1.0f);
  EXPECT_EQ(FFTStore.filterCurve[1][2], 0.0f);
  EXPECT_EQ(FFTStore.filterCurve[1][3], 1e10f);
  EXPECT_EQ(FFTStore.filterCurve[1][4], 0.5f);
}

}  // namespace
