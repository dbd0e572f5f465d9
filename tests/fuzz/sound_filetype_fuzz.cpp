// Any file may be offered for opening: type detection and the AIFF reader
// must stay inside the bytes they are given, whatever the headers declare.
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/filetype.h"
#include "model/soundfile/soundheader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source(std::span<const uint8_t>(data, size));
  int type = GetFileType(source, "fuzz");
  if (type == FT_WAVE || type == FT_AIFF) {
    // What detection promises the importers: the data lies inside the file.
    int64_t frame = int64_t{ImportHeader.ih_BytesPerSample} * ImportHeader.ih_Channels;
    int64_t bytes = type == FT_WAVE ? ImportHeader.ih_Length : ImportHeader.ih_Length * frame;
    if (ImportHeader.ih_BytesPerSample < 1 || ImportDataOffset + bytes > static_cast<int64_t>(size))
      __builtin_trap();
  }
  ReadAiffHeader(source);
  return 0;
}
