#pragma once
// The block FFT convolution (overlap-add) that the room simulation and the
// convolution effect share: one channel of a track, addressed as sample
// stride x frame + offset, convolved in place with a prepared impulse
// spectrum, block by block through one read-write pointer, so the data is
// never held whole. Also the layouts both effects accept: which channel of
// which target track pairs with which impulse channel. ui thread.
#include <cstdint>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

namespace effects {

// One channel of a track: sample k at stride x (frame + k) + offset.
struct ChannelAddress {
  SampleInfo* track = nullptr;
  int stride = 1;
  int offset = 0;
};

// One call of a layout: target track and channel, impulse track and channel.
struct ChannelPair {
  int targetTrack = 0;
  int impulseTrack = 0;
  int channel = 0;
  int impulseStride = 1;
  int targetStride = 1;
  int impulseOffset = 0;
  int targetOffset = 0;
};

// The pairs for a target and an impulse project: one or two mono tracks, or
// one interleaved stereo track, on each side (nine layouts). Empty for any
// other layout, which neither effect processes.
std::vector<ChannelPair> ConvolutionPairs(const ProjektInfo* target, const ProjektInfo* impulse);

// The message for a layout outside the table.
constexpr const char* kLayoutRefused = "These track layouts cannot be convolved.";

// The warning that an impulse is cut (313, 314), given once per impulse
// while its dialog is open: the previews and the run of its OK do not
// repeat it. The dialogs forget what was warned of when they open.
void WarnImpulseCutOnce(int messageId, const ProjektInfo* impulse);
void ForgetImpulseCutWarnings();

// Frames of the project's first track (0 when it has none).
int32_t ProjektFrames(ProjektInfo* p);

// The smallest power of two >= n, at least 2.
int32_t PowerOfTwoAtLeast(int32_t n);

// count impulse values of a channel from frame 0, in 16-bit units (the
// track's full scale maps to 32767, whatever its width). Empty when the
// pointer cannot be had.
std::vector<double> ReadImpulse(const ChannelAddress& a, int32_t count);

// The spectrum a block is multiplied with: F + 2 floats, the forward FFT of
// h (n <= F/2 values, zero padded to F).
std::vector<float> ImpulseSpectrum(const std::vector<float>& h, int32_t fftLength);

struct BlockConvolution {
  // F + 2 floats (ImpulseSpectrum); per bin weights F/2 + 1 (empty: 1),
  // the whole product also scaled by 2e-6 in single precision.
  const std::vector<float>* spectrum = nullptr;
  const std::vector<float>* weights = nullptr;
  int32_t fftLength = 0;
  // Half rate: each point the mean of two samples, each point written back
  // as two samples (the mean of it and the point before it, doubled, and
  // the point doubled).
  bool halfRate = false;
  // Share of the unprocessed value added to the output.
  double dry = 0.0;
};

// Frames [start, start + length) of the channel convolved in place (the
// tail past the span is dropped); every frame of the span is written.
// The abort is polled after each block. 1 done, 0 aborted or a pointer
// could not be had.
int ConvolveChannel(const ChannelAddress& target, int32_t start, int32_t length, const BlockConvolution& how,
                    int textId);

}  // namespace effects
