/*
 * Writes PCM audio to RIFF WAVE files and reads such files back. Open puts down a 44-byte header
 * with the sizes of an empty file, the append calls add frames and count their bytes in
 * dataBytes_, and Close goes back to fill in the two size fields. A write that fails along the way
 * sets failed_, which lasts until the next Open and is what Close reports. Reading loads the whole
 * file into memory, where ParseWav walks its chunks.
 */
#include "platform/audio/wavfile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;  // what the RIFF size field can state

void Le16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Le32(uint8_t* p, uint32_t v) {
  Le16(p, v);
  Le16(p + 2, v >> 16);
}
uint32_t Rd16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Rd32(const uint8_t* p) { return Rd16(p) | (Rd16(p + 2) << 16); }

}  // namespace

bool WavCaptureWriter::Open(const std::string& path, const WAVEFORMATEX& format) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  format_ = format;
  dataBytes_ = 0;
  failed_ = false;
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  // 36 counts what follows the size field: 4 bytes of "WAVE", 24 of format chunk and 8 of data
  // chunk header.
  Le32(h + 4, 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Le32(h + 16, 16);
  Le16(h + 20, format.wFormatTag);
  Le16(h + 22, format.nChannels);
  Le32(h + 24, format.nSamplesPerSec);
  Le32(h + 28, format.nAvgBytesPerSec);
  Le16(h + 32, format.nBlockAlign);
  Le16(h + 34, format.wBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  Le32(h + 40, 0);
  Put(h, sizeof h);
  return !failed_;
}

void WavCaptureWriter::Put(const uint8_t* bytes, size_t n) {
  if (file_ && std::fwrite(bytes, 1, n, file_) != n) failed_ = true;
}

void WavCaptureWriter::Append(const char* data, uint64_t bytes) {
  if (!file_ || format_.nBlockAlign == 0) return;
  bytes -= bytes % format_.nBlockAlign;
  bytes = std::min(bytes, kMaxDataBytes - dataBytes_);
  // The cap need not fall on a frame end, so the length is cut again: with 4-byte frames an empty
  // file takes at most 4294967256 of the 4294967259 bytes allowed.
  bytes -= bytes % format_.nBlockAlign;
  const int width = format_.wBitsPerSample / 8;
  uint64_t done = 0;
  while (done < bytes) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof staging_, bytes - done));
    n -= n % 4;  // whole samples of every width (1, 2, 4; 3-byte samples are copied as stored)
    // Fewer than 4 bytes are left, so they go out together: 6 bytes of 16-bit mono are written as
    // 4, then 2. Without this the loop would not end.
    if (n == 0) n = static_cast<size_t>(bytes - done);
    const char* src = data + done;
    // Samples come in the machine's byte order and are stored low byte first; memcpy allows an
    // unaligned src.
    if (width == 2) {
      for (size_t i = 0; i + 1 < n; i += 2) {
        int16_t v;
        std::memcpy(&v, src + i, 2);
        Le16(staging_ + i, static_cast<uint16_t>(v));
      }
    } else if (width == 4) {
      for (size_t i = 0; i + 3 < n; i += 4) {
        int32_t v;
        std::memcpy(&v, src + i, 4);
        Le32(staging_ + i, static_cast<uint32_t>(v));
      }
    } else {
      std::memcpy(staging_, src, n);
    }
    Put(staging_, n);
    done += n;
  }
  dataBytes_ += bytes;
}

void WavCaptureWriter::AppendSilence(uint64_t frames) {
  if (!file_) return;
  uint64_t bytes = std::min(frames * format_.nBlockAlign, kMaxDataBytes - dataBytes_);
  bytes -= bytes % std::max<uint16_t>(format_.nBlockAlign, 1);
  // 8-bit PCM is unsigned with its middle at 0x80; the wider widths are signed and rest at 0.
  std::memset(staging_, format_.wBitsPerSample == 8 ? 0x80 : 0, sizeof staging_);
  for (uint64_t left = bytes; left > 0;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof staging_));
    Put(staging_, n);
    left -= n;
  }
  dataBytes_ += bytes;
}

bool WavCaptureWriter::Close() {
  // Nothing open counts as success, so Open and the destructor can call this without asking first.
  if (!file_) return true;
  uint8_t v[4];
  Le32(v, static_cast<uint32_t>(36 + dataBytes_));
  if (std::fseek(file_, 4, SEEK_SET) != 0) failed_ = true;
  Put(v, 4);
  Le32(v, static_cast<uint32_t>(dataBytes_));
  if (std::fseek(file_, 40, SEEK_SET) != 0) failed_ = true;
  Put(v, 4);
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

bool ParseWav(const uint8_t* bytes, size_t size, WavContents* out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return fail("not a RIFF WAVE file");
  // The RIFF size may be stale in a file that was not closed; the file's own
  // length bounds every chunk.
  size_t end = std::min<size_t>(size, static_cast<size_t>(Rd32(bytes + 4)) + 8);
  size_t pos = 12;
  bool haveFormat = false, haveData = false;
  while (pos + 8 <= end) {
    const uint8_t* c = bytes + pos;
    size_t len = Rd32(c + 4);
    size_t body = pos + 8;
    size_t avail = end - body;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      // Longer format chunks are accepted; the bytes past the first 16 are skipped.
      if (len < 16 || len > avail) return fail("format chunk too short");
      const uint8_t* f = bytes + body;
      out->format.wFormatTag = static_cast<uint16_t>(Rd16(f));
      out->format.nChannels = static_cast<uint16_t>(Rd16(f + 2));
      out->format.nSamplesPerSec = Rd32(f + 4);
      out->format.nAvgBytesPerSec = Rd32(f + 8);
      out->format.nBlockAlign = static_cast<uint16_t>(Rd16(f + 12));
      out->format.wBitsPerSample = static_cast<uint16_t>(Rd16(f + 14));
      out->format.cbSize = 0;
      haveFormat = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      // A data size of 0 in a capture still open: take what the file holds.
      if (len == 0 || len > avail) len = avail;
      out->data.assign(bytes + body, bytes + body + len);
      haveData = true;
    }
    if (len > avail) break;
    // Chunks start on even offsets, so an odd length is followed by a pad byte: a 5-byte chunk
    // moves pos by 8 + 6.
    pos = body + len + (len & 1);
  }
  if (!haveFormat) return fail("no format chunk");
  if (out->format.wFormatTag != WAVE_FORMAT_PCM) return fail("not PCM");
  // A missing data chunk is no error; out may have been used before, so older samples are cleared.
  if (!haveData) out->data.clear();
  return true;
}

bool ReadWavFile(const std::string& path, WavContents* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(bytes.data(), bytes.size(), out, error);
}

std::vector<int16_t> WavSamples16(const WavContents& wav) {
  // A last odd byte is left out: 5 bytes give 2 samples.
  std::vector<int16_t> s(wav.data.size() / 2);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(Rd16(wav.data.data() + 2 * i));
  return s;
}
