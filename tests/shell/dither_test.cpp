/*
 * Checks the path from a typed dither depth to the table of noise values. Text is parsed and held
 * to 0 to 16, depth and mode fill a table, and confirming the dialog stores both in TheSettings
 * and remakes the shared DitherTable. The noise tests fill tables of their own, while the dialog
 * test changes the global settings and table.
 */
#include "engine/dither.h"
#include "shell/dither.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "model/base/settings.h"
#include "shell/services/dither.h"
#include "tests/support/core_fixture.h"

namespace {

class DitherTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallDither();
  }
  static std::vector<float> Table(int mode, float depth) {
    // The 7s show what the fill wrote: DITHER_NONE has to replace them with 0, an unknown mode has
    // to leave them.
    std::vector<float> t(kDitherTableSize, 7.0f);
    FillDitherTable(mode, depth, t.data());
    return t;
  }
  static void Stats(const std::vector<float>& t, double* mean, double* var) {
    double s = 0, s2 = 0;
    for (float v : t) s += v;
    *mean = s / t.size();
    for (float v : t) s2 += (v - *mean) * (v - *mean);
    *var = s2 / t.size();
  }
};

TEST_F(DitherTest, TypedDepthIsReadLikeAtofAndHeldToZeroBySixteen) {
  // Cut to nine characters, 0000000020 reads as 000000002 and gives 2; read whole it would be 20,
  // held to 16.
  const struct {
    const char* text;
    float depth;
  } cases[] = {{"20", 16.0f},  {"-3", 0.0f},       {"abc", 0.0f},       {"nan", 0.0f},
               {"NaN(1)", 0.0f}, {"inf", 16.0f},  {" 1.5x", 1.5f},     {"0.01", 0.01f},
               // Only the first nine characters count.
               {"0000000020", 2.0f}, {"", 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ParseDitherDepth(c.text), c.depth) << c.text;
  EXPECT_EQ(DitherDepthText(0.5f), "0.50");
  EXPECT_EQ(DitherDepthText(16.0f), "16.00");
}

TEST_F(DitherTest, NoiseStaysWithinHalfTheDepthInSteps) {
  // Depth 1, rectangular: one 16-bit step either side (256 in the float scale).
  for (float v : Table(DITHER_RECTANGULAR, 1.0f)) {
    ASSERT_GE(v, -256.0f);
    ASSERT_LT(v, 256.0f);
  }
  // Depth 0 still gives half a step either side, in both noise modes.
  for (int mode : {DITHER_RECTANGULAR, DITHER_TRIANGULAR}) {
    float lo = 0, hi = 0;
    for (float v : Table(mode, 0.0f)) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_LE(hi, 128.0f);
    EXPECT_GE(lo, -128.0f);
    // The noise has to come near its limits too, or an all-zero table would pass.
    EXPECT_GT(hi, 100.0f) << mode;
    EXPECT_LT(lo, -100.0f) << mode;
  }
  for (float v : Table(DITHER_NONE, 5.0f)) ASSERT_EQ(v, 0.0f);
  // A mode the table does not know leaves it as it was.
  for (float v : Table(4, 1.0f)) ASSERT_EQ(v, 7.0f);
}

TEST_F(DitherTest, TriangularNoiseHasHalfTheVarianceOfRectangular) {
  std::srand(1);
  double mean2, var2, mean3, var3;
  Stats(Table(DITHER_RECTANGULAR, 4.0f), &mean2, &var2);
  Stats(Table(DITHER_TRIANGULAR, 4.0f), &mean3, &var3);
  // Over the same width W either side, rectangular noise has variance W*W/3 and triangular W*W/6.
  EXPECT_NEAR(var3 / var2, 0.5, 0.05);
  // The limit doubles with each unit of depth, 128 at 0, 256 at 1, 512 at 2, so 2048 at 4; the
  // means may stray by 102.4.
  const double range = 16384.0 * 16 / 128;  // the rectangular noise's half width
  EXPECT_NEAR(mean2, 0.0, range * 0.05);
  EXPECT_NEAR(mean3, 0.0, range * 0.05);
}

TEST_F(DitherTest, DialogOkTakesDepthAndFirstTickedModeThenRemakesTheTable) {
  TheSettings.DitherFlags = DITHER_NONE;
  DitherChoice c;
  c.depthText = "2";
  // Index 2 gives mode 3, the index plus one.
  c.ticked[2] = true;
  ApplyDitherChoice(c);
  EXPECT_EQ(TheSettings.DitherFlags, 3u);
  EXPECT_FLOAT_EQ(TheSettings.DitherBits, 2.0f);
  float hi = 0;
  for (float v : DitherTable) hi = std::max(hi, std::fabs(v));
  EXPECT_GT(hi, 0.0f);
  EXPECT_LE(hi, 512.0f);
  // None ticked keeps the mode; the start-up call goes through the service.
  DitherChoice none;
  none.depthText = "nan";
  ApplyDitherChoice(none);
  EXPECT_EQ(TheSettings.DitherFlags, 3u);
  EXPECT_EQ(TheSettings.DitherBits, 0.0f);
  // Setting the mode alone leaves the old noise in the table until MakeDitherTable runs.
  TheSettings.DitherFlags = DITHER_NONE;
  MakeDitherTable();
  for (float v : DitherTable) ASSERT_EQ(v, 0.0f);
}

}  // namespace
