#pragma once
// The FFT filter's settings files are texts, and their curve twins bytes,
// that the user may take from anyone. An input is the settings text up to
// its first NUL byte and the twin after it. Whatever they hold, the settings
// read are ones the filter can run, every curve holds finite gains within
// 0 .. +200 dB, and what is read, written to fresh files, reads back equal.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "spectral/curve_store.h"
#include "spectral/engine.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_filter_files.h"
#include "spectral/fft_filter_words.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace fuzz_fft {

inline void CheckHeld() {
  const FFTFilterSettings& s = FFTSettings;
  if (!IsFilterResolution(s.Resolution)) Finding("a resolution the kernel cannot take");
  if (s.Analyse_Precision < 0 || s.Analyse_Precision > 2) Finding("an analysis precision outside 0..2");
  if (s.Anal_Frames < 1 || s.Anal_Frames > 61) Finding("an analysis time outside 1..61");
  if (!IsFilterPrecision(s.Filter_Precision) || !IsFilterPrecision(s.Filter_Precision_Realtime))
    Finding("a filter precision that configures nothing");
  if (s.Mode < 1 || s.Mode > 3 || s.Edit_Mode < 1 || s.Edit_Mode > 3) Finding("a mode outside its values");
  if (!std::isfinite(s.Vol) || !std::isfinite(Volold) || !(Volold > 0)) Finding("a volume that is no gain");
  if (!FFTStore.buffersReady) return;
  const int32_t half = FFTStore.allocatedResolution / 2;
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k < half; ++k) {
      const float c = FFTStore.filterCurve[m][k], r = FFTStore.result[m][k];
      if (!std::isfinite(c) || c < 0.0f || c > 1e10f) Finding("a gain outside 0 .. +200 dB");
      if (!std::isfinite(r)) Finding("a result that is no number");
    }
}

// setup: a ".fff" file as Load Setup reads it; else "fftfilt.tfi".
inline int Run(const uint8_t* data, size_t size, bool setup) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t nul = bytes.find('\0');
  const std::string_view text = bytes.substr(0, nul);
  const std::string_view twin = nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  if (!InitSampleBase()) __builtin_trap();
  const std::string& folder = FuzzFolder(setup ? "fft_setup" : "fft_filter_file");
  const std::string path = setup ? folder + "FUZZ.FFF" : FFTFilterFilePath();
  WriteWhole(path, text);
  std::filesystem::remove(TwinPath(path));
  if (nul != std::string_view::npos) WriteWhole(TwinPath(path), twin);
  FFTWords.firstAllocation = 1;
  if (setup) {
    LoadFFTFilterKeys(path, &FFTSettings, &Volold);
    AllocFFTFilterBuffers();
    if (FFTSettings.Edit_Mode != 1) ReadCurveTwin(TwinPath(path), 1);
    RecomputeFFTResults();
  } else {
    LoadFFTFilterFileCurves();
  }
  CheckHeld();

  // Round trip through fresh files.
  const std::string copy = folder + "COPY.FFF";
  std::filesystem::remove(copy);
  if (!SaveFFTFilterKeys(copy, FFTSettings, Volold)) Finding("settings read cannot be written");
  if (FFTStore.buffersReady && !WriteCurveTwin(TwinPath(copy), TwinCurves::FilterCurves, 0))
    Finding("curves read cannot be written");
  const FFTFilterSettings was = FFTSettings;
  const float volold = Volold;
  std::vector<float> curves;
  const int32_t half = FFTStore.buffersReady ? FFTStore.allocatedResolution / 2 : 0;
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k < half; ++k) curves.push_back(FFTStore.filterCurve[m][k]);
  FFTSettings = FFTFilterSettings{};
  Volold = 1.0f;
  LoadFFTFilterKeys(copy, &FFTSettings, &Volold);
  if (!(FFTSettings == was) || Volold == 0.0f) Finding("settings written read back different");
  if (std::fabs(Volold - volold) > 1e-6f * std::max(1.0f, volold)) Finding("Volold written reads back different");
  if (half) {
    AllocFFTFilterBuffers();
    if (ReadCurveTwin(TwinPath(copy), 1) != 1) Finding("a twin written cannot be read");
    size_t i = 0;
    for (int m = 1; m <= 3; ++m)
      for (int32_t k = 0; k < half; ++k)
        if (FFTStore.filterCurve[m][k] != curves[i++]) Finding("curves written read back different");
  }
  ResetAllState();
  return 0;
}

}  // namespace fuzz_fft
