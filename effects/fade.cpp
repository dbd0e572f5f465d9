/*
 * Fades a span of sample values by a gain that moves along a parabola. MakeFadeRamp turns
 * percentages into a fixed-point ramp, effects::FadeChannel picks the loop by the sample's width,
 * and the loop adds a step to the gain and a constant change to the step after each value. That
 * running gain carries over from one page to the next, so the values have to be visited in order.
 */
#include "effects/fade.h"

#include <algorithm>
#include <bit>

#include "effects/sample_runs.h"

namespace {

using effects::Walk;

constexpr double kUnit = 1.0 / 134217728.0;  // 2^-27

bool Empty(const SampleInfo* s, int32_t start, int32_t end) { return !s || end <= start || start >= s->si_Length; }

// The double-precision ramp over values of one sample.
template <typename T>
int FadeDouble(SampleInfo* s, int32_t start, int32_t end, const FadeRamp& r, bool clamp) {
  // An empty span counts as done; leaving here also keeps n above 0 for the divisions below.
  if (Empty(s, start, end)) return 1;
  const int64_t n = int64_t{end} - start;
  const double h = static_cast<double>(int64_t{r.endGain} - r.startGain) / static_cast<double>(n) * kUnit;
  // Curve 0 gives d1 = h and d2 = 0, a straight line; curve 100 starts with twice the mean step
  // and loses it evenly. From 0 to 100 % over 4 values the straight gains are about 0, 0.25, 0.5
  // and 0.75: the end level would fall on the value after the last.
  double d1 = h * (r.curve + 100) * 0.01;
  const double d2 = (h - d1) * 2.0 / static_cast<double>(n);
  double gain = r.startGain * kUnit;
  const double lo = s->si_Min, hi = s->si_Max;
  const Walk w = effects::WalkOne<T>(s, start, end - start, effects::kReadWrite, 61324, [&](T* v, int32_t m, int32_t) {
    for (int32_t i = 0; i < m; ++i) {
      if (clamp) {
        v[i] = static_cast<T>(std::clamp(static_cast<double>(v[i]) * gain, lo, hi));
      } else {
        v[i] = static_cast<T>(v[i] * gain);
      }
      // The gain moves by the present step before the step changes; the other order would bend the
      // ramp one value early.
      gain += d1;
      d1 += d2;
    }
  });
  return w == Walk::Done ? 1 : 0;
}

// What the dialog's edits hand over while the user types may be any number:
// held to the ranges the record takes, a level's gain stays within 32 bits.
int32_t HeldLevel(int32_t percent) { return std::clamp(percent, 0, 200); }
int32_t HeldCurve(int32_t curve) { return std::clamp(curve, -100, 100); }

}  // namespace

FadeRamp MakeFadeRamp(int32_t startPercent, int32_t endPercent, int32_t curve) {
  startPercent = HeldLevel(startPercent);
  endPercent = HeldLevel(endPercent);
  curve = HeldCurve(curve);
  FadeRamp r;
  r.startGain = startPercent * kFadeGainPerPercent;
  r.endGain = endPercent * kFadeGainPerPercent;
  r.curve = static_cast<int16_t>(endPercent < startPercent ? -curve : curve);
  return r;
}

int FadeChannel16(SampleInfo* s, int32_t start, int32_t end, const FadeRamp& r, int, int) {
  return FadeDouble<int16_t>(s, start, end, r, true);
}

int FadeChannelFloat(SampleInfo* s, int32_t start, int32_t end, const FadeRamp& r, int, int) {
  return FadeDouble<float>(s, start, end, r, false);
}

Fade8Gain::Fade8Gain(const FadeRamp& r, int64_t n) {
  // For n = 1000 this is 10 bits, a scale of 1024. From 0 to 100 % at curve 0 the step is
  // 137438924, and 1000 of them shifted down by 10 bits give 134217699, one below the end gain.
  bits_ = std::bit_width(static_cast<uint64_t>(std::max<int64_t>(n, 1)));
  const int64_t a = (int64_t{r.endGain} - r.startGain) * (int64_t{1} << bits_) / std::max<int64_t>(n, 1);
  increment_ = static_cast<int64_t>(static_cast<double>(a) * (r.curve + 100) * 0.01);
  delta_ = (a - increment_) * 2 / std::max<int64_t>(n, 1);
  sum_ = int64_t{r.startGain} << bits_;
}

int FadeChannel8(SampleInfo* s, int32_t start, int32_t end, const FadeRamp& r, int, int) {
  if (Empty(s, start, end)) return 1;
  Fade8Gain gain(r, int64_t{end} - start);
  const int32_t lo = s->si_Min, hi = s->si_Max;
  const Walk w = effects::WalkOne<int8_t>(s, start, end - start, effects::kReadWrite, 61324,
                                          [&](int8_t* v, int32_t m, int32_t) {
                                            for (int32_t i = 0; i < m; ++i) {
                                              // The two shifts together remove the 27 bits of the
                                              // gain's scale. At 200 % the gain is 4095 after the
                                              // first, so 100 becomes 409500 >> 11 = 199, which is
                                              // why the clamp comes before the cast to 8 bits.
                                              const int64_t y = ((gain.Gain() >> 16) * v[i]) >> 11;
                                              v[i] = static_cast<int8_t>(std::clamp<int64_t>(y, lo, hi));
                                              gain.Step();
                                            }
                                          });
  return w == Walk::Done ? 1 : 0;
}

namespace effects {
int FadeChannel(SampleInfo* s, int32_t start, int32_t end, const FadeRamp& r, int index, int tracks) {
  if (!s) return 1;
  switch (s->si_BytesPerSample) {
    case 1: return FadeChannel8(s, start, end, r, index, tracks);
    case 2: return FadeChannel16(s, start, end, r, index, tracks);
    case 4: return FadeChannelFloat(s, start, end, r, index, tracks);
    default: return 1;
  }
}
}  // namespace effects

FadePlotPoints FadePlot(int32_t startPercent, int32_t endPercent, int32_t curve) {
  const FadeRamp r = MakeFadeRamp(startPercent, endPercent, curve);
  // Steps are whole numbers: from 0 to 100 % at curve 0 each is 335544, the last gain is 134217600
  // and its whole percent 99, so the plot runs from y 425 to 326.
  const int64_t g = (int64_t{r.endGain} - r.startGain) / 400;
  int64_t increment = (r.curve + 100) * g / 100;
  const int64_t delta = (g - increment) * 2 / 400;
  int64_t gain = r.startGain;
  FadePlotPoints y{};
  y[0] = kFadePlotBottom - static_cast<int32_t>(gain / kFadeGainPerPercent);
  for (int i = 1; i <= 400; ++i) {
    gain += increment;
    increment += delta;
    y[i] = kFadePlotBottom - static_cast<int32_t>(gain / kFadeGainPerPercent);
  }
  return y;
}
