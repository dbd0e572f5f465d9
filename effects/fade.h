#pragma once
// Fade In/Out: the gain ramp from a start level to an end level over a span,
// straight or bent into a parabola by the curve, applied to one track (or
// one of its overview levels) page by page; the rules of dialog 115 and the
// points of its curve plot. Levels are percent (0..200), the curve -100..100.
// ui thread.
#include <array>
#include <cstdint>

struct SampleInfo;

// Gain 1.0 in the ramp's fixed point is about 2^27: one percent of level.
constexpr int32_t kFadeGainPerPercent = 1342177;

// The ramp as the curve plot leaves it for the fade loops.
struct FadeRamp {
  int32_t startGain = 0;  // start level x 1342177
  int32_t endGain = 0;    // end level x 1342177
  int16_t curve = 0;      // negated for a fade-out, so one curve gives mirrored shapes
};
// Levels beyond 0..200 and curves beyond -100..100 (typed, not yet refused)
// are held to those ranges.
FadeRamp MakeFadeRamp(int32_t startPercent, int32_t endPercent, int32_t curve);

// Values [start, end) of a 16-bit, 8-bit or 4-byte float sample faded along
// the ramp; the value k of n gets g(k) = s + d1 k + d2 k (k - 1) / 2 with the
// mean step h = (e - s) / n, d1 = h (c + 100) / 100 and d2 = (h - d1) 2 / n.
// 16 bits: in double precision, truncated and clamped to the sample's
// bounds. 8 bits: in integers (shifts of 16 and 11 bits). Float: unclipped.
// The progress text "Fading" shows index of tracks. 1 when every value was
// written; 0 when the pass was aborted or a page could not be had. An empty
// span does nothing and gives 1.
int FadeChannel16(SampleInfo* sample, int32_t start, int32_t end, const FadeRamp& ramp, int index, int tracks);
int FadeChannel8(SampleInfo* sample, int32_t start, int32_t end, const FadeRamp& ramp, int index, int tracks);
int FadeChannelFloat(SampleInfo* sample, int32_t start, int32_t end, const FadeRamp& ramp, int index,
                     int tracks);

// The gain of the 8-bit loop (2^27 is 1.0) over n values, with b the bit
// length of n and E = 2^b: the step A = (e - s) x E / n in 64 bits, bent by
// the curve, summed with b bits of fraction. (Dividing before multiplying,
// or dropping the fraction at each step, loses the whole step once n passes
// 2^27 values: no fade at all.)
class Fade8Gain {
 public:
  Fade8Gain(const FadeRamp& ramp, int64_t n);
  int64_t Gain() const { return sum_ >> bits_; }
  void Step() {
    sum_ += increment_;
    increment_ += delta_;
  }

 private:
  int bits_;
  int64_t sum_;
  int64_t increment_;
  int64_t delta_;
};

namespace effects {
// The loop for the sample's width; 1 for a width no loop takes.
int FadeChannel(SampleInfo* sample, int32_t start, int32_t end, const FadeRamp& ramp, int index, int tracks);
}  // namespace effects

// Dialog 115's working record: the levels and the curve with their ranges.
struct FadeDialogRecord {
  int32_t startPercent = 0;
  int32_t endPercent = 100;
  int32_t curve = 0;

  static bool LevelValid(int32_t v) { return v >= 0 && v <= 200; }
  static bool CurveValid(int32_t v) { return v >= -100 && v <= 100; }
  bool Valid() const { return LevelValid(startPercent) && LevelValid(endPercent) && CurveValid(curve); }
};

// The plot: rectangle (20, 225)-(420, 425) of the dialog's client area; the
// curve starts at (20, 425 - start) and steps 400 times, x = 20 + i, by the
// plot's own integer ramp (one percent of level is one pixel).
constexpr int kFadePlotLeft = 20, kFadePlotTop = 225, kFadePlotRight = 420, kFadePlotBottom = 425;
using FadePlotPoints = std::array<int32_t, 401>;  // y of x = 20 .. 420
// Any values, held to the ranges as by MakeFadeRamp.
FadePlotPoints FadePlot(int32_t startPercent, int32_t endPercent, int32_t curve);
