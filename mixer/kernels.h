#pragma once
// The channel strip's per-sample kernels, in place on signed 16-bit samples
// (stereo interleaved L R; a stride of one frame, 2 samples, walks one
// channel). They work on the state in the mix records, allocate and lock
// nothing, and count clipped samples into the clip counters (strips.h): a
// sum that overflows saturates to 32767 or -32768. EQ and dynamics compute
// in double and store their state back once per call; fixed-point products
// are 64-bit. ui thread.
#include <cstdint>

struct EQFilterState;
struct DynamicsRecord;
struct EchoRecord;

// One EQ band over frames values per channel (channels 1 or 2; the second
// starts one sample later), stride in samples. The first channel runs on
// the state's first history and clips into ClipCountLeft, the second on the
// B history into ClipCountRight.
void RunEQFilter(EQFilterState* state, int16_t* buffer, int32_t frames, int channels, int32_t stride);
// Up to three bands over one channel (stride one frame) or over both
// channels of an interleaved stereo buffer, in one pass: states[ch][k] is
// band k of channel ch; the result is that of RunEQFilter band by band,
// channel by channel. Clips of the first channel count into
// ClipCountLeft, of the second into ClipCountRight.
void RunEQCascade(EQFilterState* const states[2][3], int bands, int16_t* buffer, int32_t frames, int channels);
// The block-envelope dynamics over 2 * frames interleaved values as one
// stream (clips: ClipCountBoth), or over one channel of frames values with a
// stride of one frame (clips: ClipCountLeft). A block ends when its countdown
// has run out; there the target gain and the gain's step are set anew. No
// value comes out louder than the type's law puts the loudest value of its
// block so far.
void RunDynamicsLinked(DynamicsRecord* record, int16_t* buffer, int32_t frames);
void RunDynamicsChannel(DynamicsRecord* record, int16_t* buffer, int32_t frames);
// The shaping table over one channel (mode 1) or both (mode 2); -32768 is
// shaped as -32767. Nothing without a table.
void RunWaveshaper(DynamicsRecord* record, int16_t* buffer, int32_t frames, int mode);
// The echo line over one channel (mode 1) or both as one stream (mode 2).
// Nothing without a ring or with decay 0. The value written trails the one
// read by one frame, so an echo stays on its own channel and comes one ring
// length less one frame late. Clips: ClipCountLeft.
void RunEcho(EchoRecord* echo, int16_t* buffer, int32_t frames, int mode);
// L' = L + (R * factor >> 15), R' = R + (L * factor >> 15), from the old
// values (clips: ClipCountLeft, ClipCountRight).
void ApplyStereoWidth(int16_t* buffer, int32_t frames, int32_t factor);
// values samples a stride apart: (x * gain) >> 16, gain 16.16 (clips:
// ClipCountBoth).
void ScaleSamples16(int16_t* buffer, int32_t values, int32_t gain, int32_t stride);
void ZeroChannel(int16_t* buffer, int channel, int32_t frames, int32_t strideBytes);
// The larger magnitudes per channel, starting from *left and *right
// (-32768 counts as 32767); frameStrideLess2 is the frame's bytes less 2.
void ScanStereoPeaks(const int16_t* buffer, int32_t frames, int32_t* left, int32_t* right,
                     int32_t frameStrideLess2);
// mono[i] = interleaved[2i], and back.
void ExtractChannel(int16_t* mono, const int16_t* interleaved, int32_t frames);
void InsertChannel(int16_t* interleaved, const int16_t* mono, int32_t frames);
