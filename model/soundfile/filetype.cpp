#include "model/soundfile/filetype.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/soundfile/bytesource.h"
#include "model/store/sample.h"
#include "model/soundfile/soundheader.h"
#include "model/soundfile/wavchunks.h"
#include "platform/file/file.h"
#include "platform/sys/sys.h"
#include "platform/ui/filled_messages.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr uint16_t kTagMPEG = 0x50;

int ProjektFileCode(uint32_t head) {
  switch (head) {
    case FourCC("SOBJ"): return FT_SOBJ;
    case FourCC("SRAP"): return FT_SRAP;
    case FourCC("SHDP"): return FT_SHDP;
    case FourCC("SVIP"): return FT_SVIP;
    default: return FT_NONE;
  }
}


// Set when the detection said why it refuses a file, so that the opener does
// not add a second, vaguer refusal.
bool gRefusalShown = false;

int Refuse(int id) {
  gRefusalShown = true;
  MessageBoxId(id, MB_OK | MB_ICONSTOP);
  return FT_NONE;
}

// The detection's wave part: refusals are said here, with the path.
int ReadWaveForm(ByteSource& source, const std::string& path) {
  WaveLayout w;
  const int result = ReadWaveLayout(
      source.Size(), [&](int64_t at, void* out, int64_t n) { return source.ReadExact(at, out, n); },
      &w);
  if (result == WAVE_LAYOUT_NOT_PCM) {
    if (w.tag == kTagMPEG) return FT_MPEG;
    gRefusalShown = true;
    ShowUnsupportedFormat(w.tag, w.subTag);
    return FT_NONE;
  }
  if (result == kMsgDataTooLong) {
    gRefusalShown = true;
    ShowDataTooLong(path, w.dataHeld);
    return FT_NONE;
  }
  if (result != WAVE_LAYOUT_OK) return Refuse(result);
  const int bytes = (w.bits + 7) / 8;
  ImportHeader.ih_Type = FT_WAVE;
  ImportHeader.ih_Bits = w.bits;
  ImportHeader.ih_BytesPerSample = bytes;
  ImportHeader.ih_Channels = w.channels;
  ImportHeader.ih_Length = static_cast<int32_t>(w.dataLength);
  ImportHeader.ih_Rate = static_cast<int32_t>(w.rate);
  ImportHeader.ih_Flags = static_cast<int32_t>(MEM_WAVE | (w.channels == 1 ? MEM_MONOFILE : 0) |
                                               (w.channels == 2 ? MEM_STEREO : 0));
  ImportDataOffset = w.dataOffset;
  ImportDeclaredBytes = w.dataDeclared;
  ImportHeldBytes = w.dataInFile;
  return FT_WAVE;
}

// The byte length of the MPEG audio frame whose 4-byte header is given, 0
// when the bytes are no frame header (no sync, a reserved version, layer or
// rate, a free or forbidden bit rate).
int MpegFrameBytes(const uint8_t h[4]) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const int layer = 4 - ((h[1] >> 1) & 3);
  const int rateIndex = (h[2] >> 2) & 3, bitrateIndex = h[2] >> 4;
  if (version == 1 || layer == 4 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15) return 0;
  static const int kKbps[5][14] = {
      {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 I
      {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 II
      {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 III
      {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 I
      {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 II, III
  };
  static const int kRates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int table = mpeg1 ? layer - 1 : layer == 1 ? 3 : 4;
  const int64_t bitsPerSecond = int64_t{kKbps[table][bitrateIndex - 1]} * 1000;
  const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int padding = (h[2] >> 1) & 1;
  if (layer == 1) return static_cast<int>((12 * bitsPerSecond / rate + padding) * 4);
  const int slots = layer == 3 && !mpeg1 ? 72 : 144;
  return static_cast<int>(slots * bitsPerSecond / rate + padding);
}

// An MPEG audio stream, as encoders of every layer write it: an ID3v2 tag
// or none, then a frame header whose frame is followed by the next frame's
// header of the same version, layer and rate (or by the end of the file).
// One header alone is not enough: raw samples begin with 0xFF 0xFx often.
bool IsMpegAudioStream(ByteSource& source) {
  const int64_t size = source.Size();
  uint8_t h[10];
  int64_t at = 0;
  if (source.ReadExact(0, h, 10) && h[0] == 'I' && h[1] == 'D' && h[2] == '3' && h[3] != 0xFF &&
      h[4] != 0xFF && (h[6] | h[7] | h[8] | h[9]) < 0x80) {
    const int64_t tag = int64_t{h[6]} << 21 | int64_t{h[7]} << 14 | int64_t{h[8]} << 7 | h[9];
    at = 10 + tag + ((h[5] & 0x10) ? 10 : 0);  // a footer follows the tag
  }
  uint8_t first[4], next[4];
  if (!source.ReadExact(at, first, 4)) return false;
  const int bytes = MpegFrameBytes(first);
  if (bytes == 0) return false;
  if (at + bytes == size) return true;
  return source.ReadExact(at + bytes, next, 4) && MpegFrameBytes(next) != 0 &&
         (next[1] & 0xFE) == (first[1] & 0xFE) && (next[2] & 0x0C) == (first[2] & 0x0C);
}

bool ValidOldHeader(const ImportHeaderRec& h) {
  return h.ih_Bits >= 1 && h.ih_Bits <= 16 && h.ih_Channels >= 1 &&
         h.ih_Channels <= kMaxFileChannels && h.ih_Rate >= 1 && h.ih_Rate <= kMaxFileRate &&
         h.ih_Length >= 0;
}

}  // namespace

void ReportShortData(const std::string& path) {
  if (ImportHeldBytes < ImportDeclaredBytes)
    MessageBoxIdWith(61225, {path, ImportDeclaredBytes, ImportHeldBytes});
}

int GetRiffFileType(ByteSource& source, const std::string& path, bool* recognised) {
  if (recognised) *recognised = false;
  int64_t size = source.Size();
  uint8_t head[12];
  if (size < 12 || !source.ReadExact(0, head, 12)) return FT_NONE;
  if (GetFourCC(head) != FourCC("RIFF")) return FT_NONE;
  int64_t end = std::min<int64_t>(size, 8 + static_cast<int64_t>(GetLE32(head + 4)));
  uint32_t form = GetFourCC(head + 8);
  if (form == FourCC("VURL")) {
    ChunkScanner scan(source, 12, end, false);
    ChunkRef chunk;
    if (scan.Next(chunk)) {
      int code = ProjektFileCode(chunk.id);
      if (code != FT_NONE) return code;
    }
    return FT_NONE;
  }
  if (form != FourCC("WAVE")) return FT_NONE;
  if (recognised) *recognised = true;
  return ReadWaveForm(source, path);
}

bool TakeFileTypeRefusalShown() { return std::exchange(gRefusalShown, false); }

int GetFileType(ByteSource& source, const std::string& path) {
  ImportDeclaredBytes = ImportHeldBytes = 0;
  gRefusalShown = false;
  bool recognised = false;
  int riff = GetRiffFileType(source, path, &recognised);
  if (riff != FT_NONE || recognised) return riff;

  bool damaged = false;
  if (ReadAiffHeader(source, &damaged) == FT_AIFF) return FT_AIFF;
  if (damaged) return Refuse(61232);

  uint8_t magic[8];
  if (!source.ReadExact(0, magic, 4)) return FT_NONE;
  if ((magic[0] == 0xFF && magic[1] == 0xFD) || IsMpegAudioStream(source)) return FT_MPEG;
  if (GetFourCC(magic) != FourCC("VURL")) return FT_RAW;
  if (!source.ReadExact(4, magic + 4, 4)) return FT_NONE;
  switch (GetFourCC(magic + 4)) {
    case FourCC("TEVH"):
    case FourCC("TEVR"): {
      uint8_t h[kImportHeaderBytes];
      if (!source.ReadExact(8, h, kImportHeaderBytes)) return FT_NONE;
      ImportHeaderRec rec;
      int32_t* words[] = {&rec.ih_Type,     &rec.ih_Bits, &rec.ih_BytesPerSample,
                          &rec.ih_Channels, &rec.ih_Length, &rec.ih_Rate, &rec.ih_Flags};
      for (int i = 0; i < 7; ++i) *words[i] = static_cast<int32_t>(GetLE32(h + 4 * i));
      if (!ValidOldHeader(rec)) return Refuse(61232);
      // The stored width is not trusted: it follows from the bits.
      rec.ih_BytesPerSample = (rec.ih_Bits + 7) / 8;
      ImportHeader = rec;
      ImportDataOffset = 8 + kImportHeaderBytes;
      return GetFourCC(magic + 4) == FourCC("TEVH") ? FT_OLDHD : FT_OLDRAM;
    }
    case FourCC("PLAY"): return FT_OLDPLAY;
    case FourCC("VIP "): return FT_OLDVIP;
    case FourCC("VIP2"): return FT_OLDVIP2;
    case FourCC("VIP3"): return FT_OLDVIP3;
    default: return FT_NONE;
  }
}

int GetFileType(MioFile* file, const std::string& path) {
  MioSource source(file);
  int type = GetFileType(source, path);
  int64_t position = 0;
  switch (type) {
    case FT_WAVE:
    case FT_AIFF: position = ImportDataOffset; break;
    case FT_OLDHD:
    case FT_OLDRAM: position = 8 + kImportHeaderBytes; break;
    case FT_OLDPLAY:
    case FT_OLDVIP:
    case FT_OLDVIP2:
    case FT_OLDVIP3: position = 8; break;
    default: break;
  }
  mmioSeek(file, position, MMIO_SEEK_SET);
  return type;
}

// Byte routines: plain loops the compiler vectorises.

void SplitBytes(const uint8_t* in, uint8_t* first, uint8_t* second, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    first[i] = in[2 * i];
    second[i] = in[2 * i + 1];
  }
}

void SplitBytesToggled(const uint8_t* in, uint8_t* first, uint8_t* second, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    first[i] = in[2 * i] ^ 0x80;
    second[i] = in[2 * i + 1] ^ 0x80;
  }
}

void InterleaveBytes(const uint8_t* first, const uint8_t* second, uint8_t* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    out[2 * i] = first[i];
    out[2 * i + 1] = second[i];
  }
}

void InterleaveBytesToggled(const uint8_t* first, const uint8_t* second, uint8_t* out,
                            int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    out[2 * i] = first[i] ^ 0x80;
    out[2 * i + 1] = second[i] ^ 0x80;
  }
}

void ToggleSign8(uint8_t* bytes, int64_t count) {
  for (int64_t i = 0; i < count; ++i) bytes[i] ^= 0x80;
}

void SwapWordBytes(uint8_t* bytes, int64_t count) {
  for (int64_t i = 0; i + 1 < count; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

void SplitStereoBE16(const uint8_t* in, int16_t* first, int16_t* second, int64_t words) {
  for (int64_t i = 0; i < words / 2; ++i) {
    first[i] = static_cast<int16_t>(GetBE16(in + 4 * i));
    second[i] = static_cast<int16_t>(GetBE16(in + 4 * i + 2));
  }
}

void InterleaveStereoBE16(const int16_t* first, const int16_t* second, uint8_t* out,
                          int64_t words) {
  for (int64_t i = 0; i < words / 2; ++i) {
    uint16_t a = static_cast<uint16_t>(first[i]), b = static_cast<uint16_t>(second[i]);
    out[4 * i] = static_cast<uint8_t>(a >> 8);
    out[4 * i + 1] = static_cast<uint8_t>(a);
    out[4 * i + 2] = static_cast<uint8_t>(b >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(b);
  }
}

void SplitStereoLE16Baseline(const uint8_t* in, int16_t* first, int16_t* second, int64_t words) {
  const int64_t frames = words / 2;
  int64_t i = 0;
#if defined(__SSE2__)
  // Eight frames as eight 32-bit lanes of (left | right << 16) (x86 stores
  // little-endian): the left words sign-extended from the low halves, the
  // right ones from the high halves, each pair of registers packed back to
  // 16 bits (never saturating: the values came from 16 bits). Written out
  // so that builds the compiler does not vectorise still get it.
  for (; i + 8 <= frames; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i + 16));
    const __m128i l = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    const __m128i r = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first + i), l);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(second + i), r);
  }
#endif
  for (; i < frames; ++i) {
    first[i] = static_cast<int16_t>(GetLE16(in + 4 * i));
    second[i] = static_cast<int16_t>(GetLE16(in + 4 * i + 2));
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen frames a step: within each 128-bit half the bytes are gathered as
// four left words then four right ones, the 64-bit quarters put in order
// (left, left, right, right), and the halves of the two registers paired.
__attribute__((target("avx2"))) void SplitStereoLE16Avx2(const uint8_t* in, int16_t* first, int16_t* second,
                                                         int64_t words) {
  const int64_t frames = words / 2;
  const __m256i gather = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,  //
                                          0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
  int64_t i = 0;
  for (; i + 16 <= frames; i += 16) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * i + 32));
    a = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(a, gather), _MM_SHUFFLE(3, 1, 2, 0));
    b = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(b, gather), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + i), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + i), _mm256_permute2x128_si256(a, b, 0x31));
  }
  SplitStereoLE16Baseline(in + 4 * i, first + i, second + i, 2 * (frames - i));
}
#else
void SplitStereoLE16Avx2(const uint8_t* in, int16_t* first, int16_t* second, int64_t words) {
  SplitStereoLE16Baseline(in, first, second, words);
}
#endif

void SplitStereoLE16(const uint8_t* in, int16_t* first, int16_t* second, int64_t words) {
  if (HasWideVectors()) SplitStereoLE16Avx2(in, first, second, words);
  else SplitStereoLE16Baseline(in, first, second, words);
}

void InterleaveStereoLE16(const int16_t* first, const int16_t* second, uint8_t* out,
                          int64_t words) {
  for (int64_t i = 0; i < words / 2; ++i) {
    PutLE16(out + 4 * i, static_cast<uint16_t>(first[i]));
    PutLE16(out + 4 * i + 2, static_cast<uint16_t>(second[i]));
  }
}
