#pragma once
// Files of earlier generations of the program written by the tests from
// their byte layouts, field by field, sharing no code with the readers: the
// older sample files ("VURL" "TEVH" / "TEVR") with their trailer of ranges,
// cursors and parameter block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Little-endian fields, remembering where each one ends.
class OldBytes {
 public:
  OldBytes& Tag(const char* four);
  OldBytes& I32(int32_t v);
  OldBytes& I16(int v);
  OldBytes& I8(int v);
  OldBytes& F32(float v);
  // A text in a field of that width, the rest NUL.
  OldBytes& Text(const std::string& s, size_t width);
  OldBytes& Zeros(size_t n);
  // Fills up to an offset from a start (records laid out field by field).
  OldBytes& PadTo(size_t start, size_t offset);
  size_t Size() const { return b_.size(); }
  const std::vector<uint8_t>& Data() const { return b_; }
  // The end of every field written, in order.
  const std::vector<size_t>& Bounds() const { return bounds_; }

 private:
  OldBytes& Mark();
  std::vector<uint8_t> b_;
  std::vector<size_t> bounds_;
};

struct Trailer {
  int32_t rate = 48000;
  float tempo = 0;  // 0 reads as 120
  int32_t displays = 1;
  int32_t activeDisplay = 0;
  // The master's first five words: flag word, gains, faders.
  uint32_t masterFlags = 0x281;
  float gainL = 0.5f, gainR = 0.25f;
  float faderL = 80.0f, faderR = 70.0f;
};

// One range "Verse" (100..900), one skipped record, the cursors "Hit" (250)
// and "Start" (50), then the parameter block with the master's words.
void PutTrailer(OldBytes& o, const Trailer& t);

// One channel of 16-bit samples counting from a start in steps of 3.
std::vector<int16_t> Ramp(int32_t n, int start);

// An older sample file of kind "TEVH" or "TEVR": 16-bit, 48000 Hz, channel c
// holding Ramp(length, 1000 * c) when withData.
OldBytes OldSampleFile(const char* kind, int channels, int32_t length, const Trailer& t, bool withData);
