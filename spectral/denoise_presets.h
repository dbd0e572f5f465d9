#pragma once
// The rules of the spectral-subtraction dialog without its window: the
// first opening's defaults, what each opening resets, the four presets and
// which one the current settings match, the strength used, and whether the
// noise must be learned anew. ui thread.
#include <cstdint>

namespace spectral {

// The settings of the dialog beside the engine's (precision, block size,
// factor, fade and learn live in the engine's state).
struct DenoiseDialogSettings {
  int16_t resolution = 2;   // 1..3: block 2048, 8192, 16384
  int16_t absorption = 2;   // 1..3: strength 2, 4, 9
  int16_t strength = 4;
  int16_t strengthFine = 0; // -20..20
  int16_t preset = 3;       // 0 none, 1..4
  bool firstOpen = true;
  int32_t comboIndex = 0;
  int32_t cachedComboIndex = 0;
  bool choiceChanged = false;
  // the last preview: strength, precision, fine, absorption, resolution, fade
  bool lastPreviewValid = false;
  float lastFactor = 0.0f;
  int16_t lastPrecision = 0, lastFine = 0, lastAbsorption = 0, lastResolution = 0, lastFade = 0;
};
extern DenoiseDialogSettings& DenoiseDialog;

int32_t DenoiseBlockSizeOf(int32_t resolution);  // 2048, 8192, 16384 (8192 else)
int16_t DenoiseStrengthOf(int32_t absorption);   // 2, 4, 9 (4 else)
// The factor of a base and a fine value, in 32-bit floats.
float DenoiseFactorOf(int16_t base, int16_t fine);

// First opening: the defaults; every opening: no learned noise, no choice
// change, not the final run; then NewLearn refreshed.
void OpenDenoiseDialog();
// Preset 1..4 (313..316): precision, resolution, absorption, fine 0 (and
// NewLearn off for the first).
void ApplyDenoisePreset(int preset);
// The preset whose four values match the current ones, or 0.
int MatchingDenoisePreset();

void SetDenoisePrecision(int32_t precision);     // 0..2
void SetDenoiseResolution(int32_t resolution);   // 1..3, with the block size
void SetDenoiseAbsorption(int32_t absorption);   // 1..3, with the strength
void SetDenoiseFine(int32_t fine);               // -20..20, factor recomputed
// NewLearn from the cache (no arrays: 1).
void RefreshNewLearn();
// Holds every setting to its range (after a setup file): precision 0..2
// (else 1), resolution and absorption 1..3 (strength follows), fine
// -20..20, fade 0..1; block size and factor follow.
void HoldDenoiseSettings();

// Whether a preview with the current settings would repeat the last one
// (which also needs a "Preview" project).
bool DenoisePreviewUnchanged();
void RecordDenoisePreview();

}  // namespace spectral
