/*
 * Turns the dialog's choices into consistent engine settings. Presets and setters write NRParams,
 * NRSettings and NRSmooth, then rederive what hangs on them: N from the resolution step, the base
 * from the absorption level, the strength from base and fine. CopyToFilter mirrors N and the
 * precisions into FFTSettings, so it has to run after they change. nf_Changed is raised where a
 * preset or a new N puts the noise profile out of date.
 */
#include "spectral/nr_presets.h"

#include <algorithm>

#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/noise_reduction.h"

namespace spectral {

namespace {

// The scalars hold for the whole noise type, while the arrays are indexed by audio type. Noise 5
// with audio 3 gives attack 15, release 20, smooth 13 and mix 15; the resolution comes from the
// separate table as step 2, so N = 4096.
struct NoiseRow {
  int16_t level, base, fine;
  int32_t precision, realtime;
  int16_t attack[kAudioTypes], release[kAudioTypes], smooth[kAudioTypes], mix[kAudioTypes];
};

// By type of noise 0..6; the columns are the audio types 0..4.
constexpr NoiseRow kRows[kNoiseTypes - 1] = {
    {1, 2, 0, 3, 8, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {40, 40, 40, 40, 40}},
    {2, 4, 0, 3, 8, {2, 2, 2, 2, 3}, {20, 10, 20, 20, 20}, {3, 3, 2, 2, 1}, {40, 40, 40, 40, 40}},
    {2, 4, 0, 3, 8, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {40, 40, 40, 40, 40}},
    {2, 4, 0, 3, 8, {3, 3, 3, 3, 5}, {20, 20, 20, 20, 20}, {3, 4, 3, 4, 2}, {20, 20, 20, 20, 20}},
    {2, 4, 0, 4, 8, {5, 15, 15, 15, 25}, {30, 20, 20, 15, 20}, {12, 12, 10, 12, 6}, {12, 12, 12, 12, 12}},
    {2, 4, 0, 4, 8, {15, 15, 10, 15, 25}, {20, 20, 20, 20, 20}, {12, 12, 12, 13, 8}, {20, 20, 20, 15, 20}},
    {2, 4, 5, 4, 8, {50, 50, 40, 50, 55}, {10, 10, 10, 10, 10}, {15, 15, 15, 15, 12}, {15, 15, 15, 20, 15}},
};
// Resolution step by audio type.
constexpr int16_t kResolutionOfAudio[kAudioTypes] = {1, 3, 1, 2, 3};

// Copies settings only; the curve store is not resized until AllocFFTFilterBuffers runs.
void CopyToFilter() {
  FFTSettings.Resolution = NRSettings.Resolution;
  FFTSettings.Filter_Precision = NRSettings.Filter_Precision;
  FFTSettings.Filter_Precision_Realtime = NRSettings.Filter_Precision_Realtime;
}

}  // namespace

bool NRPresetFor(int noiseType, int audioType, NRPreset* p) {
  // The last noise type has no row, hence the bound of kNoiseTypes - 1. On false the caller's
  // preset is left unwritten.
  if (noiseType < 0 || noiseType >= kNoiseTypes - 1 || audioType < 0 || audioType >= kAudioTypes)
    return false;
  const NoiseRow& r = kRows[noiseType];
  *p = {r.level, r.base, r.fine, r.precision, r.realtime, r.attack[audioType],
        r.release[audioType], r.smooth[audioType], r.mix[audioType], kResolutionOfAudio[audioType]};
  return true;
}

int32_t NRResolutionSize(int32_t step) { return step == 1 ? 2048 : step == 3 ? 8192 : 4096; }
int16_t NRStrengthBase(int32_t level) { return level == 1 ? 2 : level == 3 ? 9 : 4; }
bool IsNRPrecision(int32_t c) {
  return c == 2 || c == 3 || c == 4 || c == 5 || c == 7 || c == 8 || c == 10;
}

// Step 2 with N 4096, and level 2 with base 4, are pairs that must stay in agreement if either is
// edited. nf_Strength is not computed here; it needs UpdateNRStrength or a function that calls it.
void SetNRFirstOpenDefaults() {
  FFTFilterSettings& s = NRSettings;
  s.Resolution = 4096;
  s.Analyse_Precision = 0;
  s.Drawmode = 1;
  s.Freq_lin_vs_log = 1;
  s.dB_lin_vs_log = 2;
  s.Scrollx = 1.0f;
  s.Scrolly = 50.0f;
  s.Zoomy_Filter = 0.0f;
  s.Zoomx = 0;
  // As the level bar starts (at 500): 50 would zoom the noise curve past
  // the plot's top.
  s.Zoomy = 500;
  s.Notes_vs_kHz = 1;
  s.Threshold = -120;
  s.Edit_Mode = 3;
  s.Max_Range = 6;
  s.Min_Range = -152;
  s.Channels = 3;
  s.Gitter = 2;
  s.Number_Figures = 3;
  s.Filter_Precision = 3;
  s.Filter_Precision_Realtime = 8;
  s.Analyse_Accuracy = 1;
  s.Anal_Frames = 1;
  s.Morph_Mode = 2;
  FFTSettings.Filter_Precision = 3;
  FFTSettings.Filter_Precision_Realtime = 3;
  NRFilterParams& p = NRParams;
  p.nf_AudioType = 3;
  p.nf_NoiseType = 3;
  p.nf_Precision = 3;
  p.nf_StrengthBase = 4;
  p.nf_StrengthLevel = 2;
  p.nf_Resolution = 2;
  p.nf_NoiseIndexUsed = 0;
  NRSmoothing& m = NRSmooth;
  m.ns_Mix = 40;
  m.ns_Smooth = 1;
  m.ns_Attack = 1;
  m.ns_Release = 10;
  m.ns_SuppressOffset = -65;
}

void ResetNROpening() {
  NRSettings.Mode = 1;
  // These markers lie outside what SetNRSmoothing can store (0 and up), so no held value can equal
  // them. nf_FFTSize likewise gets a value that is no valid N.
  NRSmooth.ns_LastAttack = -100;
  NRSmooth.ns_LastSmooth = -100;
  NRSmooth.ns_LastMix = -110;
  NRParams.nf_FFTSize = -100;
  NRParams.nf_Precision = -100;
  NRParams.nf_Changed = 1;
  TheNRState.lastRun.valid = false;
  FFTEngineState = 2;
  FFTRealtime = 0;
}

void UpdateNRStrength() {
  NRParams.nf_Strength = NRStrength(NRParams.nf_StrengthBase, NRParams.nf_StrengthFine);
}

void ApplyNRPreset() {
  NRPreset p;
  // Without a preset the strength, smoothing and precision fields stay as they are, but the steps
  // after this block still run and bring N, the filter's copy and nf_Strength into line with them.
  if (NRPresetFor(NRParams.nf_NoiseType, NRParams.nf_AudioType, &p)) {
    NRFilterParams& f = NRParams;
    f.nf_StrengthLevel = p.strengthLevel;
    f.nf_StrengthBase = p.strengthBase;
    f.nf_StrengthFine = p.strengthFine;
    f.nf_Resolution = p.resolution;
    NRSettings.Filter_Precision = p.precision;
    NRSettings.Filter_Precision_Realtime = p.precisionRealtime;
    NRSmoothing& m = NRSmooth;
    m.ns_Attack = p.attack;
    m.ns_Release = p.release;
    m.ns_Smooth = p.smooth;
    m.ns_Mix = p.mix;
    m.ns_SuppressOffset = -65;
  }
  NRSettings.Resolution = NRResolutionSize(NRParams.nf_Resolution);
  CopyToFilter();
  UpdateNRStrength();
  NRParams.nf_Changed = 1;
}

void SetNRResolution(int16_t step) {
  // The step is held first, so N and the stored step cannot disagree: 7 becomes step 3 and N =
  // 8192.
  NRParams.nf_Resolution = std::clamp<int16_t>(step, 1, 3);
  NRSettings.Resolution = NRResolutionSize(NRParams.nf_Resolution);
  CopyToFilter();
  NRParams.nf_Changed = 1;
}

void SetNRPrecision(int32_t code) {
  // An unknown code falls back to 3 here and to 8 for real time, the same values HoldNRValues
  // uses. Neither setter touches nf_Changed.
  NRSettings.Filter_Precision = IsNRPrecision(code) ? code : 3;
  CopyToFilter();
}

void SetNRRealtimePrecision(int32_t code) {
  NRSettings.Filter_Precision_Realtime = IsNRPrecision(code) ? code : 8;
  CopyToFilter();
}

void SetNRAbsorption(int16_t level) {
  NRParams.nf_StrengthLevel = std::clamp<int16_t>(level, 1, 3);
  // The base follows the level while the fine part is kept: a level of 5 is held to 3 and gives
  // base 9.
  NRParams.nf_StrengthBase = NRStrengthBase(NRParams.nf_StrengthLevel);
  UpdateNRStrength();
}

void SetNRStrengthFine(int32_t fine) {
  // Clamped while still 32 bits wide: 70000 becomes 20, where narrowing first would wrap it to
  // 4464. SetNRSmoothing keeps the same order.
  NRParams.nf_StrengthFine = static_cast<int16_t>(std::clamp(fine, -20, 20));
  UpdateNRStrength();
}

void SetNRSmoothing(NRField field, int32_t v) {
  NRSmoothing& m = NRSmooth;
  switch (field) {
    case NRField::Attack: m.ns_Attack = static_cast<int16_t>(std::clamp(v, 0, 100)); break;
    case NRField::Release: m.ns_Release = static_cast<int16_t>(std::clamp(v, 0, 100)); break;
    case NRField::Smooth: m.ns_Smooth = static_cast<int16_t>(std::clamp(v, 0, 20)); break;
    case NRField::Mix: m.ns_Mix = static_cast<int16_t>(std::clamp(v, 0, 100)); break;
  }
}

int16_t NRMixFromFader(int32_t position) {
  const int32_t p = std::clamp(position, 0, 40);
  // The top position jumps: 39 stores 39 but 40 stores 100, so the fader cannot produce 41 to 99.
  return static_cast<int16_t>(p == 40 ? 100 : p);
}

void HoldNRValues() {
  NRFilterParams& f = NRParams;
  f.nf_AudioType = std::clamp<int16_t>(f.nf_AudioType, 0, kAudioTypes - 1);
  // Unlike the preset lookup, this admits the last noise type, which is a valid choice without a
  // preset.
  f.nf_NoiseType = std::clamp<int16_t>(f.nf_NoiseType, 0, kNoiseTypes - 1);
  f.nf_StrengthFine = std::clamp<int16_t>(f.nf_StrengthFine, -20, 20);
  f.nf_StrengthLevel = std::clamp<int16_t>(f.nf_StrengthLevel, 1, 3);
  // The level wins over a stored base: level 2 with base 9 comes out as base 4.
  f.nf_StrengthBase = NRStrengthBase(f.nf_StrengthLevel);
  f.nf_Resolution = std::clamp<int16_t>(f.nf_Resolution, 1, 3);
  NRSettings.Resolution = NRResolutionSize(f.nf_Resolution);
  if (!IsNRPrecision(NRSettings.Filter_Precision)) NRSettings.Filter_Precision = 3;
  if (!IsNRPrecision(NRSettings.Filter_Precision_Realtime)) NRSettings.Filter_Precision_Realtime = 8;
  SetNRSmoothing(NRField::Attack, NRSmooth.ns_Attack);
  SetNRSmoothing(NRField::Release, NRSmooth.ns_Release);
  SetNRSmoothing(NRField::Smooth, NRSmooth.ns_Smooth);
  SetNRSmoothing(NRField::Mix, NRSmooth.ns_Mix);
  // Comes after N and both precisions have been corrected, so the filter never receives an
  // unchecked value from here. nf_Changed is left to the caller.
  CopyToFilter();
  UpdateNRStrength();
}

}  // namespace spectral
