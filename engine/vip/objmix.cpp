#include "engine/vip/objmix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dither.h"
#include "engine/kernels.h"
#include "engine/playunit.h"
#include "mixer/automation.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/mixrecords.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "view/objfades.h"

namespace {

int SourceChannels(const SampleInfo* t) { return (t->si_Flags & MEM_STEREO) || t->si_Channels == 2 ? 2 : 1; }
int TrackChannels(const SampleInfo* t) { return (t->si_Flags & MEM_STEREO) || !(t->si_Flags & (MEM_LEFT | MEM_RIGHT)) ? 2 : 1; }
bool IsFloat(const VipRenderContext* c) { return c->vr_Precision == PRECISION_FLOAT; }
int Headroom(const ProjektInfo* p) { return std::clamp(p->pi_MixHeadroom, 0, 3); }

// The runtime-style generator of the dither starts: 0..32767.
int32_t NextRandom(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return static_cast<int32_t>((*seed >> 16) & 0x7FFF);
}

int16_t RoundTo16(double v) {
  if (!(v == v)) return 0;
  // Halves away from 0, then n +- 128 by sign divided towards 0: a symmetric
  // rounding of the 24-bit scale to 16 bits.
  const double r = std::round(v);
  if (r >= 8388608.0) return 32767;
  if (r <= -8388608.0) return -32768;
  const int32_t n = static_cast<int32_t>(r);
  const int32_t q = n >= 0 ? (n + 128) / 256 : -((-n + 128) / 256);
  return static_cast<int16_t>(std::clamp(q, -32768, 32767));
}

// --- conversion of the source's bytes into the render precision

template <typename T>
void Widen8(const uint8_t* src, T* dst, int32_t count, bool fileForm) {
  const float scale = std::is_same_v<T, float> ? 65536.0f : 256.0f;
  for (int32_t i = count - 1; i >= 0; --i) {
    const int32_t v = fileForm ? static_cast<int32_t>(src[i]) - 128 : static_cast<int32_t>(static_cast<int8_t>(src[i]));
    dst[i] = static_cast<T>(v * scale);
  }
}

// In place: the source's samples lie at the target place, count of them, in
// the source's byte width.
template <typename T>
void ConvertInPlace(T* at, int32_t count, int bps, bool fileForm, uint32_t* seed) {
  if (count <= 0) return;
  if (bps == 1) {
    Widen8<T>(reinterpret_cast<const uint8_t*>(at), at, count, fileForm);
  } else if (bps == 2) {
    if constexpr (std::is_same_v<T, float>) {
      const auto* s = reinterpret_cast<const int16_t*>(at);
      for (int32_t i = count - 1; i >= 0; --i) at[i] = static_cast<float>(s[i]) * 256.0f;
    }
  } else if (bps == 4) {
    if constexpr (std::is_same_v<T, int16_t>) ConvertFloatTo16Dither(reinterpret_cast<float*>(at), count, seed);
  }
}

// samples values of the source from source sample s into buffer[o...].
template <typename T>
int ReadSourceSpan(VipRenderContext* c, int32_t samples, SampleInfo* t, T* buffer, int64_t s, int64_t o) {
  if (samples <= 0) return 1;
  const int bps = t->si_BytesPerSample;
  if (bps != 1 && bps != 2 && bps != 4) return 0;
  if (s < 0) return 0;
  T* at = buffer + o;
  if (!(t->si_Flags & MEM_RAM)) {
    if (!ReadPosition(t, at, static_cast<int64_t>(samples) * bps, s * bps)) return 0;
    ConvertInPlace(at, samples, bps, true, &c->vr_DitherSeed);
    return 1;
  }
  while (samples > 0) {
    if (s > INT32_MAX) return 0;
    BlockEntry* b = FindBlockEntry(t, static_cast<int32_t>(s));
    if (!b || !b->be_Memory || b->be_EndSample <= s) return 0;
    const int32_t d = static_cast<int32_t>(std::min<int64_t>(b->be_EndSample - s, samples));
    const uint8_t* from = b->be_Memory + (s - b->be_FirstSample) * bps;
    if (bps == 1) {
      Widen8<T>(from, at, d, false);
    } else if (bps == 2) {
      const auto* v = reinterpret_cast<const int16_t*>(from);
      if constexpr (std::is_same_v<T, float>)
        for (int32_t i = 0; i < d; ++i) at[i] = static_cast<float>(v[i]) * 256.0f;
      else
        std::memcpy(at, v, static_cast<size_t>(d) * 2);
    } else {
      if constexpr (std::is_same_v<T, float>) {
        std::memcpy(at, from, static_cast<size_t>(d) * 4);
      } else {
        // Copied first, then narrowed where it lies: the 16-bit results take
        // the front half of the bytes.
        std::memcpy(at, from, static_cast<size_t>(d) * 4);
        ConvertFloatTo16Dither(reinterpret_cast<float*>(at), d, &c->vr_DitherSeed);
      }
    }
    s += d;
    at += d;
    samples -= d;
  }
  return 1;
}

// frames frames of the object from VIP position x on into buffer (typed)
// from frame index at; loops fold the source position into the section.
template <typename T>
int ReadObjectSource(VipRenderContext* c, PlayListEntry* o, T* buffer, int32_t frames, int32_t x, int64_t at) {
  SampleInfo* t = o->ple_Sample;
  if (!t) return 0;
  const int d = SourceChannels(t);
  int64_t h = static_cast<int64_t>(o->ple_StartSample) + (static_cast<int64_t>(x) - o->ple_Position);
  if (!(o->ple_Flags & PLE_LOOP))
    return ReadSourceSpan<T>(c, frames * d, t, buffer, h * d, at * d);
  const int64_t a = o->ple_LoopStart, b = o->ple_LoopEnd;
  if (b <= a) {
    // A loop of no length plays nothing from its start on.
    if (h >= a) {
      std::memset(buffer + at * d, 0, static_cast<size_t>(frames) * d * sizeof(T));
      return 1;
    }
    const int32_t head = static_cast<int32_t>(std::min<int64_t>(frames, a - h));
    if (!ReadSourceSpan<T>(c, head * d, t, buffer, h * d, at * d)) return 0;
    std::memset(buffer + (at + head) * d, 0, static_cast<size_t>(frames - head) * d * sizeof(T));
    return 1;
  }
  if (h >= a) h = a + (h - a) % (b - a);
  while (frames > 0) {
    const int64_t stop = h < a ? a : b;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, stop - h));
    if (!ReadSourceSpan<T>(c, n * d, t, buffer, h * d, at * d)) return 0;
    frames -= n;
    at += n;
    h += n;
    if (h >= b) h = a;
  }
  return 1;
}

// --- fades and volumes

// The quadratic ramp: gain g0 with slope q and curvature cv per frame.
template <typename T>
void FadeRampQuad(T* x, int32_t frames, int d, double gain, double slope, double cv) {
  for (int32_t i = 0; i < frames; ++i) {
    for (int k = 0; k < d; ++k) {
      if constexpr (std::is_same_v<T, float>) {
        x[i * d + k] = static_cast<float>(x[i * d + k] * gain);
      } else {
        const double v = std::round(x[i * d + k] * gain);
        x[i * d + k] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
      }
    }
    gain += slope;
    slope += cv;
  }
}

// A fade from gain g0 to g1 (0..65535) over length frames, the first t0 of
// which lie before these frames, shaped by curve k.
template <typename T>
void ApplyFadeRamp(T* x, int32_t frames, int d, int k, int64_t g0, int64_t g1, int64_t t0, int64_t length) {
  if (frames <= 0 || length <= 0) return;
  k = std::clamp(k, -100, 100);
  const double scale = std::is_same_v<T, float> ? 65535.0 : 65536.0;
  if constexpr (std::is_same_v<T, int16_t>) {
    if (k == 0) {
      const int64_t a = g0 + t0 * (g1 - g0) / length;
      const int64_t b = g0 + (t0 + frames) * (g1 - g0) / length;
      ApplyGainRamp(x, frames * d, a, b, 16384);
      return;
    }
  }
  const double l = static_cast<double>(g1 - g0) / static_cast<double>(length) / scale;
  const int kk = g1 > g0 ? k : -k;
  const double q0 = l * (kk + 100) * 0.01;
  const double cv = (l - q0) * 2.0 / static_cast<double>(length);
  const double t = static_cast<double>(t0);
  // Stepping by the difference g(t + 1) - g(t) = q0 + c (t + 1/2) keeps the
  // gain on the curve at every sample, so that it meets G1 at t = L.
  FadeRampQuad(x, frames, d, static_cast<double>(g0) / scale + t * (q0 + t * cv * 0.5), q0 + (t + 0.5) * cv, cv);
}

template <typename T>
void ApplyVolume(T* x, int32_t count, int64_t gain) {
  if constexpr (std::is_same_v<T, float>) {
    const float g = static_cast<float>(static_cast<double>(gain) / 65536.0);
    for (int32_t i = 0; i < count; ++i) x[i] *= g;
  } else {
    if (gain == 65535) return;
    // A gain above unity (65535) on the 16.16 scale of the kernel, so a
    // normalized object's loud samples land within one step of their value.
    if (gain > 65535) gain = gain * 65536 / 65535;
    ApplyGain16(x, count, gain);
  }
}

int32_t TrackVolumeWord(const SampleInfo* t) { return std::clamp(t->si_Volume, -32768, 32767); }

// The volume curve over [from, to): per segment between its points, a ramp
// from the curve's value at one end to that at the other. Each sample takes
// the gain of its place in the whole segment, not in the piece rendered now:
// a play and a bounce that cut the segment at other places (their buffers,
// their ends) give the same samples.
template <typename T>
void ApplyVolumeCurve(ProjektInfo* p, SampleInfo* t, T* x, int d, int32_t from, int32_t to, int64_t factor) {
  int32_t a = from;
  // Points read from a file may lie outside the word's range.
  auto level = [](int32_t v) { return (std::clamp(v, -32768, 32767) + 32768) * 0.25; };
  while (a < to) {
    const PlayListEntry* e = CurvePointAfter(t, 0, a);
    const PlayListEntry* before =
        e ? PrevEntry(e) : LastEntry<PlayListEntry>(&t->si_Automation[0].as_Points.list);
    int32_t b = e ? std::min(e->ple_Position, to) : to;
    if (p->pi_Size > a && p->pi_Size < b) b = p->pi_Size;
    // The segment [s0, s1) that holds the piece, with its end values; past
    // the project's end the curve stays at its anchor.
    const int32_t s0 = before ? before->ple_Position : 0;
    const int32_t s1 = e ? e->ple_Position : std::max(p->pi_Size, a);
    const bool inSegment = s1 > s0 && s1 >= b;
    const double v0 = inSegment ? level(before ? before->ple_LevelHigh : EvalVolumeCurve(p, t, s0))
                                : level(EvalVolumeCurve(p, t, a));
    const double v1 = inSegment ? level(e ? e->ple_LevelHigh : EvalVolumeCurve(p, t, s1))
                                : level(EvalVolumeCurve(p, t, b));
    T* at = x + static_cast<int64_t>(a - from) * d;
    const int32_t count = (b - a) * d;
    const int64_t offset = inSegment ? static_cast<int64_t>(a - s0) * d : 0;
    const int64_t length = inSegment ? static_cast<int64_t>(s1 - s0) * d : count;
    if (v0 == v1) {
      ApplyVolume(at, count, static_cast<int64_t>(std::trunc(factor * v0 / 16384.0)));
    } else if constexpr (std::is_same_v<T, float>) {
      const double f = factor / 65536.0 / 16384.0;
      const double step = (v1 - v0) / (length / d);
      for (int32_t i = 0; i < b - a; ++i) {
        const double g = v0 + step * static_cast<double>(offset / d + i);
        for (int k = 0; k < d; ++k) at[i * d + k] = static_cast<float>(at[i * d + k] * g * f);
      }
    } else {
      ApplyGainRampPart(at, count, static_cast<int64_t>(v0), static_cast<int64_t>(v1), factor, offset, length);
    }
    a = b;
  }
}

// The track's volume after a fade (factor the unity 65535), or the middle's.
template <typename T>
void ApplyTrackVolume(ProjektInfo* p, SampleInfo* t, T* x, int d, int32_t from, int32_t to, int64_t objVolume) {
  if (t->si_TrackFlags & TRK_SHOWVOLUME) {
    ApplyVolumeCurve(p, t, x, d, from, to, objVolume);
  } else {
    const int64_t v = static_cast<int64_t>(TrackVolumeWord(t)) + 32768;
    ApplyVolume(x, (to - from) * d, v * objVolume / 65535);
  }
}

// --- mixing into the scratch

template <typename T>
void MixStereoPanned(const T* src, T* dst, int32_t frames, int32_t pan, int shift) {
  if constexpr (std::is_same_v<T, float>) {
    const float fl = pan > 0 ? static_cast<float>(32768 - pan) / 32768.0f : 1.0f;
    const float fr = pan < 0 ? static_cast<float>(pan + 32768) / 32768.0f : 1.0f;
    for (int32_t i = 0; i < frames; ++i) {
      dst[2 * i] += src[2 * i] * fl;
      dst[2 * i + 1] += src[2 * i + 1] * fr;
    }
  } else {
    ClipCount clips;
    MixStereoPan(src, dst, frames * 2, pan, shift, MixMode::Add, clips);
  }
}

template <typename T>
void MixMonoPanned(const T* src, T* dst, int32_t frames, int32_t pan, int shift) {
  if constexpr (std::is_same_v<T, float>) {
    MixMonoPanFloat(src, dst, frames * 2, pan);
  } else {
    ClipCount clips;
    MixMonoPan(src, dst, frames * 2, pan, shift, MixMode::Add, clips);
  }
}

// One side of the pan curve: the channel `ramped` (0 left, 1 right) from g0
// to g1 (1.15) over frames, the other at unity.
template <typename T>
void MixPanRamp(const T* src, T* dst, int32_t frames, int d, int ramped, int32_t g0, int32_t g1, int shift) {
  if (frames <= 0) return;
  if constexpr (std::is_same_v<T, float>) {
    const double step = static_cast<double>(g1 - g0) / frames / 32768.0;
    double g = g0 / 32768.0;
    for (int32_t i = 0; i < frames; ++i, g += step) {
      const float l = src[i * d], r = src[i * d + d - 1];
      dst[2 * i] += ramped == 0 ? static_cast<float>(l * g) : l;
      dst[2 * i + 1] += ramped == 1 ? static_cast<float>(r * g) : r;
    }
  } else {
    ClipCount clips;
    if (d == 1)
      (ramped == 0 ? MixMonoRampLeft : MixMonoRampRight)(src, dst, frames, g0, g1, shift, MixMode::Add, clips);
    else
      (ramped == 0 ? MixStereoRampLeft : MixStereoRampRight)(src, dst, frames, g0, g1, shift, MixMode::Add, clips);
  }
}

template <typename T>
void MixWithPanCurve(ProjektInfo* p, SampleInfo* t, const T* src, T* dst, int32_t from, int32_t to, int d) {
  const int shift = std::is_same_v<T, float> ? 0 : Headroom(p);
  int32_t a = from;
  auto side = [&](int32_t x0, int32_t count, int64_t u0, int64_t u1) {
    const T* s = src + static_cast<int64_t>(x0 - from) * d;
    T* o = dst + static_cast<int64_t>(x0 - from) * 2;
    if (u0 >= 0 && u1 >= 0)
      MixPanRamp(s, o, count, d, 1, static_cast<int32_t>(32767 - u0), static_cast<int32_t>(32767 - u1), shift);
    else
      MixPanRamp(s, o, count, d, 0, static_cast<int32_t>(u0 + 32767), static_cast<int32_t>(u1 + 32767), shift);
  };
  while (a < to) {
    const PlayListEntry* e = CurvePointAfter(t, 1, a);
    int32_t b = e ? std::min(e->ple_Position, to) : to;
    if (p->pi_Size > a && p->pi_Size < b) b = p->pi_Size;
    const int64_t u0 = std::clamp(EvalPanCurve(p, t, a), -32767, 32767);
    const int64_t u1 = std::clamp(EvalPanCurve(p, t, b), -32767, 32767);
    const int32_t count = b - a;
    if ((u0 < 0) != (u1 < 0)) {
      const int32_t split = static_cast<int32_t>(count * u0 / (u0 - u1));
      // Each part ramps towards the crossing, where both sides are unity.
      const int64_t mid0 = u0 >= 0 ? 0 : -1;
      side(a, split, u0, mid0);
      side(a + split, count - split, u1 >= 0 ? 0 : -1, u1);
    } else {
      side(a, count, u0, u1);
    }
    a = b;
  }
}

template <typename T>
void MixSection(VipRenderContext* c, SampleInfo* t, const T* src, T* scratch, int32_t from, int32_t to, int d) {
  ProjektInfo* p = c->vr_Projekt;
  const int shift = Headroom(p);
  const int32_t frames = to - from;
  if (TrackChannels(t) == 1) {
    MixMonoPanned(src, scratch, frames, (t->si_Flags & MEM_LEFT) ? -32768 : 32767, shift);
    return;
  }
  if (t->si_TrackFlags & TRK_SHOWPAN) {
    MixWithPanCurve(p, t, src, scratch, from, to, d);
    return;
  }
  const int32_t pan = std::clamp(t->si_Pan, -32768, 32767);
  if (d == 2)
    MixStereoPanned(src, scratch, frames, pan, shift);
  else
    MixMonoPanned(src, scratch, frames, pan, shift);
}

template <typename T>
int MixObjectT(VipRenderContext* c, PlayListEntry* o, SampleInfo* t, T* buffer, T* scratch, int32_t n, int32_t off,
               int32_t s) {
  ProjektInfo* p = c->vr_Projekt;
  SampleInfo* src = o->ple_Sample;
  if (!src) return 0;
  const int d = SourceChannels(src);
  const int64_t S = o->ple_Position;
  const int64_t eff = o->ple_EffEnd;
  int64_t E = eff;
  if (const PlayListEntry* next = NextEntry(o); next && !(next->ple_Flags & PLE_CROSSFADE))
    E = std::min<int64_t>(E, next->ple_Position);
  const int64_t end = static_cast<int64_t>(s) + n;
  if (end <= S || E <= s) return 1;
  const int64_t fi = std::max(0, o->ple_EffFadeIn), fo = std::max(0, o->ple_EffFadeOut);
  // 65535 is unity; a volume above it is a gain (a quiet object normalized).
  const int64_t vol = o->ple_Volume;
  const bool handles = (t->si_TrackFlags & TRK_SHOWOBJFADES) != 0;

  auto section = [&](int64_t a, int64_t b, auto shape) -> int {
    if (b <= a) return 1;
    const int32_t frames = static_cast<int32_t>(b - a);
    const int64_t at = off + (a - s);
    if (!ReadObjectSource<T>(c, o, buffer, frames, static_cast<int32_t>(a), at)) return 0;
    T* x = buffer + at * d;
    shape(x, frames, static_cast<int32_t>(a), static_cast<int32_t>(b));
    MixSection<T>(c, t, x, scratch + at * 2, static_cast<int32_t>(a), static_cast<int32_t>(b), d);
    return 1;
  };
  auto middleVolume = [&](T* x, int32_t, int32_t a, int32_t b) { ApplyTrackVolume(p, t, x, d, a, b, vol); };

  if (!section(std::max<int64_t>(s, S), std::min(end, std::min(S + fi, E)), [&](T* x, int32_t f, int32_t a, int32_t b) {
        ApplyFadeRamp(x, f, d, o->ple_FadeInCurve, 0, vol, std::max<int64_t>(0, a - S), fi);
        ApplyTrackVolume(p, t, x, d, a, b, 65535);
      }))
    return 0;
  if (!section(std::max<int64_t>(s, S + fi), std::min({end, eff - fo, E}), middleVolume)) return 0;
  const int64_t foStart = std::max(eff - fo, S + fi);
  if (fo > 0 && handles) {
    if (!section(std::max<int64_t>(s, foStart), std::min({end, E, eff}), [&](T* x, int32_t f, int32_t a, int32_t b) {
          ApplyFadeRamp(x, f, d, o->ple_FadeOutCurve, vol, 0, std::max<int64_t>(0, a - (eff - fo)), fo);
          ApplyTrackVolume(p, t, x, d, a, b, 65535);
        }))
      return 0;
  } else if (!section(std::max<int64_t>(s, foStart), std::min({end, E, eff}), middleVolume)) {
    return 0;
  }
  return 1;
}

}  // namespace

bool IsTrackMuted(const SampleInfo* t) {
  return (t->si_TrackFlags & TRK_SOLOMUTED) || ((t->si_TrackFlags & TRK_MUTE) && !(t->si_TrackFlags & TRK_SOLO));
}

void ConvertFloatTo16Dither(float* samples, int32_t count, uint32_t* seed) {
  auto* out = reinterpret_cast<int16_t*>(samples);
  if (TheSettings.DitherFlags == 1 || !seed) {
    for (int32_t i = 0; i < count; ++i) out[i] = RoundTo16(samples[i]);
    return;
  }
  for (int32_t i = 0; i < count;) {
    const int32_t block = std::min(count - i, 2000);
    int32_t k = NextRandom(seed) * 2000 / 32767;
    for (int32_t j = 0; j < block; ++j, ++k) out[i + j] = RoundTo16(static_cast<double>(samples[i + j]) + DitherTable[k]);
    i += block;
  }
}

int MixObject(VipRenderContext* c, PlayListEntry* o, SampleInfo* t, void* buffer, void* scratch, int32_t frames,
              int32_t offset, int32_t spanStart) {
  if (IsFloat(c))
    return MixObjectT<float>(c, o, t, static_cast<float*>(buffer), static_cast<float*>(scratch), frames, offset,
                             spanStart);
  return MixObjectT<int16_t>(c, o, t, static_cast<int16_t*>(buffer), static_cast<int16_t*>(scratch), frames, offset,
                             spanStart);
}

namespace {

template <typename T>
void MixTrackInputT(const VipRenderContext* c, SampleInfo* t, const int16_t* input, T* buffer, T* scratch,
                    int32_t frames) {
  const int32_t pan = std::clamp(t->si_Pan, -32768, 32767);
  const int shift = Headroom(c->vr_Projekt);
  const int64_t count = 2 * static_cast<int64_t>(frames);
  const bool panned = pan != 0 || shift != 0;
  // Unpanned frames go straight into the (clear) scratch.
  T* to = panned ? buffer : scratch;
  for (int64_t i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, float>)
      to[i] = static_cast<float>(input[i]) * 256.0f;
    else
      to[i] = input[i];
  }
  if (panned) MixStereoPanned(buffer, scratch, frames, pan, shift);
  ApplyVolume(scratch, static_cast<int32_t>(count), static_cast<int64_t>(TrackVolumeWord(t)) + 32768);
}

}  // namespace

int MixTrackInput(VipRenderContext* c, SampleInfo* t, const int16_t* input, void* buffer, void* scratch,
                  int32_t frames) {
  if (!c || !t || !c->vr_Projekt || !input || frames <= 0) return 1;
  if (IsTrackMuted(t)) return 1;
  if (IsFloat(c))
    MixTrackInputT(c, t, input, static_cast<float*>(buffer), static_cast<float*>(scratch), frames);
  else
    MixTrackInputT(c, t, input, static_cast<int16_t*>(buffer), static_cast<int16_t*>(scratch), frames);
  return 1;
}

int MixTrackObjects(VipRenderContext* c, SampleInfo* t, void* buffer, void* scratch, int32_t position, int32_t frames,
                    int32_t offset) {
  if (!c || !t || !c->vr_Projekt) return 0;
  if (IsTrackMuted(t)) return 1;
  CalcObjectFades(c->vr_Projekt, t);
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
    if (!MixObject(c, o, t, buffer, scratch, frames, offset, position)) return 0;
  return 1;
}
