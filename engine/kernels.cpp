/*
 * Does the sample arithmetic of playback and recording in fixed point: gains, pans, mixes,
 * resampling, reversal and packing. The 16-bit mixers all run through MixFrames, handing it a
 * small function that computes one frame, so storing, adding and clip counting live in one place.
 * The resamplers carry phase and last frame in a VarispeedState, so consecutive buffers must pass
 * through the same state in order. Intermediate values are wider than the samples and are narrowed
 * at the end.
 */
#include "engine/kernels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/playunit.h"

namespace {

inline int16_t Saturate(int64_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Adds v into d, saturating; counts a clipped sample.
inline void AddInto(int16_t& d, int32_t v, int32_t& clips) {
  // The sum is taken in 32 bits so that the overflow can be seen: 32000 + 1000 gives 33000, which
  // is stored as 32767 and counts one clip.
  int32_t s = d + v;
  int32_t c = s > 32767 ? 32767 : s < -32768 ? -32768 : s;
  clips += s != c;
  d = static_cast<int16_t>(c);
}

// Which channels of the destination a mixer writes.
enum Sides { kBoth, kLeftOnly, kRightOnly };

// The loop shared by every 16-bit mixer: value(i, l, r) gives frame i's two
// contributions; they are stored or added by mode, the decision taken once per
// call so that the loop itself has no branch but the saturation. The clips
// are counted in locals and added to the caller's record once.
template <Sides S, typename Value>
inline void MixFrames(int16_t* dst, int32_t frames, MixMode mode, ClipCount& clips, Value value) {
  // Storing narrows without saturation, so the contributions must already fit 16 bits. Shifted
  // samples with gains from 0 to 1.0 do.
  if (mode == MixMode::Overwrite) {
    for (int32_t i = 0; i < frames; ++i) {
      int32_t l, r;
      value(i, l, r);
      if (S != kRightOnly) dst[2 * i] = static_cast<int16_t>(l);
      if (S != kLeftOnly) dst[2 * i + 1] = static_cast<int16_t>(r);
    }
    return;
  }
  int32_t clipsL = 0, clipsR = 0;
  for (int32_t i = 0; i < frames; ++i) {
    int32_t l, r;
    value(i, l, r);
    // S is a template constant, so the test costs nothing per frame, and a side that is left out
    // is neither changed nor counted.
    if (S != kRightOnly) AddInto(dst[2 * i], l, clipsL);
    if (S != kLeftOnly) AddInto(dst[2 * i + 1], r, clipsR);
  }
  clips.left += clipsL;
  clips.right += clipsR;
}

// A 1.15 gain ramp held as 16.16 (64-bit so that a full-range step cannot
// overflow): gain * sample >> 15 is the 64-bit product >> 31.
struct Ramp {
  int64_t gain;
  int64_t step;
  // The division needs frames above 0, which the callers check first. The gain of frame i is start
  // + step * i, so endGain itself is not reached: from 0 to 32768 over 4 frames, the gains are 0,
  // 8192, 16384 and 24576, and the next buffer can start at 32768 without repeating a value.
  Ramp(int32_t startGain, int32_t endGain, int32_t frames)
      : gain(static_cast<int64_t>(startGain) << 16),
        step((static_cast<int64_t>(endGain - startGain) << 16) / frames) {}
  int32_t Apply(int32_t s, int32_t i) const { return static_cast<int32_t>(((gain + step * i) * s) >> 31); }
};

template <bool ScaleLeft>
void StereoRamp(const int16_t* src, int16_t* dst, int32_t frames, int32_t startGain, int32_t endGain, int shift,
                MixMode mode, ClipCount& clips) {
  if (frames <= 0) return;
  Ramp ramp(startGain, endGain, frames);
  MixFrames<kBoth>(dst, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
    // The shift comes before the gain, so both channels lose the same low bits whether or not they
    // are scaled.
    int32_t sl = src[2 * i] >> shift, sr = src[2 * i + 1] >> shift;
    l = ScaleLeft ? ramp.Apply(sl, i) : sl;
    r = ScaleLeft ? sr : ramp.Apply(sr, i);
  });
}

template <bool ScaleLeft>
void MonoRamp(const int16_t* src, int16_t* dst, int32_t frames, int32_t startGain, int32_t endGain, int shift,
              MixMode mode, ClipCount& clips) {
  if (frames <= 0) return;
  Ramp ramp(startGain, endGain, frames);
  MixFrames<kBoth>(dst, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
    int32_t s = src[i] >> shift;
    l = ScaleLeft ? ramp.Apply(s, i) : s;
    r = ScaleLeft ? s : ramp.Apply(s, i);
  });
}

// Turns a speed into a 16.16 step: 1.0 gives 65536 and 1.5 gives 98304. Zero, negative and NaN
// speeds give 0. The cap of 2^30 (speed 16384) keeps phase + step inside 32 bits, as the phase is
// below 65536 when the step is added.
int32_t StepOf(double speed) {
  double step = std::trunc(speed * 65536.0);
  if (!(step > 0)) return 0;  // also NaN
  return step > 1073741824.0 ? 1073741824 : static_cast<int32_t>(step);
}

// Steps the phase first, consumes a source frame for each whole 65536, then interpolates between
// the last consumed frame and the next one, which is read but not consumed. At speed 1.5 from
// phase 0, the first output consumes one frame and lies halfway between source frames 0 and 1; the
// second consumes two more and equals frame 2. Three frames are consumed for two made, and the
// phase is back at 0.
template <int C>
int32_t Vari16Loop(VarispeedState* st, int32_t frames, int32_t step) {
  const int16_t* p = static_cast<const int16_t*>(st->vs_Source);
  const int16_t* const start = p;
  int16_t* out = static_cast<int16_t*>(st->vs_Output);
  int32_t phase = st->vs_Phase;
  int32_t last0 = st->vs_Last[0], last1 = st->vs_Last[1];
  for (int32_t i = 0; i < frames; ++i) {
    phase += step;
    while (phase >= 65536) {
      phase -= 65536;
      last0 = p[0];
      if (C == 2) last1 = p[1];
      p += C;
    }
    // The difference of two 16-bit samples needs 17 bits: taken in 32 and
    // the product in 64, it never wraps.
    out[0] = static_cast<int16_t>(last0 + ((static_cast<int64_t>(p[0] - last0) * phase) >> 16));
    if (C == 2) out[1] = static_cast<int16_t>(last1 + ((static_cast<int64_t>(p[1] - last1) * phase) >> 16));
    out += C;
  }
  // Phase and last frame go back into the state so that the next call interpolates across the
  // buffer border. In mono the second last sample passes through unchanged.
  st->vs_Phase = phase;
  st->vs_Last[0] = last0;
  st->vs_Last[1] = last1;
  st->vs_Source = p;
  st->vs_Output = out;
  return static_cast<int32_t>((p - start) / C);
}

// Loads the three bytes into the top of a 32-bit word, so that the arithmetic shift down by 8
// extends the sign: FF FF FF becomes -1.
inline int32_t Load24(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 24) >> 8;
}
// Keeps the low 24 bits only, without saturation; an interpolated value lies between two 24-bit
// samples and so fits.
inline void Store24(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}

// The 16-bit resampler on a state whose pointers the caller has set.
int32_t Varispeed16(VarispeedState* state, int32_t count, double speed, int channels) {
  const int32_t frames = count / 2;
  if (frames <= 0) return 0;
  const int32_t step = StepOf(speed);
  return channels == 2 ? Vari16Loop<2>(state, frames, step) : Vari16Loop<1>(state, frames, step);
}

}  // namespace

void InvertLeftChannel(int16_t* buffer, int32_t frames) {
  // The negation is done in 32 bits, where 32768 still exists, and only then saturated.
  for (int32_t i = 0; i < frames; ++i) buffer[2 * i] = Saturate(-static_cast<int32_t>(buffer[2 * i]));
}

void ShiftCopy16(const int16_t* source, int16_t* destination, int32_t byteCount, int shift) {
  for (int32_t i = 0; i < byteCount / 2; ++i) destination[i] = static_cast<int16_t>(source[i] >> shift);
}

void MonoSumStereo(int16_t* buffer, int32_t count) {
  for (int32_t i = 0; i < count / 2; ++i) {
    // Halving before adding keeps the sum within 16 bits: two samples of 32767 give 32766. The
    // price is the low bit of each side, so 1 and 1 give 0.
    int16_t v = static_cast<int16_t>((buffer[2 * i] >> 1) + (buffer[2 * i + 1] >> 1));
    buffer[2 * i] = buffer[2 * i + 1] = v;
  }
}

// The count covers both channels, so left and right hold count / 2 samples each. The destination
// must not be one of the inputs: writing frame 0 would overwrite the second sample before it is
// read.
void InterleaveStereo(const int16_t* left, const int16_t* right, int16_t* destination, int32_t count) {
  for (int32_t i = 0; i < count / 2; ++i) {
    destination[2 * i] = left[i];
    destination[2 * i + 1] = right[i];
  }
}

void DeinterleaveStereo(const int16_t* source, int16_t* left, int16_t* right, int32_t count) {
  for (int32_t i = 0; i < count / 2; ++i) {
    left[i] = source[2 * i];
    right[i] = source[2 * i + 1];
  }
}

// Unity is a gain of 65536. With volume 65536 and levels 0 to 16384 over 4 samples, the gains are
// 0, 16384, 32768 and 49152, so four samples of 1000 become 0, 250, 500 and 750. The end gain
// belongs to the sample after the last.
void ApplyGainRamp(int16_t* samples, int32_t count, int64_t startLevel, int64_t endLevel, int64_t volume) {
  if (count <= 0) return;
  const int64_t start = volume * startLevel / 16384;
  const int64_t end = volume * endLevel / 16384;
  constexpr int64_t kLimit = int64_t{1} << 31;
  // Below 2^31 a gain still fits 64 bits after the multiplication by 2^32; larger gains take the
  // slower loop below.
  if (start < kLimit && start > -kLimit && end < kLimit && end > -kLimit) {
    // 32.32: the integer part is the 16.16 gain, the low word its fraction.
    int64_t gain = start * 4294967296LL;
    const int64_t step = (end - start) * 4294967296LL / count;
    for (int32_t i = 0; i < count; ++i) {
      samples[i] = Saturate((samples[i] * (gain >> 32)) >> 16);
      gain += step;
    }
    return;
  }
  // Gains past 2^15 (an object's volume far above unity): the same 32.32
  // arithmetic with the integer part and the fraction kept apart.
  const int64_t span = end - start;
  const int64_t stepWhole = span / count;
  // The remainder is smaller than count, which is below 2^31, so its product with 2^32 fits 64
  // bits.
  const int64_t stepFraction = (span % count) * 4294967296LL / count;
  int64_t whole = start, fraction = 0;
  for (int32_t i = 0; i < count; ++i) {
    samples[i] = Saturate((samples[i] * whole) >> 16);
    whole += stepWhole;
    fraction += stepFraction;
    // The shift carries a full fraction into the whole part, or borrows when the ramp falls. For a
    // span of -10 over 4 samples, the step is -2 whole and -0.5 fraction: the first sum gives
    // whole -3 with fraction 0.5, the second gives -5 with fraction 0.
    whole += fraction >> 32;
    fraction &= 0xFFFFFFFFLL;
  }
}

void ApplyGainRampPart(int16_t* samples, int32_t count, int64_t startLevel, int64_t endLevel, int64_t volume,
                       int64_t offset, int64_t length) {
  if (count <= 0 || length <= 0) return;
  // 128 bits hold any 64-bit gain with its 32-bit fraction, so one loop serves small and large
  // gains alike.
  const __int128 start = static_cast<__int128>(volume * startLevel / 16384) << 32;
  const __int128 end = static_cast<__int128>(volume * endLevel / 16384) << 32;
  // 32.32 as in ApplyGainRamp: its step over the whole stretch.
  const __int128 step = (end - start) / length;
  // Starting at step * offset gives the value that repeated addition from the start of the stretch
  // would reach, so a cut changes no sample. In a stretch of 4 from 0 to 65536, offset 2 starts at
  // 32768.
  __int128 gain = start + step * offset;
  for (int32_t i = 0; i < count; ++i) {
    samples[i] = Saturate((samples[i] * static_cast<int64_t>(gain >> 32)) >> 16);
    gain += step;
  }
}

void ApplyGain16(int16_t* samples, int32_t count, int64_t gain) {
  for (int32_t i = 0; i < count; ++i) samples[i] = Saturate((static_cast<int64_t>(samples[i]) * gain) >> 16);
}

void MixStereoPan(const int16_t* source, int16_t* destination, int32_t count, int32_t pan, int shift, MixMode mode,
                  ClipCount& clips) {
  const int32_t frames = count / 2;
  if (frames <= 0) return;
  if (pan == 0) {
    MixFrames<kBoth>(destination, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
      l = source[2 * i] >> shift;
      r = source[2 * i + 1] >> shift;
    });
  } else if (pan < 0) {
    // The factor is 1.15: pan -16384 gives 16384, which halves the right side. It stays at or
    // below 32767 here, so its product with a 16-bit sample fits 32 bits.
    const int32_t f = pan + 32768;
    MixFrames<kBoth>(destination, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
      l = source[2 * i] >> shift;
      r = (f * (source[2 * i + 1] >> shift)) >> 15;
    });
  } else {
    const int32_t f = 32768 - pan;
    MixFrames<kBoth>(destination, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
      l = (f * (source[2 * i] >> shift)) >> 15;
      r = source[2 * i + 1] >> shift;
    });
  }
}

void MixMonoPan(const int16_t* source, int16_t* destination, int32_t count, int32_t pan, int shift, MixMode mode,
                ClipCount& clips) {
  const int32_t frames = count / 2;
  if (frames <= 0) return;
  if (pan == 0) {
    MixFrames<kBoth>(destination, frames, mode, clips,
                     [&](int32_t i, int32_t& l, int32_t& r) { l = r = source[i] >> shift; });
  } else if (pan >= 32767) {
    MixFrames<kRightOnly>(destination, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
      l = 0;
      r = source[i] >> shift;
    });
  } else if (pan <= -32768) {
    MixFrames<kLeftOnly>(destination, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
      l = source[i] >> shift;
      r = 0;
    });
  } else if (pan > 0) {
    const int32_t f = 32768 - pan;
    MixFrames<kBoth>(destination, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
      int32_t s = source[i] >> shift;
      l = (f * s) >> 15;
      r = s;
    });
  } else {
    const int32_t f = pan + 32768;
    MixFrames<kBoth>(destination, frames, mode, clips, [&](int32_t i, int32_t& l, int32_t& r) {
      int32_t s = source[i] >> shift;
      l = s;
      r = (f * s) >> 15;
    });
  }
}

void MixStereoRampLeft(const int16_t* source, int16_t* destination, int32_t frames, int32_t startGain,
                       int32_t endGain, int shift, MixMode mode, ClipCount& clips) {
  StereoRamp<true>(source, destination, frames, startGain, endGain, shift, mode, clips);
}

void MixStereoRampRight(const int16_t* source, int16_t* destination, int32_t frames, int32_t startGain,
                        int32_t endGain, int shift, MixMode mode, ClipCount& clips) {
  StereoRamp<false>(source, destination, frames, startGain, endGain, shift, mode, clips);
}

void MixMonoRampLeft(const int16_t* source, int16_t* destination, int32_t frames, int32_t startGain,
                     int32_t endGain, int shift, MixMode mode, ClipCount& clips) {
  MonoRamp<true>(source, destination, frames, startGain, endGain, shift, mode, clips);
}

void MixMonoRampRight(const int16_t* source, int16_t* destination, int32_t frames, int32_t startGain,
                      int32_t endGain, int shift, MixMode mode, ClipCount& clips) {
  MonoRamp<false>(source, destination, frames, startGain, endGain, shift, mode, clips);
}

void MixMonoPanFloat(const float* source, float* accumulator, int32_t count, int32_t pan) {
  const int32_t frames = count / 2;
  if (frames <= 0) return;
  if (pan >= 32767) {
    for (int32_t i = 0; i < frames; ++i) accumulator[2 * i + 1] += source[i];
    return;
  }
  if (pan <= -32768) {
    for (int32_t i = 0; i < frames; ++i) accumulator[2 * i] += source[i];
    return;
  }
  // Only the side away from the pan is scaled: pan 16384 gives 0.5 on the left and 1.0 on the
  // right. Nothing saturates or counts clips here.
  const float fl = pan > 0 ? static_cast<float>(32768 - pan) * (1.0f / 32768.0f) : 1.0f;
  const float fr = pan < 0 ? static_cast<float>(pan + 32768) * (1.0f / 32768.0f) : 1.0f;
  for (int32_t i = 0; i < frames; ++i) {
    accumulator[2 * i] += source[i] * fl;
    accumulator[2 * i + 1] += source[i] * fr;
  }
}

int32_t VarispeedPlay16(PlayUnit* unit, int16_t* output, const int16_t* source, int32_t count, double speed,
                        int channels) {
  if (unit->pu_SampleFormat != PU_FORMAT_16) return 0;
  // Only the pointers are replaced; phase and last frame carry over from the unit's previous
  // buffer.
  unit->pu_Vari16.vs_Source = source;
  unit->pu_Vari16.vs_Output = output;
  return Varispeed16(&unit->pu_Vari16, count, speed, channels);
}

int32_t VarispeedRecord16(int16_t* output, const int16_t* source, int32_t count, double speed, int channels) {
  if (count <= 0) return 0;
  RecordVari16.vs_Source = source;
  RecordVari16.vs_Output = output;
  return Varispeed16(&RecordVari16, count, speed, channels);
}

int32_t VarispeedRecordFrames16(VarispeedState* state, int16_t* output, const int16_t* source, int32_t frames,
                                double speed, int channels) {
  if (frames <= 0) return 0;
  state->vs_Source = source;
  state->vs_Output = output;
  // Varispeed16 halves its count, so the frames are doubled here for mono as well as stereo.
  return Varispeed16(state, frames * 2, speed, channels);
}

int32_t VarispeedFramesFrom(const VarispeedState* state, int32_t sourceFrames, double speed) {
  const int64_t step = StepOf(speed);
  if (step <= 0 || sourceFrames <= 0) return 0;
  // After k frames the read position is (phase + k * step) >> 16; it must
  // stay below the last source frame.
  const int64_t limit = static_cast<int64_t>(sourceFrames) * 65536 - 1 - state->vs_Phase;
  return limit < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(limit / step, INT32_MAX));
}

// The same stepping as Vari16Loop on 6-byte frames. The difference of two 24-bit samples times the
// phase needs more than 32 bits, hence the 64-bit product.
int32_t VarispeedRecord24(uint8_t* output, const uint8_t* source, int32_t count, double speed, int channels) {
  const int32_t frames = count / 2;
  if (channels != 2 || frames <= 0) return 0;
  VarispeedState& st = RecordVari24;
  const int32_t step = StepOf(speed);
  const uint8_t* p = source;
  uint8_t* out = output;
  int32_t phase = st.vs_Phase;
  int32_t last0 = st.vs_Last[0], last1 = st.vs_Last[1];
  for (int32_t i = 0; i < frames; ++i) {
    phase += step;
    while (phase >= 65536) {
      phase -= 65536;
      last0 = Load24(p);
      last1 = Load24(p + 3);
      p += 6;
    }
    Store24(out, last0 + static_cast<int32_t>((static_cast<int64_t>(Load24(p) - last0) * phase) >> 16));
    Store24(out + 3, last1 + static_cast<int32_t>((static_cast<int64_t>(Load24(p + 3) - last1) * phase) >> 16));
    out += 6;
  }
  st.vs_Phase = phase;
  st.vs_Last[0] = last0;
  st.vs_Last[1] = last1;
  st.vs_Source = p;
  st.vs_Output = out;
  return static_cast<int32_t>((p - source) / channels / 3);
}

// Driven by the source, unlike the other resamplers: each source frame is consumed once, and
// outputs are made before the phase steps. With step 32768 from phase 0, each frame emits the
// previous frame and then the midpoint, so two outputs per source frame. The output trails by one
// frame and no frame past the count is read. The caller provides room for all the frames emitted.
int32_t VarispeedStereoUp(VarispeedState* state, int32_t sourceCount, int32_t step) {
  const int32_t frames = sourceCount / 2;
  if (frames <= 0 || step <= 0) return 0;  // a step of 0 would emit for ever
  const int16_t* p = static_cast<const int16_t*>(state->vs_Source);
  int16_t* out = static_cast<int16_t*>(state->vs_Output);
  int16_t* const first = out;
  int32_t phase = state->vs_Phase;
  int32_t last0 = state->vs_Last[0], last1 = state->vs_Last[1];
  for (int32_t i = 0; i < frames; ++i, p += 2) {
    const int32_t cur0 = p[0], cur1 = p[1];
    while (phase < 65536) {
      out[0] = static_cast<int16_t>(last0 + ((static_cast<int64_t>(cur0 - last0) * phase) >> 16));
      out[1] = static_cast<int16_t>(last1 + ((static_cast<int64_t>(cur1 - last1) * phase) >> 16));
      out += 2;
      phase += step;
    }
    // With a step above 65536 the phase may still be 65536 or more here; the next source frame
    // then emits nothing and is only remembered.
    phase -= 65536;
    last0 = cur0;
    last1 = cur1;
  }
  state->vs_Phase = phase;
  state->vs_Last[0] = last0;
  state->vs_Last[1] = last1;
  state->vs_Source = p;
  state->vs_Output = out;
  return static_cast<int32_t>((out - first) / 2);
}

void ReverseMono16(int16_t* buffer, int32_t samples) {
  for (int32_t i = 0, j = samples - 1; i < j; ++i, --j) std::swap(buffer[i], buffer[j]);
}

// Whole frames are swapped, so left stays left. With an odd number of frames the middle one stays
// in place, and with fewer than two nothing moves.
void ReverseStereo16(int16_t* buffer, int32_t samples) {
  for (int32_t i = 0, j = samples / 2 - 1; i < j; ++i, --j) {
    std::swap(buffer[2 * i], buffer[2 * j]);
    std::swap(buffer[2 * i + 1], buffer[2 * j + 1]);
  }
}

void ReverseStereo24(uint8_t* buffer, int32_t samples) {
  for (int32_t i = 0, j = samples / 2 - 1; i < j; ++i, --j) {
    uint8_t t[6];
    std::memcpy(t, buffer + 6 * i, 6);
    std::memcpy(buffer + 6 * i, buffer + 6 * j, 6);
    std::memcpy(buffer + 6 * j, t, 6);
  }
}

// Mode 1 reverses 16-bit samples whatever the unit's format; modes other than 1 and 2 leave the
// buffer alone.
void ReverseUnitBuffer(PlayUnit* unit, void* buffer, int32_t samples, int mode) {
  if (mode == 1)
    ReverseMono16(static_cast<int16_t*>(buffer), samples);
  else if (mode == 2 && unit->pu_SampleFormat == PU_FORMAT_24)
    ReverseStereo24(static_cast<uint8_t*>(buffer), samples);
  else if (mode == 2)
    ReverseStereo16(static_cast<int16_t*>(buffer), samples);
}

void Pack16To24(uint8_t* target, const int16_t* source, int32_t targetIndex, int32_t sourceOffset, int32_t count) {
  // The index is widened before it is used, so that three bytes per sample cannot overflow 32
  // bits.
  uint8_t* t = target + 3 * static_cast<int64_t>(targetIndex);
  const int16_t* s = source + sourceOffset;
  // Multiplying by 256 puts the sample in the upper two bytes with its sign kept: -1 is stored as
  // 00 FF FF.
  for (int32_t i = 0; i < count; ++i, t += 3) Store24(t, static_cast<int32_t>(s[i]) * 256);
}
