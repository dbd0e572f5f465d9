/*
 * Computes where time ticks, level lines and volume marks fall in a view section and the texts for
 * the latter two, without drawing anything. ComputeGridTicks takes its step from the project's
 * unit, its tempo or the user's snap grid, depending on the snap state. Unit steps pass through
 * GridStepForUnit and NiceStep, while level lines use NiceStep directly.
 */
#include "view/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/project/projekt.h"
#include "model/store/viewrecords.h"

namespace {
// The snap modes that lay a user grid over the time line.
bool UserGrid(const ProjektInfo* p) { return p->pi_SnapOn && p->pi_SnapMode >= 2 && p->pi_SnapMode <= 4; }
// Snap switched on with a mode outside 1 to 4 meets neither test, so ComputeGridTicks then returns
// no ticks.
bool TicksByUnit(const ProjektInfo* p) { return !p->pi_SnapOn || p->pi_SnapMode == 1; }
}  // namespace

int64_t NiceStep(int64_t n) {
  if (n < 1) return 1;
  int64_t power = 1;
  while (n / power >= 10) power *= 10;
  const int64_t lead = n / power;
  return (lead >= 5 ? 5 : lead >= 2 ? 2 : 1) * power;
}

int64_t GridStepForUnit(const ProjektInfo* p, int64_t span) {
  const int64_t rate = p->pi_Rate;
  int64_t step = span;
  // Products in 64 bits: span × 1000 passes 32 bits past 2.1 M samples.
  if (rate > 0) {
    switch (p->pi_Unit) {
      case UNIT_SAMPLES: step = NiceStep(span); break;
      // Rounds in ms, then converts back: at 44100 Hz a span of 30000 samples is 680 ms, becomes
      // 500 ms and gives 22050 samples.
      case UNIT_MS: step = rate * NiceStep(span * 1000 / rate) / 1000; break;
      case UNIT_SMPTE: case 4: case 5: {
        const int64_t fps = SmpteFrameRate > 0 ? SmpteFrameRate : 25;
        step = static_cast<int64_t>(static_cast<double>(rate) *
                                    (static_cast<double>(NiceStep(span * fps / rate)) / static_cast<double>(fps)));
        break;
      }
      case UNIT_CDMSF: step = rate * NiceStep(span * 75 / rate) / 75; break;
      default: break;
    }
  } else {
    step = NiceStep(span);
  }
  // A step truncated to nothing would never leave the first tick.
  return std::max<int64_t>(step, 1);
}

GridTicks ComputeGridTicks(const ProjektInfo* p, const ViewSection* s) {
  GridTicks g;
  const int64_t first = s->vs_StartSample, end = s->vs_EndSample, w = std::max(s->vs_Width, 1);
  if (end <= first) return g;
  auto accumulate = [&](double step, int64_t offset) {
    // At least three pixels per step.
    while (static_cast<double>(end - first) / step > static_cast<double>(w / 3)) step *= 2;
    g.step = step;
    // Rounds first toward zero to a multiple of step and adds the offset; a result left of the
    // window moves on by one step.
    double t = std::trunc(std::trunc(static_cast<double>(first) / step) * step) + static_cast<double>(offset);
    if (t < static_cast<double>(first)) t += step;
    for (; static_cast<int64_t>(t) < end; t += step) g.positions.push_back(static_cast<int64_t>(t));
  };
  if (TicksByUnit(p)) {
    // The samples in 150 pixels, before rounding down: 441000 samples over 1000 pixels give 66150,
    // which in ms at 44100 Hz becomes 1000 ms, or 100 pixels.
    const int64_t span = std::max<int64_t>((end - first) * 150 / w, 1);
    const bool bars = p->pi_Unit == UNIT_BARS;
    // Without a tempo or rate a beat has no length: the grid falls back to samples.
    if (bars && p->pi_Rate > 0 && p->pi_Tempo > 0 && std::isfinite(p->pi_Tempo)) {
      accumulate(static_cast<double>(p->pi_Rate) * 60.0 / p->pi_Tempo, 0);
    } else {
      const int64_t step = bars ? NiceStep(span) : GridStepForUnit(p, span);
      g.step = static_cast<double>(step);
      // Starts strictly after first, so a window from 0 has no tick at 0.
      for (int64_t t = (first / step + 1) * step; t < end; t += step) g.positions.push_back(t);
    }
  } else if (UserGrid(p) && std::isfinite(p->pi_SamplesPerBeat) && p->pi_SamplesPerBeat > 0) {
    accumulate(p->pi_SamplesPerBeat, p->pi_GridOffset);
  }
  return g;
}

std::vector<int64_t> LevelLineValues(const ViewSection* s) {
  std::vector<int64_t> v;
  const int64_t max = static_cast<int64_t>(s->vs_MaxValue), min = static_cast<int64_t>(s->vs_MinValue);
  const int64_t range = max - min, h = s->vs_Height;
  if (range <= 0 || h <= 0) return v;
  // A range of 65535 over 300 pixels gives 13107, so the lines lie 10000 apart. A line can fall on
  // min but not on max.
  const int64_t step = NiceStep(std::max<int64_t>(range * 60 / h, 1));
  if (max > 0)
    for (int64_t x = 0; x < max; x += step) v.push_back(x);
  for (int64_t x = -step; x >= min; x -= step) v.push_back(x);
  return v;
}

std::string LevelLineText(int64_t value, int bits) {
  if (value == 0) return "0";
  // Full scale is half the range of the bit depth: with 16 bits it is 32768, so 16384 and -16384
  // both read -6.0 dB.
  const double full = std::ldexp(1.0, std::clamp(bits, 2, 32) - 1);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-3.1f dB", 20.0 * std::log10(std::fabs(static_cast<double>(value)) / full));
  return buf;
}

std::vector<double> VolumeMarkValues(const ViewSection* s) {
  std::vector<double> v;
  const double max = s->vs_MaxValue, min = s->vs_MinValue;
  if (max <= min) return v;
  if (s->vs_Height > 30) {
    v.push_back(max);
    v.push_back(min + (max - min) * 0.5);
  }
  if (s->vs_Height > 60) {
    v.push_back(min + (max - min) * 0.25);
    v.push_back(min + (max - min) * 0.75);
  }
  return v;
}

std::string VolumeMarkText(double value) {
  // A value of 32768 is unity gain; 0 halves it and reads -6.
  const double a = 20.0 * std::log10(65536.0 / (value + 32768.0));
  char buf[32];
  if (a > 0) std::snprintf(buf, sizeof buf, "%-3.0f", -a);
  else std::snprintf(buf, sizeof buf, "+%3.0f", 0.0 - a);  // a gain; never "-0"
  return buf;
}
