#pragma once
// The windows of the spectral noise reduction: dialog 200 "Noise
// Reduction" (modal; the noise display painted into its back buffer, the
// mouse inert over it) and its modeless child 222 "Advanced Settings",
// which holds dialog 200's OK back while it is open and deletes itself when
// closed. Every control is named by its dialog id; what each does is the
// rules' (spectral/nr_dialog.h, spectral/nr_advanced_dialog.h). ui thread.
#include <utility>
#include <vector>

#include "spectral/ui/advanced_window.h"
#include "spectral/ui/plot_window.h"

class QComboBox;
class QLineEdit;
class QScrollBar;

namespace spectral {
class NoiseReductionDialog;
class NRAdvancedSettings;
}  // namespace spectral

class CNRAdvancedSettingsDlg;

class CNoiseReductionDlg : public PlotWindow {
 public:
  // Where the display lies: the hidden level bar 464 spans its height.
  static constexpr int kPlotTop = 40;
  static constexpr int kPlotBottom = 250;

  CNoiseReductionDlg(spectral::NoiseReductionDialog& rules, QWidget* parent = nullptr);
  ~CNoiseReductionDlg() override;

  spectral::NoiseReductionDialog& rules() { return rules_; }
  CNRAdvancedSettingsDlg* advanced() const;
  // Paints the display when the rules ask, and sets every control from the
  // records.
  void Sync() override;

 private:
  void Paint();

  spectral::NoiseReductionDialog& rules_;
  std::vector<std::pair<QScrollBar*, int>> faders_;
  std::vector<QLineEdit*> edits_;
  QComboBox* noise_ = nullptr;
  QComboBox* noiseType_ = nullptr;
  QComboBox* audioType_ = nullptr;
};

// The noise reduction's instance: the layout both instances share, nothing
// more.
class CNRAdvancedSettingsDlg : public AdvancedSettingsWindow {
 public:
  explicit CNRAdvancedSettingsDlg(CNoiseReductionDlg* owner);
  ~CNRAdvancedSettingsDlg() override;
  spectral::NRAdvancedSettings& rules();
};

// Runs dialog 200 modally; true on OK.
bool RunNoiseReductionWindow(spectral::NoiseReductionDialog& rules);
