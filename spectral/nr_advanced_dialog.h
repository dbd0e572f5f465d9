#pragma once
// The rules of the noise reduction's instance of dialog 222 "Advanced
// Settings" without a window: the display's and the analysis' settings of
// the noise reduction (its own record, not the FFT filter's), its offline
// and real-time precision, and its ".eff" setup files with their curve
// twins. Modeless beside dialog 200, whose OK waits while it is open.
// The control ids are those of the FFT filter's instance. ui thread.
#include <string>
#include <vector>

namespace spectral {

class NoiseReductionDialog;

class NRAdvancedSettings {
 public:
  explicit NRAdvancedSettings(NoiseReductionDialog* owner);
  NoiseReductionDialog* owner() const { return owner_; }

  // The Channels radios are off for a project of one mono track.
  void Open();
  bool channelsEnabled = true;

  std::vector<int> CheckedRadios() const;
  // The FFT size list's entry of the Resolution (log2 N - 8).
  int ResolutionItem() const;
  std::string EditText(int id) const;

  void Radio(int id);
  // Only 2048, 4096 and 8192 are the noise reduction's sizes; other entries
  // keep the current one.
  void ResolutionChosen(int index);
  void EditChanged(int id, const std::string& text);
  // Load Setup and Save Setup over the file dialog (title 203, ".eff").
  void LoadSetup();
  void SaveSetup();
  void LoadSetupFrom(const std::string& path);
  bool SaveSetupTo(const std::string& path);

 private:
  NoiseReductionDialog* owner_;
};

}  // namespace spectral
