#pragma once
// FFTW plans of one length timed side by side, to choose among them: a pass
// of each in turn over several rounds, so that a slow spell of the machine
// falls on all of them, each judged by its median pass (some plans are fast
// now and then and slow as a rule, by where their parts fall in the caches).
#include <fftw3.h>

#include <cstdint>
#include <functional>
#include <vector>

// One pass of an in-place plan of length n: the transform run at least twice
// and for at least `seconds`, each time on a fresh copy of `input` (n + 2
// floats) into s, as a caller's frame comes to it; seconds per transform.
double PlanPass(fftwf_plan p, float* s, const float* input, int32_t n, double seconds);

// The median pass of each of `contenders` over `rounds` rounds, each once a
// round, the order turned every other round; pass(i) times contender i once.
// A first pass of each, not counted, brings its tables into the caches.
std::vector<double> MedianPasses(int contenders, int rounds, const std::function<double(int)>& pass);

// Which of the plans timed to keep, by their median passes, the first being
// the wisdom's own: the fastest of several measurings, so another must beat
// it here by more than kPlanChoiceMargin of its time to be taken (the
// fastest such, else 0). A few tens of milliseconds of timing on a busy
// machine rank plans within a few percent of each other at random, and the
// plans kept behind the wisdom's are not bound to be close to it.
constexpr double kPlanChoiceMargin = 0.05;
int ChosenPlan(const std::vector<double>& medians);
