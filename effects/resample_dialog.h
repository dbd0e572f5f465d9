#pragma once
// The rules of the three dialogs of the time and pitch effects, without a
// window: the Resampling dialog (110) over the factor, the mode and the old
// and new length, rate, duration, tempo and half steps; Change Sample Rate
// (1563) over the rate, its presets and the quality; DSP 4 (1559), which
// writes a changed copy of the whole project. Each record keeps the texts
// of its edits and the enabled state of its controls by control id, so the
// window only shows them and hands back what the user typed. ui thread.
#include <cstdint>
#include <map>
#include <string>

struct ProjektInfo;
struct PlayListEntry;

// What the dialogs' edits and buttons show.
struct DialogFields {
  std::map<int, std::string> text;
  std::map<int, bool> enabled;
  std::map<int, bool> checked;
  bool Enabled(int id) const {
    const auto it = enabled.find(id);
    return it == enabled.end() || it->second;
  }
  bool Checked(int id) const {
    const auto it = checked.find(id);
    return it != checked.end() && it->second;
  }
};

// --- Resampling / Time Stretching / Pitch Shifting (110) --------------------

struct ResampleDialogRecord : DialogFields {
  ProjektInfo* projekt = nullptr;
  double factor = 1.0;
  double halfSteps = 0.0;
  int64_t lengthNew = 0;
  int32_t fadeLength = 1000;
  int64_t rateNew = 0;
  int64_t durationNew = 0;
  int mode = 3;
  int64_t lengthOld = 0;
  int64_t rateOld = 0;
  int64_t durationOld = 0;
  double bpmOld = 120.0;
  double bpmNew = 120.0;
  // The Smoothness list's items.
  static constexpr const char* kSmoothness[5] = {"Very Low", "Low", "Medium", "High", "Very High"};
};

// Opening: the old values from the project, the record's choices (their
// first values after program start), the preview's memory spoiled so the
// first preview recomputes, the texts and enabled controls.
void OpenResampleDialog(ResampleDialogRecord& r, ProjektInfo* projekt);
// Button 114 and leaving 163: the factor read and the new values
// recomputed; a factor outside the mode's range (or no number) stays as
// typed and is not taken.
void RefreshResampleDialog(ResampleDialogRecord& r);
// Leaving an edit (164, 166, 168, 170, 176, 178) or typing in 177: its
// conversion into the factor or its own value.
void LeaveResampleField(ResampleDialogRecord& r, int id);
// Radios 171..174.
void SetResampleMode(ResampleDialogRecord& r, int mode);
// Radios 462 (1) and 463 (2), the Smoothness list, the filter box 466.
void SetResampleAlgorithm(ResampleDialogRecord& r, int algorithm);
void SetResampleSmoothness(ResampleDialogRecord& r, int index);
void SetResampleFilter(ResampleDialogRecord& r, bool on);
// "Get Length" (175): the selection's length as the fade range; an empty
// selection is refused with 61266.
void GetResampleFadeLength(ResampleDialogRecord& r);
// "Reset" (115): factor 1.
void ResetResampleDialog(ResampleDialogRecord& r);
// The factor clamped to the mode's range; writeText rewrites 163 with the
// limit's text when it was outside.
void ClampResampleFactor(ResampleDialogRecord& r, bool writeText);
// OK: a factor outside the mode's range (ClampResampleFactor's bounds) or a
// BPM outside 1..1200 is reported with the range, no number with 61713, and
// the dialog stays open (false); else the values are stored and the effect type of the
// mode is the answer (in *type).
bool AcceptResampleDialog(ResampleDialogRecord& r, int* type);
// "&Preview" (3): a factor OK would refuse is said as OK says it; else
// stored as OK stores them, then the preview is replayed
// when nothing changed since the last run, else made anew.
void PreviewResample(ResampleDialogRecord& r);
// "Play Orig." (465).
void PlayResampleOriginal(ResampleDialogRecord& r);

// The dialog runner of types 15, 16 and 17: the effect type chosen, or 0.
int RunResampleDialog(ProjektInfo* projekt);

// --- Change Sample Rate (1563) ---------------------------------------------

struct ChangeRateDialogRecord : DialogFields {
  static constexpr int32_t kPresetRates[5] = {96000, 48000, 44100, 32000, 22050};
};
void OpenChangeRateDialog(ChangeRateDialogRecord& r);
// Every change of 475: the typed integer becomes the rate.
void TypeChangeRate(ChangeRateDialogRecord& r, const std::string& text);
// Preset buttons 476..480 (index 0..4), quality radios 471..473 (1..3).
void ChooseChangeRatePreset(ChangeRateDialogRecord& r, int index);
void ChooseChangeRateQuality(ChangeRateDialogRecord& r, int quality);

// --- DSP 4 (1559) ------------------------------------------------------------

struct Dsp4DialogRecord : DialogFields {
  ProjektInfo* projekt = nullptr;
  double factor = 1.0;
  int32_t halfTones = 0;
  int64_t lengthNew = 0;
  int32_t fadeLength = 1000;
  int64_t rateNew = 0;
  int64_t durationNew = 0;
  int mode = 0;
  int64_t lengthOld = 0;
  int64_t rateOld = 0;
  int64_t durationOld = 0;
  double bpmOld = 120.0;
  double bpmNew = 120.0;
  int32_t blockSize = 3;
};
void OpenDsp4Dialog(Dsp4DialogRecord& r, ProjektInfo* projekt);
// Typing in 163 or 177 or 329; leaving 164, 166, 168, 170, 176, 178.
void EditDsp4Field(Dsp4DialogRecord& r, int id);
void SetDsp4Mode(Dsp4DialogRecord& r, int mode);
void GetDsp4FadeLength(Dsp4DialogRecord& r);
// OK: the ranges checked (false: reported, the dialog stays open), then
// "ResaFaktor", "ResaDelta" and "ResaAlgorithmus" stored.
bool AcceptDsp4Dialog(Dsp4DialogRecord& r);

// Reads a decimal number; false when the text holds none or it is not finite.
bool ParseNumber(const std::string& text, double* value);
std::string FormatNumber(const char* format, double value);
