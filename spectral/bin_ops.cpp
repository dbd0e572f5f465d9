/*
 * Reworks the gain curve of a frame by closing lone open bins, averaging over neighbouring bins,
 * or easing gains from their previous values. The functions do not call each other. Those working
 * across bins decide from the input and write a separate output, so a bin already changed does not
 * sway the next. Only the smoothing over time carries values between calls, in the caller's held
 * array.
 */
#include "spectral/bin_ops.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// The floor compared as an integer, so that every negative gain (and -0)
// counts as closed too.
bool Closed(float g) {
  return std::bit_cast<int32_t>(g) <= std::bit_cast<int32_t>(kClosedBinGain);
}
// A gain between the two limits is neither open nor closed: it is not removed itself and keeps its
// neighbour from counting as isolated.
bool Open(float g) { return g > 2 * kClosedBinGain; }

// The bins strictly between two written means follow the line through them.
void FillLine(float* out, int32_t fromPos, float fromValue, int32_t toPos, float toValue) {
  // Nothing is written when toPos is not above fromPos, as with the first group of SmoothBins.
  const float slope = (toValue - fromValue) / static_cast<float>(toPos - fromPos);
  for (int32_t k = fromPos + 1; k < toPos; k++)
    out[k] = fromValue + slope * static_cast<float>(k - fromPos);
}

float Coefficient(float c) {
  if (!(c >= 0.0f)) return 0.0f;  // also NaN
  return std::min(c, 100.0f);
}

}  // namespace

void SuppressIsolatedBins(const float* in, float* out, const float* levels, int32_t n,
                          int32_t thresholdDb) {
  const int32_t half = n / 2;
  const int32_t low = 2 * (n / 128);
  // Bin 0 has no lower neighbour to be closed.
  for (int32_t j = std::max(low, 1); j <= half - 3; j++) {
    // With a threshold of -60 a pair closes below 25 dB and a single bin below 30 dB; a level of 0
    // gives minus infinity and closes.
    if (!Closed(in[j - 1]) || !Open(in[j])) continue;
    if (Open(in[j + 1]) && Closed(in[j + 2])) {
      if (20.0 * std::log10(levels[j] + 0.5 * levels[j + 1]) < thresholdDb + 85)
        out[j] = out[j + 1] = kClosedBinGain;
    } else if (Closed(in[j + 1])) {
      if (20.0 * std::log10(static_cast<double>(levels[j])) < thresholdDb + 90)
        out[j] = kClosedBinGain;
    }
  }
  for (int32_t j = 0; j < std::min(low, half + 1); j++) out[j] = in[j];
  // The pair case at half - 3 may have closed bin half - 2, so this copy must follow the loop.
  for (int32_t j = std::max(half - 2, 0); j < half; j++) out[j] = in[j];
}

int32_t SmoothBinsWide(const float* in, float* out, int32_t n, int32_t width) {
  if (width < 1) return n / 128;
  const int32_t group = 2 * width, back = width / 2 + 1;
  // The first group holds group + 1 bins; each later one shares its first
  // bin with the end of the one before.
  int32_t target = group + 1, count = 0, prevPos = 10;
  float sum = 0.0f, prevMean = 0.0f;
  for (int32_t i = 0; i <= n / 2; i++) {
    sum += in[i];
    if (++count < target) continue;
    const float mean = sum / static_cast<float>(group);
    const int32_t pos = i - back;
    FillLine(out, prevPos, prevMean, pos, mean);
    out[pos] = mean;
    prevPos = pos;
    prevMean = mean;
    sum = in[i];
    count = 1;
    target = group;
  }
  for (int32_t i = 0; i <= n / 128; i++) out[i] = in[i];
  return n / 128;
}

// Width 4 ends its groups at bins 4, 8 and 12 and places their means at 1, 5 and 9.
int32_t SmoothBins(const float* in, float* out, int32_t n, int32_t width) {
  if (width < 1) return n / 64;
  const int32_t back = width / 2 + 1;
  int32_t target = width + 1, count = 0, prevPos = width - 1;
  float sum = 0.0f, prevMean = 0.0f;
  for (int32_t i = 0; i <= n / 2; i++) {
    sum += in[i];
    if (++count < target) continue;
    const float mean = sum / static_cast<float>(width);
    const int32_t pos = i - back;
    FillLine(out, prevPos, prevMean, pos, mean);
    out[pos] = mean;
    prevPos = pos;
    prevMean = mean;
    sum = 0.0f;
    count = 0;
    target = width;
  }
  for (int32_t i = 0; i <= n / 64; i++) out[i] = in[i];
  return n / 64;
}

void SmoothBinsOverTime(const float* gains, float* out, float* held, int32_t n, float fall,
                        float rise) {
  // Even a rise of 100 keeps only 100/102 of the held gain, so a bin can still open, while a fall
  // of 100 holds it fully. Rise 51, held 0.2 and a new gain of 1.0 give 0.6.
  const float e = Coefficient(rise) * 0.009803922f;
  const float f = Coefficient(fall) * 0.01f;
  for (int32_t k = 0; k < n / 2; k++) {
    const float c = gains[k], p = held[k];
    const float keep = c >= p ? e : f;
    const float g = (1.0f - keep) * c + keep * p;
    out[k] = g;
    held[k] = g;
  }
}
