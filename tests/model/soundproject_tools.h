#pragma once
// Projects for the sound-file tests: made, filled with a known signal and
// read back value by value.
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "tests/model/projekt_fixture.h"
#include "tests/model/soundfile_tools.h"

namespace soundfile_test {

// The values of a whole track (sample pointers give 8-bit samples signed
// whatever the storage).
inline std::vector<int32_t> TrackValues(SampleInfo* track) {
  std::vector<uint8_t> bytes(static_cast<size_t>(track->si_Length) * track->si_BytesPerSample);
  if (!bytes.empty()) {
    VPointer* vp = CreateVPointer(track, 0, VP_READ, track->si_BytesPerSample, "TEST", __LINE__, 0);
    ReadSamples(vp, bytes.data(), track->si_Length);
    FreeVPointer(vp, "TEST", __LINE__);
  }
  return DecodeSamples(bytes.data(), static_cast<int64_t>(bytes.size()), track->si_BytesPerSample,
                       false, false);
}

// Writes a sine (8 or 16 bits, every value distinct enough to catch swaps)
// into a track; the values as TrackValues gives them back.
inline std::vector<int32_t> FillTrack(SampleInfo* track, double frequency, double phase = 0) {
  const int bps = track->si_BytesPerSample;
  std::vector<int32_t> values(static_cast<size_t>(track->si_Length));
  std::vector<uint8_t> bytes(values.size() * bps);
  for (size_t i = 0; i < values.size(); ++i) {
    double s = std::sin(phase + 2 * M_PI * frequency * static_cast<double>(i) / 44100.0);
    int32_t v = bps == 1 ? static_cast<int32_t>(std::lround(s * 120)) - static_cast<int32_t>(i % 3)
                         : static_cast<int32_t>(std::lround(s * 30000)) + static_cast<int32_t>(i % 7);
    values[i] = v;
    if (bps == 1) {
      bytes[i] = static_cast<uint8_t>(v);
    } else {
      bytes[2 * i] = static_cast<uint8_t>(v);
      bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  if (!values.empty()) {
    VPointer* vp = CreateVPointer(track, 0, VP_WRITE, bps, "TEST", __LINE__, 0);
    WriteSamples(vp, bytes.data(), track->si_Length);
    FreeVPointer(vp, "TEST", __LINE__);
  }
  return values;
}

// Frames of several channel value lists, interleaved.
inline std::vector<int32_t> Interleave(const std::vector<std::vector<int32_t>>& channels) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < channels[0].size(); ++i)
    for (const auto& c : channels) out.push_back(c[i]);
  return out;
}

}  // namespace soundfile_test
