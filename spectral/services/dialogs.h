#pragma once
// What the spectral area asks of its windows: dialog 1561 "Declipping" over
// the rules of spectral/declip_dialog.h, dialog 226 "FFT Analyzer / Filter"
// over those of spectral/fft_filter_dialog.h, the noise reductions' 1557 and
// 200 over spectral/denoise_dialog.h and spectral/nr_dialog.h. Until
// spectral/ui installs it the default answers Cancel and the commands stay
// greyed. ui thread.
#include "platform/sys/service.h"

namespace spectral {
class DeclipDialog;
class FFTFilterDialog;
class SubtractionDialog;
class NoiseReductionDialog;
}

struct DefaultSpectralDialogs;
struct SpectralDialogs {
  static constexpr const char* kArea = "spectral dialogs";
  static constexpr const char* kName = "SpectralDialogs";
  using Default = DefaultSpectralDialogs;
  virtual ~SpectralDialogs() = default;
  // Shows the dialog over its rules; true on OK.
  virtual bool RunDeclipDialog(spectral::DeclipDialog& rules) = 0;
  // Dialog 226 "FFT Analyzer / Filter", modal; true on OK.
  virtual bool RunFFTFilterDialog(spectral::FFTFilterDialog& rules) = 0;
  // Dialog 1557 "Noise Reduction" (spectral subtraction), modal; true on OK.
  virtual bool RunSubtractionDialog(spectral::SubtractionDialog& rules) = 0;
  // Dialog 200 "Noise Reduction" (spectral), modal; true on OK.
  virtual bool RunNoiseReductionDialog(spectral::NoiseReductionDialog& rules) = 0;
};

struct DefaultSpectralDialogs final : SpectralDialogs {
  bool RunDeclipDialog(spectral::DeclipDialog&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunFFTFilterDialog(spectral::FFTFilterDialog&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunSubtractionDialog(spectral::SubtractionDialog&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunNoiseReductionDialog(spectral::NoiseReductionDialog&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};
