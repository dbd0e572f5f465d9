#pragma once
// Working memory and positions of the spectral filter bank and of the older
// block filter. Positions are counted in samples per channel from the read
// start and held in 64 bits. ui thread.
#include <cstdint>

#include "spectral/temp_buffer.h"

// One row of the bank's configuration, from the precision and the FFT size.
struct FilterBankConfig {
  int32_t precision = 0;
  int32_t n = 0;
  int32_t w = 0;       // window parameter W
  int32_t f = 0;       // factor F: frames per W
  int32_t hop = 0;     // h = (W + 1) / F
  int32_t half = 0;    // L = (W - 1) / 2: windows span taps -L .. L - 1
  int32_t rPlus = 0;   // frames per real-time buffer: B / h + rPlus
};

struct FilterBankState {
  int32_t allocation = 0;      // 2 allocated, -2 freed, 0 never made
  FilterBankConfig config;
  int32_t builtResolution = 0; // the n the buffers were made for
  TempFloats analysisWindow;   // 2L + 1 values, centred: index k + L
  TempFloats synthesisWindow;
  float windowSum = 0.0f;      // S: the analysis window's sum before scaling
  TempFloats inputRing[2];     // 4W values each
  TempFloats outputRing[2];
  TempFloats gain;             // emitted gain on a constant input
  TempFloats frame[2];         // n + 2 each
  TempFloats bins[2];          // n + 2 each
  int64_t ringLength = 0;      // 4W
  // the run
  int64_t p = 0;               // frame position (input), starts at -L
  int64_t q = 0;               // frame position (output)
  int64_t readCount = 0;       // input samples appended so far (per channel)
  int64_t emitted = 0;         // output samples emitted so far
  int64_t preRoll = 0;
  int64_t inputSpan = 0;       // pre-roll + length
  int64_t frameCount = 0;
  int32_t ringChannels = 1;    // rings in use: 1 or 2
  // real time: the test range, the read position inside it, and the ring
  // that carries the frames' output to the play buffers
  int64_t loopRead = 0;        // next read position inside the range
  TempFloats realtimeRing;
  int64_t realtimeWrite = 0;
  int64_t realtimeRead = 0;
  int32_t realtimeBlock = 0;   // B the ring was sized for
};

struct BlockFilterState {
  int32_t allocation = 0;      // 1 allocated, -1 freed, 0 never made
  int32_t n = 0;
  int32_t bins = 0;            // n/2 + 1
  int32_t builtN = 0;
  int32_t precision = 0;
  int32_t hop = 0;
  int64_t blockCount = 0;
  int64_t blockStart = 0;
  TempFloats input;            // n + 2
  TempFloats output;           // n
  TempFloats tail;             // n
  TempFloats bins1;            // n/2 + 1
  TempFloats bins2;
  // real time: the read position inside the range and the ring that
  // carries the blocks' output to the play buffers
  int64_t loopRead = 0;
  TempFloats realtimeRing;
  int64_t realtimeWrite = 0;
  int64_t realtimeRead = 0;
  int32_t realtimeBlock = 0;
};
