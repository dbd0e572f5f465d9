#include "model/store/wavelayout.h"

#include <algorithm>

#include "model/base/byteorder.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/text.h"

namespace {

constexpr uint16_t kTagPCM = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;

bool PlausibleChunkId(const uint8_t id[4]) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7E) return false;
  return true;
}

// The whole sub-format GUID of an extensible record is PCM's.
bool IsPcmSubFormat(const WaveLayout* w, int64_t formatHeld, const WaveReadAt& read) {
  static const uint8_t kPcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  uint8_t guid[16];
  return formatHeld >= 40 && read(w->formatOffset + 24, guid, 16) &&
         std::equal(guid, guid + 16, kPcmGuid);
}

}  // namespace

int ReadWaveLayout(int64_t size, const WaveReadAt& read, WaveLayout* w) {
  *w = WaveLayout{};
  uint8_t h[16];
  if (size < 12 || !read(0, h, 12)) return 61232;
  w->riffSize = GetLE32(h + 4);
  bool haveFormat = false, haveData = false;
  int64_t pos = 12;
  while (size - pos >= 8 && !(haveFormat && haveData)) {
    if (!read(pos, h, 8)) return 61232;
    const uint32_t id = GetFourCC(h), chunkSize = GetLE32(h + 4);
    if (id == FourCC("fmt ") && !haveFormat) {
      haveFormat = true;
      w->formatOffset = pos + 8;
      w->formatSize = chunkSize;
    } else if (id == FourCC("data") && !haveData) {
      haveData = true;
      w->dataOffset = pos + 8;
      w->dataDeclared = chunkSize;
    }
    int64_t next = pos + 8 + static_cast<int64_t>(chunkSize) + (chunkSize & 1);
    // A writer that left out the pad byte of an odd chunk: the next id then
    // starts one byte earlier.
    if ((chunkSize & 1) && size - next >= 8) {
      uint8_t id4[4], early[4];
      if (read(next, id4, 4) && !PlausibleChunkId(id4) &&
          read(next - 1, early, 4) && PlausibleChunkId(early))
        --next;
    }
    pos = next;
  }
  if (!haveFormat) return 61232;
  // Only the first 16 bytes describe PCM; a longer record (extensible) is
  // told apart by its tag alone.
  const int64_t formatHeld = std::min<int64_t>(w->formatSize, size - w->formatOffset);
  if (formatHeld < 16 || !read(w->formatOffset, h, 16)) return 61392;
  w->tag = GetLE16(h);
  w->channels = GetLE16(h + 2);
  w->rate = GetLE32(h + 4);
  w->bytesPerSecond = GetLE32(h + 8);
  w->blockAlign = GetLE16(h + 12);
  w->bits = GetLE16(h + 14);
  // The extensible record names its coding in the first two bytes of its
  // sub-format, after the valid bits and the channel mask.
  if (w->tag == kTagExtensible && formatHeld >= 26 && read(w->formatOffset + 24, h, 2))
    w->subTag = GetLE16(h);
  // Writers put plain 8- and 16-bit mono or stereo PCM in the extensible
  // record too (FFmpeg does above 48 kHz); its samples are the plain
  // record's, so it is taken as one. Wider or more channels stay refused.
  if (w->tag == kTagExtensible && w->subTag == kTagPCM && IsPcmSubFormat(w, formatHeld, read) &&
      (w->bits == 8 || w->bits == 16) && (w->channels == 1 || w->channels == 2))
    w->tag = kTagPCM;
  if (w->tag != kTagPCM) return WAVE_LAYOUT_NOT_PCM;
  if (w->channels < 1 || w->channels > kMaxFileChannels || w->bits < 1 ||
      w->bits > kMaxFileBits || w->rate < 1 || w->rate > kMaxFileRate)
    return 61232;
  if (!haveData) return 61391;
  // The frame follows from channels and bits; a damaged block align is not used.
  const int64_t frameBytes = static_cast<int64_t>((w->bits + 7) / 8) * w->channels;
  // A writer that streamed and never came back leaves the sizes it could not
  // know at 0 or at all ones: with the RIFF size unknown as well, the samples
  // run to the end of the file. An empty data chunk of a finished file stays
  // empty, and a finished file that declares more than it holds says so.
  const auto unknown = [](uint32_t v) { return v == 0 || v == UINT32_MAX; };
  if (unknown(w->dataDeclared) && unknown(w->riffSize))
    w->dataDeclared = static_cast<uint32_t>(std::clamp<int64_t>(size - w->dataOffset, 0, UINT32_MAX));
  // A writer that went past 4 GiB and kept counting in 32 bits lets both sizes
  // wrap: the file is then whole 4 GiB steps longer than the RIFF size says
  // (a pad byte aside), with the data chunk at least as many steps longer.
  // Taken as declared, the file would open as its first part without a word;
  // its true data length is told instead, which is more than a project holds.
  constexpr int64_t k4GiB = int64_t{1} << 32;
  const int64_t riffExtra = size - 8 - static_cast<int64_t>(w->riffSize);
  if (!unknown(w->riffSize) && w->dataDeclared != UINT32_MAX && riffExtra >= k4GiB && riffExtra % k4GiB <= 1) {
    const int64_t wraps = riffExtra / k4GiB;
    const int64_t data = static_cast<int64_t>(w->dataDeclared) + wraps * k4GiB;
    if (w->dataOffset + data <= size) {
      w->dataInFile = w->dataHeld = data;
      w->dataLength = data - data % frameBytes;
      return kMsgDataTooLong;
    }
  }
  w->dataInFile = std::clamp<int64_t>(size - w->dataOffset, 0, w->dataDeclared);
  w->dataLength = w->dataInFile - w->dataInFile % frameBytes;
  w->dataHeld = w->dataDeclared == UINT32_MAX ? std::max<int64_t>(w->dataInFile, size - w->dataOffset) : w->dataInFile;
  if (w->dataLength <= 0) return 61316;
  if (w->dataLength > kMaxDataBytes) return kMsgDataTooLong;
  return WAVE_LAYOUT_OK;
}

void ShowDataTooLong(const std::string& path, int64_t bytes) {
  MessageBoxRequest request;
  request.textId = kMsgDataTooLong;
  request.text = FillResText(kMsgDataTooLong, {path, bytes, kMaxDataBytes});
  request.style = MB_OK | MB_ICONSTOP;
  request.helpContext = kMsgDataTooLong;
  Ui().ShowMessageBox(request);
}
