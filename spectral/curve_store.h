#pragma once
// What the FFT filter keeps between its dialogs and its engine: for each
// filter mode m = 1, 2, 3 the analysed spectrum, the filter curve (linear
// gain per bin) and the filtered spectrum, and the kernel's twiddle tables.
// The engine reads bins 0 .. Resolution/2 - 1 of the curves; the dialogs
// allocate, load and edit them. ui thread.
#include <cstdint>

#include "spectral/settings.h"
#include "spectral/temp_buffer.h"

// The twiddle tables of the kernel's Ex form, one pair per direction, and
// each direction's fill flag: 1 makes the next transform of that direction
// compute and store its twiddles, after which the engine clears it.
struct FFTTwiddleTables {
  TempFloats forwardSine;
  TempFloats forwardCosine;
  TempFloats inverseSine;
  TempFloats inverseCosine;
  int32_t forwardFill = 1;
  int32_t inverseFill = 1;
};

struct FFTCurveStore {
  TempFloats spectrum[4];     // [1..3]; [0] unused
  TempFloats filterCurve[4];
  TempFloats result[4];
  FFTTwiddleTables twiddle;
  int32_t buffersReady = 0;         // 1 when every array exists
  int32_t allocatedResolution = 0;  // the Resolution the arrays were made for
  int32_t keepBuffers = 0;          // the dialog keeps them past FreeFFTFilterBuffers
  // The values of the last real-time pass (FFTBlockLength of them, on the
  // 16-bit scale), which the test hook converts into its play buffer.
  TempFloats realtimeOutput;
};

// The live settings of the FFT filter and the linear gain already multiplied
// into its curves (10^(Vol / 20) at the last change).
extern FFTFilterSettings& FFTSettings;
extern float& Volold;
extern FFTCurveStore& FFTStore;

// True when the curve arrays and the twiddle tables hold at least bins for
// the resolution (n floats each).
bool FFTStoreFits(int32_t resolution);
