#pragma once
// The windows of the FFT filter: dialog 226 "FFT Analyzer / Filter" (modal,
// the plot painted into its back buffer) and its modeless child 222
// "Advanced Settings", which stays usable while 226 runs and deletes itself
// when closed. Every control is named by its dialog id; what each does is
// the rules' (spectral/fft_filter_dialog.h, spectral/fft_advanced_dialog.h).
// ui thread.
#include "spectral/ui/advanced_window.h"
#include "spectral/ui/plot_window.h"

class QComboBox;
class QPushButton;
class QScrollBar;

namespace spectral {
class FFTFilterDialog;
class FFTAdvancedSettings;
}  // namespace spectral

class CFFTAdvancedSettingsDlg;

class CFFTFilterDlg : public PlotWindow {
 public:
  // Where the plot lies in the dialog: the level bar 338 spans its height.
  static constexpr int kPlotTop = 40;
  static constexpr int kPlotBottom = 330;

  CFFTFilterDlg(spectral::FFTFilterDialog& rules, QWidget* parent = nullptr);
  ~CFFTFilterDlg() override;

  spectral::FFTFilterDialog& rules() { return rules_; }
  CFFTAdvancedSettingsDlg* advanced() const;
  void Sync() override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Paint(int left, int right);

  spectral::FFTFilterDialog& rules_;
  QScrollBar* bars_[4] = {};
  QPushButton* settings_ = nullptr;
  QPushButton* analyzeAll_ = nullptr;
};

// The FFT filter's instance adds the analysis time, the dynamic filter
// mode and its hidden test controls.
class CFFTAdvancedSettingsDlg : public AdvancedSettingsWindow {
 public:
  explicit CFFTAdvancedSettingsDlg(CFFTFilterDlg* owner);
  ~CFFTAdvancedSettingsDlg() override;
  spectral::FFTAdvancedSettings& rules();
  void Sync() override;

 protected:
  void AddExtra(Extra at) override;

 private:
  QComboBox* time_ = nullptr;
};

// Runs dialog 226 modally; true on OK.
bool RunFFTFilterWindow(spectral::FFTFilterDialog& rules);
