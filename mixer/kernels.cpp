#include "mixer/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mixer/strips.h"
#include "model/store/mixrecords.h"
#include "model/store/peaks.h"

namespace {

// Without branches: the loops stay predictable on loud material.
inline int16_t Saturate(int64_t v, int32_t& clips) {
  const int64_t c = std::clamp<int64_t>(v, -32768, 32767);
  clips += c != v;
  return static_cast<int16_t>(c);
}

// To the nearest integer (halves to even, as the processor rounds), clipped;
// NaN as 0.
inline int16_t Round16(double y, int32_t& clips) {
  y = y == y ? y : 0.0;
  clips += (y >= 32767.5) | (y < -32768.5);
  const double c = std::min(std::max(y, -32768.0), 32767.0);
#if defined(__SSE2__)
  return static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(c)));
#else
  return static_cast<int16_t>(std::lrint(c));
#endif
}

inline double RatioOrOne(double r) { return r == 0 || r != r ? 1.0 : r; }

// The type's gain for a block peak at level (of full scale), the gate aside.
double LawGain(const DynamicsRecord& d, double level) {
  const double in = d.dyn_InKnee;
  double target;
  if (level <= in) {
    target = d.dyn_LowGain;
  } else if (d.dyn_Typ == DYNTYPE_LIMITER || d.dyn_Typ == DYNTYPE_LIMITER100) {
    target = (in + (level - in) / ((1.0 - in) * RatioOrOne(d.dyn_Ratio))) / level;
  } else {
    target = (level * d.dyn_Slope + d.dyn_Offset) / level;
  }
  return d.dyn_Typ == DYNTYPE_LIMITER100 ? target * d.dyn_MakeUp : target;
}

// The end of a dynamics block: the next target gain from the block's peak
// and the step that leads there over an attack (level rising) or a release.
void EndDynamicsBlock(DynamicsRecord& d, double& peak, double gain, double& step, int32_t& countdown) {
  countdown = std::max<int32_t>(d.dyn_BlockLen, 1);
  const double level = peak / 32767.0;
  d.dyn_Level = static_cast<float>(level);
  double target = LawGain(d, level);
  if (d.dyn_GateLevel > peak) target = 0.0;
  step = (target - gain) / (d.dyn_PrevPeak < peak ? d.dyn_AttackSamples : d.dyn_ReleaseSamples);
  d.dyn_PrevPeak = static_cast<float>(peak);
  peak = 0.0;
}

// Played as it comes, a block has only the blocks before it to set its gain:
// a rise of level meets the gain of the quieter past, which the compressor's
// low gain or the Limiter 100%'s make-up would push over the curve, even
// past full scale. So no value comes out louder than the law puts the
// loudest value of its block so far (reckoned again as that one rises); the
// gain and its ramps stay as they are.
template <int Stride>
void RunDynamics(DynamicsRecord& d, int16_t* buffer, int32_t count, int32_t& clips) {
  double peak = d.dyn_Peak, gain = d.dyn_GainNow, step = d.dyn_GainStep;
  double loudest = peak * LawGain(d, peak / 32767.0);
  int32_t countdown = d.dyn_Countdown;
  int32_t clipped = 0;
  // The values up to the block's end run without the end test.
  for (int32_t i = 0; i < count;) {
    const int32_t run = static_cast<int32_t>(std::min<int64_t>(count - i, countdown > 0 ? countdown : 1));
    int16_t* p = buffer + static_cast<int64_t>(i) * Stride;
    for (int32_t j = 0; j < run; j++) {
      int16_t& s = p[static_cast<int64_t>(j) * Stride];
      const double ax = std::abs(static_cast<int32_t>(s));
      if (ax > peak) {
        peak = ax;
        loudest = peak * LawGain(d, peak / 32767.0);
      }
      const double y = s * gain;
      s = Round16(std::clamp(y, -loudest, loudest), clipped);
      gain += step;
    }
    i += run;
    countdown -= run;
    if (countdown <= 0) {
      // Held as floats from block to block.
      gain = static_cast<float>(gain);
      EndDynamicsBlock(d, peak, gain, step, countdown);
      step = static_cast<float>(step);
      loudest = 0;
    }
  }
  d.dyn_Peak = static_cast<float>(peak);
  d.dyn_GainNow = static_cast<float>(gain);
  d.dyn_GainStep = static_cast<float>(step);
  d.dyn_Countdown = countdown;
  clips += clipped;
}

template <int Stride>
void Shape(const int16_t* table, int16_t* buffer, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    int16_t& s = buffer[static_cast<int64_t>(i) * Stride];
    const int32_t x = s;
    s = x >= 0 ? table[x] : static_cast<int16_t>(std::min<int32_t>(-table[std::min(-x, 32767)], 32767));
  }
}

template <int Stride, int32_t Mode>
void Echo(EchoRecord& e, int16_t* buffer, int32_t count, int32_t trail) {
  int16_t* ring = e.echo_Buffer;
  const int32_t slots = e.echo_BufferBytes / 2;
  const int64_t k = e.echo_Decay;
  int32_t r = e.echo_Pos >= 0 && e.echo_Pos < slots ? e.echo_Pos : 0;
  int32_t w = static_cast<int32_t>(((static_cast<int64_t>(r) - trail) % slots + slots) % slots);
  int32_t clips = 0;
  // Multi-tap: five taps spread over the ring, fed from the output.
  int32_t o[5] = {};
  int64_t g[5] = {};
  if constexpr (Mode == ECHOMODE_MULTITAP) {
    const int64_t v = static_cast<int64_t>(k * 0.4);
    const int32_t h = slots / 2;
    const double spread[5] = {0.29, 0.15, 0.12, 0.16, 0.27};
    const int64_t gains[5] = {30000, -25000, 16000, -9000, 7000};
    for (int t = 0; t < 5; t++) {
      o[t] = 2 * static_cast<int32_t>(h * spread[t]) % std::max(slots, 1);
      g[t] = (v * gains[t]) >> 15;
    }
  }
  for (int32_t i = 0; i < count; i++) {
    int16_t& s = buffer[static_cast<int64_t>(i) * Stride];
    const int64_t x = s;
    const int64_t echo = (ring[r] * k) >> 14;
    if constexpr (Mode == ECHOMODE_SINGLE) {
      ring[w] = s;
      s = Saturate(x + echo, clips);
    } else if constexpr (Mode == ECHOMODE_FEEDBACK) {
      s = Saturate(x + echo, clips);
      ring[w] = s;
    } else if constexpr (Mode == ECHOMODE_TRACKDELAY) {
      ring[w] = s;
      s = Saturate(echo, clips);
    } else {
      s = Saturate(x + echo, clips);
      const int64_t y = s;
      int32_t t = r;
      for (int n = 0; n < 5; n++) {
        t += o[n];
        if (t >= slots) t -= slots;
        int32_t unused = 0;
        ring[t] = n < 4 ? Saturate(ring[t] + ((y * g[n]) >> 14), unused) : Saturate((y * g[n]) >> 14, unused);
      }
    }
    if (++r == slots) r = 0;
    if (++w == slots) w = 0;
  }
  e.echo_Pos = r;
  ClipCountLeft += clips;
}

template <int Stride>
void EchoByMode(EchoRecord& e, int16_t* buffer, int32_t count, int32_t trail) {
  switch (e.echo_Mode) {
    case ECHOMODE_SINGLE: Echo<Stride, ECHOMODE_SINGLE>(e, buffer, count, trail); break;
    case ECHOMODE_MULTITAP: Echo<Stride, ECHOMODE_MULTITAP>(e, buffer, count, trail); break;
    case ECHOMODE_TRACKDELAY: Echo<Stride, ECHOMODE_TRACKDELAY>(e, buffer, count, trail); break;
    default: Echo<Stride, ECHOMODE_FEEDBACK>(e, buffer, count, trail); break;
  }
}

// One band's coefficients and one channel's histories, held in registers.
struct EqLane {
  double g, b, c, dry, wet, u1, u2, a1, a2;
  EQFilterState* state;
  bool second;  // the B histories
  void Load(EQFilterState* s, bool b2) {
    state = s;
    second = b2;
    g = s->flt_InGain;
    b = s->flt_AllpassB;
    c = s->flt_AllpassC;
    dry = s->flt_DryMix;
    wet = s->flt_WetMix;
    u1 = b2 ? s->flt_In1B : s->flt_In1;
    u2 = b2 ? s->flt_In2B : s->flt_In2;
    a1 = b2 ? s->flt_Out1B : s->flt_Out1;
    a2 = b2 ? s->flt_Out2B : s->flt_Out2;
  }
  void Store() const {
    (second ? state->flt_In1B : state->flt_In1) = static_cast<float>(u1);
    (second ? state->flt_In2B : state->flt_In2) = static_cast<float>(u2);
    (second ? state->flt_Out1B : state->flt_Out1) = static_cast<float>(a1);
    (second ? state->flt_Out2B : state->flt_Out2) = static_cast<float>(a2);
  }
  inline int16_t Run(int16_t x, int32_t& clips) {
    const double u = g * x;
    // The last output enters last: one product and one subtraction long
    // is the chain from sample to sample.
    const double a = (b * u + c * u1 + u2 - b * a2) - c * a1;
    u2 = u1;
    u1 = u;
    a2 = a1;
    a1 = a;
    return Round16(dry * (u + a) + wet * (u - a), clips);
  }
};

#if defined(__SSE2__)
// One band over both channels in one register pair each (left low, right
// high): the same operations in the same order as EqLane::Run, so the same
// results to the bit.
struct EqPair {
  __m128d g, b, c, dry, wet, u1, u2, a1, a2;
  static __m128d Pair(double left, double right) { return _mm_set_pd(right, left); }
  static double Low(__m128d v) { return _mm_cvtsd_f64(v); }
  static double High(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
  void Load(const EqLane& l, const EqLane& r) {
    g = Pair(l.g, r.g);
    b = Pair(l.b, r.b);
    c = Pair(l.c, r.c);
    dry = Pair(l.dry, r.dry);
    wet = Pair(l.wet, r.wet);
    u1 = Pair(l.u1, r.u1);
    u2 = Pair(l.u2, r.u2);
    a1 = Pair(l.a1, r.a1);
    a2 = Pair(l.a2, r.a2);
  }
  void Save(EqLane& l, EqLane& r) const {
    l.u1 = Low(u1), r.u1 = High(u1);
    l.u2 = Low(u2), r.u2 = High(u2);
    l.a1 = Low(a1), r.a1 = High(a1);
    l.a2 = Low(a2), r.a2 = High(a2);
  }
  // A frame in place; the clipped channels' bits (1 left, 2 right) returned.
  inline int Run(int16_t* frame) {
    int32_t both;
    std::memcpy(&both, frame, 4);
    const __m128i w = _mm_cvtsi32_si128(both);
    const __m128d x = _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16));
    const __m128d u = _mm_mul_pd(g, x);
    __m128d t = _mm_add_pd(_mm_mul_pd(b, u), _mm_mul_pd(c, u1));
    t = _mm_sub_pd(_mm_add_pd(t, u2), _mm_mul_pd(b, a2));
    const __m128d a = _mm_sub_pd(t, _mm_mul_pd(c, a1));
    u2 = u1;
    u1 = u;
    a2 = a1;
    a1 = a;
    __m128d y = _mm_add_pd(_mm_mul_pd(dry, _mm_add_pd(u, a)), _mm_mul_pd(wet, _mm_sub_pd(u, a)));
    y = _mm_and_pd(y, _mm_cmpord_pd(y, y));  // NaN as 0
    const int clipped = _mm_movemask_pd(
        _mm_or_pd(_mm_cmpge_pd(y, _mm_set1_pd(32767.5)), _mm_cmplt_pd(y, _mm_set1_pd(-32768.5))));
    y = _mm_min_pd(_mm_max_pd(y, _mm_set1_pd(-32768.0)), _mm_set1_pd(32767.0));
    const __m128i out = _mm_cvtpd_epi32(y);
    both = _mm_cvtsi128_si32(_mm_packs_epi32(out, out));
    std::memcpy(frame, &both, 4);
    return clipped;
  }
};

template <int Bands>
void PipelineStereo(EqLane (&lanes)[2][3], int16_t* buffer, int32_t frames, int32_t (&clips)[2]) {
  EqPair p[Bands];
  for (int k = 0; k < Bands; k++) p[k].Load(lanes[0][k], lanes[1][k]);
  int32_t n[2] = {0, 0};
  for (int32_t j = 0; j < frames + Bands - 1; j++)
    for (int k = 0; k < Bands; k++) {
      const int32_t i = j - k;
      if (i < 0 || i >= frames) continue;
      const int bits = p[k].Run(buffer + 2 * static_cast<int64_t>(i));
      n[0] += bits & 1;
      n[1] += bits >> 1;
    }
  for (int k = 0; k < Bands; k++) {
    p[k].Save(lanes[0][k], lanes[1][k]);
    lanes[0][k].Store();
    lanes[1][k].Store();
  }
  clips[0] += n[0];
  clips[1] += n[1];
}
#endif

// The bands as a pipeline: at step j band k works on frame j - k, which
// band k - 1 finished the step before, so every band still reads the
// rounded output of the one before it, frame by frame, and the bands and
// channels run as independent chains side by side.
template <int Channels, int Bands>
void Pipeline(EqLane (&lanes)[2][3], int16_t* buffer, int32_t frames, int32_t (&clips)[2]) {
  EqLane l[Channels][Bands];
  for (int ch = 0; ch < Channels; ch++)
    for (int k = 0; k < Bands; k++) l[ch][k] = lanes[ch][k];
  int32_t n[2] = {0, 0};
  for (int32_t j = 0; j < frames + Bands - 1; j++)
    for (int k = 0; k < Bands; k++) {
      const int32_t i = j - k;
      if (i < 0 || i >= frames) continue;
      for (int ch = 0; ch < Channels; ch++) {
        int16_t& s = buffer[2 * static_cast<int64_t>(i) + ch];
        s = l[ch][k].Run(s, n[ch]);
      }
    }
  for (int ch = 0; ch < Channels; ch++) {
    for (int k = 0; k < Bands; k++) l[ch][k].Store();
    clips[ch] += n[ch];
  }
}

}  // namespace

void RunEQCascade(EQFilterState* const states[2][3], int bands, int16_t* buffer, int32_t frames, int channels) {
  if (bands <= 0 || frames <= 0) return;
  bands = std::min(bands, 3);
  EqLane lanes[2][3];
  for (int ch = 0; ch < channels; ch++)
    for (int k = 0; k < bands; k++) lanes[ch][k].Load(states[ch][k], ch == 1 && states[1][k] == states[0][k]);
  int32_t clips[2] = {0, 0};
  const bool stereo = channels == 2;
#if defined(__SSE2__)
  if (stereo) {
    switch (bands) {
      case 1: PipelineStereo<1>(lanes, buffer, frames, clips); break;
      case 2: PipelineStereo<2>(lanes, buffer, frames, clips); break;
      default: PipelineStereo<3>(lanes, buffer, frames, clips); break;
    }
    ClipCountLeft += clips[0];
    ClipCountRight += clips[1];
    return;
  }
#endif
  switch (bands) {
    case 1: stereo ? Pipeline<2, 1>(lanes, buffer, frames, clips) : Pipeline<1, 1>(lanes, buffer, frames, clips); break;
    case 2: stereo ? Pipeline<2, 2>(lanes, buffer, frames, clips) : Pipeline<1, 2>(lanes, buffer, frames, clips); break;
    default: stereo ? Pipeline<2, 3>(lanes, buffer, frames, clips) : Pipeline<1, 3>(lanes, buffer, frames, clips); break;
  }
  ClipCountLeft += clips[0];
  ClipCountRight += clips[1];
}

void RunEQFilter(EQFilterState* st, int16_t* buffer, int32_t frames, int channels, int32_t stride) {
  if (!st || frames <= 0) return;
  for (int ch = 0; ch < std::min(channels, 2); ch++) {
    EqLane lane;
    lane.Load(st, ch == 1);
    int32_t clips = 0;
    int16_t* p = buffer + ch;
    for (int32_t i = 0; i < frames; i++) {
      int16_t& s = p[static_cast<int64_t>(i) * stride];
      s = lane.Run(s, clips);
    }
    lane.Store();
    (ch ? ClipCountRight : ClipCountLeft) += clips;
  }
}

void RunDynamicsLinked(DynamicsRecord* d, int16_t* buffer, int32_t frames) {
  if (d && frames > 0) RunDynamics<1>(*d, buffer, 2 * frames, ClipCountBoth);
}

void RunDynamicsChannel(DynamicsRecord* d, int16_t* buffer, int32_t frames) {
  if (d && frames > 0) RunDynamics<2>(*d, buffer, frames, ClipCountLeft);
}

void RunWaveshaper(DynamicsRecord* d, int16_t* buffer, int32_t frames, int mode) {
  if (!d || !d->dyn_DistTable || frames <= 0) return;
  if (mode == 2)
    Shape<1>(d->dyn_DistTable, buffer, 2 * frames);
  else
    Shape<2>(d->dyn_DistTable, buffer, frames);
}

void RunEcho(EchoRecord* e, int16_t* buffer, int32_t frames, int mode) {
  if (!e || !e->echo_Buffer || e->echo_Decay == 0 || e->echo_BufferBytes < 2 || frames <= 0) return;
  if (mode == 2)
    EchoByMode<1>(*e, buffer, 2 * frames, 2);
  else
    EchoByMode<2>(*e, buffer, frames, 1);
}

void ApplyStereoWidth(int16_t* buffer, int32_t frames, int32_t factor) {
  int32_t left = 0, right = 0;
  for (int32_t i = 0; i < frames; i++) {
    const int64_t l = buffer[2 * i], r = buffer[2 * i + 1];
    buffer[2 * i] = Saturate(l + ((r * factor) >> 15), left);
    buffer[2 * i + 1] = Saturate(r + ((l * factor) >> 15), right);
  }
  ClipCountLeft += left;
  ClipCountRight += right;
}

void ScaleSamples16(int16_t* buffer, int32_t values, int32_t gain, int32_t stride) {
  int32_t clips = 0;
  for (int32_t i = 0; i < values; i++) {
    int16_t& s = buffer[static_cast<int64_t>(i) * stride];
    s = Saturate((static_cast<int64_t>(s) * gain) >> 16, clips);
  }
  ClipCountBoth += clips;
}

void ZeroChannel(int16_t* buffer, int channel, int32_t frames, int32_t strideBytes) {
  const int32_t stride = std::max(strideBytes / 2, 1);
  for (int32_t i = 0; i < frames; i++) buffer[channel + static_cast<int64_t>(i) * stride] = 0;
}

void ScanStereoPeaks(const int16_t* buffer, int32_t frames, int32_t* left, int32_t* right,
                     int32_t frameStrideLess2) {
  const int32_t stride = (frameStrideLess2 + 2) / 2;
  int32_t l = *left, r = *right;
  if (stride == 2 && frames > 0) {
    int16_t lo[2] = {buffer[0], buffer[1]}, hi[2] = {buffer[0], buffer[1]};
    MinMaxStereo16(buffer + 2, frames - 1, lo, hi);
    *left = std::max(l, Magnitude16(lo[0], hi[0]));
    *right = std::max(r, Magnitude16(lo[1], hi[1]));
    return;
  }
  for (int32_t i = 0; i < frames; i++) {
    const int16_t* f = buffer + static_cast<int64_t>(i) * stride;
    l = std::max(l, std::min(std::abs(static_cast<int32_t>(f[0])), 32767));
    r = std::max(r, std::min(std::abs(static_cast<int32_t>(f[1])), 32767));
  }
  *left = l;
  *right = r;
}

void ExtractChannel(int16_t* mono, const int16_t* interleaved, int32_t frames) {
  for (int32_t i = 0; i < frames; i++) mono[i] = interleaved[2 * i];
}

void InsertChannel(int16_t* interleaved, const int16_t* mono, int32_t frames) {
  for (int32_t i = 0; i < frames; i++) interleaved[2 * i] = mono[i];
}
