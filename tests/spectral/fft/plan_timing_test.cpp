#include "spectral/fft/plan_timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Contender 1 has the best single passes but is slow as a rule; contender 2
// is steadily fastest; contender 0 gets a slow spell of the machine on one
// round. The first pass of each is the warm-up and is not counted, however
// slow.
TEST(PlanTimingTest, MedianPassesJudgeEachByItsTypicalPass) {
  const std::vector<std::vector<double>> times = {
      {90, 10, 10, 50, 10, 10},  // warm-up, then a spell
      {90, 30, 1, 30, 1, 30},
      {90, 9, 9, 9, 9, 9},
  };
  std::vector<size_t> taken(3, 0);
  std::vector<int> order;
  const std::vector<double> medians = MedianPasses(3, 5, [&](int i) {
    order.push_back(i);
    return times[i][taken[i]++];
  });
  ASSERT_EQ(medians.size(), 3u);
  EXPECT_EQ(medians[0], 10);
  EXPECT_EQ(medians[1], 30);
  EXPECT_EQ(medians[2], 9);
  // Warm-ups first, then the order turned every other round, so that no
  // contender always follows the same one.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0, 1, 2}));
  EXPECT_TRUE(MedianPasses(0, 5, [](int) { return 1.0; }).empty());
}

// The wisdom's plan (first) stays unless another beats it by more than the
// margin; then the fastest of those is taken.
TEST(PlanTimingTest, ChosenPlanKeepsTheWisdomsUnlessAnotherIsClearlyFaster) {
  const struct {
    std::vector<double> medians;
    int chosen;
  } cases[] = {
      {{}, 0},
      {{10}, 0},
      {{10, 12, 11}, 0},
      {{10, 9.6, 9.8}, 0},    // within the margin: the timing's noise
      {{10, 9.6, 9.0}, 2},    // clearly faster
      {{10, 8.0, 9.0}, 1},    // the fastest of those clearly faster
      {{10, 10, 10}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ChosenPlan(c.medians), c.chosen) << testing::PrintToString(c.medians);
}

}  // namespace
