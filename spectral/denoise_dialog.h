#pragma once
// The rules of dialog 1557 "Noise Reduction" (spectral subtraction) without
// a window: the noise-sample entries, the precision, resolution and
// absorption groups, the fine fader and the strength field, NewLearn, the
// fades, the presets, preview, the ".eff" setup files, OK and Cancel. The
// window (spectral/ui) calls these and repaints from the settings. ui thread.
#include <string>
#include <vector>

struct ProjektInfo;

namespace spectral {

class SubtractionDialog {
 public:
  static constexpr int kId = 1557;
  static constexpr int kNoiseSample = 251;
  static constexpr int kPrecision[3] = {307, 308, 317};
  static constexpr int kResolution[3] = {298, 300, 301};
  static constexpr int kAbsorption[3] = {309, 310, 311};
  static constexpr int kFader = 249;
  static constexpr int kStrength = 248;
  static constexpr int kNewLearn = 312;
  static constexpr int kFade = 318;
  static constexpr int kPresets[4] = {313, 314, 315, 316};
  static constexpr int kCreateCopy = 302;
  static constexpr int kPreview = 3;
  static constexpr int kPlay = 326;
  static constexpr int kLoadSetup = 190;
  static constexpr int kSaveSetup = 191;

  // Opening: an old preview closed (61398 and not opened when it stays),
  // the settings' defaults on the first opening, the entries filled.
  explicit SubtractionDialog(ProjektInfo* projekt);
  bool Opened() const { return opened_; }
  ProjektInfo* Projekt() const { return projekt_; }

  // The last chosen sample (or " ") first, then every other physical
  // project but this one and the projects the effects replace in use
  // ("Preview", "Undo").
  const std::vector<std::string>& Entries() const { return entries_; }
  int Selected() const { return selected_; }
  void Select(int index);

  void SetPrecision(int precision);   // 0..2
  void SetResolution(int resolution); // 1..3
  void SetAbsorption(int absorption); // 1..3
  void SetFader(int position);        // 0..40: fine + 20
  // 248 typed: the strength used, as typed.
  void StrengthTyped(const std::string& text);
  void SetNewLearn(bool on);
  void SetFade(bool on);
  void Preset(int preset);            // 1..4

  int FaderPosition() const;
  std::string StrengthText() const;   // "%f"
  bool createCopy = false;

  void Preview();
  void PlayNoise();
  bool LoadSetup();
  void SaveSetup();
  // False (nothing closes) when the strength is outside 0..40. The noise
  // sample chosen, or none (207 for the blank entry).
  bool Ok();
  void Cancel();
  ProjektInfo* Noise() const { return noise_; }

 private:
  ProjektInfo* Chosen(bool tell);
  ProjektInfo* projekt_;
  ProjektInfo* noise_ = nullptr;
  std::vector<std::string> entries_;
  int selected_ = 0;
  bool opened_ = true;
};

// Edit > Noise Reduction...: the dialog over the project; the noise sample
// on OK, none when cancelled or none was chosen.
ProjektInfo* RunDSP2NoiseReduction(ProjektInfo* projekt);

}  // namespace spectral
