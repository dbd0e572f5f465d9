/*
 * Holds the dialog's settings and translates them into the block size, strength and factor that
 * the noise reduction runs with. Each setter brings its value into range, stores it and looks up
 * the matching preset again; precision and resolution then refresh the learn flag, absorption and
 * fine recompute the factor. DenoiseDialog and TheDenoiseState must stay in step, so changes
 * belong in the setters rather than in the fields.
 */
#include "spectral/denoise_presets.h"

#include <algorithm>

#include "model/state/state.h"
#include "spectral/denoise.h"

namespace spectral {

namespace {

DenoiseDialogSettings TheDialog;
void ResetDialog() { TheDialog = DenoiseDialogSettings{}; }
const bool kRegistered = RegisterStateReset(&ResetDialog);

struct Preset {
  int16_t precision, resolution, absorption;
};
// Preset 4, for example, is precision 2 with blocks of 2048 and a strength of 4. No two rows are
// equal, so at most one can match.
constexpr Preset kPresets[4] = {{0, 1, 2}, {1, 2, 1}, {1, 2, 2}, {2, 1, 2}};

void Recompute() {
  TheDenoiseState.factor = DenoiseFactorOf(TheDialog.strength, TheDialog.strengthFine);
}

}  // namespace

// The reset assigns to TheDialog in place, so this reference stays valid.
DenoiseDialogSettings& DenoiseDialog = TheDialog;

int32_t DenoiseBlockSizeOf(int32_t r) { return r == 1 ? 2048 : r == 3 ? 16384 : 8192; }
int16_t DenoiseStrengthOf(int32_t a) { return a == 1 ? 2 : a == 3 ? 9 : 4; }

// The fader is steeper upward than downward: from a base of 4, fine = 20 gives about 7.0 and fine
// = -20 about 2.38. Even the lowest base, 2, stays above 0.
float DenoiseFactorOf(int16_t base, int16_t fine) {
  const float step = fine >= 0 ? 0.15015015f : 0.081103005f;
  return static_cast<float>(base) + static_cast<float>(fine) * step;
}

void OpenDenoiseDialog() {
  DenoiseState& d = TheDenoiseState;
  if (TheDialog.firstOpen) {
    TheDialog = DenoiseDialogSettings{};
    // Must follow the assignment, which overwrites the flag as well.
    TheDialog.firstOpen = false;
    d.precision = 1;
    d.blockSize = 8192;
    d.fade = 1;
    d.learn = 1;
    d.sampleName = "NoiseSample";
    d.cachedPrecision = 10;
    d.cachedName = "0000 ";
    Recompute();
  }
  d.noise[0].Free();
  d.noise[1].Free();
  d.noiseFreed = 1;
  // Matches no block size, so each opening learns the noise anew.
  d.cachedBlockSize = -1;
  d.cachedName.clear();
  d.finalRun = false;
  TheDialog.choiceChanged = false;
  RefreshNewLearn();
}

// Numbers outside 1 to 4 change nothing.
void ApplyDenoisePreset(int preset) {
  if (preset < 1 || preset > 4) return;
  const Preset& p = kPresets[preset - 1];
  SetDenoisePrecision(p.precision);
  SetDenoiseResolution(p.resolution);
  SetDenoiseAbsorption(p.absorption);
  SetDenoiseFine(0);
  // Has to come after the setters, as those for precision and resolution recompute learn.
  if (preset == 1) TheDenoiseState.learn = 0;
  TheDialog.preset = static_cast<int16_t>(preset);
}

// Returns 1 to 4, or 0 for none. Any fine adjustment rules out a match; the fade plays no part.
int MatchingDenoisePreset() {
  for (int i = 0; i < 4; ++i) {
    const Preset& p = kPresets[i];
    if (TheDenoiseState.precision == p.precision && TheDialog.resolution == p.resolution &&
        TheDialog.absorption == p.absorption && TheDialog.strengthFine == 0)
      return i + 1;
  }
  return 0;
}

void SetDenoisePrecision(int32_t precision) {
  // Out of range falls back to 1 instead of the nearest limit, so 3 becomes 1 and not 2.
  TheDenoiseState.precision = static_cast<int16_t>(precision >= 0 && precision <= 2 ? precision : 1);
  TheDialog.preset = static_cast<int16_t>(MatchingDenoisePreset());
  RefreshNewLearn();
}

void SetDenoiseResolution(int32_t resolution) {
  TheDialog.resolution = static_cast<int16_t>(std::clamp(resolution, 1, 3));
  TheDenoiseState.blockSize = DenoiseBlockSizeOf(TheDialog.resolution);
  TheDialog.preset = static_cast<int16_t>(MatchingDenoisePreset());
  RefreshNewLearn();
}

void SetDenoiseAbsorption(int32_t absorption) {
  TheDialog.absorption = static_cast<int16_t>(std::clamp(absorption, 1, 3));
  // The strength must be set before Recompute, which reads it and overwrites a typed factor.
  TheDialog.strength = DenoiseStrengthOf(TheDialog.absorption);
  TheDialog.preset = static_cast<int16_t>(MatchingDenoisePreset());
  Recompute();
}

void SetDenoiseFine(int32_t fine) {
  TheDialog.strengthFine = static_cast<int16_t>(std::clamp(fine, -20, 20));
  TheDialog.preset = static_cast<int16_t>(MatchingDenoisePreset());
  Recompute();
}

void RefreshNewLearn() { CheckNoiseAnalysis(); }

// Runs the stored values through their setters, which limits them and rebuilds block size,
// strength and factor. Precision is corrected first because the setters read it to find the
// preset.
void HoldDenoiseSettings() {
  DenoiseState& d = TheDenoiseState;
  if (d.precision < 0 || d.precision > 2) d.precision = 1;
  d.fade = d.fade ? 1 : 0;
  SetDenoiseResolution(TheDialog.resolution);
  SetDenoiseAbsorption(TheDialog.absorption);
  SetDenoiseFine(TheDialog.strengthFine);
}

bool DenoisePreviewUnchanged() {
  const DenoiseDialogSettings& s = TheDialog;
  const DenoiseState& d = TheDenoiseState;
  // The factor is compared as well as the controls, since a typed strength changes it alone. A new
  // noise sample shows only through choiceChanged.
  return s.lastPreviewValid && !s.choiceChanged && s.lastFactor == d.factor &&
         s.lastPrecision == d.precision && s.lastFine == s.strengthFine &&
         s.lastAbsorption == s.absorption && s.lastResolution == s.resolution &&
         s.lastFade == d.fade;
}

void RecordDenoisePreview() {
  DenoiseDialogSettings& s = TheDialog;
  const DenoiseState& d = TheDenoiseState;
  s.lastPreviewValid = true;
  s.lastFactor = d.factor;
  s.lastPrecision = d.precision;
  s.lastFine = s.strengthFine;
  s.lastAbsorption = s.absorption;
  s.lastResolution = s.resolution;
  s.lastFade = d.fade;
}

}  // namespace spectral
