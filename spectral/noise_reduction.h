#pragma once
// The spectral noise reduction (effect 34): a noise profile per channel of
// the noise sample, estimated once and kept until the frame size, a
// precision or the sample changes, and the frame operation the FFT filter
// bank calls in its noise-reduction mode: a gain per bin from the frame's
// magnitude and the profile, optional isolated-bin, time and frequency
// smoothing, and a mix with the dry spectrum that limits the reduction.
// Serves the offline run, the preview and the real-time test. ui thread.
#include <cstdint>
#include <string>

#include "spectral/engine_words.h"
#include "spectral/settings.h"
#include "spectral/temp_buffer.h"

struct ProjektInfo;
struct PlayUnit;
struct SourceLayout;

struct NRFilterParams {
  int16_t nf_AudioType = 0;
  int16_t nf_NoiseType = 0;
  int32_t nf_FFTSize = -100;     // N at the last estimation
  int16_t nf_Precision = -100;   // offline precision at the last estimation
  int16_t nf_PrecisionRT = -100;
  int16_t nf_StrengthFine = 0;   // -20 .. 20
  int16_t nf_StrengthBase = 4;   // 2, 4, 9
  int16_t nf_Changed = 1;        // 1: estimate again before the next run
  int16_t nf_StrengthLevel = 2;  // 1..3
  int16_t nf_Resolution = 2;     // 1..3: N 2048, 4096, 8192
  int32_t nf_NoiseIndex = 0;
  int32_t nf_NoiseIndexUsed = -1;
  float nf_Strength = 4.0f;
  // The precision code whose estimation made the profiles: a test (real-time
  // code) and a run (offline code) never reuse each other's.
  int16_t nf_EstimatedWith = -100;
};

struct NRSmoothing {
  int16_t ns_Attack = 0;   // 0..100
  int16_t ns_Release = 0;  // 0..100
  int16_t ns_Smooth = 0;   // 0..20
  int16_t ns_Mix = 40;     // largest reduction in dB; 40: no limit
  int16_t ns_LastAttack = -1, ns_LastRelease = -1, ns_LastSmooth = -1, ns_LastMix = -1;
  int16_t ns_SuppressOffset = -65;
};

// What the last offline or preview run used (the Preview button replays
// when nothing of it changed).
struct NRLastRun {
  bool valid = false;
  int16_t strengthBase = 0;
  int32_t precision = 0;
  int16_t strengthFine = 0;
  int16_t resolution = 0;
  int32_t n = 0;
  int32_t noiseIndex = 0;
};

// Floats of each work buffer: room for the largest frame size (8192) and
// then some.
constexpr int32_t kNRBufferFloats = 9192;

struct NRState {
  FFTFilterSettings settings;  // NRSettings: Resolution and the precisions
  NRFilterParams params;
  NRSmoothing smoothing;
  NRLastRun lastRun;
  TempFloats noiseLeft, noiseRight, noiseMono;
  TempFloats dry, gains, gainsCopy, residual;
  TempFloats previousGains[2];
  int32_t buffersReady = 0;
  int32_t estimations = 0;  // profiles estimated (one per channel) since the reset
  int32_t runs = 0;         // offline and preview runs since the reset
  int32_t firstOpen = 1;    // 1 until dialog 200 has opened once
  std::string noiseSampleName = "NoiseSample";  // NRNoiseSampleName
  float spectrumMin = 1.0f, spectrumMax = 1.0f;  // the display's range
};
extern NRState TheNRState;
extern FFTFilterSettings& NRSettings;
extern NRFilterParams& NRParams;
extern NRSmoothing& NRSmooth;

// S from the base and the fine value.
float NRStrength(int16_t base, int16_t fine);

namespace spectral {
void AllocNRBuffers();
void FreeNRBuffers();
}  // namespace spectral

// The profile of one channel of a noise source: the mean power of the
// windowed frames of the precision's frame length, folded to n points, as
// sqrt(3 P / V). 1 done (also when memory is short: the profile then stays
// 0), 0 stopped by the user or a pointer that cannot be made.
int EstimateNoiseProfile(const SourceLayout& noise, int32_t length, int32_t precision, int32_t n,
                         float* profile);
// Frame length W and hop H of the estimation for a precision code (codes
// without a row take code 3's).
void NoiseProfileFrame(int32_t precision, int32_t n, int32_t* w, int32_t* h);

// The frame operation of filter type 3.
void NoiseReductionKernel(float* frame, int32_t n, int32_t half, float* bins1, float* bins2,
                          NoiseChannel channel);

// Estimates what is out of date from the noise sample (none: the profiles
// as they are), then filters [start, end) of project in place. 1, or 0 when
// the noise sample holds nothing or its estimation was stopped.
int ApplyDSP1NoiseReduction(ProjektInfo* projekt, ProjektInfo* noise, int32_t start,
                            int32_t end);

// Play-unit source mode 32: the next buffer of the looped selection,
// reduced, into the unit's buffer. 0 when the unit has no project.
int FillNoiseRedTestBuffer(PlayUnit* unit);
// The physical project named by the noise-sample name; none when no such
// project is open.
ProjektInfo* NRNoiseProjekt();
