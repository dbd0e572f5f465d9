/*
 * Finds peaks and extremes of 16-bit buffers and widens stored samples to 16-bit output. The
 * extreme finders seed their results with the first value or pair and let the MinMax routines scan
 * the rest. The signed readers share one template, Expand, while unsigned file data is centred on
 * zero in its own loop; all of them take their shift from the sample's bit depth. No state is kept
 * between calls.
 */
#include "model/store/samplebuf.h"

#include <algorithm>
#include <cstring>

#include "model/base/pools.h"
#include "model/store/peaks.h"
#include "model/store/sample.h"

int16_t GetPeak16(const int16_t* buffer, int32_t count) {
  if (count <= 0) return 0;
  int16_t hi = buffer[0], lo = buffer[0];
  MinMax16(buffer + 1, count - 1, &lo, &hi);
  return static_cast<int16_t>(Magnitude16(lo, hi));
}

void GetMinMaxStereo16(const int16_t* buffer, int32_t count, int16_t* maxLeft, int16_t* minLeft,
                       int16_t* maxRight, int16_t* minRight) {
  // Without one full pair the four outputs keep what the caller put there. An odd last value is
  // ignored: 7 values are 3 pairs, one as seed and two scanned.
  if (count < 2) return;
  int16_t lo[2] = {buffer[0], buffer[1]}, hi[2] = {buffer[0], buffer[1]};
  MinMaxStereo16(buffer + 2, count / 2 - 1, lo, hi);
  *maxLeft = hi[0];
  *minLeft = lo[0];
  *maxRight = hi[1];
  *minRight = lo[1];
}

namespace {

int ShiftOf(const SampleInfo* sample) {
  const int bits = sample ? sample->si_Bits : 16;
  // 12 bits give a shift of 4; a null sample or a depth outside 1 to 16 gives 0.
  return (bits >= 1 && bits <= 16) ? 16 - bits : 0;
}

// The expansion shared by the 8- and 16-bit readers. The difference for
// interpolation is taken in 32 bits: a 16-bit difference of two full-scale
// samples would wrap.
template <typename T>
int32_t Expand(const T* source, int16_t* output, int32_t count, int shift,
               const PlayExpansion& e) {
  int32_t out = 0;
  if (count <= 0) return 0;
  if (e.repeat <= 1) {
    const int32_t step = std::max<int32_t>(1, e.step);
    if (step == 1 && shift == 0 && sizeof(T) == 2) {
      std::memcpy(output, source, static_cast<size_t>(count) * 2);
      return count;
    }
    // Step 3 over 10 values takes indices 0, 3, 6 and 9, so 4 are written.
    for (int32_t i = 0; i < count; i += step)
      output[out++] = static_cast<int16_t>(static_cast<int32_t>(source[i]) * (1 << shift));
    return out;
  }
  const int32_t c = e.repeat;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = source[i];
    // The last sample has no successor within count and is repeated flat. With repeat 4, the
    // samples 0 and 10 give d = 2, hence 0, 2, 4, 6, then 10 four times; output needs room for
    // count * repeat values.
    const int32_t d = (e.interpolate && i + 1 < count) ? (source[i + 1] - s) / c : 0;
    for (int32_t k = 0; k < c; ++k)
      output[out++] = static_cast<int16_t>((s + k * d) * (1 << shift));
  }
  return out;
}

}  // namespace

int32_t Unpack8To16(const SampleInfo* sample, const int8_t* source, int16_t* output, int32_t count,
                    const PlayExpansion& expansion) {
  return Expand(source, output, count, ShiftOf(sample), expansion);
}

int32_t Unpack16(const SampleInfo* sample, const int16_t* source, int16_t* output, int32_t count,
                 const PlayExpansion& expansion) {
  return Expand(source, output, count, ShiftOf(sample), expansion);
}

void Unsigned8To16(const SampleInfo* sample, const uint8_t* source, int16_t* output,
                   int32_t count) {
  const int shift = ShiftOf(sample);
  for (int32_t i = 0; i < count; ++i)
    output[i] = static_cast<int16_t>((static_cast<int32_t>(source[i]) - 128) * (1 << shift));
}

void ZeroShorts(void* buffer, int64_t byteCount) {
  if (buffer && byteCount > 0) std::memset(buffer, 0, static_cast<size_t>(byteCount));
}

