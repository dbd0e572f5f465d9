#pragma once
// MPEG audio coding behind a small C-like interface: an encoder of 16-bit PCM
// into MPEG-1/2 Layer II (twolame) and a decoder of Layers I to III into
// 16-bit PCM (libmpg123 fed through a read callback). One encoder and one
// decoder at a time, each held here between its init and close. ui thread.
#include <cstdint>

// ---------------------------------------------------------------------------
// Encoder.

// Takes the coded bytes: stores in *length how many it moved and gives 0 when
// that is all of them, else kMpegShortTransfer.
using MaseWriteFn = int (*)(const void* bytes, uint32_t* length);
// Fills the buffer with up to *length input bytes, stores the count in
// *length and gives 0 when that is all that was asked, else
// kMpegShortTransfer (0 bytes: the end of the input).
using MasdReadFn = int (*)(void* buffer, uint32_t* length);
constexpr int kMpegShortTransfer = -13;

// Configuration word bits. Bits 14-15 give the rate within the MPEG version:
// 0 for 44100/22050, 0x4000 for 48000/24000, 0x8000 for 32000/16000.
constexpr uint32_t kMaseConfigStart = 0x40D8;
constexpr uint32_t kMaseConfigMono = 0x0C00;
constexpr uint32_t kMaseConfigMpeg1 = 0x0080;  // clear for 16000, 22050, 24000
constexpr uint32_t kMaseConfigRateMask = 0xC000;
// The mode byte (the fifth of the six mode bytes).
constexpr uint8_t kMaseModeStereo = 0x86;
constexpr uint8_t kMaseModeMono = 0x40;
constexpr int kMaseModeBytes = 6;

struct MaseSettings {
  const uint32_t* config;
  const uint8_t* mode;
};
struct MaseInputBlock {
  int32_t channels;  // 1 or 2
  int32_t frames;    // frames per call, from mase_init
  const int16_t* samples;  // frames × channels interleaved values
};
struct MaseOutput {
  int32_t reserved;  // 0
  uint8_t* work;     // 128 bytes the caller owns; the encoder needs none of it
};

// The configuration word for a rate and channel count (0 for a rate that no
// MPEG-1/2 stream has).
uint32_t MaseConfigWord(int32_t rate, int channels);
// The rate a configuration word asks for, 0 for none.
int32_t MaseConfigRate(uint32_t config);

// Starts the encoder: 0 ready, with the frames per call (1152) in
// *framesPerCall; non-zero (and 0 frames) for a configuration it cannot code.
// Coded bytes go out through write as they come.
int mase_init(MaseWriteFn write, const uint32_t* config, const uint8_t* mode,
              uint32_t* framesPerCall, int reserved);
// Codes one block of frames per call: 0 accepted; non-zero when the encoder
// is not started, the block does not fit it or the write callback fell short.
int mase_encode(const MaseSettings* settings, const MaseInputBlock* block, MaseOutput* output);
// Codes what the encoder still holds, hands it to the write callback and
// ends the encoder: 0 when the stream was finished, non-zero when it was not
// started or the callback fell short.
int mase_close();

// ---------------------------------------------------------------------------
// Decoder.

constexpr int kMasdFrameDecoded = 0;
constexpr int kMasdEnd = 1001;
constexpr int kMasdBadFrame = 1;
constexpr int kMasdNotStarted = 2;
// The smallest PCM buffer a caller hands masd_decode.
constexpr int kMasdPcmBytes = 9216;

struct MasdOutputBlock {
  int32_t channels;           // of the first decoded frame; every frame comes out so
  int32_t samplesPerChannel;  // of the frame just decoded
  int16_t* pcm;               // at least kMasdPcmBytes
};
struct MasdAux {
  int32_t reserved;  // 0
  uint8_t* work;     // 128 bytes the caller owns; the decoder needs none of it
};

// Starts the decoder on the input of read: 0 ready, non-zero when the
// decoding library cannot start. version must be 1; config is accepted as
// given (0x8D).
int masd_init(int version, int config, MasdReadFn read);
// Decodes the next frame into out as 16-bit values: kMasdFrameDecoded,
// kMasdEnd at the end of the input, kMasdBadFrame for data that decoded to
// nothing (the next call goes on after it), kMasdNotStarted. *state counts
// the frames decoded.
int masd_decode(uint32_t* state, MasdOutputBlock* out, MasdAux* aux);
// The size in bytes of one coded frame of the stream (its last frame's,
// header included); never 0.
double masd_getFrameSize(uint32_t* state);
// The sample rate of the stream's first frame, 0 before it.
int32_t masd_getSampleRate();
// The sample rate of the frame decoded last (a stream may change it), 0
// before the first.
int32_t masd_getFrameSampleRate();
// Ends the decoder (nothing when it is not started).
void masd_close();
