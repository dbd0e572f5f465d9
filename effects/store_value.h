#pragma once
// A computed value stored into a sample's memory as WriteSample stores it:
// truncated toward zero and clipped on 8- and 16-bit samples, unchanged on
// float samples (their own 24-bit scale, no clipping), for loops that work
// on a pointer's runs. ui thread.
#include <cstdint>
#include <type_traits>

namespace effects {

template <typename T>
inline T StoreValue(float v) {
  if constexpr (std::is_same_v<T, float>) {
    return v;
  } else {
    constexpr float hi = sizeof(T) == 1 ? 127.0f : 32767.0f;
    constexpr float lo = sizeof(T) == 1 ? -128.0f : -32768.0f;
    if (v > hi) return static_cast<T>(hi);
    if (v >= lo) return static_cast<T>(v);
    return static_cast<T>(lo);  // also a value that compares with nothing
  }
}

// Calls work.template operator()<T>() with T the memory form of a sample of
// the width: int8_t, int16_t or float; false for other widths.
template <typename Work>
inline bool ByWidth(int bytesPerSample, Work&& work) {
  switch (bytesPerSample) {
    case 1: return work.template operator()<int8_t>();
    case 2: return work.template operator()<int16_t>();
    case 4: return work.template operator()<float>();
    default: return false;
  }
}

}  // namespace effects
