#include "spectral/fft/twiddle.h"

#include <bit>
#include <cmath>

namespace {

// The spans of the radix-4 passes, shortest first: with an odd number of
// stages a radix-2 pass comes first and the spans run 8, 32, ..; with an
// even one 4, 16, ..; the last is n either way.
int PassSpans(int32_t n, int32_t* spans) {
  const int stages = std::countr_zero(static_cast<uint32_t>(n));
  int32_t span = stages % 2 ? 2 : 1;
  int passes = 0;
  for (int p = 0; p < stages / 2; p++) spans[passes++] = span *= 4;
  return passes;
}

uint32_t BitReverse(uint32_t j, int bits) {
  uint32_t r = 0;
  for (int b = 0; b < bits; b++, j >>= 1) r = (r << 1) | (j & 1);
  return r;
}

// Group j of a pass of span NN has the angle 2 pi r / NN with r the bit
// reversal of j over log2(NN / 8) bits; group 0 (angle 0) needs no pair.
int FillPass(int32_t span, bool inverse, int index, float* sine, float* cosine) {
  if (span < 16) return index;
  const int bits = std::countr_zero(static_cast<uint32_t>(span / 8));
  const long double pi = 4.0 * std::atan(1.0);
  const long double nn = static_cast<float>(span);
  for (int32_t j = 1; j < span / 8; j++) {
    const long double theta = (2.0L * BitReverse(j, bits) / nn) * pi;
    const float s = static_cast<float>(std::sin(theta));
    index++;
    sine[index] = inverse ? -s : s;
    cosine[index] = static_cast<float>(std::cos(theta));
  }
  return index;
}

}  // namespace

int32_t TwiddleCount(int32_t n) {
  int32_t spans[16];
  const int passes = PassSpans(n, spans);
  int32_t count = 0;
  for (int p = 0; p < passes; p++)
    if (spans[p] >= 8) count += spans[p] / 8 - 1;
  return count;
}

void FillTwiddleTables(int32_t n, float* sine, float* cosine, bool inverse) {
  int32_t spans[16];
  const int passes = PassSpans(n, spans);
  int index = 0;
  for (int p = 0; p < passes; p++)
    index = FillPass(spans[inverse ? passes - 1 - p : p], inverse, index, sine, cosine);
}
