// Wave files from anywhere carry metadata chunks: every count and size in
// them is checked against the bytes that remain.
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/wavchunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source(std::span<const uint8_t>(data, size));
  WaveMetadata meta = ParseWaveMetadata(source);
  // No chunk yields more items than its bytes can describe.
  if (meta.items.size() > size / 4 + 1) __builtin_trap();
  return 0;
}
