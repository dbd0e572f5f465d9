#pragma once
// The rules of dialog 222 "Advanced Settings" of the FFT filter without a
// window: the analysis and filter parameters the main dialog does not
// show, each with its follow-up on the owner's spectra and plot, and the
// setup files ".fff" with their curve twins. Modeless beside its owner; the
// noise reduction makes a second instance over its own owner. ui thread.
#include <string>
#include <vector>

#include "spectral/plot_dialog_rules.h"

namespace spectral {

class FFTFilterDialog;

class FFTAdvancedSettings : public AdvancedSettingsRules {
 public:
  // Control ids.
  static constexpr int kNormal = 160, kHigh = 161, kPrecisionEdit = 336, kNoise = 326,
                       kTones = 327, kChannelLeft = 353, kChannelRight = 354, kChannelBoth = 355,
                       kAnalysisTime = 351, kAnalysisTimeEdit = 365, kResolution = 350,
                       kLow = 363, kFilterNormal = 374, kFilterHigh = 373, kTest2 = 362,
                       kRtTest = 400, kRtLow = 401, kRtNormal = 402, kRtHigh = 403, kTest1 = 379,
                       kMaxRange = 346, kMinRange = 347, kThreshold = 337, kGridOff = 358,
                       kGridOn = 359, kCurves1 = 360, kCurves2 = 361, kCurves3 = 159, kMorph1 = 375,
                       kMorph2 = 376, kMorph3 = 377, kMorph4 = 378, kLoadSetup = 190,
                       kSaveSetup = 191, kActualize = 364;

  explicit FFTAdvancedSettings(FFTFilterDialog* owner);
  FFTFilterDialog* owner() const { return owner_; }

  // OnInitDialog: the Channels radios are disabled for a source of one mono
  // track; without an analysis source (a VIP without a selected object) the
  // lists stay empty.
  void Open() override;

  // What a repaint shows.
  std::vector<int> CheckedRadios() const override;
  int ResolutionItem() const override;
  int AnalysisTimeItem() const;
  std::string EditText(int id) const override;

  // Handlers. A radio by its id; a list item by its index; an edit's text
  // on every change, answering the text to write back (empty: none).
  void Radio(int id) override;
  void ResolutionChosen(int index) override;
  void AnalysisTimeChosen(int index);
  std::string EditChanged(int id, const std::string& text) override;
  // Load Setup and Save Setup over the file dialog; the path forms for a
  // file already chosen.
  void LoadSetup() override;
  void SaveSetup() override;
  void LoadSetupFrom(const std::string& path);
  void SaveSetupTo(const std::string& path);
  // OK: false while anything plays. Cancel always closes.
  bool Ok() override;
  void Cancel() override;

 private:
  void ReanalyseIfChanged();
  void ReanalyseAll();
  void Closed();
  FFTFilterDialog* owner_;
};

}  // namespace spectral
