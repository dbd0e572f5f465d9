// The CD writer takes any file as a track: the header reader must stay inside
// the bytes it is given and never give data beyond the end of the file. The
// data of a header it takes is written again as a plain CD wave file, which
// must give the same data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/soundheader.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptedUi ui;
  MemorySource source(std::span<const uint8_t>(data, size));
  SoundFileHeader header;
  if (header.Read("fuzz", source) != 1 || !header.sfh_HeaderFound) return 0;
  if (uint64_t{header.sfh_DataOffset} + header.sfh_DataLength > size) Finding("the data lies beyond the file");
  const std::vector<uint8_t> plain = PlainPcmWave(2, 2, 16, 44100, data + header.sfh_DataOffset, header.sfh_DataLength);
  MemorySource again(std::span<const uint8_t>(plain.data(), plain.size()));
  SoundFileHeader second;
  if (second.Read("again", again) != 1 || !second.sfh_HeaderFound || second.sfh_BigEndian ||
      second.sfh_DataOffset != 44 || second.sfh_DataLength != header.sfh_DataLength)
    Finding("a CD wave written from a taken header reads different");
  return 0;
}
