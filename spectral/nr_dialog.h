#pragma once
// The rules of dialog 200 "Noise Reduction" (the spectral noise reduction)
// without a window: the opening and the first opening's preset, the
// noise-sample list, the resolution, precision, absorption and smoothing
// controls, the preset combos, the display's choices, preview, the
// real-time tests, the ".nrd" setup files, OK and Cancel. The window
// (spectral/ui) calls these, then repaints the display when asked and sets
// every control from the records. ui thread.
#include <string>
#include <vector>

#include "platform/msg/msg.h"
#include "spectral/plot_dialog_rules.h"

struct ProjektInfo;

namespace spectral {

class NoiseReductionDialog : public PlotDialogRules {
 public:
  static constexpr int kId = 200;
  static constexpr int kOk = 1, kCancel = 2, kHelp = 9, kNoiseSample = 251, kPlay = 326,
                       kResLow = 381, kResMedium = 382, kResHigh = 383, kPrecLow = 384,
                       kPrecNormal = 385, kPrecHigh = 322, kRtTest = 390, kRtLow = 392,
                       kRtNormal = 391, kRtHigh = 328, kAbsLow = 386, kAbsMedium = 320,
                       kAbsHigh = 321, kFine = 462, kStrength = 463, kAttackBar = 250,
                       kAttack = 256, kReleaseBar = 252, kRelease = 258, kSmoothBar = 253,
                       kSmooth = 259, kMixBar = 254, kMix = 255, kNoiseType = 387,
                       kAudioType = 388, kBars = 484, kLine = 485, kFreqLin = 486, kFreqLog = 487,
                       kDbLin = 488, kDbLog = 489, kCreateCopy = 302, kLoadSetup = 483,
                       kSaveSetup = 389, kPreview = 189, kPlayOrig = 494, kTestMono = 490,
                       kTestStereo = 491, kLeft = 492, kRight = 493, kSettings = 474,
                       kAnalyseAll = 472, kPrevClip = 473, kLevelBar = 464;

  // An old preview closed first (61398 and nothing opens when it stays).
  explicit NoiseReductionDialog(ProjektInfo* projekt);
  ~NoiseReductionDialog() override;
  NoiseReductionDialog(const NoiseReductionDialog&) = delete;
  NoiseReductionDialog& operator=(const NoiseReductionDialog&) = delete;
  bool Opened() const { return opened_; }
  ProjektInfo* Projekt() const { return projekt_; }

  // OnInitDialog (the plot's top and bottom, the window the test's buffers
  // come back to), then OnShowWindow: the list, the first opening's preset,
  // the sample analysed.
  void Open(int plotTop, int plotBottom, MsgWindow window) override;

  // The last chosen sample (or " ") first, then every other physical
  // project but this one, "Preview" and "Undo".
  const std::vector<std::string>& Entries() const { return entries_; }
  int Selected() const { return selected_; }
  void Select(int index);

  // What the window shows besides Create Copy and OK.
  bool precisionEnabled = true;  // the offline precision, off while a test plays
  std::vector<int> CheckedRadios() const;
  int ScrollRange(int bar) const override;
  int ScrollValue(int bar) const override;
  std::string EditText(int id) const;
  int NoiseType() const;
  int AudioType() const;

  // Handlers: buttons and radios by id, scroll bars and combos by their new
  // value, edits by the text typed.
  void Command(int id) override;
  void Scroll(int bar, int value) override;
  void ComboChosen(int id, int index);
  void EditChanged(int id, const std::string& text);
  // False while anything plays (the dialog stays).
  bool Ok() override;
  bool Cancel() override;
  void AdvancedOpened() override;
  void AdvancedClosed() override;
  ProjektInfo* Noise() const { return noise_; }

  // Setup files: over the file dialog, and for a path already chosen.
  bool LoadSetup();
  void SaveSetup();
  void LoadSetupFrom(const std::string& path);

  // True when the display is to be painted anew (taken once).
  bool TakeRepaint();
  void Redraw();
  void RedrawIfChanged() override;
  // After the records changed elsewhere (the Advanced Settings, a setup):
  // the strength recomputed, the display redrawn when it changed.
  void Refresh();

 private:
  ProjektInfo* Chosen(bool tell);
  void SampleChosen();
  void Preview() override;
  void Test(int id) override;
  void AnalyseForDisplay(double seconds);

  ProjektInfo* projekt_;
  ProjektInfo* noise_ = nullptr;
  std::vector<std::string> entries_;
  int selected_ = 0;
  bool opened_ = true;
  bool previewActive_ = false;
  bool repaint_ = false;
  MsgWindow window_ = 0;
};

// Effects > Noise Reduction...: the dialog over the project; the noise
// sample on OK, none when cancelled or none was chosen.
ProjektInfo* RunDSP1NoiseReduction(ProjektInfo* projekt);

}  // namespace spectral
