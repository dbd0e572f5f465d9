#pragma once
// The rules of the two dialogs that edit a project's musical time base and
// snap setting, without any window: "Bar Definitions" (numerator,
// denominator, PPQ, BPM) and "Snap definition" (snap on or off, the mode,
// and the grid from the selection or from a tempo). The windows in edit/ui
// hand their fields' texts here and show what comes back. ui thread.
#include <cstdint>
#include <optional>
#include <string>

struct ProjektInfo;

// A field that does not hold an acceptable value: the prompt, and the dialog
// stays open.
struct FieldPrompt {
  int field;  // the control id of the field
  std::string prompt;
};

// Dialog 130. The texts the fields open with: the project's four values, the
// BPM with up to 15 significant digits.
struct BarFields {
  std::string numerator, denominator, bpm, ppq;
};
BarFields BarFieldsOf(const ProjektInfo* projekt);
// OK: the four fields read back (at most 32 characters each). A field that is
// no number, a numerator, denominator or PPQ below 1, or a BPM not above 0 is
// refused with its prompt and nothing changes; else all four go into the
// project.
std::optional<FieldPrompt> ApplyBarFields(ProjektInfo* projekt, const BarFields& fields);

// Dialog 132.
class SnapDefinition {
 public:
  explicit SnapDefinition(ProjektInfo* projekt);

  // Radio index 0..3: object snap, range grid, fixed bar grid, free bar grid.
  int Radio() const { return radio_; }
  // The dialog's BPM value: the last one accepted (the project's at first).
  double Bpm() const { return lastBpm_; }
  bool GetRangeEnabled() const;    // both Get Range buttons: a selection is marked
  bool GridModesEnabled() const;   // Range and Free bar snap: a grid step exists
  bool ObjectEnabled() const;      // Object: the project is a VIP

  void ChooseObject() { radio_ = 0; }
  // Without a grid step: 61299 and the object mode.
  void ChooseRange();
  // Get Range of the Range box: the selection becomes the grid step, its
  // start modulo the step the origin; 0 (61266) without a selection.
  int GetRangeGrid();
  // A new text in the BPM field: above 1.0 it gives the fixed bar grid (one
  // beat a step, origin 0) and the project's tempo; else nothing changes and
  // the dialog's BPM falls back to the last accepted one.
  void BpmChanged(const std::string& text);
  // Fixed bar snap: the field's BPM taken as by BpmChanged, radio index 2.
  void ChooseFixedBar(const std::string& bpmText);
  void ChooseFreeBar() { radio_ = 3; }
  // Get Range of the Free bar snap box: the selection holds beats beats
  // (the whole number the text begins with); the tempo follows, the BPM
  // field is given the tempo's text ("%f"), which counts as a change of the
  // field, and the origin is where a beat line falls before the selection
  // start. The new text of the BPM field, or nothing when refused (no
  // selection: 61266; fewer than 1 beat: the prompt for 1 to 32).
  std::optional<std::string> GetFreeBarRange(const std::string& beatsText);
  // "Snap on": the beat count must be a whole number 1..32 and the BPM field
  // a number, else the prompt and the dialog stays open; then snapping is on,
  // the mode is the radio index + 1 and the tempo the field's number.
  std::optional<FieldPrompt> SnapOn(const std::string& beatsText, const std::string& bpmText);
  // "Snap off" (or Escape): snapping off, the mode chosen kept, the tempo the
  // dialog's BPM value; the grid keeps what was set.
  void SnapOff();

 private:
  void Close();
  ProjektInfo* projekt_;
  int radio_ = 0;
  double lastBpm_ = 0;
};

// The prompts of the fields.
inline constexpr const char* kPromptInteger = "Please enter an integer.";
inline constexpr const char* kPromptNumber = "Please enter a number.";
// "Please enter an integer between <low> and <high>."
std::string PromptIntegerBetween(int64_t low, int64_t high);

// Control ids of the fields.
constexpr int kBarNumeratorField = 102, kBarDenominatorField = 161, kBarBpmField = 103, kBarPpqField = 162;
constexpr int kSnapBeatsField = 174, kSnapBpmField = 160;
