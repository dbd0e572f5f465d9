#pragma once
// The per-sample loops of playback, mixing and recording: plain functions over
// raw buffers that allocate nothing and check nothing beyond a count that is
// not positive. Samples are signed 16-bit, stereo interleaved L R; 24-bit
// samples are packed little-endian in 3 bytes. Counts say per function
// whether they are samples (2 per stereo frame), frames or bytes.
//
// The mixers store their result (MixMode::Overwrite) or add it to the
// destination (MixMode::Add); an addition that overflows 16 bits saturates to
// 32767 or -32768 and counts one clipped sample in the caller's ClipCount, on
// the destination channel's side. Storing never counts.
//
// ui thread (the renderers and the recorder run there, buffer by buffer).
#include <cstdint>

struct PlayUnit;

enum class MixMode { Add, Overwrite };

// Clipped samples per destination channel, accumulated over calls; the caller
// owns it (one per mix pass) and reports it.
struct ClipCount {
  int32_t left = 0;
  int32_t right = 0;
};

// The interpolating resampler's state carried from one call to the next. The
// two pointers are set afresh by every call; the phase (16.16 fraction, kept
// in 0..65535 between frames) and the last source frame join consecutive
// buffers without a click.
struct VarispeedState {
  const void* vs_Source;
  void* vs_Output;
  int32_t vs_Phase;
  int32_t vs_Last[2];  // 16-bit samples, or 24-bit ones in a 24-bit state
  int32_t vs_Spare;
};

// The recorder's own resampler states.
extern VarispeedState& RecordVari16;
extern VarispeedState& RecordVari24;

// Negates the left sample of each frame; -32768 becomes 32767.
void InvertLeftChannel(int16_t* buffer, int32_t frames);
// destination[i] = source[i] >> shift over byteCount / 2 samples.
void ShiftCopy16(const int16_t* source, int16_t* destination, int32_t byteCount, int shift);
// Both channels of count / 2 frames become (L >> 1) + (R >> 1).
void MonoSumStereo(int16_t* buffer, int32_t count);
void InterleaveStereo(const int16_t* left, const int16_t* right, int16_t* destination, int32_t count);
void DeinterleaveStereo(const int16_t* source, int16_t* left, int16_t* right, int32_t count);

// Gain moving linearly over count samples from volume * startLevel / 16384 to
// volume * endLevel / 16384 (16.16 gains, far above unity too), saturating.
void ApplyGainRamp(int16_t* samples, int32_t count, int64_t startLevel, int64_t endLevel, int64_t volume);
// The same ramp laid over a whole stretch of `length` samples, applied to the
// `count` samples from `offset` on: each sample gets the gain of its place in
// the stretch, however the stretch is cut into pieces (buffers, a play's or
// a bounce's end), so that every rendering of it gives the same samples.
void ApplyGainRampPart(int16_t* samples, int32_t count, int64_t startLevel, int64_t endLevel, int64_t volume,
                       int64_t offset, int64_t length);
// sample = (sample * gain) >> 16 with a 16.16 gain (up to 2^47), in 64 bits,
// saturating.
void ApplyGain16(int16_t* samples, int32_t count, int64_t gain);

// Pan: -32768 full left .. 0 centre (both sides unchanged) .. 32767 full
// right; at p > 0 the left side is scaled by (32768 - p) / 32768, at p < 0 the
// right side by (p + 32768) / 32768. Every source sample is first shifted
// right by shift (0..31).
void MixStereoPan(const int16_t* source, int16_t* destination, int32_t count, int32_t pan, int shift, MixMode mode,
                  ClipCount& clips);
// Mono source into count / 2 stereo frames. At 32767 the left side, at -32768
// the right side of the destination is left untouched (also when storing).
void MixMonoPan(const int16_t* source, int16_t* destination, int32_t count, int32_t pan, int shift, MixMode mode,
                ClipCount& clips);
// One channel scaled by a gain ramp from startGain to endGain (1.15, 32768 =
// 1.0) over frames frames, the other passed unchanged.
void MixStereoRampLeft(const int16_t* source, int16_t* destination, int32_t frames, int32_t startGain,
                       int32_t endGain, int shift, MixMode mode, ClipCount& clips);
void MixStereoRampRight(const int16_t* source, int16_t* destination, int32_t frames, int32_t startGain,
                        int32_t endGain, int shift, MixMode mode, ClipCount& clips);
// The mono sample goes unchanged to one channel and scaled by the ramp to
// the other (RampLeft scales the left).
void MixMonoRampLeft(const int16_t* source, int16_t* destination, int32_t frames, int32_t startGain,
                     int32_t endGain, int shift, MixMode mode, ClipCount& clips);
void MixMonoRampRight(const int16_t* source, int16_t* destination, int32_t frames, int32_t startGain,
                      int32_t endGain, int shift, MixMode mode, ClipCount& clips);
// Float mono source added (never stored) into a float stereo accumulator over
// count / 2 frames by the pan law.
void MixMonoPanFloat(const float* source, float* accumulator, int32_t count, int32_t pan);

// The play unit's resampler on its pu_Vari16 state: count / 2 output frames
// (count is twice the frames for mono too) at speed (> 0) from source, which
// must hold the frames consumed plus one. Returns the source frames consumed;
// 0 and nothing done when the unit's samples are not 16-bit.
int32_t VarispeedPlay16(PlayUnit* unit, int16_t* output, const int16_t* source, int32_t count, double speed,
                        int channels);
// The same on the recorder's RecordVari16 state.
int32_t VarispeedRecord16(int16_t* output, const int16_t* source, int32_t count, double speed, int channels);
// The recorder's resampler on a record unit's own state: frames output frames
// at speed (> 0) from source, which must hold the frames consumed plus one.
// Returns the source frames consumed.
int32_t VarispeedRecordFrames16(VarispeedState* state, int16_t* output, const int16_t* source, int32_t frames,
                                double speed, int channels);
// The most output frames the resampler makes from sourceFrames frames at
// speed without reading past them (the frame after the last consumed one is
// read too).
int32_t VarispeedFramesFrom(const VarispeedState* state, int32_t sourceFrames, double speed);
// Packed 24-bit stereo on RecordVari24; only channels = 2 is processed.
int32_t VarispeedRecord24(uint8_t* output, const uint8_t* source, int32_t count, double speed, int channels);
// The bounce's upsampler: over sourceCount / 2 stereo source frames at the
// state's pointers, emits output frames while the phase is below 65536,
// stepping the phase by step (16.16, > 0). Returns the frames emitted.
int32_t VarispeedStereoUp(VarispeedState* state, int32_t sourceCount, int32_t step);

// Reverse the order of a buffer in place: mono samples, 16-bit stereo frames,
// packed 24-bit stereo frames; the count is in samples.
void ReverseMono16(int16_t* buffer, int32_t samples);
void ReverseStereo16(int16_t* buffer, int32_t samples);
void ReverseStereo24(uint8_t* buffer, int32_t samples);
// Mode 1 mono; mode 2 stereo, 16-bit or packed 24-bit by the unit's
// pu_SampleFormat.
void ReverseUnitBuffer(PlayUnit* unit, void* buffer, int32_t samples, int mode);
// Writes count 16-bit samples from source[sourceOffset] as packed 24-bit
// samples with a zero low byte from target sample targetIndex on.
void Pack16To24(uint8_t* target, const int16_t* source, int32_t targetIndex, int32_t sourceOffset,
                int32_t count);
