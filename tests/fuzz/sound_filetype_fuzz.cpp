// Any file may be offered for opening: type detection and the AIFF reader
// must stay inside the bytes they are given, whatever the headers declare.
// What detection reads of a wave or AIFF file is written again as a plain
// PCM wave file, which must be detected with the same format and data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/filetype.h"
#include "model/soundfile/soundheader.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptedUi ui;
  MemorySource source(std::span<const uint8_t>(data, size));
  const int type = GetFileType(source, "fuzz");
  if (type == FT_WAVE || type == FT_AIFF) {
    // What detection promises the importers: the data lies inside the file.
    const int64_t frame = int64_t{ImportHeader.ih_BytesPerSample} * ImportHeader.ih_Channels;
    const int64_t bytes = type == FT_WAVE ? ImportHeader.ih_Length : ImportHeader.ih_Length * frame;
    if (ImportHeader.ih_BytesPerSample < 1 || ImportDataOffset + bytes > static_cast<int64_t>(size))
      Finding("detection gives data beyond the file");
    // A wave file without a whole frame is refused (an AIFF file without one
    // is taken): only data is written again.
    if (bytes < frame) {
      ReadAiffHeader(source);
      return 0;
    }
    const ImportHeaderRec first = ImportHeader;
    const std::vector<uint8_t> plain =
        PlainPcmWave(first.ih_Channels, first.ih_BytesPerSample, first.ih_Bits, static_cast<uint32_t>(first.ih_Rate),
                     data + ImportDataOffset, static_cast<size_t>(bytes));
    MemorySource again(std::span<const uint8_t>(plain.data(), plain.size()));
    if (GetFileType(again, "again") != FT_WAVE) Finding("a wave written from a detected file is not a wave");
    const ImportHeaderRec& h = ImportHeader;
    if (h.ih_Bits != first.ih_Bits || h.ih_BytesPerSample != first.ih_BytesPerSample ||
        h.ih_Channels != first.ih_Channels || h.ih_Rate != first.ih_Rate || h.ih_Length != bytes ||
        ImportDataOffset != 44)
      Finding("a wave written from a detected file is detected different");
  }
  ReadAiffHeader(source);
  return 0;
}
