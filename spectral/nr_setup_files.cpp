/*
 * Moves the dialogs' settings between the global records and profile files. The savers load the
 * file first and set their keys on top, so entries they don't write are kept, and they save only
 * if each key was set. The loaders ignore a failed load, since a missing key has a fallback, and
 * then hold the values to their ranges before use. For the spectral noise reduction's own settings
 * a curve twin travels with the file, and the store must have its new size before that twin is
 * read.
 */
#include "spectral/nr_setup_files.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/ui/filled_messages.h"
#include "spectral/curve_store.h"
#include "spectral/denoise.h"
#include "spectral/denoise_presets.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_filter_files.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"

namespace spectral {

namespace {

constexpr const char* kSection = "Denoising";
constexpr const char* kEffSection = "Spektral-Filter";
constexpr const char* kParameters = "Spektral-Filter-Parameter";
// A length the FFT filter takes but the noise reduction does not (its
// frames end at 8192).
constexpr int kBadResolutionMessage = 61897;

// Saturates instead of wrapping: 40000 becomes 32767, not -25536, so a later range check ends at
// the nearer limit.
int16_t Int16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Gives 1 or 0 so callers can gather results with &=, which still tries the remaining keys after a
// failure.
int Put(IniFile& ini, const char* section, const char* key, int32_t value) {
  return ini.Set(section, key, FormatProfileLong(value)) ? 1 : 0;
}

// Text that doesn't scan as a number is treated like a missing key.
int32_t Get(const IniFile& ini, const char* key, int32_t fallback) {
  const std::optional<std::string> v = ini.Get(kSection, key);
  if (!v) return fallback;
  return ScanProfileLong(*v).value_or(fallback);
}

}  // namespace

int SaveNRSetup(const std::string& path) {
  IniFile ini;
  // Stops before anything is written, so a file that could not be read is not replaced by one
  // holding these keys alone.
  if (ini.Load(path) == IniFile::LoadResult::Failed) return 0;
  const NRFilterParams& p = NRParams;
  const NRSmoothing& m = NRSmooth;
  int ok = Put(ini, kSection, "Presaudio", p.nf_AudioType);
  ok &= Put(ini, kSection, "Presnoise", p.nf_NoiseType);
  ok &= Put(ini, kSection, "PrecisionRT", NRSettings.Filter_Precision_Realtime);
  ok &= Put(ini, kSection, "Precision", NRSettings.Filter_Precision);
  ok &= Put(ini, kSection, "StrengthFine", p.nf_StrengthFine);
  ok &= Put(ini, kSection, "Strength", p.nf_StrengthBase);
  ok &= Put(ini, kSection, "Stren", p.nf_StrengthLevel);
  ok &= Put(ini, kSection, "Res", p.nf_Resolution);
  ok &= Put(ini, kSection, "Attack", m.ns_Attack);
  ok &= Put(ini, kSection, "Release", m.ns_Release);
  ok &= Put(ini, kSection, "Smooth", m.ns_Smooth);
  ok &= Put(ini, kSection, "MixTev50", m.ns_Mix);
  ok &= Put(ini, kSection, "Histo", NRSettings.Drawmode);
  ok &= Put(ini, kSection, "Scalex", NRSettings.Freq_lin_vs_log);
  ok &= Put(ini, kSection, "Scaley", NRSettings.dB_lin_vs_log);
  return ok && ini.Save(path) ? 1 : 0;
}

void LoadNRSetup(const std::string& path) {
  IniFile ini;
  ini.Load(path);
  NRFilterParams& p = NRParams;
  NRSmoothing& m = NRSmooth;
  p.nf_AudioType = Int16(Get(ini, "Presaudio", 1));
  p.nf_NoiseType = Int16(Get(ini, "Presnoise", 1));
  NRSettings.Filter_Precision_Realtime = Get(ini, "PrecisionRT", 8);
  NRSettings.Filter_Precision = Get(ini, "Precision", 3);
  p.nf_StrengthFine = Int16(Get(ini, "StrengthFine", 0));
  p.nf_StrengthBase = Int16(Get(ini, "Strength", 4));
  p.nf_StrengthLevel = Int16(Get(ini, "Stren", 2));
  p.nf_Resolution = Int16(Get(ini, "Res", 2));
  m.ns_Smooth = Int16(Get(ini, "Smooth", 1));
  m.ns_Release = Int16(Get(ini, "Release", 10));
  m.ns_Mix = Int16(Get(ini, "MixTev50", 40));
  // 999 stands for "no such key". A file that has a "Mix" entry gets 40 whatever that entry or
  // "MixTev50" says: "Mix" 20 beside "MixTev50" 15 still gives 40.
  if (Get(ini, "Mix", 999) != 999) m.ns_Mix = 40;
  m.ns_Attack = Int16(Get(ini, "Attack", 1));
  const int32_t histo = Get(ini, "Histo", 1), scalex = Get(ini, "Scalex", 1), scaley = Get(ini, "Scaley", 2);
  // Each display switch has two values, and anything unexpected lands on the one used as the
  // fallback.
  NRSettings.Drawmode = static_cast<int16_t>(histo == 2 ? 2 : 1);
  NRSettings.Freq_lin_vs_log = static_cast<int16_t>(scalex == 2 ? 2 : 1);
  NRSettings.dB_lin_vs_log = static_cast<int16_t>(scaley == 1 ? 1 : 2);
  // Has to follow the reads: it corrects the ranges, replaces the base just read with the one
  // belonging to the level, and updates the filter's copy and nf_Strength.
  HoldNRValues();
  p.nf_Changed = 1;
}

int SaveDenoiseSetup(const std::string& path) {
  IniFile ini;
  if (ini.Load(path) == IniFile::LoadResult::Failed) return 0;
  int ok = Put(ini, kSection, "Precision", TheDenoiseState.precision);
  ok &= Put(ini, kSection, "StrengthFine", DenoiseDialog.strengthFine);
  ok &= Put(ini, kSection, "Strength", DenoiseDialog.strength);
  ok &= Put(ini, kSection, "Stren", DenoiseDialog.absorption);
  ok &= Put(ini, kSection, "Res", DenoiseDialog.resolution);
  ok &= Put(ini, kSection, "FadeIn", TheDenoiseState.fade);
  return ok && ini.Save(path) ? 1 : 0;
}

void LoadDenoiseSetup(const std::string& path) {
  IniFile ini;
  ini.Load(path);
  DenoiseState& d = TheDenoiseState;
  // The same key as in LoadNRSetup but with a fallback of 1 instead of 3.
  d.precision = Int16(Get(ini, "Precision", 1));
  DenoiseDialog.strengthFine = Int16(Get(ini, "StrengthFine", 0));
  DenoiseDialog.absorption = Int16(Get(ini, "Stren", 2));
  DenoiseDialog.resolution = Int16(Get(ini, "Res", 2));
  d.fade = Int16(Get(ini, "FadeIn", 1));
  // "Strength" follows the absorption step: the two cannot disagree.
  HoldDenoiseSettings();
  RefreshNewLearn();
}

int SaveNREffSetup(const std::string& path) {
  const FFTFilterSettings& s = NRSettings;
  const TwinCurves which = s.Edit_Mode == 2   ? TwinCurves::FilterCurves
                           : s.Edit_Mode == 3 ? TwinCurves::Results
                                              : TwinCurves::None;
  // Written before the settings, so a failed twin leaves the settings file untouched. Edit modes
  // other than 2 and 3 pass None.
  if (!WriteCurveTwin(TwinPath(path), which, 1)) return 0;
  IniFile ini;
  if (ini.Load(path) == IniFile::LoadResult::Failed) return 0;
  int ok = ini.Set(kEffSection, "Spektr_Min", FormatProfileDouble(TheNRState.spectrumMin)) ? 1 : 0;
  ok &= ini.Set(kEffSection, "Spektr_Max", FormatProfileDouble(TheNRState.spectrumMax)) ? 1 : 0;
  auto put = [&](const char* key, double v) {
    // The keys hold whole numbers, cut toward zero: 2.7 is stored as 2 and -2.7 as -2.
    ok &= Put(ini, kParameters, key, static_cast<int32_t>(std::trunc(v)));
  };
  ForEachFFTSettingKey(s, put);
  return ok && ini.Save(path) ? 1 : 0;
}

void LoadNREffSetup(const std::string& path) {
  IniFile ini;
  ini.Load(path);
  auto range = [&](const char* key) {
    const std::string text = ini.Get(kEffSection, key).value_or("1.0").substr(0, 1000);
    const std::optional<double> v = ScanProfileDouble(text);
    // Checked again as a float, because a double such as 1e40 is finite but does not fit; that
    // gives 1, like a missing or unreadable entry.
    return v && std::isfinite(static_cast<float>(*v)) ? static_cast<float>(*v) : 1.0f;
  };
  TheNRState.spectrumMax = range("Spektr_Max");
  TheNRState.spectrumMin = range("Spektr_Min");
  // The keys are read into a copy, so NRSettings changes only once the length and precisions have
  // been checked.
  FFTFilterSettings s = NRSettings;
  float volold = 1.0f;
  ReadFFTFilterKeys(ini, path, &s, &volold);
  // The noise reduction's frames and buffers end at 8192.
  if (s.Resolution != 2048 && s.Resolution != 4096 && s.Resolution != 8192) {
    // Silent when the length equals the current one, which is also the case when the file has no
    // such key. A file with 16384 brings the message, and a current 4096 stays.
    if (s.Resolution != NRSettings.Resolution)
      MessageBoxIdWith(kBadResolutionMessage,
                       {path, std::string("Resolution"), static_cast<long>(s.Resolution)},
                       MB_OK | MB_ICONEXCLAMATION);
    s.Resolution = NRSettings.Resolution;
  }
  // A bad precision keeps the current one here, whereas HoldNRValues would replace it with a fixed
  // default.
  if (!IsNRPrecision(s.Filter_Precision)) s.Filter_Precision = NRSettings.Filter_Precision;
  if (!IsNRPrecision(s.Filter_Precision_Realtime))
    s.Filter_Precision_Realtime = NRSettings.Filter_Precision_Realtime;
  // The volume is not taken from the file; the current one is put back before the copy is
  // committed.
  s.Vol = NRSettings.Vol;
  NRSettings = s;
  NRParams.nf_Resolution = Int16(s.Resolution == 2048 ? 1 : s.Resolution == 8192 ? 3 : 2);
  NRParams.nf_Changed = 1;
  // One Resolution for both records, and a store of that size before the
  // twin lands in it.
  FFTSettings.Resolution = s.Resolution;
  FFTSettings.Filter_Precision = s.Filter_Precision;
  FFTSettings.Filter_Precision_Realtime = s.Filter_Precision_Realtime;
  AllocFFTFilterBuffers();
  // The settings are already in force at this point; only the curves are left unread.
  if (!FFTStore.buffersReady) return;
  const int32_t half = FFTStore.allocatedResolution / 2;
  // The twin holds filter curves in this mode, so the results are recomputed from them.
  if (s.Edit_Mode == 2) {
    ReadCurveTwin(TwinPath(path), 0);
    RecomputeFFTResults();
  } else if (s.Edit_Mode == 3) {
    // The twin holds results: read through the curve arrays, then moved
    // over, and the curves follow from them.
    std::vector<float> curves[4];
    for (int m = 1; m <= 3; ++m)
      curves[m].assign(FFTStore.filterCurve[m].data(), FFTStore.filterCurve[m].data() + half);
    // Only a complete read replaces the results; otherwise they stay as they were.
    if (ReadCurveTwin(TwinPath(path), 0) == 1)
      for (int m = 1; m <= 3; ++m)
        std::copy(FFTStore.filterCurve[m].data(), FFTStore.filterCurve[m].data() + half,
                  FFTStore.result[m].data());
    // Runs after a refused twin too, since the curve arrays only served as the landing place and
    // must again match results and spectrum.
    for (int m = 1; m <= 3; ++m)
      for (int32_t k = 0; k < half; ++k)
        FFTStore.filterCurve[m][k] = CurveRatio(FFTStore.result[m][k], FFTStore.spectrum[m][k]);
  }
}

}  // namespace spectral
