/*
 * Splits an input into a setup text and an optional curve twin, loads them with the reader its
 * Kind selects, and checks what the reader left behind. The readers fill global state, so each
 * round trip copies the values out, saves them, disturbs some of the globals and loads the saved
 * file. The range checks run before that copy is compared, so a bad value is reported under its
 * own reason and not as a round-trip difference. Run resets the state at both ends, because one
 * process takes many inputs.
 */
#pragma once
// The noise reductions' setup files are texts (and the spectral ".eff" a
// curve twin of bytes after the text's first NUL byte) that the user may
// take from anyone. Whatever they hold, the values read are ones the
// dialogs allow and the engines can run, every curve is finite, and what is
// read, written to fresh files, reads back equal. The spectral ".eff" is
// loaded over a curve store made for 2048 points, so a twin for 8192 must
// not land in it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "spectral/curve_store.h"
#include "spectral/denoise.h"
#include "spectral/denoise_presets.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_filter_files.h"
#include "spectral/fft_filter_words.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"
#include "spectral/nr_setup_files.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace fuzz_nr {

enum class Kind { Nrd, Eff, DenoiseEff };

inline auto NrdValues() {
  const NRFilterParams& p = NRParams;
  const NRSmoothing& m = NRSmooth;
  const FFTFilterSettings& s = NRSettings;
  // make_tuple copies the values, so a snapshot taken before a reload keeps the old ones.
  // References here would compare the globals with themselves.
  return std::make_tuple(p.nf_AudioType, p.nf_NoiseType, s.Filter_Precision_Realtime, s.Filter_Precision,
                         p.nf_StrengthFine, p.nf_StrengthBase, p.nf_StrengthLevel, p.nf_Resolution, m.ns_Attack,
                         m.ns_Release, m.ns_Smooth, m.ns_Mix, s.Drawmode, s.Freq_lin_vs_log, s.dB_lin_vs_log,
                         s.Resolution, p.nf_Strength);
}

inline void CheckNrdHeld() {
  const NRFilterParams& p = NRParams;
  const NRSmoothing& m = NRSmooth;
  if (p.nf_AudioType < 0 || p.nf_AudioType > 4 || p.nf_NoiseType < 0 || p.nf_NoiseType > 7)
    Finding("a preset index outside the table");
  if (!spectral::IsNRPrecision(NRSettings.Filter_Precision) ||
      !spectral::IsNRPrecision(NRSettings.Filter_Precision_Realtime))
    Finding("a precision without frames");
  // The base strength is derived from the level, so the two must agree even when both look
  // plausible alone. The same holds below for the frame size and its resolution step.
  if (p.nf_StrengthFine < -20 || p.nf_StrengthFine > 20 || p.nf_StrengthLevel < 1 || p.nf_StrengthLevel > 3 ||
      p.nf_StrengthBase != spectral::NRStrengthBase(p.nf_StrengthLevel))
    Finding("a strength outside its steps");
  if (NRSettings.Resolution != spectral::NRResolutionSize(p.nf_Resolution) ||
      (NRSettings.Resolution != 2048 && NRSettings.Resolution != 4096 && NRSettings.Resolution != 8192))
    Finding("a frame size the buffers do not hold");
  if (m.ns_Attack < 0 || m.ns_Attack > 100 || m.ns_Release < 0 || m.ns_Release > 100 || m.ns_Smooth < 0 ||
      m.ns_Smooth > 20 || m.ns_Mix < 0 || m.ns_Mix > 100)
    Finding("a smoothing value outside its range (a negative Mix boosts)");
  // A NaN never equals itself, so it has to be caught here, before the tuples are compared.
  if (!std::isfinite(p.nf_Strength)) Finding("a strength that is no number");
}

inline void CheckEffHeld() {
  const FFTFilterSettings& s = NRSettings;
  if (s.Resolution != 2048 && s.Resolution != 4096 && s.Resolution != 8192) Finding("a frame size past the buffers");
  // The noise reduction's settings and the FFT filter's settings each hold a Resolution, and
  // loading has to leave both the same.
  if (FFTSettings.Resolution != s.Resolution) Finding("two Resolutions for one noise reduction");
  if (!spectral::IsNRPrecision(s.Filter_Precision) || !spectral::IsNRPrecision(s.Filter_Precision_Realtime))
    Finding("a precision without frames");
  if (!std::isfinite(TheNRState.spectrumMin) || !std::isfinite(TheNRState.spectrumMax))
    Finding("a display range that is no number");
  // Without buffers there are no curves to read, so the checks on the settings stand alone.
  if (!FFTStore.buffersReady) return;
  if (FFTStore.allocatedResolution != s.Resolution) Finding("a curve store of another size");
  // Each curve is checked over half the frame size: 1024 values for 2048 points, 4096 for 8192.
  const int32_t half = FFTStore.allocatedResolution / 2;
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k < half; ++k)
      if (!std::isfinite(FFTStore.filterCurve[m][k]) || !std::isfinite(FFTStore.result[m][k]))
        Finding("a curve value that is no number");
}

inline auto DenoiseValues() {
  return std::make_tuple(TheDenoiseState.precision, TheDenoiseState.fade, spectral::DenoiseDialog.strengthFine,
                         spectral::DenoiseDialog.strength, spectral::DenoiseDialog.absorption,
                         spectral::DenoiseDialog.resolution);
}

inline void CheckDenoiseHeld() {
  const auto& d = spectral::DenoiseDialog;
  if (TheDenoiseState.precision < 0 || TheDenoiseState.precision > 2) Finding("a precision outside 0..2");
  if (d.resolution < 1 || d.resolution > 3 || d.absorption < 1 || d.absorption > 3) Finding("a step outside 1..3");
  if (d.strengthFine < -20 || d.strengthFine > 20) Finding("a fine strength outside -20..20");
  // Strength follows from the absorption step, so a file cannot set the two independently.
  if (d.strength != spectral::DenoiseStrengthOf(d.absorption)) Finding("a strength apart from its absorption");
}

inline int Run(const uint8_t* data, size_t size, Kind kind) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t nul = bytes.find('\0');
  // Without a NUL, nul is npos and substr takes the whole input as text.
  const std::string_view text = bytes.substr(0, nul);
  const std::string_view twin = nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  if (!InitSampleBase()) __builtin_trap();
  const char* tag = kind == Kind::Nrd ? "nr_setup" : kind == Kind::Eff ? "nr_eff_setup" : "denoise_setup";
  // The folder is made once per process, so the tag of the first call names it and later tags have
  // no effect.
  const std::string& folder = FuzzFolder(tag);
  const std::string path = folder + (kind == Kind::Nrd ? "FUZZ.NRD" : "FUZZ.EFF");
  const std::string copy = folder + (kind == Kind::Nrd ? "COPY.NRD" : "COPY.EFF");
  WriteWhole(path, text);
  // A twin from the previous input would otherwise be paired with this text.
  std::filesystem::remove(TwinPath(path));
  std::filesystem::remove(copy);
  std::filesystem::remove(TwinPath(copy));
  // An input ending in its NUL writes an empty twin file, while one without a NUL has no twin at
  // all; the reader meets both cases.
  if (nul != std::string_view::npos) WriteWhole(TwinPath(path), twin);

  switch (kind) {
    case Kind::Nrd: {
      spectral::SetNRFirstOpenDefaults();
      spectral::LoadNRSetup(path);
      CheckNrdHeld();
      const auto was = NrdValues();
      if (!spectral::SaveNRSetup(copy)) Finding("a setup read cannot be written");
      spectral::SetNRFirstOpenDefaults();
      // If the reload left the mix alone, it would stay 7 and differ from any other saved value.
      NRSmooth.ns_Mix = 7;
      spectral::LoadNRSetup(copy);
      if (NrdValues() != was) Finding("a setup written reads back different");
      break;
    }
    case Kind::Eff: {
      // The store as the dialog leaves it at its smallest size.
      spectral::SetNRFirstOpenDefaults();
      // Both resolutions and the step must be set before the allocation, which is to make the
      // small store that the loaded file then meets.
      NRSettings.Resolution = FFTSettings.Resolution = 2048;
      NRParams.nf_Resolution = 1;
      FFTWords.firstAllocation = 1;
      AllocFFTFilterBuffers();
      spectral::LoadNREffSetup(path);
      CheckEffHeld();
      FFTFilterSettings was = NRSettings;
      // The expected settings drop the fractions of these three fields, as the reload must give
      // whole numbers: 12.75 is expected back as 12, and -3.9 as -3.
      was.Scrollx = std::trunc(was.Scrollx);
      was.Scrolly = std::trunc(was.Scrolly);
      was.Zoomy_Filter = std::trunc(was.Zoomy_Filter);
      const int32_t half = FFTStore.buffersReady ? FFTStore.allocatedResolution / 2 : 0;
      std::vector<float> curves;
      for (int m = 1; m <= 3; ++m)
        for (int32_t k = 0; k < half; ++k)
          curves.push_back(was.Edit_Mode == 3 ? FFTStore.result[m][k] : FFTStore.filterCurve[m][k]);
      if (!spectral::SaveNREffSetup(copy)) Finding("a setup read cannot be written");
      // Both sets of curves are overwritten so that values still in memory cannot pass for values
      // read from the copy's twin.
      for (int m = 1; m <= 3 && half; ++m)
        for (int32_t k = 0; k < half; ++k) FFTStore.filterCurve[m][k] = FFTStore.result[m][k] = 0.5f;
      spectral::LoadNREffSetup(copy);
      FFTFilterSettings got = NRSettings;
      if (!(got == was)) Finding("settings written read back different");
      // Curves are compared only in edit modes 2 and 3; in other modes the settings alone must
      // come back. The loops keep the order in which curves was filled, which i relies on.
      if (half && (was.Edit_Mode == 2 || was.Edit_Mode == 3)) {
        size_t i = 0;
        for (int m = 1; m <= 3; ++m)
          for (int32_t k = 0; k < half; ++k) {
            const float v = was.Edit_Mode == 3 ? FFTStore.result[m][k] : FFTStore.filterCurve[m][k];
            if (v != curves[i++]) Finding("curves written read back different");
          }
      }
      break;
    }
    case Kind::DenoiseEff: {
      spectral::LoadDenoiseSetup(path);
      CheckDenoiseHeld();
      const auto was = DenoiseValues();
      if (!spectral::SaveDenoiseSetup(copy)) Finding("a setup read cannot be written");
      // Two values are moved away from what was read, so the reload has to bring them back from
      // the file.
      TheDenoiseState.precision = 0;
      spectral::DenoiseDialog.strengthFine = 3;
      spectral::LoadDenoiseSetup(copy);
      if (DenoiseValues() != was) Finding("a setup written reads back different");
      break;
    }
  }
  ResetAllState();
  return 0;
}

}  // namespace fuzz_nr
