#pragma once
// The room simulation: a convolution reverb whose impulse response (another
// open physical project) is cut to a length, shaped by an envelope of early
// reflections and late decay, damped in the spectrum and scaled in dB;
// "normal" quality works at half the sample rate, "high" at the full rate.
// ui thread.
#include <cstdint>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

struct RoomSimSettings {
  int16_t rsm_Db = 0;          // -40..20
  int32_t rsm_Orig = 50;       // 0..100
  int32_t rsm_Late = 100;      // 0..100
  int32_t rsm_HighDamp = 100;  // 0..100, 100 undamped
  int32_t rsm_LowDamp = 100;   // 0..100, 100 undamped
  int32_t rsm_Length = 100;    // 5..100
  int32_t rsm_Early = 100;     // 0..100
  int32_t rsm_Preset = 5;
  int32_t rsm_DrawMode = 1;  // 1 lin, 2 log
  int32_t rsm_Quality = 1;   // 1 normal, 2 high, 3 low (runs as normal)
};
RoomSimSettings& TheRoomSimSettings();

constexpr int32_t kMaxRoomImpulse = 524286;

// What a run works with for an impulse of `frames` frames at a quality: the
// used length Lh, the early span T, block P, FFT length F and the number of
// impulse points n.
struct RoomSimSizes {
  int32_t used = 0;
  int32_t early = 0;
  int32_t block = 0;
  int32_t fft = 0;
  int32_t points = 0;
};
RoomSimSizes RoomSimSizesFor(int32_t frames, int32_t lengthPercent, int quality);

// The envelope gain of point k of `count` points, for an early span of
// `early` and a used length of `used` frames (the settings' Early and Late).
double RoomEnvelope(int32_t count, int32_t k, int32_t early, int32_t used);

// The damping weights of bins 0..F/2 (empty when both dampings are 100).
std::vector<float> RoomDampingWeights(int32_t fftLength, int32_t lowDamp, int32_t highDamp);

// Refuses, before anything changes, a layout outside the table (the new
// message) and an impulse whose used length is 0 (208). 1 when it may run.
int CheckRoomSim(ProjektInfo* projekt, ProjektInfo* impulse);

// Frames [start, end) of every track with the impulse response. 1 done; 0
// refused (as CheckRoomSim), aborted or a pointer failed.
int RoomSimProcess(ProjektInfo* projekt, ProjektInfo* impulse, int32_t start, int32_t end);

// One channel (positions in frames, sample k at stride x k + offset).
int RoomSimTrack(SampleInfo* target, SampleInfo* impulse, int32_t start, int32_t length, int32_t impulseLength,
                 int impulseStride, int targetStride, int impulseOffset, int targetOffset);
