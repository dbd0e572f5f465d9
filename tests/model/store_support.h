#pragma once
// Helpers of the sample store tests: a temporary folder per test, samples made
// in one call, whole-sample reads and a reference peak model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/project/projekt.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/store/vpointer.h"
#include "tests/support/core_fixture.h"
#include "tests/support/test_folder.h"

namespace store_test {

class StoreTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir = TestFolderPath("tess_store_");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Newest first: a later sample may play from an earlier one.
    for (auto it = made.rbegin(); it != made.rend(); ++it) DeleteOneSample(nullptr, *it);
    made.clear();
    CoreTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // A sample that TearDown deletes (with its overview levels).
  SampleInfo* Make(int32_t frames, int bits, uint32_t flags, const std::string& name = "") {
    SampleInfo* s = CreateSampleOf(frames, bits, flags, name.empty() ? "" : Path(name), 1);
    if (s) made.push_back(s);
    return s;
  }
  void Forget(SampleInfo* s) { made.erase(std::remove(made.begin(), made.end(), s), made.end()); }

  std::filesystem::path dir;
  std::vector<SampleInfo*> made;
};

// Every value of a sample in memory form, read through a sample pointer.
inline std::vector<uint8_t> ReadAll(SampleInfo* s) {
  std::vector<uint8_t> out(static_cast<size_t>(s->si_Length) * s->si_BytesPerSample);
  if (s->si_Length == 0) return out;
  VPointer* vp = CreateSamplePointer(s, 0, VP_READ, "TEST", __LINE__, 0);
  if (!vp) return {};
  ReadSamples(vp, out.data(), s->si_Length);
  FreeSamplePointer(vp, "TEST", __LINE__);
  return out;
}

inline void WriteAll(SampleInfo* s, const std::vector<uint8_t>& data, int32_t at = 0) {
  const int32_t n = static_cast<int32_t>(data.size() / s->si_BytesPerSample);
  VPointer* vp = CreateSamplePointer(s, at, VP_WRITE, "TEST", __LINE__, 0);
  ASSERT_NE(vp, nullptr);
  WriteSamples(vp, data.data(), n);
  FreeSamplePointer(vp, "TEST", __LINE__);
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The overview level of values in memory form, computed plainly: one peak
// magnitude per 128 values, the last group possibly shorter.
inline std::vector<uint8_t> ModelLevel(const std::vector<uint8_t>& values, int bps, int maxBelow) {
  const size_t n = values.size() / bps;
  std::vector<uint8_t> out;
  for (size_t g = 0; g < n; g += 128) {
    const size_t e = std::min(n, g + 128);
    if (bps == 1) {
      int peak = 0;
      for (size_t i = g; i < e; ++i) {
        const int v = static_cast<int8_t>(values[i]);
        peak = std::max(peak, v < 0 ? std::min(-v, maxBelow) : v);
      }
      out.push_back(static_cast<uint8_t>(peak));
    } else if (bps == 2) {
      int peak = 0;
      for (size_t i = g; i < e; ++i) {
        int16_t v;
        std::memcpy(&v, &values[i * 2], 2);
        peak = std::max(peak, v == -32768 ? 32767 : std::abs(static_cast<int>(v)));
      }
      const auto p16 = static_cast<int16_t>(peak);
      out.insert(out.end(), reinterpret_cast<const uint8_t*>(&p16),
                 reinterpret_cast<const uint8_t*>(&p16) + 2);
    } else {
      float peak = 0.0f;
      for (size_t i = g; i < e; ++i) {
        float v;
        std::memcpy(&v, &values[i * 4], 4);
        peak = std::max(peak, std::abs(v));
      }
      out.insert(out.end(), reinterpret_cast<const uint8_t*>(&peak),
                 reinterpret_cast<const uint8_t*>(&peak) + 4);
    }
  }
  return out;
}

}  // namespace store_test

// Other areas' tests use these helpers unqualified.
using namespace store_test;
