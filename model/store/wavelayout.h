#pragma once
// The one header reader of a RIFF "WAVE" file: the file-type detection and the
// store's opening of a wave file in place both take a file by it, so that a
// damaged header is taken alike wherever it is met. ui thread.
#include <cstdint>
#include <functional>
#include <string>

// The longest sample data (bytes) a wave file, or a raw file in place, may hold:
// lengths are counted in a signed 32-bit word.
constexpr int64_t kMaxDataBytes = 0x7FFFFFFF;

// Limits beyond which a header is taken as damaged.
constexpr int kMaxFileChannels = 64;
constexpr int kMaxFileBits = 32;
constexpr int64_t kMaxFileRate = 10'000'000;

// What the chunk walk finds. Offsets and sizes are those of the file; nothing
// is cut to fit a 32-bit count.
struct WaveLayout {
  uint16_t tag = 0;
  uint16_t subTag = 0;        // an extensible record's sub-format (0: none read)
  int channels = 0;
  int64_t rate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  int bits = 0;
  uint32_t riffSize = 0;      // as declared
  int64_t formatOffset = 0;   // file position of the "fmt " data
  uint32_t formatSize = 0;
  int64_t dataOffset = 0;     // file position of the first sample byte
  uint32_t dataDeclared = 0;  // the "data" chunk's size
  int64_t dataInFile = 0;     // of those, the bytes the file holds
  int64_t dataLength = 0;     // whole frames of dataInFile, in bytes
  // The data's true size for the user: dataInFile, or the bytes to the end
  // of the file when the declared size is at its 32-bit limit and the file
  // holds more (a writer that went past 4 GiB).
  int64_t dataHeld = 0;
};

// Results of ReadWaveLayout besides the message ids of a refusal (61232
// damaged, 61392 short format record, 61391 no data, 61316 no whole frame,
// kMsgDataTooLong).
constexpr int WAVE_LAYOUT_OK = 0;
constexpr int WAVE_LAYOUT_NOT_PCM = 1;  // a format tag other than 1 (tag is set)
constexpr int kMsgDataTooLong = 61226;

// Reads n bytes at a file position: false unless all of them were read.
using WaveReadAt = std::function<bool(int64_t at, void* out, int64_t n)>;

// "fmt " and "data" wherever they stand in the file (a RIFF size too small or
// too large hides neither), an odd chunk written without its pad byte stepped
// over; the checks of channels, bits and rate. No message is shown.
int ReadWaveLayout(int64_t fileSize, const WaveReadAt& read, WaveLayout* layout);
// kMsgDataTooLong naming the file, the bytes of data it holds and the longest taken.
void ShowDataTooLong(const std::string& path, int64_t bytes);
