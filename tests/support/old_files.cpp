/*
 * Builds old sample files in memory byte by byte, low byte first. The field writers append to one
 * buffer, note its new end and return the object, so calls chain and their order is the file's
 * layout. OldSampleFile writes the header, then the samples if wanted, and has PutTrailer append
 * the rest.
 */
#include "tests/support/old_files.h"

#include <cstring>

OldBytes& OldBytes::Tag(const char* four) {
  for (int i = 0; i < 4; i++) b_.push_back(static_cast<uint8_t>(four[i]));
  return Mark();
}

OldBytes& OldBytes::I32(int32_t v) {
  // Shifting the unsigned copy keeps negatives exact: -2000 is 0xFFFFF830 and goes out as 30 F8 FF
  // FF.
  for (int i = 0; i < 4; i++) b_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return Mark();
}

OldBytes& OldBytes::I16(int v) {
  b_.push_back(static_cast<uint8_t>(v));
  b_.push_back(static_cast<uint8_t>(v >> 8));
  return Mark();
}

OldBytes& OldBytes::I8(int v) {
  b_.push_back(static_cast<uint8_t>(v));
  return Mark();
}

OldBytes& OldBytes::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return I32(static_cast<int32_t>(bits));
}

OldBytes& OldBytes::Text(const std::string& s, size_t width) {
  for (size_t i = 0; i < width; i++) b_.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  return Mark();
}

OldBytes& OldBytes::Zeros(size_t n) {
  b_.insert(b_.end(), n, 0);
  return Mark();
}

OldBytes& OldBytes::PadTo(size_t start, size_t offset) {
  // A buffer already at or past the offset stays as it is, and no bound is noted.
  return start + offset > b_.size() ? Zeros(start + offset - b_.size()) : *this;
}

OldBytes& OldBytes::Mark() {
  bounds_.push_back(b_.size());
  return *this;
}

void PutTrailer(OldBytes& o, const Trailer& t) {
  o.I32(1);  // one range
  o.I32(100).I32(900).I32(-2000).I32(3000).Zeros(16).Text("Verse", 30);
  o.I32(1).Zeros(64);  // one record of the second list, skipped
  o.I32(2);            // two cursors
  o.I32(250).I32(0x7).Zeros(12).Text("Hit", 30);
  o.I32(50).I32(0).Zeros(12).Text("Start", 30);
  const size_t block = o.Size();
  o.I32(t.displays).I32(t.activeDisplay).I32(1).I32(1).I32(0).I32(t.rate).I32(3).I32(8).F32(t.tempo);
  o.I32(0).I32(12345).I32(0).I16(1).I16(2).I32(0).I32(2);
  // The fields above take 60 bytes, so this adds 28; offsets count from the block's start, not the
  // file's.
  o.PadTo(block, 88);
  for (int d = 0; d < 3; d++) o.I32(20000).I32(-20000).I32(10 * d).I32(500 + d).Zeros(20);
  o.PadTo(block, 408);
  o.I32(static_cast<int32_t>(t.masterFlags)).F32(t.gainL).F32(t.gainR).F32(t.faderL).F32(t.faderR);
  o.PadTo(block, 9476);
}

std::vector<int16_t> Ramp(int32_t n, int start) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) v[static_cast<size_t>(i)] = static_cast<int16_t>(start + 3 * i);
  return v;
}

OldBytes OldSampleFile(const char* kind, int channels, int32_t length, const Trailer& t, bool withData) {
  OldBytes o;
  o.Tag("VURL").Tag(kind);
  o.I32(kind[3] == 'H' ? 32 : 37).I32(16).I32(2).I32(channels).I32(length).I32(48000).I32(0);
  // Channels follow one another whole, not interleaved; without data the header still states the
  // length and the trailer begins at byte 36.
  if (withData)
    for (int c = 0; c < channels; c++)
      for (int16_t s : Ramp(length, 1000 * c)) o.I16(s);
  PutTrailer(o, t);
  return o;
}
