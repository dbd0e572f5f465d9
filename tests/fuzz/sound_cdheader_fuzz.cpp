// The CD writer takes any file as a track: the header reader must stay inside
// the bytes it is given and never give data beyond the end of the file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/soundheader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source(std::span<const uint8_t>(data, size));
  SoundFileHeader header;
  if (header.Read("fuzz", source) == 1 && header.sfh_HeaderFound &&
      uint64_t{header.sfh_DataOffset} + header.sfh_DataLength > size)
    __builtin_trap();
  return 0;
}
