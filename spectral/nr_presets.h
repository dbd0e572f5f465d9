#pragma once
// The rules of the spectral noise reduction's dialog without its window:
// the first opening's defaults, what every opening resets, the preset table
// by type of noise and type of audio, the strength, and the values the
// edits and setup files may give (held to their ranges). ui thread.
#include <cstdint>

namespace spectral {

constexpr int kNoiseTypes = 8;   // 7: Impulsive Noise, no preset
constexpr int kAudioTypes = 5;

// One row of the preset table for one audio type.
struct NRPreset {
  int16_t strengthLevel, strengthBase, strengthFine;
  int32_t precision, precisionRealtime;
  int16_t attack, release, smooth, mix;
  int16_t resolution;  // 1..3, by the audio type
};
// The preset of a noise and an audio type; false for Impulsive Noise (or
// indices outside the table).
bool NRPresetFor(int noiseType, int audioType, NRPreset* preset);

// N of a resolution step 1..3 (2048, 4096, 8192); 4096 for any other.
int32_t NRResolutionSize(int32_t step);
// Absorption base of a level 1..3 (2, 4, 9).
int16_t NRStrengthBase(int32_t level);
// True for a precision code the engine has frames for.
bool IsNRPrecision(int32_t code);

// The first opening's defaults of every record.
void SetNRFirstOpenDefaults();
// What each opening resets: the profile out of date, the last run unknown,
// the engine's words back to a full reset.
void ResetNROpening();
// Applies the preset of the current noise and audio types (Impulsive
// Noise: nothing), then N and the precisions into both settings records,
// the profile out of date.
void ApplyNRPreset();

// The button groups: each writes both settings records and marks what
// depends on it out of date.
void SetNRResolution(int16_t step);
void SetNRPrecision(int32_t code);
void SetNRRealtimePrecision(int32_t code);
void SetNRAbsorption(int16_t level);
void SetNRStrengthFine(int32_t fine);
// nf_Strength from base and fine.
void UpdateNRStrength();

// A typed number into a smoothing field, held to its range: Attack,
// Release 0..100, Smooth 0..20, Mix 0..100 (a negative Mix would boost).
enum class NRField { Attack, Release, Smooth, Mix };
void SetNRSmoothing(NRField field, int32_t value);
// The Mix fader's position 0..40 as stored (40 shows and stores 100).
int16_t NRMixFromFader(int32_t position);

// Holds every value of the records to its range (after a setup file).
void HoldNRValues();

}  // namespace spectral
