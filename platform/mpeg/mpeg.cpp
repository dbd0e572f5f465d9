#include "platform/mpeg/mpeg.h"

#include <mpg123.h>
#include <twolame.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kFramesPerCall = 1152;  // one Layer II frame

// ---------------------------------------------------------------------------
// Encoder state between mase_init and mase_close.
struct Encoder {
  twolame_options* options = nullptr;
  MaseWriteFn write = nullptr;
  int channels = 0;
  std::vector<unsigned char> coded;  // one call's coded bytes, reused
};
Encoder theEncoder;

int32_t RateOf(uint32_t code, bool mpeg1) {
  static const int32_t kHigh[] = {44100, 48000, 32000};
  static const int32_t kLow[] = {22050, 24000, 16000};
  if (code > 2) return 0;
  return mpeg1 ? kHigh[code] : kLow[code];
}

int HandOut(const unsigned char* bytes, int count) {
  if (count < 0) return 1;
  if (count == 0) return 0;
  uint32_t length = static_cast<uint32_t>(count);
  const int r = theEncoder.write(bytes, &length);
  return r == 0 && length == static_cast<uint32_t>(count) ? 0 : 1;
}

void EndEncoder() {
  if (theEncoder.options) twolame_close(&theEncoder.options);
  theEncoder = Encoder{};
}

}  // namespace

uint32_t MaseConfigWord(int32_t rate, int channels) {
  uint32_t word = kMaseConfigStart;
  if (channels == 1) word += kMaseConfigMono;
  if (rate < 32000) word &= ~kMaseConfigMpeg1;
  word &= ~kMaseConfigRateMask;
  switch (rate) {
    case 22050: case 44100: break;
    case 24000: case 48000: word |= 0x4000; break;
    case 16000: case 32000: word |= 0x8000; break;
    default: return 0;
  }
  return word;
}

int32_t MaseConfigRate(uint32_t config) {
  if (config == 0) return 0;
  return RateOf((config & kMaseConfigRateMask) >> 14, (config & kMaseConfigMpeg1) != 0);
}

int mase_init(MaseWriteFn write, const uint32_t* config, const uint8_t* mode,
              uint32_t* framesPerCall, int /*reserved*/) {
  EndEncoder();
  if (framesPerCall) *framesPerCall = 0;
  if (!write || !config || !mode || !framesPerCall) return 1;
  const int32_t rate = MaseConfigRate(*config);
  const uint8_t m = mode[4];
  const int channels = (m & 0x80) && !(m & 0x40) ? 2 : (m & 0x40) && !(m & 0x80) ? 1 : 0;
  if (rate == 0 || channels == 0) return 1;
  twolame_options* options = twolame_init();
  if (!options) return 1;
  const bool low = rate < 32000;
  // Layer II at 192 kbit/s for stereo and 96 for mono, half that for the
  // half rates; no CRC, so an MPEG-1 stream starts with 0xFF 0xFD.
  int kbps = channels == 2 ? 192 : 96;
  if (low) kbps /= 2;
  twolame_set_verbosity(options, 0);
  twolame_set_num_channels(options, channels);
  twolame_set_mode(options, channels == 2 ? TWOLAME_STEREO : TWOLAME_MONO);
  twolame_set_in_samplerate(options, rate);
  twolame_set_out_samplerate(options, rate);
  twolame_set_version(options, low ? TWOLAME_MPEG2 : TWOLAME_MPEG1);
  twolame_set_bitrate(options, kbps);
  twolame_set_error_protection(options, 0);
  if (twolame_init_params(options) != 0) {
    twolame_close(&options);
    return 1;
  }
  theEncoder.options = options;
  theEncoder.write = write;
  theEncoder.channels = channels;
  // A frame at 384 kbit/s and 32 kHz is 1728 bytes; two calls' worth with room.
  theEncoder.coded.assign(16384, 0);
  *framesPerCall = kFramesPerCall;
  return 0;
}

int mase_encode(const MaseSettings* /*settings*/, const MaseInputBlock* block,
                MaseOutput* /*output*/) {
  if (!theEncoder.options || !block || !block->samples) return 1;
  if (block->channels != theEncoder.channels || block->frames <= 0 ||
      static_cast<uint32_t>(block->frames) > kFramesPerCall)
    return 1;
  // twolame takes non-const samples but only reads them.
  const int n = twolame_encode_buffer_interleaved(
      theEncoder.options, const_cast<short*>(block->samples), block->frames,
      theEncoder.coded.data(), static_cast<int>(theEncoder.coded.size()));
  return HandOut(theEncoder.coded.data(), n);
}

int mase_close() {
  if (!theEncoder.options) return 1;
  const int n = twolame_encode_flush(theEncoder.options, theEncoder.coded.data(),
                                     static_cast<int>(theEncoder.coded.size()));
  const int r = HandOut(theEncoder.coded.data(), n);
  EndEncoder();
  return r;
}

// ---------------------------------------------------------------------------
// Decoder.

namespace {

constexpr size_t kFeedBytes = 16384;

struct Decoder {
  mpg123_handle* handle = nullptr;
  MasdReadFn read = nullptr;
  bool ended = false;        // the input gave its last byte
  int channels = 0;          // of the first frame, 0 before it
  int frameChannels = 0;     // of the frame mpg123 delivers now
  long rate = 0;
  long frameRate = 0;        // of the frame mpg123 delivers now
  std::vector<unsigned char> input;
  unsigned char header[4] = {};  // the first frame header seen in the input
  bool haveHeader = false;
};
Decoder theDecoder;

// Copies one decoded frame to the caller's buffer in the first frame's
// channel layout: a mono frame in a stereo stream is doubled, a stereo frame
// in a mono stream averaged.
int32_t CopyFrame(const unsigned char* audio, size_t bytes, int16_t* pcm) {
  const int from = theDecoder.frameChannels;
  const int to = theDecoder.channels;
  const size_t frames =
      std::min<size_t>(bytes / (2 * from), kMasdPcmBytes / (2 * static_cast<size_t>(to)));
  const auto* in = reinterpret_cast<const int16_t*>(audio);  // mpg123 aligns its buffer
  if (from == to) {
    std::memcpy(pcm, in, frames * to * 2);
  } else if (to == 2) {
    for (size_t k = 0; k < frames; ++k) pcm[2 * k] = pcm[2 * k + 1] = in[k];
  } else {
    for (size_t k = 0; k < frames; ++k)
      pcm[k] = static_cast<int16_t>((int32_t{in[2 * k]} + in[2 * k + 1]) / 2);
  }
  return static_cast<int32_t>(frames);
}

}  // namespace

namespace {

void NoteFirstHeader(const unsigned char* bytes, size_t n) {
  for (size_t k = 0; !theDecoder.haveHeader && k + 4 <= n; ++k) {
    if (bytes[k] == 0xFF && (bytes[k + 1] & 0xE0) == 0xE0) {
      std::memcpy(theDecoder.header, bytes + k, 4);
      theDecoder.haveHeader = true;
    }
  }
}

}  // namespace

int masd_init(int version, int /*config*/, MasdReadFn read) {
  masd_close();
  if (version != 1 || !read) return 1;
  int error = 0;
  mpg123_handle* h = mpg123_new(nullptr, &error);
  if (!h) return 1;
  // Every frame comes out whole: no gapless trimming, nothing on stderr.
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t k = 0; k < count; ++k)
    mpg123_format(h, rates[k], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(h) != MPG123_OK) {
    mpg123_delete(h);
    return 1;
  }
  theDecoder.handle = h;
  theDecoder.read = read;
  theDecoder.input.assign(kFeedBytes, 0);
  return 0;
}

int masd_decode(uint32_t* state, MasdOutputBlock* out, MasdAux* /*aux*/) {
  if (!theDecoder.handle || !out || !out->pcm) return kMasdNotStarted;
  for (;;) {
    off_t num = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int r = mpg123_decode_frame(theDecoder.handle, &num, &audio, &bytes);
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(theDecoder.handle, &rate, &channels, &encoding);
      theDecoder.frameChannels = channels;
      theDecoder.frameRate = rate;
      if (theDecoder.channels == 0) {
        theDecoder.channels = channels;
        theDecoder.rate = rate;
      }
      continue;
    }
    if (r == MPG123_NEED_MORE) {
      if (theDecoder.ended) return kMasdEnd;
      uint32_t length = static_cast<uint32_t>(theDecoder.input.size());
      theDecoder.read(theDecoder.input.data(), &length);
      if (length == 0) {
        theDecoder.ended = true;
        // mpg123 gives out a frame once the next one's header confirms it;
        // the stream's last frame is confirmed by a header that no data
        // follows, which is never decoded itself.
        if (theDecoder.haveHeader) mpg123_feed(theDecoder.handle, theDecoder.header, 4);
        continue;
      }
      NoteFirstHeader(theDecoder.input.data(), length);
      mpg123_feed(theDecoder.handle, theDecoder.input.data(), length);
      continue;
    }
    if (r == MPG123_DONE) return kMasdEnd;
    if (r != MPG123_OK) return kMasdBadFrame;
    if (bytes == 0 || theDecoder.channels == 0 || theDecoder.frameChannels == 0) continue;
    out->channels = theDecoder.channels;
    out->samplesPerChannel = CopyFrame(audio, bytes, out->pcm);
    if (state) ++*state;
    return kMasdFrameDecoded;
  }
}

double masd_getFrameSize(uint32_t* /*state*/) {
  if (!theDecoder.handle) return 1.0;
  mpg123_frameinfo info{};
  if (mpg123_info(theDecoder.handle, &info) != MPG123_OK || info.framesize <= 0) return 1.0;
  return static_cast<double>(info.framesize);
}

int32_t masd_getSampleRate() { return static_cast<int32_t>(theDecoder.rate); }

int32_t masd_getFrameSampleRate() { return static_cast<int32_t>(theDecoder.frameRate); }

void masd_close() {
  if (theDecoder.handle) {
    mpg123_close(theDecoder.handle);
    mpg123_delete(theDecoder.handle);
  }
  theDecoder = Decoder{};
}
