#include "spectral/bin_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kOpen = 0.5f, kShut = kClosedBinGain;
constexpr float kAsInput = std::numeric_limits<float>::infinity();

// Bins 0 .. n/2 of a frame: the input gains, the output, and the third
// array of the operation (the levels, or the held gains).
struct Frame {
  std::vector<float> in, out, third;
  int32_t n;
};

// One row: a frame set up by the row, an operation on it, and what some bins
// of the output hold afterwards. The output starts as a copy of the input
// unless the row gives a value to fill it with (to show what is written).
struct Row {
  std::string name;
  int32_t n;
  std::function<void(Frame&)> setUp;
  std::function<void(Frame&)> run;
  std::vector<std::pair<int, float>> expect;  // bin, value
  float outStart = kAsInput;
};

auto Suppress(int32_t threshold) {
  return [threshold](Frame& f) {
    SuppressIsolatedBins(f.in.data(), f.out.data(), f.third.data(), f.n, threshold);
  };
}
auto Wide(int32_t w, int32_t returns) {
  return [w, returns](Frame& f) { EXPECT_EQ(SmoothBinsWide(f.in.data(), f.out.data(), f.n, w), returns); };
}
auto Narrow(int32_t w, int32_t returns) {
  return [w, returns](Frame& f) { EXPECT_EQ(SmoothBins(f.in.data(), f.out.data(), f.n, w), returns); };
}
// Every bin but n/2 (which the operation leaves alone) rises or falls from
// the held gain to the new one; the result is held too.
auto OverTime(float fall, float rise) {
  return [fall, rise](Frame& f) {
    const int half = f.n / 2;
    f.in[half] = f.third[half] = 3.0f;
    f.out[half] = -1.0f;
    SmoothBinsOverTime(f.in.data(), f.out.data(), f.third.data(), f.n, fall, rise);
    for (int k = 0; k < half; k++) EXPECT_EQ(f.third[k], f.out[k]) << k;
    EXPECT_EQ(f.out[half], -1.0f);
    EXPECT_EQ(f.third[half], 3.0f);
  };
}
auto Constant(float value) {
  return [value](Frame& f) { std::fill(f.in.begin(), f.in.end(), value); };
}
auto Gains(float gain, float held) {
  return [gain, held](Frame& f) {
    std::fill(f.in.begin(), f.in.end(), gain);
    std::fill(f.third.begin(), f.third.end(), held);
  };
}
// Closed everywhere but the given bins, whose level is 10^(dB / 20).
auto Islands(std::vector<int> open, double dB) {
  return [open, dB](Frame& f) {
    std::fill(f.in.begin(), f.in.end(), kShut);
    std::fill(f.third.begin(), f.third.end(), 1e-9f);
    for (int b : open) {
      f.in[b] = kOpen;
      f.third[b] = static_cast<float>(std::pow(10.0, dB / 20));
    }
  };
}

TEST(BinOpsTest, EdgeCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float rise100 = 1.0f - 100 * 0.009803922f;
  const std::vector<Row> rows = {
      // Isolated bins.
      {"T -1000 closes nothing", 256, Islands({40, 60, 61}, -300), Suppress(-1000),
       {{40, kOpen}, {60, kOpen}, {61, kOpen}}},
      {"single at T+89 closes", 256, Islands({40}, -1), Suppress(-90), {{40, kShut}, {39, kShut}}},
      {"single at T+90 stays", 256, Islands({40}, 0), Suppress(-90), {{40, kOpen}}},
      {"pair below T+85 closes", 256, Islands({40, 41}, -10), Suppress(-90), {{40, kShut}, {41, kShut}}},
      {"pair at T+85 stays", 256,
       [](Frame& f) {
         Islands({40, 41}, 0)(f);
         f.third[40] = 0.5f;  // 0.5 + 1 / 2: 0 dB
       },
       Suppress(-85), {{40, kOpen}, {41, kOpen}}},
      {"three open bins stay", 256, Islands({40, 41, 42}, -300), Suppress(0),
       {{40, kOpen}, {41, kOpen}, {42, kOpen}}},
      {"a negative gain counts as closed", 256,
       [](Frame& f) {
         Islands({40}, -300)(f);
         f.in[39] = -0.3f;
       },
       Suppress(0), {{40, kShut}}},
      {"lowest 2 n/128 bins and the top two copied", 256, Islands({2, 126}, -300), Suppress(0),
       {{2, kOpen}, {126, kOpen}, {4, kShut}}},
      {"a pair closed at the top gets its upper bin back", 256, Islands({125, 126}, -300), Suppress(0),
       {{125, kShut}, {126, kOpen}}},
      {"small n reads no bin below 0", 8, Islands({0, 2}, -300), Suppress(0), {{0, kOpen}, {2, kOpen}}},
      // Across frequency.
      {"wide w 1: 1.5 at the first position", 64, Constant(1), Wide(1, 0), {{0, 1}, {1, 1.5f}, {2, 1}, {31, 1}}},
      {"wide w 20: 41/40 first, then 1", 2048, Constant(1), Wide(20, 16),
       {{16, 1}, {29, 41.0f / 40}, {30, 41.0f / 40 - 1.0f / 40 / 39}, {68, 1}, {500, 1}}},
      // Group ends 8, 15, 22, 29 at positions 5, 12, 19, 26.
      {"wide: bins past the last mean kept", 64, Constant(2), Wide(4, 0),
       {{0, 2}, {5, 2.25f}, {12, 2}, {26, 2}, {27, 7}, {32, 7}, {3, 7}}, 7},
      {"wide: width 0 leaves the output as given", 64, Constant(1), Wide(0, 0), {{1, 9}, {20, 9}}, 9},
      {"narrow w 4: 5/4 first, then 1", 256, Constant(1), Narrow(4, 4),
       {{0, 1}, {4, 1}, {1, 1}, {10, 1}, {125, 1}, {126, 9}, {128, 9}}, 9},
      {"narrow w 8: 9/8 at bin 3", 64, Constant(1), Narrow(8, 1),
       {{1, 1}, {3, 9.0f / 8}, {4, 9.0f / 8 - 1.0f / 64}, {11, 1}}},
      {"narrow: width -3 leaves the output as given", 64, Constant(1), Narrow(-3, 1), {{0, 9}, {20, 9}}, 9},
      // Across time.
      {"both 0 pass the gain through", 16, Gains(0.25f, 0.75f), OverTime(0, 0), {{0, 0.25f}, {7, 0.25f}}},
      {"falling keeps fall %", 16, Gains(0.25f, 0.75f), OverTime(50, 0), {{0, 0.5f}, {7, 0.5f}}},
      {"fall 100 holds the gain", 16, Gains(0.25f, 0.75f), OverTime(100, 0), {{3, 0.75f}}},
      {"rising keeps rise / 102", 16, Gains(0.75f, 0.25f), OverTime(0, 51), {{3, 0.5f}}},
      {"rise 100 keeps 2 % of the new", 16, Gains(1, 0), OverTime(0, 100), {{3, rise100}}},
      {"equal counts as rising", 16, Gains(0.5f, 0.5f), OverTime(100, 0), {{3, 0.5f}}},
      {"fall above 100 held to 100", 16, Gains(0.25f, 0.75f), OverTime(250, 0), {{3, 0.75f}}},
      {"rise above 100 held to 100", 16, Gains(1, 0), OverTime(0, 1e6f), {{3, rise100}}},
      {"negative coefficients held to 0", 16, Gains(0.25f, 0.75f), OverTime(-40, -40), {{3, 0.25f}}},
      {"NaN coefficient held to 0", 16, Gains(0.25f, 0.75f), OverTime(nan, 0), {{3, 0.25f}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Frame f{std::vector<float>(r.n / 2 + 1), {}, std::vector<float>(r.n / 2 + 1), r.n};
    r.setUp(f);
    f.out = f.in;
    if (r.outStart != kAsInput) std::fill(f.out.begin(), f.out.end(), r.outStart);
    r.run(f);
    for (auto [bin, value] : r.expect) EXPECT_FLOAT_EQ(f.out[bin], value) << bin;
  }
}

}  // namespace
