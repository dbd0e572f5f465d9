#pragma once
// The rules of "Setup for new VIP" (dialog 127), without a window: the
// track layout, the name that follows a switch between stereo and left/right
// layouts, the unit, the starting switches and the two custom track counts.
// The window in edit/ui hands its clicks and texts here; the New VIP command
// fills and reads the record (view/services/new_vip_dialog.h). ui thread.
#include <optional>
#include <string>

#include "edit/bar_snap.h"  // FieldPrompt
#include "view/services/new_vip_dialog.h"

// Control ids of the dialog.
constexpr int kNewVipLayoutIds[10] = {150, 151, 155, 152, 156, 153, 157, 158, 166, 165};
constexpr int kNewVipUnitIds[6] = {159, 160, 161, 162, 163, 164};
constexpr int kNewVipNameField = 252, kNewVipStereoCountField = 102, kNewVipMonoCountField = 461;
// The switches in the order of the record's options (0x40, 0x80, 0x100,
// 0x200, 0x400, 0x1000): Grid, Fix vertically, Snap to Objects, Output Mono,
// Lock recorded Objects, Multi-IO mode.
constexpr int kNewVipOptionIds[6] = {281, 282, 283, 280, 284, 627};
constexpr int kNewVipMaxCustomTracks = 1024;

class NewVipSetup {
 public:
  // The dialog as the record opens it: the layout of the record's type (none
  // for type 0, which no button offers), its name, unit and switches, and
  // the record's track count in the custom field of a custom type (16 in
  // the other).
  explicit NewVipSetup(const NewVipDialogRecord& record);

  // Layout index 0..9 (-1: none); 0..4 of its buttons stand in "Stereo".
  int Layout() const { return layout_; }
  static bool IsStereoLayout(int index);
  // A click on a layout button: "NEW_LR.VIP" becomes "NEW.VIP" for a stereo
  // layout and back for a left/right one (case ignored), each the first free
  // name of its kind ("NEW2.VIP" beside an open NEW.VIP); other names stay.
  void ClickLayout(int index);
  // Leaving a custom field (102 or 461) chooses its layout (8 or 9) and reads
  // both counts; a count that is no integer in 0..1024 gives the prompt.
  std::optional<FieldPrompt> LeaveCustomField(int field);
  // OK: the counts read back (a prompt keeps the dialog open), then the
  // record filled: type, name, unit, switches and the chosen custom count.
  std::optional<FieldPrompt> Accept(NewVipDialogRecord& record);

  std::string name;
  int unit = -1;            // 0..5: Samples, ms, SMPTE 24, 25, 30, Bars/Beats
  bool options[6] = {};     // in the record's order
  std::string stereoCount;  // the texts of fields 102 and 461
  std::string monoCount;

 private:
  std::optional<FieldPrompt> ReadCounts();
  int layout_ = -1;
  int stereoTracks_ = 16;
  int monoTracks_ = 16;
};
