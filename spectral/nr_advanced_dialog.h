#pragma once
// The rules of the noise reduction's instance of dialog 222 "Advanced
// Settings" without a window: the display's and the analysis' settings of
// the noise reduction (its own record, not the FFT filter's), its offline
// and real-time precision, and its ".eff" setup files with their curve
// twins. Modeless beside dialog 200, whose OK waits while it is open.
// The control ids are those of the FFT filter's instance. ui thread.
#include <string>
#include <vector>

#include "spectral/plot_dialog_rules.h"

namespace spectral {

class NoiseReductionDialog;

class NRAdvancedSettings : public AdvancedSettingsRules {
 public:
  explicit NRAdvancedSettings(NoiseReductionDialog* owner);
  NoiseReductionDialog* owner() const { return owner_; }

  // The Channels radios are off for a project of one mono track.
  void Open() override;

  std::vector<int> CheckedRadios() const override;
  // The FFT size list's entry of the Resolution (log2 N - 8).
  int ResolutionItem() const override;
  std::string EditText(int id) const override;

  void Radio(int id) override;
  // Only 2048, 4096 and 8192 are the noise reduction's sizes; other entries
  // keep the current one.
  void ResolutionChosen(int index) override;
  // Nothing is written back.
  std::string EditChanged(int id, const std::string& text) override;
  // Load Setup and Save Setup over the file dialog (title 203, ".eff").
  void LoadSetup() override;
  void SaveSetup() override;
  void LoadSetupFrom(const std::string& path);
  bool SaveSetupTo(const std::string& path);

 private:
  NoiseReductionDialog* owner_;
};

}  // namespace spectral
