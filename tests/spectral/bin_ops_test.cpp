#include "spectral/bin_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kOpen = 0.5f, kShut = kClosedBinGain;

// One row: an operation on a frame of n bins set up by the row, and what
// some bins of the output hold afterwards.
struct Row {
  std::string name;
  int32_t n;
  std::function<void(std::vector<float>& in, std::vector<float>& levels)> setUp;
  std::function<void(const std::vector<float>& in, std::vector<float>& out,
                     const std::vector<float>& levels, int32_t n)> run;
  std::vector<std::pair<int, float>> expect;  // bin, value
};

auto Suppress(int32_t threshold) {
  return [threshold](const std::vector<float>& in, std::vector<float>& out,
                     const std::vector<float>& levels, int32_t n) {
    SuppressIsolatedBins(in.data(), out.data(), levels.data(), n, threshold);
  };
}
auto Wide(int32_t w, int32_t returns) {
  return [w, returns](const std::vector<float>& in, std::vector<float>& out,
                      const std::vector<float>&, int32_t n) {
    EXPECT_EQ(SmoothBinsWide(in.data(), out.data(), n, w), returns);
  };
}
auto Narrow(int32_t w, int32_t returns) {
  return [w, returns](const std::vector<float>& in, std::vector<float>& out,
                      const std::vector<float>&, int32_t n) {
    EXPECT_EQ(SmoothBins(in.data(), out.data(), n, w), returns);
  };
}
auto Constant(float value) {
  return [value](std::vector<float>& in, std::vector<float>&) { std::fill(in.begin(), in.end(), value); };
}
// Closed everywhere but the given bins, whose level is 10^(dB / 20).
auto Islands(std::vector<int> open, double dB) {
  return [open, dB](std::vector<float>& in, std::vector<float>& levels) {
    std::fill(in.begin(), in.end(), kShut);
    for (int b : open) {
      in[b] = kOpen;
      levels[b] = static_cast<float>(std::pow(10.0, dB / 20));
    }
  };
}

TEST(BinOpsTest, EdgeCases) {
  const std::vector<Row> rows = {
      {"T -1000 closes nothing", 256, Islands({40, 60, 61}, -300), Suppress(-1000),
       {{40, kOpen}, {60, kOpen}, {61, kOpen}}},
      {"single at T+89 closes", 256, Islands({40}, -1), Suppress(-90), {{40, kShut}, {39, kShut}}},
      {"single at T+90 stays", 256, Islands({40}, 0), Suppress(-90), {{40, kOpen}}},
      {"pair below T+85 closes", 256, Islands({40, 41}, -10), Suppress(-90), {{40, kShut}, {41, kShut}}},
      {"pair at T+85 stays", 256,
       [](std::vector<float>& in, std::vector<float>& levels) {
         Islands({40, 41}, 0)(in, levels);
         levels[40] = 0.5f;  // 0.5 + 1 / 2: 0 dB
       },
       Suppress(-85), {{40, kOpen}, {41, kOpen}}},
      {"three open bins stay", 256, Islands({40, 41, 42}, -300), Suppress(0),
       {{40, kOpen}, {41, kOpen}, {42, kOpen}}},
      {"a negative gain counts as closed", 256,
       [](std::vector<float>& in, std::vector<float>& levels) {
         Islands({40}, -300)(in, levels);
         in[39] = -0.3f;
       },
       Suppress(0), {{40, kShut}}},
      {"lowest 2 n/128 bins and the top two copied", 256, Islands({2, 126}, -300), Suppress(0),
       {{2, kOpen}, {126, kOpen}, {4, kShut}}},
      {"a pair closed at the top gets its upper bin back", 256, Islands({125, 126}, -300), Suppress(0),
       {{125, kShut}, {126, kOpen}}},
      {"small n reads no bin below 0", 8, Islands({0, 2}, -300), Suppress(0), {{0, kOpen}, {2, kOpen}}},
      {"wide w 1: 1.5 at the first position", 64, Constant(1), Wide(1, 0), {{0, 1}, {1, 1.5f}, {2, 1}, {31, 1}}},
      {"wide w 20: 41/40 first, then 1", 2048, Constant(1), Wide(20, 16),
       {{16, 1}, {29, 41.0f / 40}, {30, 41.0f / 40 - 1.0f / 40 / 39}, {68, 1}, {500, 1}}},
      {"wide: bins past the last mean kept", 64,
       [](std::vector<float>& in, std::vector<float>&) { std::fill(in.begin(), in.end(), 2.0f); },
       [](const std::vector<float>& in, std::vector<float>& out, const std::vector<float>&, int32_t n) {
         std::fill(out.begin(), out.end(), 7.0f);  // not the input: shows what is written
         SmoothBinsWide(in.data(), out.data(), n, 4);
       },
       // ends 8, 15, 22, 29; positions 5, 12, 19, 26; bins 0 and 27.. untouched
       {{0, 2}, {5, 2.25f}, {12, 2}, {26, 2}, {27, 7}, {32, 7}, {3, 7}}},
      {"wide: width 0 leaves the output as given", 64, Constant(1), Wide(0, 0), {{1, 9}, {20, 9}}},
      {"narrow w 4: 5/4 first, then 1", 256, Constant(1), Narrow(4, 4),
       {{0, 1}, {4, 1}, {1, 1}, {10, 1}, {128, 9}}},
      {"narrow w 8: 9/8 at bin 3", 64, Constant(1), Narrow(8, 1), {{1, 1}, {3, 9.0f / 8}, {11, 1}, {4, 9.0f / 8 - 1.0f / 64}}},
      {"narrow: width -3 leaves the output as given", 64, Constant(1), Narrow(-3, 1), {{0, 9}, {20, 9}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<float> in(r.n / 2 + 1), levels(r.n / 2 + 1, 1e-9f);
    r.setUp(in, levels);
    std::vector<float> out = in;
    if (r.name.find("as given") != std::string::npos || r.name.find("narrow w 4") != std::string::npos)
      std::fill(out.begin(), out.end(), 9.0f);
    r.run(in, out, levels, r.n);
    for (auto [bin, value] : r.expect) {
      EXPECT_FLOAT_EQ(out[bin], value) << bin;
    }
  }
}

TEST(BinOpsTest, SmoothingOverTime) {
  struct Case {
    const char* name;
    float fall, rise, gain, held, out;
  };
  const Case cases[] = {
      {"both 0 pass the gain through", 0, 0, 0.25f, 0.75f, 0.25f},
      {"falling keeps fall %", 50, 0, 0.25f, 0.75f, 0.5f},
      {"fall 100 holds the gain", 100, 0, 0.25f, 0.75f, 0.75f},
      {"rising keeps rise / 102", 0, 51, 0.75f, 0.25f, 0.5f},
      {"rise 100 keeps 2 % of the new", 0, 100, 1.0f, 0.0f, 1.0f - 100 * 0.009803922f},
      {"equal counts as rising", 100, 0, 0.5f, 0.5f, 0.5f},
      {"fall above 100 held to 100", 250, 0, 0.25f, 0.75f, 0.75f},
      {"rise above 100 held to 100", 0, 1e6f, 1.0f, 0.0f, 1.0f - 100 * 0.009803922f},
      {"negative coefficient held to 0", -40, -40, 0.25f, 0.75f, 0.25f},
      {"NaN coefficient held to 0", std::numeric_limits<float>::quiet_NaN(), 0, 0.25f, 0.75f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> gains(9, c.gain), held(9, c.held), out(9, -1.0f);
    gains[8] = held[8] = 3.0f;  // bin n/2 is not touched
    SmoothBinsOverTime(gains.data(), out.data(), held.data(), 16, c.fall, c.rise);
    for (int k = 0; k < 8; k++) {
      EXPECT_FLOAT_EQ(out[k], c.out) << k;
      EXPECT_FLOAT_EQ(held[k], c.out) << k;
    }
    EXPECT_EQ(out[8], -1.0f);
    EXPECT_EQ(held[8], 3.0f);
  }
  // Repeated frames converge instead of growing: the held fall coefficient.
  std::vector<float> held(9, 1.0f), out(9), zero(9, 0.0f);
  for (int frame = 0; frame < 50; frame++) SmoothBinsOverTime(zero.data(), out.data(), held.data(), 16, 150, 0);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
}

}  // namespace
