#pragma once
// The controller table: the parameters of the mixing console that curves 2-7
// of a track can carry (name, whether automatable, curve colour, the id the
// control messages use), the names of its automatable rows as the settings
// keep them (section "Controllers"), the automation link switches and the
// rules of the automation settings dialog (291). ui thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

struct ControllerEntry {
  char ctl_Name[44];        // blank-padded to 16, zero-terminated
  int32_t ctl_Automatable;  // 1: offered in the combos and stored in the map
  uint32_t ctl_Color;       // 0x00BBGGRR of a curve that carries it
  int32_t ctl_Id;
};

constexpr int32_t ControllerCount = 719;
// The table as it stands (names edited by the map and the dialog); back to
// the program's own names with the state reset.
extern std::array<ControllerEntry, ControllerCount>& ControllerTable;
// The program's own names back (as at start).
void ResetControllerNames();

// The ctl_Id of the n-th automatable row (from 0); -1 when none.
int32_t ControllerIdAt(int32_t n);
// The position among the automatable rows of the first one with the id; -1.
int32_t ControllerPosition(int32_t id);
// The table index of the first automatable row with the id; 0 when none.
int32_t FindControllerRow(int32_t id);
// The colour of a curve that carries the id (row 0's when no row has it).
uint32_t ControllerCurveColor(int32_t id);

namespace mixer {
// The names of the automatable rows below "ControllerNumbers" from the
// settings (null) or an INI file (its first blank-delimited word), cut to
// 43 characters.
void LoadControllerMap(const char* file);
}  // namespace mixer
// "ControllerNumbers" = count and "Ctrl%03ld" of every automatable row among
// the first count, into the program's profile (empty file) or an INI file,
// written once. False when it could not be written.
bool SaveControllerMap(const ControllerEntry* table, int32_t count, const std::string& file);

// The link switches: the Send or Receive switch set, and the peers told so
// that they mirror it (Receive with 211, Send with 212).
void SetAutomationReceive(bool on);
void SetAutomationSend(bool on);
// Commands 33355 (Send) and 33356 (Receive): the switch toggled and told.
void ToggleAutomationLink(uint32_t bit);

// The automation settings dialog of one track, without its window.
struct AutomationSettings {
  int32_t selection[6] = {-1, -1, -1, -1, -1, -1};  // remembered, -1 none
  bool visible[6] = {};
  bool active[6] = {};
  bool send = false;
  bool receive = false;
  // The names every combo lists: the automatable rows in table order.
  std::vector<std::string> items;

  // From the track's curves 2-7 and the link switches; the table's names
  // kept for Cancel.
  void Open(SampleInfo* track);
  void SelectionChanged(int k, int32_t selection);
  // Text typed into combo k's edit field renames the row its selection
  // stands for (cut to 43 characters); the other combos' item follows.
  // Nothing while the combo has no selection.
  void EditChanged(int k, const std::string& text);
  // The curves, the stored map and the switches (Receive first).
  void Ok(ProjektInfo* projekt, SampleInfo* track);
  // Names typed since Open go back: Cancel changes nothing.
  void Cancel();

 private:
  std::vector<std::string> savedNames_;
};
