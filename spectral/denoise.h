#pragma once
// Noise reduction by spectral subtraction (Edit > Noise Reduction): the
// mean power spectrum of a noise sample, learned once per channel and kept
// while the dialog stays open, is subtracted S times from the short-time
// spectrum of each block of a span, each bin keeping its phase. Three
// precisions: plain blocks, 50 % overlapped Hann blocks, and a polyphase
// filter bank with a hop of a quarter block. ui thread.
#include <cstdint>
#include <string>

#include "spectral/temp_buffer.h"

struct ProjektInfo;
struct SourceLayout;

struct DenoiseState {
  int16_t precision = 1;       // DenoisePrecision: 0 Test, 1 Normal, 2 High
  int32_t blockSize = 8192;    // DenoiseBlockSize: 2048, 8192, 16384
  float factor = 1.0f;         // DenoiseFactor
  int16_t fade = 1;            // DenoiseFade
  int16_t learn = 1;           // DenoiseLearn
  bool finalRun = false;       // the dialog's OK: the arrays go after the run
  std::string sampleName = "NoiseSample";  // DenoiseSampleName
  // the learned noise
  TempFloats noise[2];
  int16_t noiseFreed = 1;
  int16_t cachedPrecision = -1;
  int32_t cachedBlockSize = 0;
  int32_t cachedBins = 0;
  std::string cachedName;
  float fingerprint[2] = {0.0f, 0.0f};
  int32_t analyses = 0;        // channels analysed since the reset
};
extern DenoiseState TheDenoiseState;

// Subtraction factor of a precision: 2.5, 1.5, 2.0.
float DenoisePrecisionFactor(int32_t precision);

// Processes [start, end) of every track of target with the noise learned
// from noise. 1 done; 0 when the widths differ (288), the noise is too
// short (200, 201), memory is short, a pointer cannot be made or the user
// stopped the run (the dispatcher then puts the span back).
int ApplyDSP2NoiseReduction(ProjektInfo* target, ProjektInfo* noise, int32_t start, int32_t end);

// DenoiseLearn from the cache: 0 when arrays exist and were learned with the
// current precision, block size and noise-sample name.
void CheckNoiseAnalysis();

// A cheap identity of a noise channel: the sum of 1100 values about a
// 1200th of it apart.
float NoiseFingerprint(const SourceLayout& noise, int32_t length);

// w(0) = 1, w(+-i) = 0.54 + 0.46 cos(i pi / half) for i = 1 .. half.
void MakeDenoiseHammingWindow(float* centre, int32_t half);
