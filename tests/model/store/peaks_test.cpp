/*
 * Checks the kernels that find minimum, maximum and peak against plain loops kept here as the
 * reference. Both tests fill arrays from fixed seeds, run a kernel and its plain loop over the
 * same span and compare the results. The first varies length, start offset and starting extremes;
 * the second covers whole overviews in groups of 128 values, the 16-bit group kernels by
 * themselves and the peaks of a buffer.
 */
#include "model/store/peaks.h"
#include "platform/sys/sys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "model/store/overview.h"
#include "model/store/samplebuf.h"

namespace {

// The plain loops the kernels replace, kept as they were.
template <typename T>
void PlainMinMax(const T* v, int64_t n, T* lo, T* hi) {
  // The extremes carry on from the caller's values, so n of 0 leaves them as they were. With
  // floats the argument order matters: the running extreme comes first, so a NaN in v compares
  // false and is passed over, and between 0.0 and -0.0 the earlier one stays.
  for (int64_t i = 0; i < n; ++i) {
    *hi = std::max(*hi, v[i]);
    *lo = std::min(*lo, v[i]);
  }
}

// Takes the larger of the highest value and the negated lowest. Both start at zero, so an empty
// group gives 0 and a peak is not negative.
float PlainPeak(const uint8_t* data, int32_t n, int bps, int32_t maxBelow) {
  switch (bps) {
    case 1: {
      int32_t h = 0, l = 0;
      for (int32_t i = 0; i < n; ++i) {
        h = std::max<int32_t>(h, static_cast<int8_t>(data[i]));
        l = std::min<int32_t>(l, static_cast<int8_t>(data[i]));
      }
      // maxBelow caps the negative side: a lowest value of -128 counts as 127 under a cap of 127
      // and as 128 under a cap of 128.
      return static_cast<float>(std::max(h, std::min(-l, maxBelow)));
    }
    case 2: {
      int16_t h = 0, l = 0;
      for (int32_t i = 0; i < n; ++i) {
        int16_t x;
        std::memcpy(&x, data + 2 * i, 2);
        h = std::max(h, x);
        l = std::min(l, x);
      }
      // -32768 has no positive 16-bit counterpart, so the lowest is raised to -32767 first and
      // both ends of the range peak at 32767.
      return static_cast<float>(std::max<int32_t>(h, -std::max<int32_t>(l, -32767)));
    }
    default: {
      float h = 0, l = 0;
      for (int32_t i = 0; i < n; ++i) {
        float x;
        std::memcpy(&x, data + 4 * i, 4);
        h = std::max(h, x);
        l = std::min(l, x);
      }
      return std::max(h, -l);
    }
  }
}

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN with the same bits.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Random values with the extremes of the type mixed in often.
std::vector<int16_t> Values16(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> v(n);
  for (auto& x : v) {
    const uint32_t r = rng();
    x = r % 17 == 0 ? -32768 : r % 19 == 0 ? 32767 : static_cast<int16_t>(rng() >> (r % 12));
  }
  return v;
}

std::vector<float> ValuesF(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<float> v(n);
  for (auto& x : v) {
    const uint32_t r = rng() % 23;
    x = r == 0   ? std::numeric_limits<float>::quiet_NaN()
        : r == 1 ? -0.0f
        : r == 2 ? 0.0f
        : r == 3 ? -std::numeric_limits<float>::infinity()
                 : static_cast<float>(static_cast<int32_t>(rng())) / 65536.0f;
  }
  return v;
}

// Every length up to a few vectors past a group, from every alignment, each
// continuing given extremes: the kernels give what the plain loops give.
TEST(PeaksTest, KernelsMatchThePlainLoopsOnAnyLengthAndAlignment) {
  const std::vector<int16_t> v16 = Values16(1200, 1);
  std::vector<int8_t> v8(600);
  for (size_t i = 0; i < v8.size(); ++i) v8[i] = static_cast<int8_t>(v16[i] >> (i % 9));
  const std::vector<float> vf = ValuesF(600, 2);
  // The pairs {5, 5} and {-3, -3} would expose a kernel that starts from zero; the full-range pair
  // must come out unchanged.
  const int16_t starts16[][2] = {{0, 0}, {-32768, 32767}, {5, 5}, {-3, -3}};
  for (int offset = 0; offset < 4; ++offset) {
    for (int64_t n = 0; n <= 300; n += (n < 40 ? 1 : 7)) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " n " << n);
      for (const auto& s : starts16) {
        int16_t lo = s[0], hi = s[1], plo = s[0], phi = s[1];
        MinMax16(v16.data() + offset, n, &lo, &hi);
        PlainMinMax(v16.data() + offset, n, &plo, &phi);
        ASSERT_EQ(lo, plo);
        ASSERT_EQ(hi, phi);

        auto lo8 = static_cast<int8_t>(s[0] >> 8), hi8 = static_cast<int8_t>(s[1] >> 8);
        int8_t plo8 = lo8, phi8 = hi8;
        MinMax8(v8.data() + offset, n, &lo8, &hi8);
        PlainMinMax(v8.data() + offset, n, &plo8, &phi8);
        ASSERT_EQ(lo8, plo8);
        ASSERT_EQ(hi8, phi8);

        // n counts frames here, so 2 * n values are read. The right channel starts with the pair
        // swapped: for {-32768, 32767} its low starts at 32767 and its high at -32768, so the
        // first frame has to set both.
        int16_t slo[2] = {s[0], s[1]}, shi[2] = {s[1], s[0]};
        int16_t pl = s[0], ph = s[1], pr = s[1], prh = s[0];
        MinMaxStereo16(v16.data() + offset, n, slo, shi);
        for (int64_t f = 0; f < n; ++f) {
          pl = std::min(pl, v16[offset + 2 * f]);
          ph = std::max(ph, v16[offset + 2 * f]);
          pr = std::min(pr, v16[offset + 2 * f + 1]);
          prh = std::max(prh, v16[offset + 2 * f + 1]);
        }
        ASSERT_EQ(std::vector<int>({slo[0], shi[0], slo[1], shi[1]}), std::vector<int>({pl, ph, pr, prh}));
      }
      // From 1e9 the low starts above the values and the high, at -1e9, below the finite ones, so
      // the first ordinary value replaces both.
      for (float start : {0.0f, -0.0f, 1e9f}) {
        float lo = start, hi = -start, plo = start, phi = -start;
        MinMaxF(vf.data() + offset, n, &lo, &hi);
        PlainMinMax(vf.data() + offset, n, &plo, &phi);
        ASSERT_TRUE(SameBits(lo, plo)) << lo << " " << plo;
        ASSERT_TRUE(SameBits(hi, phi)) << hi << " " << phi;
      }
    }
  }
}

// The overview values of each width, over a length that ends inside a group
// and crosses the group kernel's runs, from a misaligned start; the 16-bit
// group kernel alone, and the buffer peaks built on the kernels.
TEST(PeaksTest, OverviewPeaksMatchThePlainGroupLoop) {
  // Makes 301 groups: 300 full ones and a last one of 77 values.
  const int32_t count = 128 * 300 + 77;
  const std::vector<int16_t> v16 = Values16(static_cast<size_t>(count) * 2 + 8, 3);
  const std::vector<float> vf = ValuesF(static_cast<size_t>(count) + 4, 4);
  struct Row {
    int bps;
    const uint8_t* data;
    int32_t maxBelow;
  } rows[] = {{1, reinterpret_cast<const uint8_t*>(v16.data()) + 1, 127},
              {1, reinterpret_cast<const uint8_t*>(v16.data()), 128},
              {2, reinterpret_cast<const uint8_t*>(v16.data() + 1), 0},
              {4, reinterpret_cast<const uint8_t*>(vf.data() + 1), 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bps);
    std::vector<float> out((count + 127) / 128);
    ASSERT_EQ(PeaksOf(r.data, count, r.bps, r.maxBelow, out.data()), static_cast<int32_t>(out.size()));
    for (size_t g = 0; g < out.size(); ++g) {
      const int32_t n = std::min<int32_t>(128, count - static_cast<int32_t>(g) * 128);
      ASSERT_TRUE(SameBits(out[g], PlainPeak(r.data + g * 128 * r.bps, n, r.bps, r.maxBelow))) << "group " << g;
    }
  }
  // The kernel as dispatched and each variant this processor runs.
  std::vector<void (*)(const int16_t*, int64_t, int32_t*)> kernels = {GroupPeaks16, GroupPeaks16Baseline};
  if (HasWideVectors()) kernels.push_back(GroupPeaks16Avx2);
  for (size_t k = 0; k < kernels.size(); ++k)
    for (int32_t n : {0, 1, 127, 128, 129, 128 * 5 + 3}) {
      SCOPED_TRACE(testing::Message() << "kernel " << k << ", " << n << " values");
      // One slot more than the groups need, filled with -1, which no peak can be since peaks start
      // from zero.
      std::vector<int32_t> peaks((n + 127) / 128 + 1, -1);
      kernels[k](v16.data() + 3, n, peaks.data());
      for (int32_t g = 0; g * 128 < n; ++g)
        EXPECT_EQ(peaks[g], PlainPeak(reinterpret_cast<const uint8_t*>(v16.data() + 3 + g * 128),
                                       std::min(128, n - g * 128), 2, 0));
      EXPECT_EQ(peaks[(n + 127) / 128], -1);  // nothing written past the groups
    }
  // The meter extremes of a buffer of any length.
  for (int32_t n : {2, 3, 17, 301}) {
    int16_t maxL, minL, maxR, minR;
    GetMinMaxStereo16(v16.data(), n, &maxL, &minL, &maxR, &minR);
    // Starts from the first frame, not from zero, so a buffer wholly on one side of zero keeps its
    // true extremes. An unpaired last value is left out: 17 values give eight frames.
    int16_t pl = v16[0], ph = v16[0], pr = v16[1], prh = v16[1];
    for (int32_t i = 2; i + 1 < n; i += 2) {
      pl = std::min(pl, v16[i]), ph = std::max(ph, v16[i]);
      pr = std::min(pr, v16[i + 1]), prh = std::max(prh, v16[i + 1]);
    }
    EXPECT_EQ(std::vector<int>({minL, maxL, minR, maxR}), std::vector<int>({pl, ph, pr, prh}));
    // Here an odd last value does count, and a lowest of -32768 gives 32768, capped to 32767.
    int32_t hi = v16[0], lo = v16[0];
    for (int32_t i = 1; i < n; ++i) hi = std::max<int32_t>(hi, v16[i]), lo = std::min<int32_t>(lo, v16[i]);
    EXPECT_EQ(GetPeak16(v16.data(), n), std::min(std::max(hi, -lo), 32767));
  }
}

}  // namespace
