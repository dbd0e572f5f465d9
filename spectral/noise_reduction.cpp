/*
 * Measures the noise sample into one magnitude profile per channel and subtracts those profiles,
 * bin by bin, from the frames of the FFT filter bank. ApplyDSP1NoiseReduction drives it: buffers
 * first, then the filter settings, the profiles and the strength, and last the filter pass, which
 * gets NoiseReductionKernel as its frame operation. The play engine enters through
 * FillNoiseRedTestBuffer, which makes the same run once per play buffer. Everything between calls
 * lives in TheNRState: profiles, previous gains and the values the profiles were estimated with,
 * which decide whether the next run must estimate again.
 */
#include "spectral/noise_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/playunit.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "spectral/abort_poll.h"
#include "spectral/bin_ops.h"
#include "spectral/curve_ops.h"
#include "spectral/curve_store.h"
#include "spectral/fft/fft.h"
#include "spectral/fft_drivers.h"
#include "spectral/sample_io.h"

NRState TheNRState;
// These three references point into TheNRState. A reset assigns a fresh value to the same object,
// so they stay bound.
FFTFilterSettings& NRSettings = TheNRState.settings;
NRFilterParams& NRParams = TheNRState.params;
NRSmoothing& NRSmooth = TheNRState.smoothing;

namespace {

constexpr int kAnalysingNoiseText = 205;
constexpr int kNoiseTooShort2048 = 201;
constexpr int kNoiseTooShort = 200;
// Only this many samples per channel are analysed, about 22.7 s at 44.1 kHz; a longer noise sample
// is cut at its end.
constexpr int32_t kMaxNoiseLength = 1000000;

void ResetNRState() { TheNRState = NRState{}; }
const bool kRegistered = RegisterStateReset(&ResetNRState);

}  // namespace

float NRStrength(int16_t base, int16_t fine) {
  return fine >= 0 ? base + fine * 0.15015015f : base + fine * 0.081103005f;
}

namespace spectral {

void AllocNRBuffers() {
  NRState& s = TheNRState;
  if (s.buffersReady) return;
  bool ok = true;
  for (TempFloats* b : {&s.noiseLeft, &s.noiseRight, &s.noiseMono, &s.dry, &s.gains, &s.gainsCopy,
                        &s.residual, &s.previousGains[0], &s.previousGains[1]})
    ok = b->Allocate(kNRBufferFloats) && ok;
  s.buffersReady = ok ? 1 : 0;
}

void FreeNRBuffers() {
  NRState& s = TheNRState;
  if (!s.buffersReady) return;
  for (TempFloats* b : {&s.noiseLeft, &s.noiseRight, &s.noiseMono, &s.dry, &s.gains, &s.gainsCopy,
                        &s.residual, &s.previousGains[0], &s.previousGains[1]})
    b->Free();
  s.buffersReady = 0;
}

}  // namespace spectral

ProjektInfo* NRNoiseProjekt() {
  const std::string& name = TheNRState.noiseSampleName;
  return name.empty() ? nullptr : FindProjekt(name.c_str(), 1);
}

// For n = 2048 code 10 gives W 3071 and H 1536, code 4 gives 2047 and 512, code 7 gives 8192 and
// 1170, codes 2 and 8 give 8192 and 1024, and the default gives 2048 and 683. The conversions cut
// the fraction off.
void NoiseProfileFrame(int32_t precision, int32_t n, int32_t* w, int32_t* h) {
  switch (precision) {
    case 10:
      *w = static_cast<int32_t>(1.5 * n - 1);
      *h = static_cast<int32_t>((*w + 1) * 0.5f);
      return;
    case 4:
      *w = n - 1;
      *h = static_cast<int32_t>(n * 0.25f);
      return;
    case 7:
      *w = 4 * n;
      *h = static_cast<int32_t>((4 * n + 1) * 0.14285715f);
      return;
    case 5:
      *w = 4 * n - 1;
      *h = static_cast<int32_t>(4 * n * 0.14285715f);
      return;
    case 2:
    case 8:
      *w = 4 * n;
      *h = static_cast<int32_t>((4 * n + 1) * 0.125f);
      return;
    default:  // 3, and codes that configure nothing
      *w = n;
      *h = static_cast<int32_t>((n + 1) * 0.33333334f);
      return;
  }
}

int EstimateNoiseProfile(const SourceLayout& noise, int32_t length, int32_t precision, int32_t n,
                         float* profile) {
  const int32_t bins = n / 2;
  int32_t l = length;
  // Cuts the length to whole multiples of n / 2 once it holds at least two of them: with n = 2048,
  // 5000 samples become 4096. Shorter data is used as it is.
  if (bins > 0 && l / bins > 1) l = l / bins * bins;
  int32_t w, h;
  NoiseProfileFrame(precision, n, &w, &h);
  // The window is symmetric, so only its centre and one side are stored, and a frame has the odd
  // number of 2K + 1 taps. W = 2047 gives K = 1023 and 2047 taps.
  const int32_t k = (w - 1) / 2;
  const int32_t taps = 2 * k + 1;
  // Noise of any width is measured on the 16-bit scale the frames use.
  const int bps = noise.track[0] ? noise.track[0]->si_BytesPerSample : 2;
  const float scale = bps == 1 ? 256.0f : 1.0f;
  TempFloats window, frame, power, samples;
  if (!window.Allocate(k + 1) || !frame.Allocate(n + 2) || !power.Allocate(bins + 2) ||
      !samples.Allocate(taps))
    return 1;
  window[0] = 1.0f;
  // The centre counts once and each other value twice, as it stands on both sides; the scaling
  // below then makes the whole window sum to 2.
  double sum = 1.0;
  const float pi = 3.14159f;
  for (int32_t i = 1; i <= k; ++i) {
    const float hamming = 0.54f + 0.46f * std::cos(static_cast<float>(M_PI) * i / k);
    const float sinc = n * std::sin(pi * i / n) / (pi * i);
    window[i] = hamming * sinc;
    sum += 2.0 * window[i];
  }
  if (sum > 0)
    for (int32_t i = 0; i <= k; ++i) window[i] = static_cast<float>(window[i] * (2.0 / sum));

  FrameReader reader(noise);
  const bool realtime = FFTRealtime == 1;
  // In real time no action is begun and the loop below does not poll for a stop.
  const bool started = realtime ? false : BeginSpectralAction();
  // The frames: centre -K + m H; the last value of the data is never read.
  const int64_t readable = std::max<int64_t>(0, l - 1);
  const int64_t end = static_cast<int64_t>(l) + w / 2;
  // Rounds up so that it equals the number of passes of the loop. With n = 2048, code 4 and l =
  // 4096, end is 5119, K 1023 and h 512, which gives 6141 / 512 + 1 = 12 frames.
  const int64_t frames = end + k > 0 ? (end + k - 1) / h + 1 : 0;
  StartProgress(0, static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX)), kAnalysingNoiseText);
  ++TheNRState.estimations;
  int64_t v = 0;
  int64_t m = 0;
  int result = 1;
  float* x = samples.data();
  for (; -k + m * h < end; ++m) {
    if (!realtime && !SpectralKeepGoing()) {
      result = 0;
      break;
    }
    // Frame m covers samples m * h - 2K to m * h, so frame 0 touches the data with its last tap
    // only. Positions before the data or past its readable part count as zero.
    const int64_t first = -2 * static_cast<int64_t>(k) + m * h;  // frame's first sample
    int32_t from = 0;
    if (m > 0 && h < taps) {
      // Neighbouring frames overlap, so the samples they share move to the front and only h new
      // ones are read. With 2047 taps and h = 512, 1535 are kept. The two areas can overlap, which
      // memmove allows and memcpy does not.
      std::memmove(x, x + h, static_cast<size_t>(taps - h) * sizeof(float));
      from = taps - h;
    }
    for (int32_t i = from; i < taps; ++i) {
      const int64_t s = first + i;
      float value = 0.0f;
      if (s >= 0 && s < readable && !reader.ReadOne(s, &value)) {
        result = 0;
        break;
      }
      x[i] = value * scale;
    }
    // The failed read left only the inner loop; this ends the frames as well, before a half-filled
    // one is added to the power.
    if (!result) break;
    float* f = frame.data();
    std::fill(f, f + n + 2, 0.0f);
    for (int32_t i = 0; i < taps; ++i) {
      const int64_t s = first + i;
      // The slot follows the absolute sample position, not the tap. The second modulo brings
      // negative positions into range: with n = 2048, sample -2 goes to slot 2046. A frame longer
      // than n adds several samples into one slot.
      const int32_t slot = static_cast<int32_t>(((s % n) + n) % n);
      f[slot] += x[i] * window[std::abs(i - k)];
    }
    RealFFT(f, n);
    for (int32_t b = 0; b < bins; ++b) power[b] += f[2 * b] * f[2 * b] + f[2 * b + 1] * f[2 * b + 1];
    SetProgress(static_cast<int32_t>(std::min<int64_t>(m + 1, INT32_MAX)));
    // The divisor V is fixed at the first frame that has reached the end of the data. In the
    // example of l = 4096 and h = 512 that is m = 8, so V is 9, while the three frames after it
    // still add their power.
    if (v == 0 && std::min<int64_t>(readable, m * h + 1) >= l - 2) v = m + 1;
  }
  if (result) {
    // Keeps the divisor at 1 or more.
    if (v == 0) v = std::max<int64_t>(1, m);
    for (int32_t b = 0; b < bins; ++b)
      profile[b] = std::sqrt(power[b] / static_cast<float>(v) * 3.0f);
  }
  EndProgress();
  EndSpectralAction(started);
  return result;
}

namespace {

// The precision code the profiles of this pass are estimated with.
int32_t ProfilePrecision() {
  return FFTRealtime == 1 ? NRSettings.Filter_Precision_Realtime : NRSettings.Filter_Precision;
}

// One channel of the noise source into a profile, unless the profile is
// still valid.
int PrepareNoiseProfile(const SourceLayout& noise, int32_t length, float* profile) {
  // Records the current values even when the profile is kept. For two channels this runs twice,
  // and nf_Changed has to stay 1 across both calls; it is therefore decided once in
  // PrepareProfiles, as a comparison made here would find the second channel already up to date.
  NRFilterParams& p = NRParams;
  const int32_t n = NRSettings.Resolution;
  p.nf_FFTSize = n;
  p.nf_Precision = static_cast<int16_t>(NRSettings.Filter_Precision);
  p.nf_PrecisionRT = static_cast<int16_t>(NRSettings.Filter_Precision_Realtime);
  p.nf_NoiseIndexUsed = p.nf_NoiseIndex;
  if (p.nf_Changed != 1) return 1;
  // The estimation writes the profile only after its last frame, so a stop or a failed allocation
  // leaves these zeros, which take nothing away.
  std::fill(profile, profile + kNRBufferFloats, 0.0f);
  const int32_t precision = ProfilePrecision();
  p.nf_EstimatedWith = static_cast<int16_t>(precision);
  return EstimateNoiseProfile(noise, length, precision, n, profile);
}

void MeanProfile() {
  NRState& s = TheNRState;
  for (int32_t k = 0; k < kNRBufferFloats; ++k)
    s.noiseMono[k] = (s.noiseLeft[k] + s.noiseRight[k]) * 0.5f;
}

// The profiles of the noise sample by its layout: 1, or 0 when it holds
// nothing or the estimation was stopped.
int PrepareProfiles(ProjektInfo* noise) {
  NRState& s = TheNRState;
  SampleInfo* t0 = GetTrack(noise, 0);
  if (!t0) return 0;
  const int32_t n = NRSettings.Resolution;
  const int32_t length = std::min<int32_t>(noise->pi_Size, kMaxNoiseLength);
  if (length <= 0) {
    MessageBoxId(n == 2048 ? kNoiseTooShort2048 : kNoiseTooShort, MB_OK | MB_ICONSTOP);
    return 0;
  }
  NRFilterParams& p = NRParams;
  // The last comparison separates tests from runs. If the offline code is 4 and the real-time code
  // 2, a test after a run estimates again; with equal codes the profile is reused. The strength is
  // not compared, since it is applied later in the kernel.
  const bool valid = n == p.nf_FFTSize && NRSettings.Filter_Precision == p.nf_Precision &&
                     NRSettings.Filter_Precision_Realtime == p.nf_PrecisionRT &&
                     p.nf_NoiseIndex == p.nf_NoiseIndexUsed && p.nf_EstimatedWith == ProfilePrecision();
  p.nf_Changed = valid ? 0 : 1;
  SourceLayout layout;
  layout.track[0] = t0;
  layout.floatTrack = t0->si_BytesPerSample == 4;
  layout.bound = length;
  const int tracks = TrackCount(noise);
  int ok;
  if (t0->si_Channels == 2) {
    layout.stride = 2;
    ok = PrepareNoiseProfile(layout, length, s.noiseLeft.data());
    if (ok) {
      // In interleaved data the second channel starts one value later, with the same stride of 2.
      layout.offset = 1;
      ok = PrepareNoiseProfile(layout, length, s.noiseRight.data());
    }
    if (ok) MeanProfile();
  } else if (tracks >= 2) {
    ok = PrepareNoiseProfile(layout, length, s.noiseLeft.data());
    if (ok) {
      SampleInfo* t1 = GetTrack(noise, 1);
      layout.track[0] = t1;
      layout.floatTrack = t1->si_BytesPerSample == 4;
      ok = PrepareNoiseProfile(layout, length, s.noiseRight.data());
      MeanProfile();
    }
  } else {
    ok = PrepareNoiseProfile(layout, length, s.noiseMono.data());
    // A mono noise sample serves every channel choice of the kernel, so the same profile is copied
    // to left and right.
    std::copy(s.noiseMono.data(), s.noiseMono.data() + kNRBufferFloats, s.noiseLeft.data());
    std::copy(s.noiseMono.data(), s.noiseMono.data() + kNRBufferFloats, s.noiseRight.data());
  }
  // A stopped estimation left a partial profile: the next run makes it
  // again, whatever else stayed the same.
  if (!ok) {
    p.nf_Changed = 1;
    // nf_Changed alone would not last, because the next run sets it anew from the comparisons
    // above. A size of -100 matches no resolution and makes them fail.
    p.nf_FFTSize = -100;
  }
  return ok;
}

}  // namespace

// Transforms the frame, derives a gain for each bin, smooths the gains if asked, applies them and
// transforms back, all in place. Without the work buffers the frame is returned as it came, before
// any transform.
void NoiseReductionKernel(float* frame, int32_t n, int32_t /*half*/, float* bins1, float* /*bins2*/,
                          NoiseChannel channel) {
  NRState& s = TheNRState;
  if (!s.buffersReady || n > 2 * (kNRBufferFloats - 2) || n < 4) return;
  EngineForwardFFT(frame, n);
  const int32_t bins = n / 2;
  const float* profile = channel == NoiseChannel::Left    ? s.noiseLeft.data()
                         : channel == NoiseChannel::Right ? s.noiseRight.data()
                                                          : s.noiseMono.data();
  // The time smoothing needs its own history for each channel: right uses the second array, left
  // and mono share the first.
  float* held = s.previousGains[channel == NoiseChannel::Right ? 1 : 0].data();
  const NRSmoothing& sm = NRSmooth;
  const int attack = std::clamp<int>(sm.ns_Attack, 0, 100);
  const int release = std::clamp<int>(sm.ns_Release, 0, 100);
  const int smooth = std::clamp<int>(sm.ns_Smooth, 0, 20);
  const int mix = std::clamp<int>(sm.ns_Mix, 0, 100);
  const bool overTime = attack > 0 || release > 0;
  const bool overFrequency = smooth > 0;
  // The strength scales power while the profile is a magnitude, hence the root: strength 4
  // subtracts twice the profile.
  const float a = std::sqrt(std::max(0.0f, NRParams.nf_Strength));
  float* d = s.dry.data();
  float* g = s.gains.data();
  float* r = s.residual.data();
  for (int32_t k = 0; k < bins; ++k) {
    float& re = frame[2 * k];
    float& im = frame[2 * k + 1];
    // The untouched spectrum is kept for the mix at the end, because the loop may overwrite a
    // noise bin in the frame itself.
    d[2 * k] = re;
    d[2 * k + 1] = im;
    const float mag = std::sqrt(re * re + im * im);
    const float noise = a * profile[k];
    // A silent bin: nothing to take away, and nothing left to pass.
    float gain = mag > 0.0f ? 1.0f - noise / mag : (profile[k] == 0.0f ? 1.0f : 0.0f);
    if (overTime) bins1[k] = mag;
    if (overFrequency) r[k] = mag > 0.0f ? mag - noise : 0.0f;
    if (!overTime && !overFrequency) {
      // Without smoothing a negative gain just becomes 0. With a = 2 and a profile value of 10, a
      // magnitude of 50 gives 1 - 20 / 50 = 0.6, while 15 gives -0.33 and so 0.
      if (gain < 0.0f) gain = 0.0f;
    } else if (gain <= 0.0f) {
      // A bin of pure noise keeps a small constant that no later smoothing
      // of its gain can bring the noise back from.
      gain = 0.0f;
      if (overFrequency) r[k] = 0.0f;
      if (overTime) bins1[k] = 0.01f;
      re = im = 0.01f;
    }
    g[k] = gain;
  }
  if (overFrequency) {
    // With smooth 20 and the default offset of -65 the threshold is -45 at 8192 and -60 at 4096;
    // every other size gets the fixed -1000.
    const int32_t threshold = n == 8192   ? smooth + sm.ns_SuppressOffset
                              : n == 4096 ? smooth + sm.ns_SuppressOffset - 15
                                          : -1000;
    std::copy(g, g + bins, s.gainsCopy.data());
    SuppressIsolatedBins(s.gainsCopy.data(), g, r, n, threshold);
  }
  // Works on the gains in place, after the isolated bins and before the smoothing over frequency.
  // The release value is passed before the attack value.
  if (overTime) SmoothBinsOverTime(g, g, held, n, static_cast<float>(release),
                                   static_cast<float>(attack));
  // A smooth value of 1 therefore runs only the isolated-bin step; from 2 on the wide smoothing
  // gets the value less one.
  if (smooth > 1) {
    std::copy(g, g + bins + 1, s.gainsCopy.data());
    SmoothBinsWide(s.gainsCopy.data(), g, n, smooth - 1);
  }
  if (mix != 40) {
    // q is the share of the dry spectrum that always remains. Mix 20 gives q = 0.1, so a bin with
    // gain 0 keeps a tenth of its magnitude, 20 dB down, and a bin with gain 1 comes out
    // unchanged. Mix 0 gives q = 1 and no reduction at all.
    const float q = std::pow(10.0f, -static_cast<float>(mix) / 20.0f);
    for (int32_t k = 0; k < bins; ++k) {
      const float wet = (1.0f - q) * g[k];
      frame[2 * k] = q * d[2 * k] + wet * frame[2 * k];
      frame[2 * k + 1] = q * d[2 * k + 1] + wet * frame[2 * k + 1];
    }
  } else {
    for (int32_t k = 0; k < bins; ++k) {
      frame[2 * k] *= g[k];
      frame[2 * k + 1] *= g[k];
    }
  }
  EngineInverseFFT(frame, n);
}

int ApplyDSP1NoiseReduction(ProjektInfo* projekt, ProjektInfo* noise, int32_t start,
                            int32_t end) {
  if (!projekt) return 0;
  NRState& s = TheNRState;
  spectral::AllocNRBuffers();
  if (!s.buffersReady) return 0;
  // The filter engine takes its frame size and precisions from its own
  // settings: one Resolution for both.
  FFTSettings.Resolution = NRSettings.Resolution;
  FFTSettings.Filter_Precision = NRSettings.Filter_Precision;
  FFTSettings.Filter_Precision_Realtime = NRSettings.Filter_Precision_Realtime;
  const bool realtime = FFTRealtime == 1;
  // A real-time test calls this once per play buffer, so its gains must carry over from one call
  // to the next and are not cleared.
  if (!realtime) {
    // Each offline run or preview starts from open gains: its result does
    // not depend on what ran before.
    s.previousGains[0].Clear();
    s.previousGains[1].Clear();
  }
  if (noise && !PrepareProfiles(noise)) return 0;
  // Worked out on each run, so a new strength takes effect without estimating the profiles again.
  NRParams.nf_Strength = NRStrength(NRParams.nf_StrengthBase, NRParams.nf_StrengthFine);
  // The kernel has to be in place before the filter pass below, which is asked for type 3.
  SetFFTFilterType(3, &NoiseReductionKernel);
  const int done = ApplyFFTFilter(projekt, projekt, start, end, 3);
  if (!done) return 0;
  // Reached only after a completed pass: a stopped run leaves the previous record standing, and a
  // real-time test does not change it.
  if (!realtime) {
    ++s.runs;
    NRSmoothing& sm = NRSmooth;
    sm.ns_LastAttack = sm.ns_Attack;
    sm.ns_LastRelease = sm.ns_Release;
    sm.ns_LastSmooth = sm.ns_Smooth;
    sm.ns_LastMix = sm.ns_Mix;
    NRLastRun& l = s.lastRun;
    l.valid = true;
    l.strengthBase = NRParams.nf_StrengthBase;
    l.precision = NRSettings.Filter_Precision;
    l.strengthFine = NRParams.nf_StrengthFine;
    l.resolution = NRParams.nf_Resolution;
    l.n = NRSettings.Resolution;
    l.noiseIndex = NRParams.nf_NoiseIndex;
  }
  return 1;
}

int FillNoiseRedTestBuffer(PlayUnit* unit) {
  if (!unit || !unit->pu_Projekt) return 0;
  if (unit->pu_RingIndex < 0 || unit->pu_RingIndex >= unit->pu_BufferCount) return 1;
  int16_t* out = unit->pu_Buffers[unit->pu_RingIndex];
  if (!out) return 1;
  // The buffer size is in bytes and a sample takes two, so 4096 bytes are 2048 values, counted
  // over all channels together.
  const int32_t values = unit->pu_BufferBytes / 2;
  if (FFTRealtime != 1) {
    std::memset(out, 0, static_cast<size_t>(values) * 2);
    return 1;
  }
  // The filter engine takes the size of the block to produce from this word, so it is set before
  // the run.
  FFTBlockLength = values;
  ApplyDSP1NoiseReduction(unit->pu_Projekt, NRNoiseProjekt(), 1, 1);
  const TempFloats& rt = FFTStore.realtimeOutput;
  const int32_t have = static_cast<int32_t>(std::min<int64_t>(rt.size(), values));
  for (int32_t i = 0; i < have; ++i) {
    // Saturated, as every play buffer is; a value that is not a number is
    // silence.
    const float v = rt[i];
    // The clamp comes before the conversion because casting a float outside the range of int16_t
    // is undefined. 40000 becomes 32767, and -3.7 becomes -3, as trunc cuts towards zero.
    out[i] = std::isnan(v) ? 0 : static_cast<int16_t>(std::trunc(std::clamp(v, -32768.0f, 32767.0f)));
  }
  // If the engine left fewer values than the buffer holds, the rest is zeroed so that no old sound
  // is played.
  if (have < values) std::memset(out + have, 0, static_cast<size_t>(values - have) * 2);
  return 1;
}
