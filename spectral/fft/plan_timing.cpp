/*
 * Times a plan by running it repeatedly, gathers such times for several contenders into one median
 * each, and picks an index from those medians.
 */
#include "spectral/fft/plan_timing.h"

#include <algorithm>
#include <chrono>
#include <cstring>

double PlanPass(fftwf_plan p, float* s, const float* input, int32_t n, double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int runs = 0;
  double took = 0;
  do {
    std::memcpy(s, input, sizeof(float) * (static_cast<size_t>(n) + 2));
    fftwf_execute(p);
    ++runs;
    took = std::chrono::duration<double>(Clock::now() - start).count();
  } while (runs < 2 || took < seconds);
  return took / runs;
}

std::vector<double> MedianPasses(int contenders, int rounds, const std::function<double(int)>& pass) {
  std::vector<std::vector<double>> passes(static_cast<size_t>(std::max(contenders, 0)));
  for (int i = 0; i < contenders; ++i) pass(i);
  for (int round = 0; round < rounds; ++round)
    for (int j = 0; j < contenders; ++j) {
      // With three contenders the even rounds run 0, 1, 2 and the odd ones 2, 1, 0.
      const int i = round % 2 ? contenders - 1 - j : j;
      passes[i].push_back(pass(i));
    }
  std::vector<double> medians;
  for (std::vector<double>& p : passes) {
    // With no rounds there is nothing to take a median of, and 0 stands in.
    if (p.empty()) {
      medians.push_back(0);
      continue;
    }
    std::nth_element(p.begin(), p.begin() + p.size() / 2, p.end());
    medians.push_back(p[p.size() / 2]);
  }
  return medians;
}

int ChosenPlan(const std::vector<double>& medians) {
  if (medians.empty()) return 0;
  const size_t fastest = std::min_element(medians.begin(), medians.end()) - medians.begin();
  // Medians 1.00, 0.96 and 0.94 give index 2, as 0.94 is below 0.95; without the 0.94 the answer
  // is 0.
  return medians[fastest] < medians[0] * (1.0 - kPlanChoiceMargin) ? static_cast<int>(fastest) : 0;
}
