/*
 * Two readers of sound-file headers stand side by side here. SoundFileHeader::Read serves CD
 * audio: it tries ParseWaveHeader, then ParseAiffHeader, and takes a file that is neither as raw
 * data. The two parsers only return result codes, and Read turns the codes into messages.
 * ReadAiffHeader takes other channel counts, widths and rates as well; it finds its chunks through
 * FindAiffChunk and leaves its result in the global ImportHeader and the Import values beside it.
 * Both readers let the chunks run to the end of the file where a streaming writer left the sizes
 * open.
 */
#include "model/soundfile/soundheader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/filetype.h"
#include "model/store/sample.h"
#include "platform/textkit/textkit.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"

namespace {

// 44100 as an 80-bit extended number: the exponent 0x400E is 16398, less the bias 16383 that is
// 15, and the top 16 bits of the mantissa are 0xAC44, which is 44100. ParseAiffHeader compares all
// ten bytes, so a rate off by a fraction does not match.
constexpr uint8_t kRate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

uint32_t Get32(const uint8_t* p, bool big) { return big ? GetBE32(p) : GetLE32(p); }
uint16_t Get16(const uint8_t* p, bool big) { return big ? GetBE16(p) : GetLE16(p); }
// The room a chunk's data takes with its pad byte: 5 gives 6, 6 stays 6. The sum is made in 64
// bits, so 0xFFFFFFFF becomes 4294967296 instead of wrapping to 0.
int64_t Even(uint32_t size) { return static_cast<int64_t>(size) + (size & 1); }
// The size a streaming writer leaves where it could not know it.
bool Unknown(uint32_t size) { return size == 0 || size == UINT32_MAX; }

// The CD messages declare the path before "%z" and shorten it there.
void ShowCdFileMessage(int id, const std::string& path) {
  MsgBoxById(0x2010, 3006, id, 1, {MsgArg(path)});
}

}  // namespace

void SwapBytes32(uint32_t& v) {
  v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
void SwapBytes16(uint16_t& v) { v = static_cast<uint16_t>((v >> 8) | (v << 8)); }

// The value is the mantissa times 2 to the power exponent - 16383 - 63; the 63 is there because
// the mantissa is read as a whole number with its integer bit on top. For 40 0E AC 44 and six
// zeros the mantissa is 44100 shifted up by 48 bits and the power is 16398 - 16446 = -48, which
// gives 44100.
double ExtendedToDouble(const uint8_t b[10]) {
  int exponent = ((b[0] & 0x7F) << 8) | b[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | b[i];
  if (exponent == 0x7FFF || (exponent == 0 && mantissa == 0)) return 0.0;
  double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (b[0] & 0x80) ? -value : value;
}

// The first loop runs up to "fmt ", the second from there to "data", so the order of the two is
// part of what is accepted. The three outputs are written only together with SFH_OK.
int ParseWaveHeader(ByteSource& file, uint32_t* length, uint32_t* offset, int32_t* bigEndian) {
  int64_t size = file.Size();
  if (size < 0) return SFH_READERROR;
  if (size <= 12) return SFH_NOTTHISFORMAT;
  uint8_t h[24];
  if (!file.ReadExact(0, h, 12)) return SFH_READERROR;
  bool big;
  if (GetFourCC(h) == FourCC("RIFF"))
    big = false;
  else if (GetFourCC(h) == FourCC("RIFX"))
    big = true;
  else
    return SFH_NOTTHISFORMAT;
  if (GetFourCC(h + 8) != FourCC("WAVE")) return SFH_DAMAGED;
  // A streamed file's RIFF size is unknown: its chunks run to the end of the file.
  const uint32_t riffSize = Get32(h + 4, big);
  // The declared size leaves out the id and the size word in front of it, hence the 8.
  int64_t end = Unknown(riffSize) ? size : std::min<int64_t>(size, 8 + static_cast<int64_t>(riffSize));

  int64_t pos = 12;
  for (;;) {
    if (end - pos < 8) return SFH_DAMAGED;
    if (!file.ReadExact(pos, h, 8)) return SFH_READERROR;
    uint32_t id = GetFourCC(h), chunkSize = Get32(h + 4, big);
    if (id == FourCC("fmt ")) {
      // The 24 bytes are the chunk head and the 16 bytes of format fields read below. A longer
      // record is accepted, and its rest is stepped over by chunkSize.
      if (chunkSize < 16 || end - pos < 24) return SFH_DAMAGED;
      if (!file.ReadExact(pos + 8, h + 8, 16)) return SFH_READERROR;
      if (Get16(h + 8, big) != 1 || Get16(h + 10, big) != 2 || Get32(h + 12, big) != 44100 ||
          Get16(h + 22, big) != 16)
        return SFH_NOTCDAUDIO;
      pos += 8 + Even(chunkSize);
      break;
    }
    if (id == FourCC("data")) return SFH_DAMAGED;
    pos += 8 + Even(chunkSize);
  }
  for (;;) {
    if (end - pos < 8) return SFH_DAMAGED;
    if (!file.ReadExact(pos, h, 8)) return SFH_READERROR;
    uint32_t id = GetFourCC(h), chunkSize = Get32(h + 4, big);
    if (id == FourCC("data")) {
      // Its size unknown as well, the samples run to the end of the file.
      if (Unknown(chunkSize) && Unknown(riffSize))
        chunkSize = static_cast<uint32_t>(std::clamp<int64_t>(end - pos - 8, 0, UINT32_MAX));
      // The data must lie inside the file, not only inside the declared form.
      if (pos + 8 + static_cast<int64_t>(chunkSize) > end) return SFH_DAMAGED;
      *length = chunkSize;
      *offset = static_cast<uint32_t>(pos + 8);
      *bigEndian = big ? 1 : 0;
      return SFH_OK;
    }
    if (id == FourCC("fmt ")) return SFH_DAMAGED;
    pos += 8 + Even(chunkSize);
  }
}

// COMM and SSND may come in either order, so the loop only collects them and the verdict falls
// after it. The first chunk of each kind counts.
int ParseAiffHeader(ByteSource& file, uint32_t* length, uint32_t* offset) {
  int64_t size = file.Size();
  if (size < 0) return SFH_READERROR;
  if (size < 12) return SFH_NOTTHISFORMAT;
  uint8_t h[18];
  if (!file.ReadExact(0, h, 12)) return SFH_READERROR;
  if (GetFourCC(h) != FourCC("FORM") || GetFourCC(h + 8) != FourCC("AIFF"))
    return SFH_NOTTHISFORMAT;
  // A streamed file: the chunks run to the end of the file.
  const bool streamed = Unknown(GetBE32(h + 4));
  int64_t end = streamed ? size : std::min<int64_t>(size, 8 + static_cast<int64_t>(GetBE32(h + 4)));

  bool haveComm = false, haveSsnd = false;
  uint16_t channels = 0, sampleSize = 0;
  uint32_t frames = 0;
  uint8_t rate[10] = {};
  int64_t dataOffset = 0;
  int64_t pos = 12;
  while (end - pos >= 8) {
    if (!file.ReadExact(pos, h, 8)) return SFH_READERROR;
    uint32_t id = GetFourCC(h), chunkSize = GetBE32(h + 4);
    if (id == FourCC("COMM") && !haveComm) {
      // The buffer h is reused for the chunk's contents; id and chunkSize were taken out of it
      // before, and the step to the next chunk still needs chunkSize.
      if (chunkSize < 18 || !file.ReadExact(pos + 8, h, 18)) return SFH_READERROR;
      channels = GetBE16(h);
      frames = GetBE32(h + 2);
      sampleSize = GetBE16(h + 6);
      std::memcpy(rate, h + 8, 10);
      haveComm = true;
    } else if (id == FourCC("SSND") && !haveSsnd) {
      // Streamed, its samples run to the end of the file.
      if (streamed && Unknown(chunkSize))
        chunkSize = static_cast<uint32_t>(std::clamp<int64_t>(end - pos - 8, 0, UINT32_MAX));
      if (chunkSize < 8 || !file.ReadExact(pos + 8, h, 8)) return SFH_READERROR;
      // The 16 bytes are the chunk head and the two words that open the SSND data, of which the
      // first is the offset. An SSND chunk at 38 with offset 0 has its samples at 54.
      dataOffset = pos + 16 + static_cast<int64_t>(GetBE32(h));
      haveSsnd = true;
    }
    pos += 8 + Even(chunkSize);
  }
  // The one byte past the end allows for a last chunk of odd size whose pad byte was not written.
  if (!haveComm || !haveSsnd || pos > end + 1) return SFH_DAMAGED;
  if (channels != 2 || sampleSize != 16 || std::memcmp(rate, kRate44100, 10) != 0)
    return SFH_NOTCDAUDIO;
  // Whole frames only: 4002 bytes up to the end give 1000 frames, and the last 2 bytes are left
  // out.
  if (streamed && frames == 0) frames = static_cast<uint32_t>(std::max<int64_t>(0, end - dataOffset) / 4);
  if (frames == 0) {
    *length = 0;
    *offset = 0;
    return SFH_OK;
  }
  int64_t bytes = static_cast<int64_t>(frames) * 4;
  if (dataOffset + bytes > end) return SFH_DAMAGED;
  *length = static_cast<uint32_t>(bytes);
  *offset = static_cast<uint32_t>(dataOffset);
  return SFH_OK;
}

void SoundFileHeader::Clear() { *this = SoundFileHeader{}; }

int SoundFileHeader::Read(const std::string& path, ByteSource& file) {
  uint32_t length = 0, offset = 0;
  int32_t big = 0;
  int result = ParseWaveHeader(file, &length, &offset, &big);
  if (result == SFH_NOTTHISFORMAT) {
    // The AIFF parser returns no byte order, as its data is big-endian. The raw-data branch below
    // does not use this value and sets 0 itself.
    result = ParseAiffHeader(file, &length, &offset);
    big = 1;
  }
  if (result == SFH_NOTTHISFORMAT) {
    int64_t size = file.Size();
    sfh_DataLength = static_cast<uint32_t>(std::clamp<int64_t>(size, 0, UINT32_MAX));
    sfh_DataOffset = 0;
    sfh_BigEndian = 0;
    sfh_HeaderFound = 0;
    return 1;
  }
  if (result != SFH_OK) {
    sfh_DataLength = 0;
    sfh_DataOffset = 0;
    ShowCdFileMessage(result == SFH_READERROR ? 3024 : result == SFH_NOTCDAUDIO ? 8680 : 8682,
                      path);
    return 0;
  }
  sfh_DataLength = length;
  sfh_DataOffset = offset;
  sfh_BigEndian = big;
  sfh_HeaderFound = 1;
  return 1;
}

int SoundFileHeader::Read(const std::string& path, int dosHandle) {
  DosSource source(dosHandle);
  return Read(path, source);
}

// A formSize of UINT32_MAX, as ReadAiffHeader passes for a streamed file, puts the form's end
// beyond that of a file under 4 GiB, so that the file size decides.
uint32_t FindAiffChunk(ByteSource& file, uint32_t id, uint32_t formSize, int64_t* dataOffset) {
  int64_t size = file.Size();
  int64_t end = std::min<int64_t>(size, 8 + static_cast<int64_t>(formSize));
  ChunkScanner scan(file, 12, end, true);
  ChunkRef chunk;
  while (scan.Next(chunk)) {
    if (chunk.id == id) {
      *dataOffset = chunk.data;
      // Only what the file holds counts.
      return static_cast<uint32_t>(chunk.avail);
    }
  }
  return 0;
}

// The Import globals are written only after the last check has passed; a return of 0 leaves them
// as they were.
int ReadAiffHeader(ByteSource& file, bool* damaged) {
  if (damaged) *damaged = false;
  uint8_t h[18];
  if (!file.ReadExact(0, h, 12)) return 0;
  if (GetFourCC(h) != FourCC("FORM") || GetFourCC(h + 8) != FourCC("AIFF")) return 0;
  uint32_t formSize = GetBE32(h + 4);
  // A writer that streamed leaves the sizes it could not know at 0 (or all
  // ones): the chunks then run to the end of the file.
  const bool streamed = formSize == 0 || formSize == UINT32_MAX;
  if (streamed) formSize = UINT32_MAX;
  int64_t commOffset = 0, ssndOffset = 0;
  if (FindAiffChunk(file, FourCC("COMM"), formSize, &commOffset) < 18) return 0;
  if (!file.ReadExact(commOffset, h, 18)) return 0;
  int channels = GetBE16(h);
  uint32_t frames = GetBE32(h + 2);
  int bits = static_cast<int16_t>(GetBE16(h + 6));
  double rate = ExtendedToDouble(h + 8);
  // The upper limit is one above kMaxFileRate because the rate is cut to a whole number further
  // down: kMaxFileRate + 0.5 still passes and is stored as kMaxFileRate.
  if (channels < 1 || channels > kMaxFileChannels || bits < 1 || bits > kMaxFileBits ||
      !(rate >= 1.0) || rate >= static_cast<double>(kMaxFileRate) + 1.0) {
    if (damaged) *damaged = true;
    return 0;
  }
  uint32_t ssndSize = FindAiffChunk(file, FourCC("SSND"), formSize, &ssndOffset);
  // An offset above 0 tells a chunk that was found with no size from a chunk that is not there,
  // since both return 0.
  if (streamed && ssndOffset > 0 && ssndSize == 0)
    ssndSize = static_cast<uint32_t>(std::clamp<int64_t>(file.Size() - ssndOffset, 0, UINT32_MAX));
  if (ssndSize < 8 || !file.ReadExact(ssndOffset, h, 8)) return 0;
  // The data starts after the offset word's count of bytes, within the chunk.
  int64_t skip = std::min<int64_t>(GetBE32(h), ssndSize - 8);
  int64_t data = ssndOffset + 8 + skip;
  int bytes = (bits + 7) / 8;
  int64_t frameBytes = static_cast<int64_t>(bytes) * channels;
  // The division drops an incomplete last frame. At 12 bits a sample takes 2 bytes, so with 3
  // channels a frame is 6 bytes and 100 held bytes make 16 frames.
  int64_t held = (ssndOffset + ssndSize - data) / frameBytes;
  if (streamed && frames == 0) frames = static_cast<uint32_t>(std::min<int64_t>(held, UINT32_MAX));
  int64_t length = std::min<int64_t>(frames, held);
  // Declared and held bytes are kept apart so that a cut-short file can be told: 1000 declared
  // frames of 4 bytes with 3000 bytes held give 4000 here, 3000 below and a length of 750 frames.
  ImportDeclaredBytes = static_cast<int64_t>(frames) * frameBytes;
  ImportHeldBytes = std::min<int64_t>(ImportDeclaredBytes, ssndOffset + ssndSize - data);

  ImportHeader.ih_Type = FT_AIFF;
  ImportHeader.ih_Bits = bits;
  ImportHeader.ih_BytesPerSample = bytes;
  ImportHeader.ih_Channels = channels;
  ImportHeader.ih_Length = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
  ImportHeader.ih_Rate = static_cast<int32_t>(rate);
  ImportHeader.ih_Flags =
      static_cast<int32_t>(channels == 1 ? MEM_MONOFILE : channels == 2 ? MEM_STEREO : 0);
  ImportDataOffset = data;
  return FT_AIFF;
}
