#pragma once
// The FFT filter engine's state words, shared with the filter's dialog
// (which sets several of them from its buttons) and with the real-time test
// hook. ui thread.
#include <cstdint>

// Which noise-reduction state a frame belongs to.
enum class NoiseChannel : int32_t { Left = 0, Right = 1, Mono = 2 };

// The frame operation of filter type 3: transforms the folded frame (n + 2
// floats) in place, works on it with the two bin work arrays (n + 2 floats
// each) and the channel's state, and transforms it back.
using NoiseFrameOperation = void (*)(float* frame, int32_t n, int32_t half, float* bins1,
                                     float* bins2, NoiseChannel channel);

struct FFTEngineWords {
  int32_t realtime = 0;          // 1 while a real-time test plays
  int32_t engineState = 0;       // 2 full reset, 1 re-initialise, 0 running, -1 stopping
  int32_t inputRouting = 2;      // 0 one channel, 1 mono mix, 2 both channels
  int32_t inputChannel = 0;      // routing 0: 0 left, 1 right
  int32_t loopPosition = 0;      // sample counter inside the looped test range
  int32_t blockLength = 0;       // values of the current real-time play buffer
  int32_t oneChannel = 0;        // 1 when the frames carry a single channel
  float morphPosition = 1.0f;    // morph counter of the dynamic filter
  float morphSteps = 1.0f;       // frames of the run
  int32_t engineBusy = 0;        // 1 while ProcessFFTFilter runs
  int32_t analysisFirstPass = 0; // first channel of a "both" analysis
  float spectrumMax = 0.0f;      // display range of the analysis
  float spectrumMin = 0.0f;
  int32_t filterType = 1;        // 1 FFT filter, 3 noise reduction, else frames untouched
  NoiseFrameOperation noiseFrameOperation = nullptr;
  int32_t lastRealtimePrecision = -1000;  // precision of the last real-time buffer
};

extern int32_t& FFTRealtime;
extern int32_t& FFTEngineState;
extern int32_t& FFTInputRouting;
extern int32_t& FFTInputChannel;
extern int32_t& FFTLoopPosition;
extern int32_t& FFTBlockLength;
extern int32_t& FFTOneChannel;
extern float& MorphPosition;
extern float& MorphSteps;
extern int32_t& FFTEngineBusy;
extern int32_t& FFTAnalysisFirstPass;
extern float& SpectrumMax;
extern float& SpectrumMin;

// Stores the filter type the next filter pass runs and, for type 3, the
// frame operation it calls (the noise reduction's kernel).
void SetFFTFilterType(int32_t type, NoiseFrameOperation operation);
